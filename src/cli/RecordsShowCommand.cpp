// kov8130-cli records show RECORD [--db ...]: one test record: the test, the relay, the run and what
// every visited state did.

#include <cstdio>
#include <iostream>

#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "cli/RecordsOptions.h"
#include "model/Text.h"
#include "settings/QtText.h"

namespace kov::cli {

// Prints one record from the records database as plain text. Argument errors go through Usage with
// the synopsis. A database that cannot be opened gives kExitFailure, since OpenRecords has already
// reported why. A record that cannot be loaded is reported with the store's last error.
int RecordsShowCommand(const std::vector<std::string>& arguments)
{
    static constexpr std::string_view kSynopsis = "kov8130-cli records show RECORD [--db FILE|postgresql://...]";
    Arguments parsed;
    std::string problem;
    if (!parsed.Parse(arguments, {"--db"}, {}, problem))
        return Usage(kSynopsis, problem);
    if (parsed.Positional().size() != 1)
        return Usage(kSynopsis, "one record number expected");
    // Only a whole number of at least 1 is accepted: "0", "-2" and "x" all end in the same usage
    // message.
    const auto number = ReadInteger(parsed.Positional()[0]);
    if (!number || *number < 1)
        return Usage(kSynopsis, "the record number must be a positive number");
    const auto store = OpenRecords(parsed);
    if (!store)
        return kExitFailure;
    const auto record = store->Load(*number);
    if (!record)
        return Report("Record " + std::to_string(*number) + ": " + ConsoleFromQt(store->LastError()));

    const auto s = [](const QString& text) { return ConsoleFromQt(text); };
    std::cout << "Record " << record->Id << '\n'
              << "Test: " << s(record->TestFile) << '\n'
              << "Content hash: " << s(record->ContentHash) << '\n'
              << "Description: " << s(record->Description) << '\n'
              << "Relay: " << s(record->RelayName) << '\n'
              << "Recorded: " << ShownTime(record->RecordedAt) << " on " << s(record->Station) << '\n'
              << "Run: " << record->RunNumber << " of series " << s(record->SeriesKey) << '\n'
              << "Status: " << s(RunStatusText(record->Status));
    // The record's own status text is added in parentheses only when it has one, so a run without
    // it shows the bare status name.
    if (!record->StatusText.isEmpty())
        std::cout << " (" << s(record->StatusText) << ')';
    std::cout << '\n' << "Verdict: " << (record->Verdict.isEmpty() ? std::string("none") : s(record->Verdict)) << '\n';
    // A record without states prints this line, and the loop below then prints nothing.
    if (record->States.empty())
        std::cout << "No state results.\n";
    // One buffer serves every formatted line. snprintf cuts a line at 199 characters instead of
    // writing past the buffer, so a very long name or label is shortened.
    char text[200];
    for (const RecordedState& state : record->States) {
        std::snprintf(text, sizeof text, "State %d %s: %.3f %s, %.3f Hz, from %d to %d", state.Number,
                      s(state.Name).c_str(), state.Result.Time, s(state.TimeUnit).c_str(), state.Result.FinalFrequency,
                      int(state.Result.PreviousState), int(state.Result.NextState));
        std::cout << text << '\n';
        // Channels and inputs are numbered from 1 while their labels are indexed from 0. A channel
        // or input for which the result holds nothing (null) is left out.
        for (int i = 1; i <= kChannelCount; ++i)
            if (const ResultChannel* channel = state.Result.Channel(i)) {
                std::snprintf(text, sizeof text, "  Channel %d %s: %.2f %s", i,
                              s(state.ChannelLabels[std::size_t(i - 1)]).c_str(), channel->Value, channel->Unit.c_str());
                std::cout << text << '\n';
            }
        for (int i = 1; i <= kInputCount; ++i) {
            const ResultInput* input = state.Result.Input(i);
            if (!input)
                continue;
            std::cout << "  Input " << i << ' ' << s(state.InputLabels[std::size_t(i - 1)]) << ": "
                      << Trim(input->TimeText);
            // An input whose time is zero or less shows only its text, with no unit.
            if (input->Time > 0.0)
                std::cout << ' ' << input->Unit;
            std::cout << (input->FinalOpen ? ", open" : ", closed") << " at the end";
            // The verdict is looked up by input number, so an input with no entry in Verdicts ends
            // its line at "open" or "closed".
            if (const auto verdict = state.Verdicts.find(i); verdict != state.Verdicts.end())
                std::cout << ", " << s(verdict->second.Verdict);
            std::cout << '\n';
        }
    }
    return kExitSuccess;
}

}  // namespace kov::cli
