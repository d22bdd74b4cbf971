// Result files: any bytes give 0 or a status of the reader's list; a failed load leaves no result,
// and what loads saves to a file that loads back.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "model/RTA_Test.h"

using namespace kov;

namespace {

// Two states timed in MSEC and CYC, watching inputs 1 and 2 in MSEC and CYC (state 2 only input 1).
RTA_Test MakeTest() {
    RelayConfiguration config;
    config.RelayName = "KOV-R10";
    config.Channels[0] = {"IA", 20.0, "A"};
    config.Channels[1] = {"VA", 30.0, "V"};
    config.InputLabels[0] = "IN1";
    config.InputLabels[1] = "IN2";
    RTA_Test test;
    test.ApplyConfiguration(config);
    test.AppendCopy(RTA_State(config));
    test.AppendCopy(RTA_State(config));
    test.State(1)->SetMaxTime(RunTime{2000.0, "MSEC"});
    test.State(1)->ParseInput("1", "1", "0", "MSEC", "F");
    test.State(1)->ParseInput("2", "1", "0", "CYC", "F");
    test.State(2)->ParseInput("1", "1", "0", "MSEC", "F");
    test.State(2)->RemoveInput(2);
    return test;
}

constexpr Status kAllowed[] = {0,           msg::Err07, msg::Err30, msg::Err31, msg::Err32, msg::Err33,
                               msg::Err34, msg::Err35, msg::Err36, msg::Err37, msg::Err38, msg::Err55,
                               msg::Err62, msg::Err63, msg::Err64};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const RTA_Test base = MakeTest();
    RTA_Test test = base;
    RTA_Result earlier;
    earlier.Time = 1.0;
    test.State(1)->SetResult(earlier);
    const Status status = test.LoadResultsFromText(std::string_view(reinterpret_cast<const char*>(data), size));
    bool allowed = false;
    for (Status s : kAllowed) allowed = allowed || s == status;
    if (!allowed) __builtin_trap();
    if (status != 0) {
        for (int n = 1; n <= test.StateCount(); ++n)
            if (test.State(n)->Result()) __builtin_trap();
        return 0;
    }
    // A unit is trimmed and then cut to 5 characters, so a cut that ends in blanks or control
    // characters reads back shorter once; from then on the text must stay the same.
    const std::string saved = test.ResultsText();
    RTA_Test copy = base;
    if (copy.LoadResultsFromText(saved) != 0) __builtin_trap();
    const std::string again = copy.ResultsText();
    RTA_Test third = base;
    if (third.LoadResultsFromText(again) != 0) __builtin_trap();
    if (third.ResultsText() != again) __builtin_trap();
    return 0;
}
