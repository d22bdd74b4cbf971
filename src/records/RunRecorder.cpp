/*
 * Records each finished run in the records database, and keeps it in a spool folder when the
 * database cannot take it. Record first flushes the runs kept earlier, and writes the new one only
 * when the spool is then empty, so records arrive in the order they were made. Otherwise, or when
 * the write fails, the run is added to the spool; if even that fails, it is reported as lost. The
 * store is built from the settings or from a given database; when the setting cannot be parsed,
 * store_ stays null and settingError_ holds the reason.
 */
#include "records/RunRecorder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "settings/RecordsSettings.h"
#include "settings/SettingsStore.h"

namespace kov {

namespace {

QString Tr(const char* text, int n = -1)
{
    return QCoreApplication::translate("RunRecorder", text, nullptr, n);
}

}  // namespace

QString CanonicalTestPath(const QString& path)
{
    if (path.isEmpty())
        return path;
    const QFileInfo file(path);
    const QString canonical = file.canonicalFilePath();
    // The canonical path is empty for a file that does not exist, so the absolute path is cleaned
    // instead: run from /w, tests/../a becomes /w/a. An empty path stays empty.
    return canonical.isEmpty() ? QDir::cleanPath(file.absoluteFilePath()) : canonical;
}

bool RecordsDatabaseFromSettings(RecordsDatabase& database, QString& error)
{
    const RecordsSettings settings = RecordsSettings::Read(SettingsStore());
    return RecordsDatabase::Parse(settings.Database, database, error);
}

RunRecorder::RunRecorder()
{
    RecordsDatabase database;
    // If parsing fails, store_ is left null, and every later flush or record reports
    // settingError_.
    if (RecordsDatabaseFromSettings(database, settingError_))
        store_ = std::make_unique<RecordStore>(database);
}

RunRecorder::RunRecorder(const RecordsDatabase& database, const QString& spoolFolder)
    : store_(std::make_unique<RecordStore>(database)), spool_(spoolFolder)
{
}

QString RunRecorder::DatabaseDescription() const
{
    return store_ ? QDir::toNativeSeparators(store_->Where().Describe()) : QString();
}

// Returns how many kept records were written. error is cleared first, so an empty error after the
// call means the flush succeeded.
int RunRecorder::FlushSpool(QString& error, QStringList* rejected)
{
    error.clear();
    if (!store_) {
        error = settingError_;
        return 0;
    }
    if (spool_.PendingCount() == 0)
        return 0;
    // A store opened to read (the Test Records window's) writes through a connection of its own.
    std::unique_ptr<RecordStore> writer;
    RecordStore* store = store_.get();
    if (store_->ReadOnly()) {
        // This writing store exists only for this call, so its connection is opened and dropped
        // with each flush.
        writer = std::make_unique<RecordStore>(store_->Where());
        store = writer.get();
    }
    // A store that is already open is reused; one closed after an earlier failure is opened again
    // here.
    if (!store->IsOpen() && !store->Open()) {
        error = store->LastError();
        return 0;
    }
    const RecordSpool::FlushResult result = spool_.Flush(*store);
    error = result.error;
    if (rejected)
        *rejected << result.rejected;
    // A connection that failed (a server restarted, a file gone) is made again next time.
    if (!error.isEmpty())
        store->Close();
    return result.written;
}

RecordOutcome RunRecorder::Record(const TestRecord& record)
{
    RecordOutcome outcome;
    QString reason;
    // Runs kept earlier go first, so the database receives them in the order they were made.
    outcome.earlierWritten = FlushSpool(reason, &outcome.rejected);
    // The pending count is read after the flush. If any records are still waiting, the new record
    // is not written directly but kept behind them.
    const bool spoolEmpty = spool_.PendingCount() == 0;
    QStringList said = outcome.rejected;
    if (store_ && spoolEmpty) {
        if (store_->Write(record, &outcome.id)) {
            if (outcome.earlierWritten > 0)
                said << Tr("%n test record(s) kept while the records database was not available were written to it.",
                           outcome.earlierWritten);
            outcome.message = said.join(QLatin1Char(' '));
            return outcome;
        }
        // Closing after a failed write makes the next attempt connect again.
        reason = store_->LastError();
        store_->Close();
        if (store_->RefusedForContent()) {
            // Kept all the same, so nothing is lost; the next flush sets it aside and goes on.
            QString spoolError;
            if (spool_.Add(record, spoolError)) {
                outcome.kind = RecordOutcome::Kind::Kept;
                said << Tr("The records database %1 refused the test record of this run (%2), so it is kept in %3; "
                           "the results are not affected.")
                            .arg(DatabaseDescription(), reason, QDir::toNativeSeparators(spool_.Folder()));
                outcome.message = said.join(QLatin1Char(' '));
                return outcome;
            }
        }
    } else if (!store_) {
        reason = settingError_;
    }
    // The reason is empty when records were still waiting in the spool but no failure was
    // reported, so the message gives that as the reason.
    if (reason.isEmpty())
        reason = Tr("records kept earlier are still waiting");

    QString spoolError;
    const QString where = store_ ? Tr("the records database %1").arg(DatabaseDescription())
                                 : Tr("the records database");
    // A spool failure is folded into the message with OneLine, and the outcome is marked Lost so
    // the caller can tell the user to save the results.
    if (spool_.Add(record, spoolError)) {
        outcome.kind = RecordOutcome::Kind::Kept;
        said << Tr("The test record could not be written to %1 (%2), so it is kept in %3 and will be written when the "
                   "database is available again; the results are not affected.")
                    .arg(where, reason, QDir::toNativeSeparators(spool_.Folder()));
    } else {
        outcome.kind = RecordOutcome::Kind::Lost;
        said << Tr("The test record could not be written to %1 (%2) nor kept in %3 (%4), so save the results to "
                   "keep them.")
                    .arg(where, reason, QDir::toNativeSeparators(spool_.Folder()), OneLine(spoolError));
    }
    outcome.message = said.join(QLatin1Char(' '));
    return outcome;
}

RecordOutcome RunRecorder::RecordRun(const RTA_Test& test, const std::vector<std::string>& lines,
                                     const QString& seriesKey, int runNumber, RunStatus status,
                                     const QString& statusText)
{
    TestRecord record = MakeRunRecord(test, lines, seriesKey, runNumber, status, statusText);
    // The path is made canonical before recording, so runs of the same file under different
    // spellings share one TestFile value.
    record.TestFile = CanonicalTestPath(record.TestFile);
    return Record(record);
}

}  // namespace kov
