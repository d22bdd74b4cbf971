// kov8130-cli records export -o OUT.csv [--db ...] [filters]: the records as CSV, one line per input
// result of every visited state, oldest first. An existing OUT is replaced only when it is an earlier
// export (its first line is the export's header) or --force is given; the database itself never.

#include <iostream>

#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "cli/RecordsOptions.h"
#include "records/RecordsCsv.h"
#include "settings/QtText.h"

namespace kov::cli {

int RecordsExportCommand(const std::vector<std::string>& arguments)
{
    static const std::string kSynopsis = "kov8130-cli records export -o OUT.csv [--force] " + std::string(kRecordsFilterSynopsis);
    Arguments parsed;
    std::string problem;
    RecordFilter filter;
    if (!parsed.Parse(arguments, {"-o", "--db", "--relay", "--test", "--from", "--to", "--verdict", "--limit"}, {"--force"},
                      problem) ||
        !ReadRecordFilter(parsed, filter, problem))
        return Usage(kSynopsis, problem);
    if (!parsed.Positional().empty())
        return Usage(kSynopsis, "no file expected besides -o");
    if (!parsed.Has("-o"))
        return Usage(kSynopsis, "-o OUT.csv missing");
    const auto store = OpenRecords(parsed);
    if (!store)
        return kExitFailure;
    const std::string output = *parsed.Value("-o");
    switch (ClassifyExportTarget(PathToQt(output), store->Where())) {
    case ExportTarget::TheDatabase:
        return Report("The records cannot be exported to " + output +
                      ": it is the records database being exported; name another file.");
    case ExportTarget::OtherFile:
        if (!parsed.Has("--force"))
            return Report("The records were not exported: " + output +
                          " exists and is not a CSV export of test records; give --force to replace it.");
        break;
    case ExportTarget::NewFile:
    case ExportTarget::EarlierExport:
        break;
    }
    QString error;
    int rows = 0;
    if (!ExportCsv(*store, filter, PathToQt(output), error, &rows))
        return Report("The records cannot be exported to " + output + ": " + ConsoleFromQt(error));
    std::cerr << rows << " lines written to " << output << '\n';
    return kExitSuccess;
}

}  // namespace kov::cli
