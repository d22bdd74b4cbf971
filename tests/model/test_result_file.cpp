/*
 * Tests the result file: FormatResultFloat's fixed 23-character number form, loading the current
 * and older layouts into each state's RTA_Result, saving back byte for byte, the statuses of
 * corrupted and cut-short files, how input times become text, how previous/next links are rebuilt
 * from the order of the blocks, and VisitOrder. FixtureTest builds the test the fixture files
 * belong to, and every case loads into a fresh copy of it so that no results carry over between
 * cases.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "model/ResultFloat.h"
#include "model/Text.h"
#include "test_compiler_support.h"

using namespace kov;
using namespace kov::testing;

namespace {

// File names are appended directly to this prefix, so it ends with a slash.
const std::string kFixtures = std::string(KOV_SOURCE_DIR) + "/tests/fixtures/results/";

// The test the fixture result files belong to: state 1 "Trip test" timed in MSEC watching input 1
// in MSEC and input 2 in CYC; state 2 "Reset" timed in CYC watching input 1 in MSEC.
RTA_Test FixtureTest() {
    const RelayConfiguration config = Configuration({{"IA", 20.0, "A"}, {"VA", 30.0, "V"}}, 2);
    RTA_Test test = MakeTest(config, 2);
    test.SetDescription("Result fixture");
    RTA_State& first = *test.State(1);
    first.SetName("Trip test");
    first.SetMaxTime(RunTime{2000.0, "MSEC"});
    EXPECT_EQ(first.ParseInput("1", "1", "0", "MSEC", "F"), 0);
    EXPECT_EQ(first.ParseInput("2", "1", "0", "CYC", "F"), 0);
    RTA_State& second = *test.State(2);
    second.SetName("Reset");
    EXPECT_EQ(second.ParseInput("1", "1", "0", "MSEC", "F"), 0);
    // State 2 does not watch input 2, so its loaded result has no input 2 (checked in
    // OlderLayoutLoads).
    second.RemoveInput(2);
    return test;
}

std::string CurrentFixture() { return ReadBytes(kFixtures + "current.rtr"); }

std::string Join(const std::vector<std::string>& lines) {
    std::string text;
    // Each line, including the last, ends in CR LF, matching the line ends the saved results use.
    for (const auto& line : lines) text += line + "\r\n";
    return text;
}

// True if any state from 1 to StateCount holds a result; used to show that a failed load leaves no
// results at all.
bool AnyResult(const RTA_Test& test) {
    for (int n = 1; n <= test.StateCount(); ++n)
        if (test.State(n)->Result()) return true;
    return false;
}

}  // namespace

TEST(ResultFloat, FixedWidthScientificForm) {
    struct Case { double value; const char* text; };
    const Case cases[] = {
        {60.0, " 6.00000000000000E+0001"},   {-0.5, "-5.00000000000000E-0001"},
        {1000.0, " 1.00000000000000E+0003"}, {0.0, " 0.00000000000000E+0000"},
        {-0.0, " 0.00000000000000E+0000"},   {1e-5, " 1.00000000000000E-0005"},
        {123.4567890123456789, " 1.23456789012346E+0002"}, {9.999999999999999, " 1.00000000000000E+0001"},
        {-1.7976931348623157e308, "-1.79769313486232E+0308"}, {4.9e-324, " 4.94065645841247E-0324"},
    };
    // Each number takes a sign column (space or minus), a mantissa of 15 significant digits, "E",
    // an exponent sign and four exponent digits. Rounding can carry into the exponent:
    // 9.999999999999999 becomes 1.00000000000000E+0001.
    for (const auto& c : cases) {
        EXPECT_EQ(FormatResultFloat(c.value), c.text);
        // The width is 23 for every case, including the largest and the smallest subnormal double.
        EXPECT_EQ(FormatResultFloat(c.value).size(), 23u);
    }
    // NaN is written as positive zero, as -0.0 is.
    EXPECT_EQ(FormatResultFloat(std::numeric_limits<double>::quiet_NaN()), " 0.00000000000000E+0000");
}

TEST(ResultFile, CurrentLayoutRoundTripsByteForByte) {
    RTA_Test test = FixtureTest();
    ASSERT_EQ(test.LoadResults(kFixtures + "current.rtr"), 0);
    // A successful load records the path it read.
    EXPECT_EQ(test.ResultFileName(), kFixtures + "current.rtr");
    const RTA_Result* first = test.State(1)->Result();
    const RTA_Result* second = test.State(2)->Result();
    ASSERT_TRUE(first && second);
    EXPECT_DOUBLE_EQ(first->Time, 1000.0);
    EXPECT_EQ(first->PreviousState, 0);
    EXPECT_EQ(first->NextState, 2);
    EXPECT_EQ(second->PreviousState, 1);
    EXPECT_EQ(second->NextState, 0);
    EXPECT_DOUBLE_EQ(first->Channel(1)->Value, 13.0);
    // An operate time is shown right-aligned in eight characters with three decimals; "NOOP" and
    // "SENSE" stand in for no operation and an operation at the state's start.
    EXPECT_EQ(first->Input(1)->TimeText, " 298.900");
    EXPECT_FALSE(first->Input(1)->FinalOpen);
    EXPECT_EQ(first->Input(2)->TimeText, "NOOP");
    EXPECT_EQ(second->Input(1)->TimeText, "SENSE");
    EXPECT_FALSE(second->Channel(1));

    TempFolder folder("kov-results");
    const std::string saved = folder / "saved.rtr";
    ASSERT_TRUE(test.SaveResults(saved));
    EXPECT_EQ(test.ResultFileName(), saved);
    // Saving writes the same bytes that were loaded and switches ResultFileName to the new path.
    EXPECT_EQ(ReadBytes(saved), CurrentFixture());
}

TEST(ResultFile, OlderLayoutLoads) {
    RTA_Test test = FixtureTest();
    ASSERT_EQ(test.LoadResults(kFixtures + "older.rtr"), 0);
    const RTA_Result* first = test.State(1)->Result();
    ASSERT_TRUE(first);
    EXPECT_DOUBLE_EQ(first->FinalFrequency, 60.009);
    EXPECT_EQ(first->Channel(1)->Unit, "A");
    EXPECT_NEAR(first->Input(1)->Time, 298.9, 1e-12);
    EXPECT_EQ(first->Input(2)->TimeText, "NOOP");
    // Input returns null for an input the state does not watch.
    EXPECT_FALSE(first->Input(3));  // state 1 does not watch input 3
    EXPECT_EQ(first->NextState, 2);
    EXPECT_EQ(test.State(2)->Result()->PreviousState, 1);
    EXPECT_FALSE(test.State(2)->Result()->Input(2));
}

TEST(ResultFile, StatusesOfBadFiles) {
    const std::vector<std::string> good = SplitLines(CurrentFixture());
    // Case indexes below are 0-based positions in these 42 lines.
    ASSERT_EQ(good.size(), 42u);
    struct Case { std::size_t line; const char* text; Status status; };
    // Each case replaces one line of the good file. Unit and label matches ignore case and
    // surrounding spaces (" msec ", "ia", "set002" pass). SET numbers outside 1..2, or not
    // numeric, give Err64, and a last line other than "END" gives Err30.
    const Case cases[] = {
        {5, "x", msg::Err31},        {6, "SEC", msg::Err32},      {6, " msec ", 0},
        {7, "60,0", msg::Err33},     {8, "13", msg::Err34},       {8, "x", msg::Err34},
        {8, "0", 0},                 {10, "13", msg::Err34},      {11, "ia", 0},
        {11, "IB", msg::Err35},      {13, "x", msg::Err62},       {21, "7", msg::Err07},
        {22, "x", msg::Err63},       {23, "SEC", msg::Err38},     {24, "X", msg::Err37},
        {24, "o", 0},                {3, "SET009", msg::Err64},   {3, "SET000", msg::Err64},
        {3, "SETx", msg::Err64},     {29, "set002", 0},           {41, "ENDE", msg::Err30},
        {0, "$OLD", msg::Err34},  // the "TEST" line then selects the older layout
    };
    for (const auto& c : cases) {
        std::vector<std::string> lines = good;
        lines[c.line] = c.text;
        RTA_Test test = FixtureTest();
        // Loading the good file first gives every state a result, so the check below shows that a
        // failed load clears them rather than merely adding none.
        ASSERT_EQ(test.LoadResultsFromText(CurrentFixture()), 0);  // earlier results must not survive
        EXPECT_EQ(test.LoadResultsFromText(Join(lines)), c.status) << c.line << " " << c.text;
        if (c.status != 0) {
            EXPECT_FALSE(AnyResult(test)) << c.line << " " << c.text;
        }
    }
}

TEST(ResultFile, FilesThatEndEarly) {
    const std::vector<std::string> good = SplitLines(CurrentFixture());
    struct Case { std::size_t keep; Status status; };
    const Case cases[] = {
        {0, msg::Err30}, {2, msg::Err55}, {3, msg::Err55}, {5, msg::Err31}, {6, msg::Err55},
        {7, msg::Err33}, {8, msg::Err55}, {12, msg::Err55}, {21, msg::Err30}, {23, msg::Err55},
        {41, msg::Err30},  // everything but "END"
    };
    for (const auto& c : cases) {
        RTA_Test test = FixtureTest();
        const std::vector<std::string> lines(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(c.keep));
        EXPECT_EQ(test.LoadResultsFromText(Join(lines)), c.status) << c.keep;
    }
    RTA_Test test = FixtureTest();
    // A file that cannot be opened reports Err28, the same status as an unopenable test file.
    EXPECT_EQ(test.LoadResults(kFixtures + "no-such-file.rtr"), msg::Err28);
}

TEST(ResultFile, InputTimeTexts) {
    const std::vector<std::string> good = SplitLines(CurrentFixture());
    struct Case { const char* time; double value; const char* text; };
    // A time of 0 reads as "SENSE" and -1 as "NOOP"; any other time is shown with three decimals
    // in eight columns, so 1e3 becomes "1000.000".
    const Case cases[] = {{"0", 0.0, "SENSE"}, {"-1", -1.0, "NOOP"}, {"12.5", 12.5, "  12.500"},
                          {"1e3", 1000.0, "1000.000"}};
    for (const auto& c : cases) {
        std::vector<std::string> lines = good;
        lines[22] = c.time;
        RTA_Test test = FixtureTest();
        ASSERT_EQ(test.LoadResultsFromText(Join(lines)), 0) << c.time;
        EXPECT_DOUBLE_EQ(test.State(1)->Result()->Input(1)->Time, c.value);
        EXPECT_EQ(test.State(1)->Result()->Input(1)->TimeText, c.text);
    }
}

TEST(ResultFile, LinksAreRebuiltFromTheBlockOrder) {
    RTA_Test test = FixtureTest();
    RTA_Result only;
    only.Time = 1000.0;
    only.FinalFrequency = 60.0;
    // These links are not written to the file; the reload below rebuilds them from the blocks
    // alone.
    only.PreviousState = 1;
    only.NextState = 1;
    test.State(2)->SetResult(only);
    const std::string text = test.ResultsText();
    // A state without a result writes no block.
    EXPECT_EQ(text.find("SET001"), std::string::npos);
    EXPECT_NE(text.find("\r\nSET002\r\nReset\r\n 1.00000000000000E+0003\r\nCYC\r\n 6.00000000000000E+0001\r\n0\r\n"
                        "CHANNEL\r\nINPUT\r\nEND\r\n"),
              std::string::npos);
    // With only one block there is nothing before or after it, so both links come back as 0.
    ASSERT_EQ(test.LoadResultsFromText(text), 0);
    EXPECT_FALSE(test.State(1)->Result());
    EXPECT_EQ(test.State(2)->Result()->PreviousState, 0);
    EXPECT_EQ(test.State(2)->Result()->NextState, 0);
}

TEST(ResultFile, FailedSaveChangesNothing) {
    RTA_Test test = FixtureTest();
    ASSERT_EQ(test.LoadResults(kFixtures + "current.rtr"), 0);
    TempFolder folder("kov-results-save");
    // The target's folder does not exist, so the save fails and the remembered result file name
    // stays the same.
    EXPECT_FALSE(test.SaveResults(folder / "missing-folder/x.rtr"));
    EXPECT_EQ(test.ResultFileName(), kFixtures + "current.rtr");
    // Saving over an existing file replaces it whole.
    const std::string target = folder / "x.rtr";
    WriteBytes(target, "old");
    // The three bytes already in the file do not survive the save.
    ASSERT_TRUE(test.SaveResults(target));
    EXPECT_EQ(ReadBytes(target), CurrentFixture());
}

TEST(ResultFile, ParsedResultsSaveAndLoadBack) {
    RTA_Test test = FixtureTest();
    // A parsed run is saved as text and loaded into a second test; the two must agree, and saving
    // the copy must give identical text.
    ASSERT_EQ(test.ParseResults({"ET", "S01I1T00000BB8", "C01S02T00002710I01", "C02S00T00004E20I00", "TC"}), 0);
    const std::string text = test.ResultsText();
    RTA_Test copy = FixtureTest();
    ASSERT_EQ(copy.LoadResultsFromText(text), 0);
    for (int n = 1; n <= 2; ++n) {
        const RTA_Result* a = test.State(n)->Result();
        const RTA_Result* b = copy.State(n)->Result();
        ASSERT_TRUE(a && b);
        EXPECT_DOUBLE_EQ(a->Time, b->Time);
        // The frequency is compared with a tolerance because the file keeps only 15 significant
        // digits.
        EXPECT_NEAR(a->FinalFrequency, b->FinalFrequency, 1e-12);
        EXPECT_EQ(a->Input(1)->TimeText, b->Input(1)->TimeText);
        EXPECT_EQ(*a->Channel(2), *b->Channel(2));
    }
    EXPECT_EQ(copy.ResultsText(), text);
}

namespace kov {
namespace {

// Results of a 4-state test linked as a run would leave them: (previous, next) per state, 0 = none.
TEST(ResultOrder, VisitOrderFollowsTheLinksThenStateOrder) {
    struct Link {
        int state;
        int previous;
        int next;
    };
    const struct {
        const char* name;
        std::vector<Link> links;
        std::vector<int> order;
    } cases[] = {
        {"no results", {}, {}},
        {"straight run", {{1, 0, 2}, {2, 1, 3}, {3, 2, 0}}, {1, 2, 3}},
        {"entered at 3, back to 1", {{3, 0, 1}, {1, 3, 4}, {4, 1, 0}}, {3, 1, 4}},
        {"a loop is listed once", {{1, 0, 2}, {2, 1, 1}}, {1, 2}},
        {"unreached result follows in state order", {{2, 0, 0}, {4, 3, 0}, {1, 2, 0}}, {2, 1, 4}},
        {"link out of range stops the walk", {{1, 0, 9}, {3, 1, 0}}, {1, 3}},
    };
    // The walk starts at the result whose previous link is 0 and follows next links, listing each
    // state once. It stops at 0, at a state already listed, or at a link beyond the test's four
    // states (9). Results not reached are then added in state order: in the "unreached" case the
    // walk lists 2, then 1 and 4 follow.
    for (const auto& c : cases) {
        RTA_Test test = MakeTest(Configuration({{"IA", 20.0, "A"}}, 2), 4);
        for (const Link& link : c.links) {
            RTA_Result result;
            // The links are stored as 8-bit values, hence the casts.
            result.PreviousState = static_cast<std::uint8_t>(link.previous);
            result.NextState = static_cast<std::uint8_t>(link.next);
            test.State(link.state)->SetResult(result);
        }
        EXPECT_EQ(test.VisitOrder(), c.order) << c.name;
    }
}

}  // namespace
}  // namespace kov
