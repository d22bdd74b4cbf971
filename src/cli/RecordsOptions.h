#pragma once
// What the records subcommands share: the database (--db, else the settings' "Records"/"Database")
// and the filter options.

#include <memory>
#include <string>
#include <vector>

#include "cli/Arguments.h"
#include "records/RecordStore.h"

namespace kov::cli {

// The options every records subcommand takes besides its own.
inline constexpr std::string_view kRecordsFilterSynopsis =
    "[--db FILE|postgresql://...] [--relay R] [--test T] [--from DATE] [--to DATE] [--verdict PASS|FAIL|NONE] "
    "[--limit N]";

// Opens the records database; nullptr after reporting why.
std::unique_ptr<RecordStore> OpenRecords(const Arguments& parsed);

// Reads the filter options; false with a reason in problem. DATE: yyyy-MM-dd (local day; --to
// includes that day) or an ISO 8601 date and time.
bool ReadRecordFilter(const Arguments& parsed, RecordFilter& filter, std::string& problem);

// A run's time as shown: local date and time.
std::string ShownTime(const QDateTime& time);

}  // namespace kov::cli
