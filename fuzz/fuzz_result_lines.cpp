// The KTU's result lines: any stream gives 0 or one of the parser's statuses, a failed parse leaves
// every result as it was, and the results it makes save and load back.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/RTA_Test.h"
#include "model/ResultLines.h"
#include "model/Text.h"

using namespace kov;

namespace {

// Three states: a plain 60 Hz state, a magnitude ramp and a frequency ramp, watching three inputs in
// different units.
RTA_Test MakeTest() {
    RelayConfiguration config;
    config.RelayName = "KOV-R10";
    config.Channels[0] = {"IA", 20.0, "A"};
    config.Channels[1] = {"VA", 30.0, "V"};
    config.Channels[11] = {"IN", 5.0, "KA"};
    for (int i = 0; i < 3; ++i) config.InputLabels[static_cast<std::size_t>(i)] = "IN" + std::to_string(i + 1);
    RTA_Test test;
    test.ApplyConfiguration(config);
    for (int n = 0; n < 3; ++n) test.AppendCopy(RTA_State(config));
    test.State(1)->SetMaxTime(RunTime{100.0, "MSEC"});
    test.State(1)->ParseInput("1", "1", "5", "MSEC", "C");
    test.State(1)->ParseInput("2", "2", "0", "CYC", "F");
    test.State(1)->ParseInput("3", "1", "0", "MIN", "O");
    test.State(2)->ParseChannel("1", "10", "2", "-30", config);
    test.State(2)->SetMaxTime(RunTime{2.0, "SEC"});
    test.State(3)->SetFrequencies("60", "61");
    test.State(3)->SetMaxTime(RunTime{1.0, "SEC"});
    return test;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const RTA_Test base = MakeTest();
    const std::vector<std::string> lines = SplitLines(std::string_view(reinterpret_cast<const char*>(data), size));

    std::vector<TransitionRecord> records;
    const Status cut = CutResultLines(lines, records);

    RTA_Test test = base;
    test.State(2)->SetResult(RTA_Result());  // a result the failed parses must keep
    const std::string before = test.ResultsText();
    const Status status = test.ParseResults(lines);
    if (status != cut) __builtin_trap();
    if (status != 0) {
        if (status < msg::Err65 || status > msg::Err70 || status == msg::Err66) __builtin_trap();
        if (test.ResultsText() != before) __builtin_trap();
        return 0;
    }
    const std::string saved = test.ResultsText();
    RTA_Test copy = base;
    if (copy.LoadResultsFromText(saved) != 0) __builtin_trap();
    if (copy.ResultsText() != saved) __builtin_trap();
    return 0;
}
