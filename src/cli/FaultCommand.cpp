// kov8130-cli fault TEST.rta (-o OUT.rta | --print) --state N --type A-N (--z 2.5@75 | --percent 80 --line 3@80)
// [--k0 0.8@-5 | --re-rl R --xe-xl X] (--current 5 | --voltage 30 | --source 1@85 | --sir 2) [--vn 67]
// [--load 1@-30] [--frequency HZ] [--uut DB.uut]: computes the fault's voltages and currents and writes
// them into state N's voltage, current and residual channels (the other channels keep what they hold);
// --print shows the prefault and fault phasors of the relay's channels and writes nothing.

#include <iostream>

#include "cli/Arguments.h"
#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "cli/FaultOptions.h"
#include "model/FaultCalculator.h"
#include "model/Text.h"

namespace kov::cli {

int FaultCommand(const std::vector<std::string>& arguments) {
    static const std::string kSynopsis = "kov8130-cli fault TEST.rta (-o OUT.rta | --print) --state N " +
                                         std::string(kFaultOptionsSynopsis) + " [--uut DB.uut]";
    Arguments parsed;
    std::string problem;
    if (!parsed.Parse(arguments,
                      {"-o", "--uut", "--state", "--type", "--z", "--percent", "--line", "--k0", "--re-rl", "--xe-xl",
                       "--current", "--voltage", "--source", "--sir", "--source-k0", "--vn", "--load", "--frequency"},
                      {"--print"}, problem))
        return Usage(kSynopsis, problem);
    if (parsed.Positional().size() != 1) return Usage(kSynopsis, "one test file expected");
    const bool print = parsed.Has("--print");
    if (!print && !parsed.Has("-o")) return Usage(kSynopsis, "-o OUT.rta missing (or --print to show the phasors)");
    if (print && parsed.Has("-o")) return Usage(kSynopsis, "--print writes nothing: leave out -o");
    const auto stateText = parsed.Value("--state");
    if (!stateText) return Usage(kSynopsis, "--state N missing");
    const auto stateNumber = ReadInteger(*stateText);
    if (!stateNumber || *stateNumber < 1 || *stateNumber > kMaxStates)
        return Usage(kSynopsis, "--state needs a state number 1 to 255");
    FaultSetup setup;
    if (!ReadFaultOptions(parsed, setup, true, problem)) return Usage(kSynopsis, problem);

    if (!LoadRelayDatabase(parsed.Value("--uut"))) return kExitFailure;
    RTA_Test test;
    const std::string& path = parsed.Positional()[0];
    if (!LoadTest(path, test)) return kExitFailure;
    RTA_State* state = test.State(*stateNumber);
    if (!state)
        return Report("The test has no state " + std::to_string(*stateNumber) + " (it has " +
                      std::to_string(test.StateCount()) + ").");
    // Without --frequency the state keeps the frequency the user set.
    if (!parsed.Has("--frequency") && state->InitialFrequency() > 0.0) setup.Frequency = state->InitialFrequency();

    FaultResult result;
    if (const std::string failure = CalculateFault(setup, result); !failure.empty()) return Report(failure);
    const RelayConfiguration& relay = test.Configuration();
    const FaultChannels channels = FindFaultChannels(relay);
    const auto faultValues = ChannelPhasors(result.Fault, channels, relay);
    if (faultValues.empty())
        return Report("The relay " + relay.RelayName + " has no voltage or current channel labelled VA, VB, VC, IA, "
                      "IB, IC or IN for the fault.");
    const auto problems = RangeProblems(faultValues, relay);

    if (print) {
        std::cout << "Fault " << FaultTypeName(setup.Type) << ", Z " << PhasorText(setup.Impedance) << " ohm, k0 "
                  << PhasorText(setup.K0) << ", source " << PhasorText(result.SourceZ) << " ohm, " << setup.Frequency
                  << " Hz\n";
        std::cout << PhasorTable(ChannelPhasors(result.Prefault, channels, relay), faultValues);
    }
    if (!problems.empty()) {
        std::cerr << "The KTU cannot drive this fault:\n";
        for (const std::string& line : problems) std::cerr << "  " << line << '\n';
        return kExitFailure;
    }
    if (print) return kExitSuccess;
    if (const int status = ApplyChannelPhasors(faultValues, setup.Frequency, *state, relay)) return ReportStatus(status);
    return SaveTest(test, *parsed.Value("-o"), false) ? kExitSuccess : kExitFailure;
}

}  // namespace kov::cli
