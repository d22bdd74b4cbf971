/*
 * Holds helpers shared by the records commands and by runs that record their results. OpenRecords
 * resolves the database from --db or from the settings and opens it read-only. ReadRecordFilter
 * turns the filter options into a RecordFilter, using ReadDate for the date bounds. RunRecords
 * stores each run of a series under one series key and reports the outcomes on stderr.
 */
#include "cli/RecordsOptions.h"

#include <QCoreApplication>

#include <iostream>

#include "cli/CliSupport.h"
#include "model/Text.h"
#include "records/RunRecorder.h"
#include "settings/QtText.h"

namespace kov::cli {

std::unique_ptr<RecordStore> OpenRecords(const Arguments& parsed)
{
    RecordsDatabase database;
    QString error;
    const bool ok = parsed.Value("--db") ? RecordsDatabase::Parse(ConsoleToQt(*parsed.Value("--db")), database, error)
                                         : RecordsDatabaseFromSettings(database, error);
    if (!ok) {
        Report("Records database: " + ConsoleFromQt(error));
        return nullptr;
    }
    auto store = std::make_unique<RecordStore>(database);
    // Listing, showing and exporting never change the database, nor make one.
    store->SetReadOnly(true);
    if (!store->Open()) {
        // The reason names the file already when it is about the file itself.
        const QString where = database.Describe();
        // When the store's error already names the database, only that error is printed; otherwise
        // the database description is added.
        if (!where.isEmpty() && store->LastError().contains(where))
            Report("The records cannot be read: " + ConsoleFromQt(store->LastError()) + ".");
        else
            Report("The records database " + ConsoleFromQt(where) + " cannot be opened: " +
                   ConsoleFromQt(store->LastError()));
        return nullptr;
    }
    return store;
}

// Each RunRecords object draws a new series key, and every run recorded through the same object
// shares it.
RunRecords::RunRecords() : seriesKey_(NewSeriesKey()) {}

void RunRecords::Record(const RTA_Test& test, const std::vector<std::string>& lines, int runNumber, RunStatus status,
                        const std::string& statusText)
{
    RunRecorder recorder;
    const RecordOutcome outcome =
        recorder.RecordRun(test, lines, seriesKey_, runNumber, status, ToQt(statusText));
    if (outcome.message.isEmpty()) return;
    // Written messages are always printed. The first other outcome is printed in full and sets
    // told_. After that, a Kept outcome gets a short line and any other outcome gets its message
    // prefixed with the run number. For example, a Kept run 1 and a Kept run 2 print the full
    // message, then the short line.
    if (outcome.kind == RecordOutcome::Kind::Written || !told_) {
        std::cerr << ConsoleFromQt(outcome.message) << '\n';
        told_ = told_ || outcome.kind != RecordOutcome::Kind::Written;
    } else if (outcome.kind == RecordOutcome::Kind::Kept) {
        std::cerr << "Run " << runNumber << ": the test record is kept until the records database is available again.\n";
    } else {
        std::cerr << "Run " << runNumber << ": " << ConsoleFromQt(outcome.message) << '\n';
    }
}

namespace {

bool ReadDate(const std::string& text, bool end, QDateTime& time)
{
    const QString value = ConsoleToQt(Trim(text));
    const QDate day = QDate::fromString(value, Qt::ISODate);
    // The length check accepts only a bare yyyy-mm-dd date, which becomes midnight of that day.
    // For --to it becomes midnight of the following day, so the named day is covered. Any other
    // text must parse as an ISO 8601 date and time.
    if (day.isValid() && value.size() == 10) {
        time = QDateTime(end ? day.addDays(1) : day, QTime(0, 0));
        return true;
    }
    time = QDateTime::fromString(value, Qt::ISODateWithMs);
    return time.isValid();
}

}  // namespace

bool ReadRecordFilter(const Arguments& parsed, RecordFilter& filter, std::string& problem)
{
    if (const auto relay = parsed.Value("--relay"))
        filter.Relay = ConsoleToQt(*relay);
    if (const auto test = parsed.Value("--test"))
        filter.Test = ConsoleToQt(*test);
    if (const auto from = parsed.Value("--from"); from && !ReadDate(*from, false, filter.From)) {
        problem = "--from must be a date (yyyy-mm-dd) or an ISO 8601 date and time";
        return false;
    }
    if (const auto to = parsed.Value("--to"); to && !ReadDate(*to, true, filter.To)) {
        problem = "--to must be a date (yyyy-mm-dd) or an ISO 8601 date and time";
        return false;
    }
    if (const auto verdict = parsed.Value("--verdict")) {
        // The verdict is matched regardless of case and stored upper-cased.
        const QString value = ConsoleToQt(Trim(*verdict)).toUpper();
        if (value != QLatin1String("PASS") && value != QLatin1String("FAIL") && value != QLatin1String("NONE")) {
            problem = "--verdict must be PASS, FAIL or NONE";
            return false;
        }
        filter.Verdict = value;
    }
    if (const auto limit = parsed.Value("--limit")) {
        const auto number = ReadInteger(*limit);
        // ReadInteger failing and values below 1 are both rejected.
        if (!number || *number < 1) {
            problem = "--limit must be a positive number";
            return false;
        }
        filter.Limit = *number;
    }
    return true;
}

std::string ShownTime(const QDateTime& time)
{
    // Times are shown in local time as "yyyy-MM-dd HH:mm:ss", always 19 characters.
    return ConsoleFromQt(time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

}  // namespace kov::cli
