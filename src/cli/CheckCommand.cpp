// kov8130-cli check TEST.rta [--uut DB.uut]: loads the test and checks that every next-state entry
// names an existing state, as the main window does before a download.

#include <iostream>

#include "cli/Arguments.h"
#include "cli/CliSupport.h"
#include "cli/Commands.h"

namespace kov::cli {

int CheckCommand(const std::vector<std::string>& arguments) {
    static constexpr std::string_view kSynopsis = "kov8130-cli check TEST.rta [--uut DB.uut]";
    Arguments parsed;
    std::string problem;
    if (!parsed.Parse(arguments, {"--uut"}, {}, problem)) return Usage(kSynopsis, problem);
    if (parsed.Positional().size() != 1) return Usage(kSynopsis, "one test file expected");

    if (!LoadRelayDatabase(parsed.Value("--uut"))) return kExitFailure;
    RTA_Test test;
    if (!LoadTest(parsed.Positional()[0], test)) return kExitFailure;
    int state = 0, entry = 0;
    if (!test.CheckNextStates(state, entry)) return Report(LoadMessage(msg::Err23NextStateMissing));
    std::cout << "OK\n";
    return kExitSuccess;
}

}  // namespace kov::cli
