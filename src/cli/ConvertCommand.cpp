// kov8130-cli convert TEST.rta -o OUT.rta [--old] [--uut DB.uut]: rewrites a test in the current
// layout, or in the older one with --old.

#include "cli/Arguments.h"
#include "cli/CliSupport.h"
#include "cli/Commands.h"

namespace kov::cli {

int ConvertCommand(const std::vector<std::string>& arguments) {
    static constexpr std::string_view kSynopsis = "kov8130-cli convert TEST.rta -o OUT.rta [--old] [--uut DB.uut]";
    Arguments parsed;
    std::string problem;
    if (!parsed.Parse(arguments, {"-o", "--uut"}, {"--old"}, problem)) return Usage(kSynopsis, problem);
    if (parsed.Positional().size() != 1) return Usage(kSynopsis, "one test file expected");
    if (!parsed.Has("-o")) return Usage(kSynopsis, "-o OUT.rta missing");

    if (!LoadRelayDatabase(parsed.Value("--uut"))) return kExitFailure;
    RTA_Test test;
    if (!LoadTest(parsed.Positional()[0], test)) return kExitFailure;
    return SaveTest(test, *parsed.Value("-o"), parsed.Has("--old")) ? kExitSuccess : kExitFailure;
}

}  // namespace kov::cli
