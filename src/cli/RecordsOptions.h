#pragma once
// What the records subcommands share: the database (--db, else the settings' "Records"/"Database")
// and the filter options.

#include <memory>
#include <string>
#include <vector>

#include "cli/Arguments.h"
#include "records/RecordStore.h"
#include "records/TestRecord.h"

namespace kov {
class RTA_Test;
}

namespace kov::cli {

// The options every records subcommand takes besides its own.
inline constexpr std::string_view kRecordsFilterSynopsis =
    "[--db FILE|postgresql://...] [--relay R] [--test T] [--from DATE] [--to DATE] [--verdict PASS|FAIL|NONE] "
    "[--limit N]";

// Opens the records database to read; nullptr after reporting why.
std::unique_ptr<RecordStore> OpenRecords(const Arguments& parsed);

// Reads the filter options; false with a reason in problem. DATE: yyyy-MM-dd (local day; --to
// includes that day) or an ISO 8601 date and time.
bool ReadRecordFilter(const Arguments& parsed, RecordFilter& filter, std::string& problem);

// The test records of one `run` series: every run, completed, stopped or failed, is kept; when the
// records database cannot take a record it waits in the spool and stderr says so (in full once, then
// a line per run), the result file is written as always.
class RunRecords {
public:
    RunRecords();
    void Record(const RTA_Test& test, const std::vector<std::string>& lines, int runNumber, RunStatus status,
                const std::string& statusText);

private:
    QString seriesKey_;
    bool told_ = false;
};

// A run's time as shown: local date and time.
std::string ShownTime(const QDateTime& time);

}  // namespace kov::cli
