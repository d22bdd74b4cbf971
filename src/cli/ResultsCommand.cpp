// kov8130-cli results TEST.rta LINES.txt -o OUT.rtr [--uut DB.uut]: parses the result lines the KTU
// sent during one run (one per line, LF or CR LF) into the test and saves them as a result file.

#include "cli/Arguments.h"
#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "model/Text.h"
#include "model/TextFile.h"

namespace kov::cli {

namespace {
// A run's lines are a few dozen bytes per state change; this is far beyond any real run.
constexpr std::uintmax_t kMaxResultLinesSize = 256u * 1024u * 1024u;
}  // namespace

int ResultsCommand(const std::vector<std::string>& arguments) {
    static constexpr std::string_view kSynopsis =
        "kov8130-cli results TEST.rta LINES.txt -o OUT.rtr [--uut DB.uut]";
    Arguments parsed;
    std::string problem;
    if (!parsed.Parse(arguments, {"-o", "--uut"}, {}, problem)) return Usage(kSynopsis, problem);
    if (parsed.Positional().size() != 2) return Usage(kSynopsis, "a test file and a file of result lines expected");
    if (!parsed.Has("-o")) return Usage(kSynopsis, "-o OUT.rtr missing");

    if (!LoadRelayDatabase(parsed.Value("--uut"))) return kExitFailure;
    RTA_Test test;
    if (!LoadTest(parsed.Positional()[0], test)) return kExitFailure;

    const std::string& linesPath = parsed.Positional()[1];
    std::string text;
    if (const Status status = ReadTextFile(linesPath, kMaxResultLinesSize, text); status != 0)
        return ReportStatus(status, linesPath);
    // The run commands show a parse failure as the plain catalogue text.
    if (const Status status = test.ParseResults(SplitLines(text)); status != 0)
        return Report(LoadMessage(static_cast<MessageId>(status)));

    const std::string output = *parsed.Value("-o");
    if (!test.SaveResults(output)) return ReportStatus(msg::Err28, output);
    return kExitSuccess;
}

}  // namespace kov::cli
