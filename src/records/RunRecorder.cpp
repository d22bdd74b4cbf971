#include "records/RunRecorder.h"

#include <QCoreApplication>
#include <QDir>

#include "settings/RecordsSettings.h"
#include "settings/SettingsStore.h"

namespace kov {

namespace {

QString Tr(const char* text, int n = -1)
{
    return QCoreApplication::translate("RunRecorder", text, nullptr, n);
}

}  // namespace

bool RecordsDatabaseFromSettings(RecordsDatabase& database, QString& error)
{
    const RecordsSettings settings = RecordsSettings::Read(SettingsStore());
    return RecordsDatabase::Parse(settings.Database, database, error);
}

RunRecorder::RunRecorder()
{
    RecordsDatabase database;
    if (RecordsDatabaseFromSettings(database, settingError_))
        store_ = std::make_unique<RecordStore>(database);
}

RunRecorder::RunRecorder(const RecordsDatabase& database, const QString& spoolFolder)
    : store_(std::make_unique<RecordStore>(database)), spool_(spoolFolder)
{
}

QString RunRecorder::DatabaseDescription() const
{
    return store_ ? QDir::toNativeSeparators(store_->Where().Describe()) : Tr("the records database");
}

int RunRecorder::FlushSpool(QString& error)
{
    if (!store_) {
        error = settingError_;
        return 0;
    }
    if (spool_.PendingCount() == 0)
        return 0;
    if (!store_->IsOpen() && !store_->Open()) {
        error = store_->LastError();
        return 0;
    }
    const int written = spool_.Flush(*store_, error);
    // A connection that failed (a server restarted, a file gone) is made again next time.
    if (!error.isEmpty())
        store_->Close();
    return written;
}

RecordOutcome RunRecorder::Record(const TestRecord& record)
{
    RecordOutcome outcome;
    QString reason;
    // Runs kept earlier go first, so the database receives them in the order they were made.
    outcome.earlierWritten = FlushSpool(reason);
    const bool spoolEmpty = spool_.PendingCount() == 0;
    if (store_ && spoolEmpty) {
        if (store_->Write(record, &outcome.id)) {
            if (outcome.earlierWritten > 0)
                outcome.message = Tr("%n test record(s) kept while the records database was not available were "
                                     "written to it.",
                                     outcome.earlierWritten);
            return outcome;
        }
        reason = store_->LastError();
        store_->Close();
    } else if (!store_) {
        reason = settingError_;
    }
    if (reason.isEmpty())
        reason = Tr("records kept earlier are still waiting");

    QString spoolError;
    if (spool_.Add(record, spoolError)) {
        outcome.kind = RecordOutcome::Kind::Kept;
        outcome.message = Tr("The test record could not be written to the records database %1 (%2). It is kept in "
                             "%3 and will be written when the database is available again. The results are not "
                             "affected.")
                              .arg(DatabaseDescription(), reason, QDir::toNativeSeparators(spool_.Folder()));
    } else {
        outcome.kind = RecordOutcome::Kind::Lost;
        outcome.message = Tr("The test record could not be written to the records database %1 (%2), nor kept in %3 "
                             "(%4). Save the results to keep them.")
                              .arg(DatabaseDescription(), reason, QDir::toNativeSeparators(spool_.Folder()),
                                   spoolError);
    }
    return outcome;
}

RecordOutcome RunRecorder::RecordRun(const RTA_Test& test, const std::vector<std::string>& lines,
                                     const QString& seriesKey, int runNumber, RunStatus status,
                                     const QString& statusText)
{
    return Record(MakeRunRecord(test, lines, seriesKey, runNumber, status, statusText));
}

}  // namespace kov
