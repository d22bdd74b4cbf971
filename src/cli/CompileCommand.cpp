// kov8130-cli compile TEST.rta -o OUT.rtp [--uut DB.uut]: compiles a test into the KTU's primitive
// script, as "Save As RTP" would save it.

#include "cli/Arguments.h"
#include "cli/CliSupport.h"
#include "cli/Commands.h"

namespace kov::cli {

int CompileCommand(const std::vector<std::string>& arguments) {
    static constexpr std::string_view kSynopsis = "kov8130-cli compile TEST.rta -o OUT.rtp [--uut DB.uut]";
    Arguments parsed;
    std::string problem;
    if (!parsed.Parse(arguments, {"-o", "--uut"}, {}, problem)) return Usage(kSynopsis, problem);
    if (parsed.Positional().size() != 1) return Usage(kSynopsis, "one test file expected");
    if (!parsed.Has("-o")) return Usage(kSynopsis, "-o OUT.rtp missing");

    if (!LoadRelayDatabase(parsed.Value("--uut"))) return kExitFailure;
    RTA_Test test;
    if (!LoadTest(parsed.Positional()[0], test)) return kExitFailure;
    try {
        test.Compile(*parsed.Value("-o"));
    } catch (const RTA_Exception& failure) {
        return Report(failure.Show());
    }
    return kExitSuccess;
}

}  // namespace kov::cli
