/*
 * Turns stored test records into CSV text and writes an export file from them. CsvLines flattens
 * one record into lines that each repeat the run's nine columns and the state's five, then add
 * nine input columns, so every line has the 23 columns of CsvHeader. ExportCsv lists the filtered
 * records through RecordStore::List, loads each by id from oldest to newest, and writes their
 * lines through a KeptSaveFile in chunks of about 1 MiB; a failure while loading or writing a
 * chunk cancels the file. ClassifyExportTarget tells the caller what a path would replace, and it
 * recognises the SQLite records file and its journal files.
 */
#include "records/RecordsCsv.h"

#include <QFile>
#include <QFileInfo>

#include "settings/KeptSaveFile.h"

namespace kov {

namespace {

// Numbers use 15 significant digits and are never guarded against formulas, so an operate time of
// -1 stays the number "-1". For example, 0.1234567890123456 is written as 0.123456789012346.
QString Number(double value)
{
    return QString::number(value, 'g', 15);
}

// A value that is absent becomes an empty field, for example an expected time when there is no
// verdict.
QString Optional(const std::optional<double>& value)
{
    return value ? Number(*value) : QString();
}

}  // namespace

// Blanks at either end also force quoting, so a reader that trims unquoted fields keeps them. For
// example, a"b becomes "a""b", and a plain value is returned unchanged.
QString CsvField(const QString& value)
{
    const bool quote = value.contains(QLatin1Char(',')) || value.contains(QLatin1Char('"')) ||
                       value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r')) ||
                       (!value.isEmpty() && (value.front().isSpace() || value.back().isSpace()));
    if (!quote)
        return value;
    QString quoted = value;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString CsvTextField(const QString& value)
{
    // The tab and CR characters are in this set next to = + - @, because some spreadsheets also
    // treat them as a start of a formula. For example, =SUM(A1) is written as '=SUM(A1).
    static const QString formulaStarts = QStringLiteral("=+-@\t\r");
    if (!value.isEmpty() && formulaStarts.contains(value.front()))
        return CsvField(QLatin1Char('\'') + value);
    return CsvField(value);
}

// The fields are joined without further escaping, so every field must already have passed through
// CsvField or CsvTextField, or be a plain number.
QString CsvLine(const QStringList& fields)
{
    return fields.join(QLatin1Char(','));
}

QStringList CsvHeader()
{
    return {QStringLiteral("record"),        QStringLiteral("recorded_at"),  QStringLiteral("test_file"),
            QStringLiteral("content_hash"),  QStringLiteral("relay"),        QStringLiteral("series"),
            QStringLiteral("run"),           QStringLiteral("status"),       QStringLiteral("run_verdict"),
            QStringLiteral("state"),         QStringLiteral("state_name"),   QStringLiteral("state_time"),
            QStringLiteral("time_unit"),     QStringLiteral("final_frequency"), QStringLiteral("input"),
            QStringLiteral("input_label"),   QStringLiteral("operate_time"), QStringLiteral("operate_text"),
            QStringLiteral("operate_unit"),  QStringLiteral("final_state"),  QStringLiteral("expected_time"),
            QStringLiteral("verdict"),       QStringLiteral("deviation")};
}

QStringList CsvLines(const TestRecord& record)
{
    const QStringList head = {QString::number(record.Id),
                              StoredTime(record.RecordedAt),
                              CsvTextField(record.TestFile),
                              CsvField(record.ContentHash),
                              CsvTextField(record.RelayName),
                              CsvField(record.SeriesKey),
                              QString::number(record.RunNumber),
                              RunStatusText(record.Status),
                              CsvTextField(record.Verdict)};
    QStringList lines;
    for (const RecordedState& state : record.States) {
        const QStringList stateFields = {QString::number(state.Number), CsvTextField(state.Name),
                                         Number(state.Result.Time), CsvTextField(state.TimeUnit),
                                         Number(state.Result.FinalFrequency)};
        bool anyInput = false;
        // Inputs are numbered from 1; an input with no result in this state gives no line.
        for (int i = 1; i <= kInputCount; ++i) {
            const ResultInput* input = state.Result.Input(i);
            if (!input)
                continue;
            anyInput = true;
            const auto verdict = state.Verdicts.find(i);
            // When an input has no verdict, a default RecordedVerdict is used, which leaves the
            // expected time, verdict and deviation fields empty.
            const RecordedVerdict none;
            const RecordedVerdict& v = verdict != state.Verdicts.end() ? verdict->second : none;
            lines << CsvLine(head + stateFields +
                             QStringList{QString::number(i), CsvTextField(state.InputLabels[std::size_t(i - 1)]),
                                         Number(input->Time), CsvTextField(QString::fromLatin1(input->TimeText.c_str()).trimmed()),
                                         CsvTextField(QString::fromLatin1(input->Unit.c_str())),
                                         input->FinalOpen ? QStringLiteral("O") : QStringLiteral("C"),
                                         Optional(v.ExpectedTime), CsvTextField(v.Verdict), Optional(v.Deviation)});
        }
        // A state without any input result still gets one line, with its nine input columns empty.
        if (!anyInput)
            lines << CsvLine(head + stateFields + QStringList(9, QString()));
    }
    // A record without states gets one line: the nine run columns followed by 14 empty fields.
    if (record.States.empty())
        lines << CsvLine(head + QStringList(14, QString()));
    return lines;
}

ExportTarget ClassifyExportTarget(const QString& path, const RecordsDatabase& database)
{
    const QFileInfo target(path);
    // A link whose target is gone still counts as something there, so it is not reported as a new
    // file.
    if (!target.exists() && !target.isSymLink())
        return ExportTarget::NewFile;
    if (!database.IsServer() && !database.filePath.isEmpty()) {
        // The same file by any name: a link, a relative path, another spelling.
        const QString file = QFileInfo(database.filePath).canonicalFilePath();
        const QString aimed = target.canonicalFilePath();
        // The list of suffixes starts with the empty one, which matches the database file itself.
        // Both paths are canonical, so a link or a relative spelling of the same file also
        // matches.
        if (!aimed.isEmpty() && !file.isEmpty())
            for (const char* journal : {"", "-wal", "-shm", "-journal"})
                if (aimed == file + QLatin1String(journal))
                    return ExportTarget::TheDatabase;
    }
    if (!target.isFile())
        return ExportTarget::OtherFile;
    // An empty regular file holds nothing to lose, so it is treated like a new file.
    if (target.size() == 0)
        return ExportTarget::NewFile;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return ExportTarget::OtherFile;
    // Only an exact match of the header line and its CR LF ending, byte for byte, makes the file
    // an earlier export; a file that cannot be read counts as some other file.
    const QByteArray header = CsvLine(CsvHeader()).toUtf8() + "\r\n";
    return file.read(header.size()) == header ? ExportTarget::EarlierExport : ExportTarget::OtherFile;
}

bool ExportCsv(RecordStore& store, const RecordFilter& filter, const QString& path, QString& error, int* rows)
{
    bool ok = false;
    // List returns the newest record first, and the loop below walks the result backwards.
    const std::vector<RecordSummary> summaries = store.List(filter, &ok);
    if (!ok) {
        error = store.LastError();
        return false;
    }
    KeptSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        error = file.errorString();
        return false;
    }
    int count = 0;
    QByteArray data = (CsvLine(CsvHeader()) + QStringLiteral("\r\n")).toUtf8();
    // Oldest first, as a trend is read.
    for (auto it = summaries.rbegin(); it != summaries.rend(); ++it) {
        // A record that disappears or fails to load stops the export, and the partly written file
        // is discarded.
        const auto record = store.Load(it->Id);
        if (!record) {
            error = store.LastError();
            file.cancelWriting();
            return false;
        }
        for (const QString& line : CsvLines(*record)) {
            data += (line + QStringLiteral("\r\n")).toUtf8();
            // The count covers data lines only; the header line is not included.
            ++count;
        }
        if (data.size() > (1 << 20)) {
            if (file.write(data) != data.size()) {
                error = file.errorString();
                file.cancelWriting();
                return false;
            }
            data.clear();
        }
    }
    // Commit finishes the save; until then, the file at the path is not replaced.
    if (file.write(data) != data.size() || !file.Commit()) {
        error = file.errorString();
        return false;
    }
    if (rows)
        *rows = count;
    return true;
}

}  // namespace kov
