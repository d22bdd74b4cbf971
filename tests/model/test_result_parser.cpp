/*
 * Tests ParseResults, which turns the lines a run sends back into per-state results, and
 * CutResultLines, which cuts those lines into raw transition records. As the cases show, "ET"
 * opens a run, "CnnSmmT...I.." records the change from state nn to mm at a hex tick time with an
 * input mask, "SnnIkT..." gives the time input k operated, and "TC" or "TA" ends the run. Times
 * count 10000 ticks per second from the start of the test. TwoStateTest builds the test that the
 * streams are read against.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "model/ResultLines.h"
#include "test_compiler_support.h"

using namespace kov;
using namespace kov::testing;

namespace {

// Two 60 Hz states timed in MSEC; input 1 watched with its time in MSEC, input 2 in CYC.
RTA_Test TwoStateTest(double scale = 20.0) {
    // scale sets the full scale of IA; the ramp-limit test varies it.
    const RelayConfiguration config = Configuration({{"IA", scale, "A"}, {"VA", 30.0, "V"}}, 2);
    RTA_Test test = MakeTest(config, 2);
    for (int n = 1; n <= 2; ++n) {
        RTA_State& state = *test.State(n);
        state.SetMaxTime(RunTime{2000.0, "MSEC"});
        EXPECT_EQ(state.ParseInput("1", "1", "0", "MSEC", "F"), 0);
        EXPECT_EQ(state.ParseInput("2", "1", "0", "CYC", "F"), 0);
    }
    return test;
}

// State 1 changes to state 2 at 0x2710 = 10000 ticks (1 s) with input mask 01, then state 2 ends
// the test at 0x4E20 = 20000 ticks with mask 00, so each state lasts one second.
const std::vector<std::string> kTwoStates = {"ET", "C01S02T00002710I01", "C02D06I97681N67Q21", "TC"};

// Returns a copy with the line inserted before position at.
std::vector<std::string> With(std::vector<std::string> lines, std::size_t at, const std::string& line) {
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), line);
    return lines;
}

}  // namespace

TEST(ResultParser, TwoStatesOneSecondEach) {
    RTA_Test test = TwoStateTest();
    ASSERT_EQ(test.ParseResults(kTwoStates), 0);
    const RTA_Result* first = test.State(1)->Result();
    const RTA_Result* second = test.State(2)->Result();
    ASSERT_TRUE(first && second);
    EXPECT_DOUBLE_EQ(first->Time, 1000.0);
    EXPECT_EQ(first->NextState, 2);
    EXPECT_EQ(first->PreviousState, 0);
    EXPECT_DOUBLE_EQ(second->Time, 1000.0);
    EXPECT_EQ(second->NextState, 0);
    EXPECT_EQ(second->PreviousState, 1);
    // 60 Hz at 60 samples per cycle plays with a period of 1165 clock counts: about 60.009 Hz.
    EXPECT_NEAR(first->FinalFrequency, 60.0090253574138, 1e-9);
    // Input 1 closed at the end of state 1, open at the end of state 2; neither operated.
    ASSERT_TRUE(first->Input(1));
    // Mask bit 0 set means input 1 was closed at the end of the state; unset bits read as open.
    EXPECT_FALSE(first->Input(1)->FinalOpen);
    EXPECT_TRUE(first->Input(2)->FinalOpen);
    EXPECT_TRUE(second->Input(1)->FinalOpen);
    EXPECT_EQ(first->Input(1)->TimeText, "NOOP");
    EXPECT_DOUBLE_EQ(first->Input(1)->Time, -1.0);
    // The unit is taken from the input's own setting in the state.
    EXPECT_EQ(first->Input(1)->Unit, "MSEC");
    // Default channels: IA 0 A, VA 67 V, in the channels' units.
    ASSERT_TRUE(first->Channel(1) && first->Channel(2));
    EXPECT_EQ(first->Channel(1)->Kind, 1);
    EXPECT_DOUBLE_EQ(first->Channel(2)->Value, 67.0);
    EXPECT_EQ(first->Channel(2)->Unit, "V");
    EXPECT_FALSE(first->Channel(3));
}

TEST(ResultParser, InputOperateTimes) {
    struct Case { const char* line; double time; const char* text; };
    // 0xBB8 is 3000 ticks; less the 11 ticks of the sense path this leaves 2989, or 298.9 ms. 0x0C
    // leaves 1 tick and is reported as SENSE with time 0, while 0x0D leaves 2 ticks, 0.2 ms.
    const Case cases[] = {
        {"S01I1T00000BB8", 298.9, " 298.900"},     // 3000 ticks less the 11 of the sense path
        {"S01I1T0000000C", 0.0, "SENSE"},          // within 1.3 ms of the state's start
        {"S01I1T0000000D", 0.2, "   0.200"},
        {"s01i1t00000BB8", 298.9, " 298.900"},     // marker letters in any case
        {"S01I1T00000BB8XYZ", 298.9, " 298.900"},  // characters past the time are not read
    };
    for (const auto& c : cases) {
        RTA_Test test = TwoStateTest();
        const Status status = test.ParseResults(With(kTwoStates, 1, c.line));
        // A line starting with a lower-case 's' is ignored, so the input keeps its "NOOP".
        if (c.line[0] == 's') {  // only an upper-case first letter makes an input line
            EXPECT_EQ(status, 0);
            EXPECT_EQ(test.State(1)->Result()->Input(1)->TimeText, "NOOP");
            continue;
        }
        ASSERT_EQ(status, 0) << c.line;
        const ResultInput* input = test.State(1)->Result()->Input(1);
        EXPECT_NEAR(input->Time, c.time, 1e-9) << c.line;
        EXPECT_EQ(input->TimeText, c.text) << c.line;
    }
    // Times count from the start of the state: input 2 of state 2, 1.5 s into the test, in cycles.
    RTA_Test test = TwoStateTest();
    ASSERT_EQ(test.ParseResults(With(kTwoStates, 2, "S02I2T00003A98")), 0);
    // 0x3A98 is 15000 ticks. State 2 began at 10000, so 15000 - 10000 - 11 = 4989 ticks, and at 60
    // cycles per 10000 ticks this is 29.934 cycles.
    EXPECT_NEAR(test.State(2)->Result()->Input(2)->Time, (15000 - 10000 - 11) * 60.0 / 10000.0, 1e-9);
    EXPECT_EQ(test.State(2)->Result()->Input(2)->TimeText, "  29.934");
}

TEST(ResultParser, StatusesOfBadStreams) {
    struct Case { std::vector<std::string> lines; Status status; };
    const std::vector<Case> cases = {
        {{"C01S02T00002710I01", "TC"}, msg::Err65},
        {{"ET", "C01S00T00002710I01"}, msg::Err65},
        {{"TC", "ET", "C01S00T00002710I01", "TC"}, msg::Err65},
        {{"TA", "ET", "C01S00T00002710I01", "TA"}, msg::Err65},
        {With(kTwoStates, 1, "Sx1I1T00000BB8"), msg::Err68},
        {With(kTwoStates, 1, "S01X1T00000BB8"), msg::Err68},
        {With(kTwoStates, 1, "S01I7T00000BB8"), msg::Err68},
        {With(kTwoStates, 1, "S01I1T0000ZBB8"), msg::Err68},
        {With(With(kTwoStates, 1, "S01I1T00000001"), 2, "S02I1T00000BB8"), msg::Err68},  // another state than the record's
        {With(kTwoStates, 1, "S02I1T00000BB8"), msg::Err69},  // names the record state 2; state 1 then leaves
        {With(kTwoStates, 1, "S01I1"), msg::Err68},
        {With(kTwoStates, 1, "EROX"), msg::Err70},
        {With(kTwoStates, 1, "ET"), msg::Err70},
        {With(kTwoStates, 1, "T0123456789ABC"), msg::Err67},
        {With(kTwoStates, 1, "T0123456789ABCDE"), msg::Err67},
        {With(kTwoStates, 1, "C01X02T00002710I01"), msg::Err69},
        {With(kTwoStates, 1, "C01S02T0000271GI01"), msg::Err69},
        {With(kTwoStates, 1, "C01S02T00002710I0G"), msg::Err69},
        {With(kTwoStates, 1, "C01S02T00002710I"), msg::Err69},
        {With(kTwoStates, 2, "C01S02T00002710I01"), msg::Err69},  // leaves another state than the record's
    };
    for (const auto& c : cases) {
        RTA_Test test = TwoStateTest();
        // Each stream is parsed by a fresh test, so no case sees another case's results.
        EXPECT_EQ(test.ParseResults(c.lines), c.status) << ::testing::PrintToString(c.lines);
    }
}

TEST(ResultParser, LinesTheResultsDoNotUse) {
    RTA_Test test = TwoStateTest();
    std::vector<std::string> lines = kTwoStates;
    // Empty lines, "EROE" and "erof", a "T" line of exactly 14 hex digits, and other unknown text
    // are all passed over without error.
    for (const char* extra : {"", "EROE", "erof", "T0123456789ABCD", "X garbage", "7", "ok", " C01"})
        lines = With(lines, 1, extra);
    // Text before "ET" and after "TC" is ignored as well.
    lines.insert(lines.begin(), "noise before ET");
    lines.push_back("C09S09 after the end");
    ASSERT_EQ(test.ParseResults(lines), 0);
    EXPECT_DOUBLE_EQ(test.State(2)->Result()->Time, 1000.0);
}

TEST(ResultParser, AbortedRunIsParsedToTheAbort) {
    RTA_Test test = TwoStateTest();
    // "et" and "ta" are accepted in lower case. Parsing stops at the abort, so the change line
    // after it gives state 2 no result.
    ASSERT_EQ(test.ParseResults({"et", "C01S02T00002710I01", "ta", "C02D06I97681N67Q21", "TA"}), 0);
    EXPECT_TRUE(test.State(1)->Result());
    EXPECT_FALSE(test.State(2)->Result());
}

TEST(ResultParser, ChangeToTheSameStateKeepsTheRecord) {
    RTA_Test test = TwoStateTest();
    // The change from 1 to 1 at 0x1388 does not close state 1, so its time runs to 0x2710 (1000
    // ms). Input 1 at 0x3E8 gives 1000 - 11 = 989 ticks, 98.9 ms; input 2 at 0x7D0 gives 1989
    // ticks, 11.934 cycles.
    ASSERT_EQ(test.ParseResults({"ET", "S01I1T000003E8", "C06V63B56089402H44", "S01I2T000007D0",
                                 "C01S02T00002710I03", "C02D06I97681N67Q21", "TC"}),
              0);
    const RTA_Result* first = test.State(1)->Result();
    EXPECT_DOUBLE_EQ(first->Time, 1000.0);  // the change to itself did not end state 1
    EXPECT_NEAR(first->Input(1)->Time, 98.9, 1e-9);
    EXPECT_NEAR(first->Input(2)->Time, (2000 - 11) * 60.0 / 10000.0, 1e-9);
    EXPECT_EQ(first->NextState, 2);
}

TEST(ResultParser, LinesAfterTheTestEndedStillCountForTheLastState) {
    RTA_Test test = TwoStateTest();
    // The input line follows the change that ended the test, yet counts for state 2: 20016 - 10000
    // - 11 = 10005 ticks, 1000.5 ms.
    ASSERT_EQ(test.ParseResults({"ET", "C01S02T00002710I01", "C02D06I97681N67Q21", "S02I1T00004E30", "TC"}), 0);
    EXPECT_NEAR(test.State(2)->Result()->Input(1)->Time, (10016 - 11) / 10.0, 1e-9);
}

TEST(ResultParser, VisitsAndStatesOutsideTheTest) {
    RTA_Test test = TwoStateTest();
    // 1 -> 2 -> 1 -> 9 (no such state) -> end: state 1 keeps its last visit.
    ASSERT_EQ(test.ParseResults({"ET", "C01S02T000003E8I00", "C02S01T000007D0I00", "C01S09T00000FA0I00",
                                 "C09S00T00001388I00", "TC"}),
              0);
    const RTA_Result* first = test.State(1)->Result();
    EXPECT_DOUBLE_EQ(first->Time, 200.0);
    EXPECT_EQ(first->PreviousState, 2);
    EXPECT_EQ(first->NextState, 9);
    EXPECT_EQ(test.State(2)->Result()->PreviousState, 1);
}

TEST(ResultParser, FailureChangesNoResult) {
    RTA_Test test = TwoStateTest();
    ASSERT_EQ(test.ParseResults(kTwoStates), 0);
    const RTA_Result before = *test.State(1)->Result();
    // The stream fails at "EROX", and state 1's earlier result is left exactly as it was.
    EXPECT_EQ(test.ParseResults({"ET", "C01S02T00000001I00", "C02D06I97681N67Q21", "EROX", "TC"}), msg::Err70);
    EXPECT_EQ(*test.State(1)->Result(), before);
    // A run that visits only state 2 leaves state 1's result of the earlier run.
    ASSERT_EQ(test.ParseResults({"ET", "C02S00T000003E8I00", "TC"}), 0);
    EXPECT_EQ(*test.State(1)->Result(), before);
    EXPECT_DOUBLE_EQ(test.State(2)->Result()->Time, 100.0);
}

TEST(ResultParser, RampedMagnitudeIsLimitedToFullScale) {
    struct Case { double scale; double expected; };
    // Channel 1 starts at 10 and ramps by 2; after 1.5 s it reaches 13. The cap is scale × 5 / √2:
    // a scale of 10 allows about 35.36 and leaves 13, while a scale of 3 allows about 10.61 and
    // cuts the value to that.
    for (const Case c : {Case{10.0, 13.0}, Case{3.0, 3.0 * 5.0 / std::sqrt(2.0)}}) {
        RTA_Test test = TwoStateTest(c.scale);
        const RelayConfiguration& config = test.Configuration();
        // ParseChannel takes the ramp before the phase: magnitude 10, ramp 2, phase 0.
        ASSERT_EQ(test.State(1)->ParseChannel("1", "10", "2", "0", config), 0) << c.scale;
        // 1.5 s in state 1.
        ASSERT_EQ(test.ParseResults({"ET", "C01S00T00003A98I00", "TC"}), 0);
        EXPECT_NEAR(test.State(1)->Result()->Channel(1)->Value, c.expected, 1e-9) << c.scale;
    }
}

TEST(ResultParser, FrequencyRampEndsNearTheFinalFrequency) {
    RTA_Test test = TwoStateTest();
    ASSERT_EQ(test.State(1)->SetFrequencies("60", "61"), 0);
    test.State(1)->SetMaxTime(RunTime{1.0, "SEC"});
    // 0x2710 ticks is one second, reported in the state's SEC unit as 1.0.
    ASSERT_EQ(test.ParseResults({"ET", "C01S00T00002710I00", "TC"}), 0);
    const double reached = test.State(1)->Result()->FinalFrequency;
    EXPECT_GT(reached, 60.5);
    EXPECT_LT(reached, 61.0);
    EXPECT_DOUBLE_EQ(test.State(1)->Result()->Time, 1.0);
    // Absurd times from a broken stream still give a finite frequency.
    ASSERT_EQ(test.ParseResults({"ET", "C01S00T7FFFFFFFI00", "TC"}), 0);
    EXPECT_TRUE(std::isfinite(test.State(1)->Result()->FinalFrequency));
}

TEST(ResultParser, SlowRampStateStopsTheParseWithoutChanges) {
    RTA_Test test = TwoStateTest();
    ASSERT_EQ(test.State(2)->SetFrequencies("60", "60.5"), 0);
    test.State(2)->SetMaxTime(RunTime{10.0, "SEC"});
    // State 2 ramps from 60 to 60.5 Hz over 10 s. The parse fails with Err71 and no state gets a
    // result, not even state 1, which comes before it.
    EXPECT_EQ(test.ParseResults(kTwoStates), msg::Err71);
    EXPECT_FALSE(test.State(1)->Result());
    EXPECT_FALSE(test.State(2)->Result());
}

TEST(ResultLines, RecordsInVisitOrder) {
    std::vector<TransitionRecord> records;
    // Records keep the raw stream values: ticks are not converted, times are not reduced by the
    // sense delay, and input k is stored at InputTimes[k - 1], with -1 for inputs that did not
    // operate.
    ASSERT_EQ(CutResultLines({"ET", "S01I3T00000010", "C01S02T00000100I04", "C02S00T00000200I00", "TC"}, records), 0);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].StateNumber, 1);
    EXPECT_EQ(records[0].NextStateNumber, 2);
    EXPECT_EQ(records[0].EndTime, 0x100);
    EXPECT_EQ(records[0].InputMask, 4);
    EXPECT_EQ(records[0].InputTimes[2], 0x10);
    EXPECT_EQ(records[0].InputTimes[0], -1);
    EXPECT_EQ(records[1].StateNumber, 2);
    EXPECT_EQ(records[1].EndTime, 0x200);
}
