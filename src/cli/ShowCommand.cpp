// kov8130-cli show TEST.rta [--results R.rtr] [--uut DB.uut]: a readable summary of a test and, when a
// result file is given, of its results state by state in the order the run visited the states.

#include <cstdio>
#include <iostream>
#include <sstream>
#include <vector>

#include "cli/Arguments.h"
#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "model/ValueRules.h"

namespace kov::cli {
namespace {

// Formats with FixedText to three decimals unless told otherwise; ShowState asks for 0 decimals on
// sample rates and 4 on scale corrections.
std::string Number(double value, int decimals = 3) { return FixedText(value, decimals); }

// Prints the test header and its channels, inputs and outputs numbered from 1; any channel, input
// or output whose label is empty is left out of the listing.
void ShowConfiguration(const RTA_Test& test, std::ostream& out) {
    out << "Test: " << test.FileName() << '\n';
    out << "Relay: " << test.RelayName() << '\n';
    out << "Description: " << test.Description() << '\n';
    out << "Channels:\n";
    for (int i = 1; i <= kChannelCount; ++i) {
        if (test.ChannelLabel(i).empty()) continue;
        // Scale and unit belong to the test rather than to a state, so every state's channel lines
        // reuse the unit printed here.
        out << "  " << i << "  " << test.ChannelLabel(i) << "  scale " << test.ChannelScaleText(i) << "  "
            << test.ChannelUnit(i) << '\n';
    }
    out << "Inputs:";
    for (int i = 1; i <= kInputCount; ++i)
        if (!test.InputLabel(i).empty()) out << "  " << i << " " << test.InputLabel(i);
    out << "\nOutputs:";
    for (int i = 1; i <= kOutputCount; ++i)
        if (!test.OutputLabel(i).empty()) out << "  " << i << " " << test.OutputLabel(i);
    // ShowCommand then prints states 1 to this count, one ShowState call each.
    out << "\nStates: " << test.StateCount() << '\n';
}

// n must lie in 1..StateCount, because State(n) is dereferenced without a check.
void ShowState(const RTA_Test& test, int n, std::ostream& out) {
    const RTA_State& state = *test.State(n);
    out << "\nState " << n << ": " << state.Name() << '\n';
    out << "  Max time: " << state.MaxTimeWithUnitText() << "   Frequency: " << state.InitialFrequencyText()
        << " -> " << state.FinalFrequencyText() << " Hz\n";
    for (int i = 1; i <= kChannelCount; ++i) {
        const ChannelSetting* setting = state.Channel(i);
        // A null setting means the state leaves this channel undriven, so no line is printed for
        // it.
        if (!setting) continue;
        out << "  Channel " << i << " " << test.ChannelLabel(i) << ": ";
        // A COMTRADE channel replays samples from a file, so it prints file, channel, sample
        // range, rate and correction in place of magnitude, phase and ramp.
        if (setting->Kind == ChannelKind::Comtrade) {
            out << "COMTRADE " << setting->FileName << ", channel " << setting->ComtradeChannel << ", samples "
                << setting->StartSample << " to " << setting->EndSample << " at " << Number(setting->SampleRate, 0)
                << "/s, correction " << Number(setting->ScaleCorrection, 4) << '\n';
        } else {
            out << state.MagnitudeText(i) << " " << test.ChannelUnit(i) << " at " << state.PhaseText(i)
                << " deg, ramp " << state.RampText(i) << " " << test.ChannelUnit(i) << "/s\n";
        }
    }
    for (int i = 1; i <= kInputCount; ++i) {
        const InputSetting* input = state.Input(i);
        if (!input) continue;
        out << "  Input " << i << " " << test.InputLabel(i) << ": " << state.InputFunctionText(i) << ", delay "
            << state.InputDelayText(i) << " ms, result in " << input->ResultUnit << ", terminate "
            << state.InputTerminateText(i) << '\n';
    }
    out << "  Outputs:";
    // Unlike channels and inputs, every output slot and every next-state slot is printed, used or
    // not.
    for (int i = 1; i <= kOutputCount; ++i) out << ' ' << state.OutputText(i);
    out << "\n  Next states:";
    for (int k = 1; k <= kNextStateCount; ++k) out << ' ' << state.NextStateText(k);
    out << '\n';
}

// Walks the states in VisitOrder's order; each state in that order must have a result, since
// Result() is dereferenced unchecked.
void ShowResults(const RTA_Test& test, std::ostream& out) {
    out << "\nResults: " << test.ResultFileName() << '\n';
    const std::vector<int> order = test.VisitOrder();
    // An empty order prints "(none)" and the loop below then prints nothing.
    if (order.empty()) out << "  (none)\n";
    for (int n : order) {
        const RTA_State& state = *test.State(n);
        const RTA_Result& result = *state.Result();
        out << "\nState " << n << ": " << state.Name() << '\n';
        // The time is shown in the unit of the state's maximum time.
        out << "  Time: " << Number(result.Time) << " " << state.MaxTime().Unit << "   Final frequency: "
            << Number(result.FinalFrequency) << " Hz   From state " << int(result.PreviousState) << " to state "
            << int(result.NextState) << '\n';
        for (int i = 1; i <= kChannelCount; ++i) {
            const ResultChannel* channel = result.Channel(i);
            if (!channel) continue;
            out << "  Channel " << i << " " << test.ChannelLabel(i) << ": " << Number(channel->Value) << " "
                << channel->Unit << '\n';
        }
        for (int i = 1; i <= kInputCount; ++i) {
            const ResultInput* input = result.Input(i);
            if (!input) continue;
            out << "  Input " << i << " " << test.InputLabel(i) << ": " << input->TimeText;
            // A time of zero or less prints TimeText alone, with no unit after it.
            if (input->Time > 0.0) out << " " << input->Unit;
            out << ", " << (input->FinalOpen ? "open" : "closed") << " at the end\n";
        }
    }
}

}  // namespace

// Parses, loads the relay database, the test and any results, and only then builds the whole
// summary in a string stream; every failure returns before anything reaches standard output.
int ShowCommand(const std::vector<std::string>& arguments) {
    static constexpr std::string_view kSynopsis = "kov8130-cli show TEST.rta [--results R.rtr] [--uut DB.uut]";
    Arguments parsed;
    std::string problem;
    // Both options take a value; there are no bare flags.
    if (!parsed.Parse(arguments, {"--results", "--uut"}, {}, problem)) return Usage(kSynopsis, problem);
    if (parsed.Positional().size() != 1) return Usage(kSynopsis, "one test file expected");

    // The relay database is loaded before the test; the option's value is passed on even when
    // --uut is absent.
    if (!LoadRelayDatabase(parsed.Value("--uut"))) return kExitFailure;
    RTA_Test test;
    if (!LoadTest(parsed.Positional()[0], test)) return kExitFailure;
    if (const auto results = parsed.Value("--results")) {
        // A nonzero status from the results file is reported with that file's name and ends the
        // command.
        if (const Status status = test.LoadResults(*results); status != 0) return ReportStatus(status, *results);
    }

    std::ostringstream out;
    ShowConfiguration(test, out);
    for (int n = 1; n <= test.StateCount(); ++n) ShowState(test, n, out);
    // The results block and verdicts appear only when --results was given, matching the load
    // above.
    if (parsed.Has("--results")) {
        ShowResults(test, out);
        PrintVerdicts(test, out);
    }
    std::cout << out.str();
    return kExitSuccess;
}

}  // namespace kov::cli
