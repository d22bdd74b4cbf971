// kov8130-cli records list [--db ...] [filters]: the test records, newest first, one line each.

#include <cstdio>
#include <iostream>

#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "cli/RecordsOptions.h"
#include "settings/QtText.h"

namespace kov::cli {

// Lists the test records as a table on stdout. It parses the filter options, opens the store
// read-only through OpenRecords, and prints a fixed-width header followed by one row per record.
// The record count and the database description go to stderr, so stdout holds only the table.
// Usage errors return through Usage; open and read failures return through Report.
int RecordsListCommand(const std::vector<std::string>& arguments)
{
    static const std::string kSynopsis = "kov8130-cli records list " + std::string(kRecordsFilterSynopsis);
    Arguments parsed;
    std::string problem;
    RecordFilter filter;
    if (!parsed.Parse(arguments, {"--db", "--relay", "--test", "--from", "--to", "--verdict", "--limit"}, {}, problem) ||
        !ReadRecordFilter(parsed, filter, problem))
        return Usage(kSynopsis, problem);
    if (!parsed.Positional().empty())
        return Usage(kSynopsis, "no file expected");
    const auto store = OpenRecords(parsed);
    if (!store)
        return kExitFailure;
    bool ok = false;
    // Success is reported through ok, not through the list; a successful empty result still prints
    // the header.
    const auto records = store->List(filter, &ok);
    if (!ok)
        return Report("The records cannot be read: " + ConsoleFromQt(store->LastError()));
    std::printf("%-8s %-19s %-20s %-5s %-9s %-7s %s\n", "RECORD", "DATE", "RELAY", "RUN", "STATUS", "VERDICT", "TEST");
    for (const RecordSummary& record : records)
        std::printf("%-8lld %-19s %-20s %-5d %-9s %-7s %s\n", static_cast<long long>(record.Id),
                    ShownTime(record.RecordedAt).c_str(), ConsoleFromQt(record.RelayName).c_str(), record.RunNumber,
                    ConsoleFromQt(RunStatusText(record.Status)).c_str(),
                    record.Verdict.isEmpty() ? "-" : ConsoleFromQt(record.Verdict).c_str(),
                    PathFromQt(record.TestFile).c_str());
    std::cerr << records.size() << (records.size() == 1 ? " record" : " records") << " in "
              << ConsoleFromQt(store->Where().Describe()) << '\n';
    return kExitSuccess;
}

}  // namespace kov::cli
