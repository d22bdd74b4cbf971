/*
 * Loads test files in two text layouts, writes them back and checks the statuses and values that
 * result. A table of fixture files maps each one to a load status and the number of states left
 * afterwards. Other tests build texts with Join, or edit fixture bytes, to reach edge cases:
 * values near their limits, memo lines that look like a state header, line breaks inside texts,
 * relay names longer than 20 characters, COMTRADE file names, and more than 255 states. The save
 * tests check the modified flag, the stored file name and the target file after both successful
 * and failed saves. ExpectSameTest compares two tests over every value the file keeps.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "model/RTA_Test.h"
#include "model/Text.h"
#include "model/TextFile.h"
#include "model/ValueRules.h"
#include "ModelFixtures.h"

using namespace kov;
using kov::testing_support::ModelFixture;
using kov::testing_support::ScratchDirectory;

namespace {

::testing::Environment* const relayDatabase =
    ::testing::AddGlobalTestEnvironment(new kov::testing_support::RelayDatabaseEnvironment);

std::string ReadAll(const std::string& path) {
    // Binary mode keeps every CR LF exactly as written, which the byte-exact comparisons need. A
    // file that cannot be opened yields an empty string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::string Join(std::initializer_list<const char*> lines) {
    std::string text;
    // Ends every line with CR LF, the line end the writer produces, so a text built here can be
    // compared directly with CurrentLayoutText.
    for (const char* line : lines) text += std::string(line) + "\r\n";
    return text;
}

// Everything the file keeps of a test, for comparing a test before and after a round trip.
void ExpectSameTest(const RTA_Test& a, const RTA_Test& b) {
    // Compares the configuration and description, then, for each state, its timing and
    // frequencies, 12 channels, 6 inputs, 10 outputs and 8 next-state entries.
    EXPECT_EQ(a.Configuration(), b.Configuration());
    EXPECT_EQ(a.Description(), b.Description());
    ASSERT_EQ(a.StateCount(), b.StateCount());
    for (int n = 1; n <= a.StateCount(); ++n) {
        const RTA_State& s = *a.State(n);
        const RTA_State& t = *b.State(n);
        EXPECT_EQ(s.Name(), t.Name()) << n;
        EXPECT_EQ(s.MaxTime(), t.MaxTime()) << n;
        EXPECT_EQ(s.InitialFrequency(), t.InitialFrequency()) << n;
        EXPECT_EQ(s.FinalFrequency(), t.FinalFrequency()) << n;
        for (int i = 1; i <= 12; ++i) {
            // The presence of a channel or input is asserted first, so the value comparison only
            // dereferences entries that exist on both sides.
            ASSERT_EQ(s.Channel(i) != nullptr, t.Channel(i) != nullptr) << n << " channel " << i;
            if (s.Channel(i)) {
                EXPECT_EQ(*s.Channel(i), *t.Channel(i)) << n << " channel " << i;
            }
        }
        for (int i = 1; i <= 6; ++i) {
            ASSERT_EQ(s.Input(i) != nullptr, t.Input(i) != nullptr) << n << " input " << i;
            if (s.Input(i)) {
                EXPECT_EQ(*s.Input(i), *t.Input(i)) << n << " input " << i;
            }
        }
        for (int i = 1; i <= 10; ++i) EXPECT_EQ(s.Output(i), t.Output(i)) << n << " output " << i;
        for (int j = 1; j <= 8; ++j) EXPECT_EQ(s.NextStateOf(j), t.NextStateOf(j)) << n << " entry " << j;
    }
}

}  // namespace

// One fixture case: the file name within the model fixtures, the status LoadFromFile must return,
// and the number of states left in the test.
struct LoadCase {
    const char* fixture;
    Status status;
    int states;  // states in the test afterwards
};

class TestFileFixtures : public ::testing::TestWithParam<LoadCase> {};

// The test starts out with the relay's one default state, so a count of 0 shows the load cleared
// it. The file name is stored only when the status is 0.
TEST_P(TestFileFixtures, LoadGivesStatus) {
    const LoadCase& c = GetParam();
    RTA_Test test("KOV-R10");
    const std::string path = ModelFixture(c.fixture);
    EXPECT_EQ(test.LoadFromFile(path), c.status);
    EXPECT_EQ(test.StateCount(), c.states);
    EXPECT_EQ(test.FileName(), c.status == 0 ? path : std::string());
}

// Header errors leave 0 states. Errors inside the second state keep the first, giving 1 state. A
// missing file and an empty path both return 20036. A next-state entry beyond the state count
// still loads with status 0.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, TestFileFixtures,
    ::testing::Values(LoadCase{"good_current.rta", 0, 2}, LoadCase{"good_current_lf.rta", 0, 2},
                      LoadCase{"lone_cr_in_texts.rta", 0, 2},
                      LoadCase{"good_old.rta", 0, 2}, LoadCase{"old_short_memo.rta", 0, 2},
                      LoadCase{"old_truncated.rta", 20064, 1}, LoadCase{"old_no_states.rta", 20003, 0},
                      LoadCase{"leading_blank_line.rta", 0, 2}, LoadCase{"lowercase_keywords.rta", 0, 2},
                      LoadCase{"next_state_beyond_count.rta", 0, 2}, LoadCase{"indented_new.rta", 20064, 0},
                      LoadCase{"empty.rta", 20064, 0}, LoadCase{"no_header.rta", 20064, 0},
                      LoadCase{"binary.rta", 20064, 0}, LoadCase{"stops_after_memo.rta", 20064, 0},
                      LoadCase{"truncated_state.rta", 20064, 1}, LoadCase{"unknown_relay.rta", 20004, 0},
                      LoadCase{"missing_channel_keyword.rta", 20007, 0}, LoadCase{"bad_state_count.rta", 20003, 0},
                      LoadCase{"bad_channel_number.rta", 20006, 0}, LoadCase{"bad_output_number.rta", 20008, 0},
                      LoadCase{"bad_input_number.rta", 20010, 0}, LoadCase{"bad_scale.rta", 20066, 0},
                      LoadCase{"bad_unit.rta", 20067, 0}, LoadCase{"hour_unit.rta", 20030, 1},
                      LoadCase{"bad_next_state.rta", 20029, 1}, LoadCase{"bad_outputs.rta", 20017, 1},
                      LoadCase{"bad_magnitude.rta", 20021, 1}, LoadCase{"no_such_file.rta", 20036, 0},
                      LoadCase{"", 20036, 0}));

// Reads back every section of the fixture: the description, the relay, the channel scale and
// labels, an empty label for the unused channel 2, two memo lines, and the timing, outputs,
// channel and input of the second state. A fresh load leaves the test unmodified and without
// COMTRADE.
TEST(TestFile, LoadReadsEveryValue) {
    RTA_Test test;
    ASSERT_EQ(test.LoadFromFile(ModelFixture("good_current.rta")), 0);
    EXPECT_EQ(test.Description(), "Feeder pick-up");
    EXPECT_EQ(test.RelayName(), "KOV-F51 FEEDER OC");
    EXPECT_EQ(test.ChannelLabel(5), "VA");
    EXPECT_EQ(test.ChannelScale(5), 30.0);
    EXPECT_EQ(test.ChannelLabel(2), "");
    EXPECT_EQ(test.OutputLabel(1), "BREAKER");
    EXPECT_EQ(test.InputLabel(2), "ALARM");
    EXPECT_EQ(test.Configuration().Memo, (std::vector<std::string>{"Relay 51 pick-up check", "Settings file rev 3"}));
    const RTA_State& fault = *test.State(2);
    EXPECT_EQ(fault.Name(), "Fault");
    EXPECT_EQ(fault.MaxTimeWithUnitText(), "2.00   SEC");
    EXPECT_EQ(fault.Output(1), 0);
    EXPECT_EQ(fault.Output(2), 1);
    EXPECT_EQ(fault.Channel(1)->Magnitude, 12.0);
    EXPECT_EQ(fault.Channel(1)->Phase, -30.0);
    EXPECT_EQ(fault.Input(1)->Function, InputOpenToClose);
    EXPECT_EQ(fault.Input(1)->Delay, 5);
    EXPECT_EQ(fault.Input(1)->ResultUnit, "MSEC");
    EXPECT_EQ(fault.Input(1)->Terminate, TerminateOnClose);
    EXPECT_EQ(test.State(1)->NextStateOf(8), 2);
    EXPECT_FALSE(test.IsModified());
    EXPECT_FALSE(test.HasComtrade());
}

// Header values read before the failure stay in the test, but the file name is not set. For
// hour_unit.rta the error falls in the second state, so "Prefault" is kept as the only state.
TEST(TestFile, FailedLoadKeepsWhatWasRead) {
    RTA_Test test("KOV-R10");
    EXPECT_EQ(test.LoadFromFile(ModelFixture("stops_after_memo.rta")), 20064);
    EXPECT_EQ(test.StateCount(), 0);
    EXPECT_EQ(test.RelayName(), "KOV-F51 FEEDER OC");
    EXPECT_EQ(test.InputLabel(1), "TRIP");
    EXPECT_EQ(test.ChannelLabel(2), "");  // cleared before reading
    EXPECT_EQ(test.FileName(), "");

    EXPECT_EQ(test.LoadFromFile(ModelFixture("hour_unit.rta")), 20030);
    ASSERT_EQ(test.StateCount(), 1);
    EXPECT_EQ(test.State(1)->Name(), "Prefault");
}

// The header lists the description, the state count, the relay and the channel with its scale
// written to two decimals, followed by empty CONTACTS, INPUT and MEMO sections. The state block
// uses two-decimal values and ends with eight zero next-state entries and END.
TEST(TestFile, WritesTheDocumentedStateBlock) {
    RTA_Test test;
    RelayConfiguration configuration;
    configuration.RelayName = "KOV-R10";
    configuration.Channels[0] = {"IA", 1.0, "A"};
    test.ApplyConfiguration(configuration);
    RTA_State state(test.Configuration());
    state.SetName("Single phase");
    ASSERT_EQ(state.ParseChannel("1", "1", "0", "-30", test.Configuration()), 0);
    state.SetOutput(1, 0);
    test.AppendCopy(state);

    const std::string text = test.CurrentLayoutText();
    const std::string expectedStart = Join({"$NEW", "TEST", "", "1", "KOV-R10", "CHANNEL", "1", "IA", "1.00", "A",
                                            "CONTACTS", "INPUT", "MEMO"});
    const std::string expectedState =
        Join({"SET001", "Single phase", "60.00", "CYC", "60.00", "60.00", "001", "CHANNELVAL", "1", "1.00", "0.00",
              "-30.00", "FUNCTION", "STATE", "0", "0", "0", "0", "0", "0", "0", "0", "END"});
    EXPECT_EQ(text, expectedStart + expectedState);
}

TEST(TestFile, CurrentLayoutRoundTripIsByteExact) {
    const std::string original = ReadAll(ModelFixture("good_current.rta"));
    RTA_Test test;
    // Reading the fixture and writing it in the current layout must reproduce every byte,
    // including the line ends.
    ASSERT_EQ(test.LoadFromText(original), 0);
    EXPECT_EQ(test.CurrentLayoutText(), original);
}

TEST(TestFile, OldLayoutRoundTrip) {
    RTA_Test test;
    ASSERT_EQ(test.LoadFromFile(ModelFixture("good_current.rta")), 0);
    const std::string old = test.OldLayoutText();
    const auto lines = SplitLines(old);
    ASSERT_GT(lines.size(), 4u + 36u + 16u + 1u + 70u);
    EXPECT_EQ(lines[0], "TEST");
    EXPECT_EQ(lines[2], "2");
    EXPECT_EQ(lines[4], "IA");
    EXPECT_EQ(lines[7], "");       // channel 2 unused
    EXPECT_EQ(lines[8], "0.0");
    EXPECT_EQ(lines[9], "A");
    EXPECT_EQ(lines[4 + 36 + 16], "MEMO");
    EXPECT_EQ(lines[4 + 36 + 16 + 1 + 70], "SET001");
    EXPECT_EQ(lines.back(), "END");

    RTA_Test again;
    ASSERT_EQ(again.LoadFromText(old), 0);
    // The memo comes back padded to its 70 lines; everything else is the same test.
    EXPECT_EQ(again.Configuration().Memo.size(), 70u);
    EXPECT_EQ(again.Configuration().Memo[1], "Settings file rev 3");
    RelayConfiguration unpadded = again.Configuration();
    unpadded.Memo.resize(2);
    RTA_Test trimmed = again;
    trimmed.ApplyConfiguration(unpadded);
    // Once the memo is cut back to its two real lines, the reloaded test equals the original. The
    // reloaded test writes the same old-layout text again.
    ExpectSameTest(test, trimmed);
    EXPECT_EQ(again.OldLayoutText(), old);
}

TEST(TestFile, OldLayoutMemoEndsAtSet001) {
    RTA_Test test;
    ASSERT_EQ(test.LoadFromFile(ModelFixture("good_current.rta")), 0);
    std::string old = test.OldLayoutText();
    // Drop the memo's padding: the reader meets "SET001" early and does not read it again.
    const std::string lastMemoLine = "Settings file rev 3\r\n";
    // memoEnd falls just past the last real memo line. Erasing up to the SET001 line removes the
    // padding, so the memo ends where the first state begins.
    const std::size_t memoEnd = old.find(lastMemoLine) + lastMemoLine.size();
    const std::size_t setLine = old.find("SET001\r\n");
    old.erase(memoEnd, setLine - memoEnd);
    RTA_Test again;
    ASSERT_EQ(again.LoadFromText(old), 0);
    EXPECT_EQ(again.Configuration().Memo.size(), 2u);
    EXPECT_EQ(again.StateCount(), 2);
}

TEST(TestFile, SavedValuesLoadAgainNearTheirBounds) {
    // Values the editor accepts whose nearest two-decimal text would be refused when read back.
    RTA_Test test;
    RelayConfiguration configuration;
    configuration.RelayName = "KOV-R10";
    configuration.Channels[0] = {"IA", 10.0, "A"};
    test.ApplyConfiguration(configuration);
    RTA_State state(test.Configuration());
    RunTime runTime;
    // The maximum time 0.495 MSEC is written as "0.50", and the magnitude 35.3553 as "35.35"
    // rather than the nearer "35.36". Both layouts still reload with status 0.
    ASSERT_EQ(ParseRunTime("0.495", "MSEC", runTime), 0);
    state.SetMaxTime(runTime);
    ASSERT_EQ(state.SetFrequencies("10.004", "20.008"), 0);
    ASSERT_EQ(state.ParseChannel("1", "35.3553", "1.38", "0", test.Configuration()), 0);
    test.AppendCopy(state);

    const std::string text = test.CurrentLayoutText();
    EXPECT_NE(text.find("\r\n0.50\r\nMSEC\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\n35.35\r\n"), std::string::npos);
    RTA_Test again;
    EXPECT_EQ(again.LoadFromText(text), 0);
    EXPECT_EQ(again.LoadFromText(test.OldLayoutText()), 0);
}

TEST(TestFile, ValuesCheckedAgainstARoundedScaleFactorStillLoad) {
    // The scale factor 1.004 is written "1.00", which lowers the magnitude limit below 3.549.
    const std::string text = Join({"$NEW", "TEST", "", "1", "KOV-R10", "CHANNEL", "1", "IA", "1.004", "A",
                                   "CONTACTS", "INPUT", "MEMO", "SET001", "", "1.00", "SEC", "60.00", "60.00", "000",
                                   "CHANNELVAL", "1", "3.549", "0.0137", "0.00", "FUNCTION", "STATE", "0", "0", "0",
                                   "0", "0", "0", "0", "0", "END"});
    RTA_Test test;
    ASSERT_EQ(test.LoadFromText(text), 0);
    const std::string saved = test.CurrentLayoutText();
    RTA_Test again;
    ASSERT_EQ(again.LoadFromText(saved), 0);
    // The magnitude comes back within 0.02, since the text keeps two decimals. The second save
    // equals the first, so the values are stable after one round trip.
    EXPECT_NEAR(again.State(1)->Channel(1)->Magnitude, 3.549, 0.02);
    EXPECT_EQ(again.CurrentLayoutText(), saved);
    EXPECT_EQ(again.LoadFromText(test.OldLayoutText()), 0);
}

TEST(TestFile, MemoLineReadingSet001DoesNotEndTheMemo) {
    RTA_Test test("KOV-R10");
    RelayConfiguration configuration = test.Configuration();
    configuration.Memo = {"first", " set001 ", "SET001", "last"};
    test.ApplyConfiguration(configuration);
    // Both layouts must write the lines " set001 " and "SET001" so that the reader keeps them in
    // the memo rather than starting a state there. " set001 " comes back as " set 001 ", and the
    // test still has its one state.
    for (const std::string& text : {test.CurrentLayoutText(), test.OldLayoutText()}) {
        RTA_Test again;
        ASSERT_EQ(again.LoadFromText(text), 0);
        ASSERT_GE(again.Configuration().Memo.size(), 4u);
        EXPECT_EQ(again.Configuration().Memo[1], " set 001 ");
        EXPECT_EQ(again.Configuration().Memo[3], "last");
        EXPECT_EQ(again.StateCount(), 1);
    }
}

TEST(TestFile, RelayNameCutToTwentyKeepsTheName) {
    std::string text = ReadAll(ModelFixture("good_current.rta"));
    const std::string name = "KOV-F51 FEEDER OC\r\n";
    // The padded name is 25 characters, over 20, and is trimmed back to the bare name. The
    // 18-character name with one leading space fits and keeps its space.
    text.replace(text.find(name), name.size(), "      KOV-F51 FEEDER OC  \r\n");
    RTA_Test test;
    ASSERT_EQ(test.LoadFromText(text), 0);
    EXPECT_EQ(test.RelayName(), "KOV-F51 FEEDER OC");
    std::string padded = ReadAll(ModelFixture("good_current.rta"));
    padded.replace(padded.find(name), name.size(), " KOV-F51 FEEDER OC\r\n");
    ASSERT_EQ(test.LoadFromText(padded), 0);
    EXPECT_EQ(test.RelayName(), " KOV-F51 FEEDER OC");  // fits: kept as written
}

TEST(TestFile, LineBreaksInsideTextsDoNotShiftTheFile) {
    RTA_Test test("KOV-R10");
    // When written, a CR LF inside a text becomes two spaces and a lone LF becomes one space, so
    // the line count of the file does not change.
    test.SetDescription("two\r\nlines");
    test.State(1)->SetName("name\nwith break");
    RTA_Test again;
    ASSERT_EQ(again.LoadFromText(test.CurrentLayoutText()), 0);
    EXPECT_EQ(again.Description(), "two  lines");
    EXPECT_EQ(again.State(1)->Name(), "name with break");
}

TEST(TestFile, LoneCarriageReturnStaysInsideItsLine) {
    RTA_Test test;
    ASSERT_EQ(test.LoadFromFile(ModelFixture("lone_cr_in_texts.rta")), 0);
    // Only CR LF ends a line. A lone CR, including one just before the CR LF, stays in the text
    // and is written back unchanged.
    EXPECT_EQ(test.Description(), "Feeder\rpick-up");
    EXPECT_EQ(test.State(1)->Name(), "Pre\rfault\r");  // CR LF ends the line, the CR before it stays
    const std::string text = test.CurrentLayoutText();
    EXPECT_NE(text.find("\r\nFeeder\rpick-up\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nPre\rfault\r\r\n"), std::string::npos);
    RTA_Test again;
    ASSERT_EQ(again.LoadFromText(text), 0);
    EXPECT_EQ(again.State(1)->Name(), "Pre\rfault\r");
}

TEST(TestFile, ComtradeFileNameKeepsItsDirectoryOnlyInTheCurrentLayout) {
    ScratchDirectory scratch("kov-rta-comtrade");
    std::filesystem::copy_file(ModelFixture("fault.cfg"), scratch.File("fault.cfg"));
    RTA_Test test("KOV-R10");
    // Magnitude "-1" with a file name makes channel 1 replay a COMTRADE record. The text "1,1,1"
    // is saved as "1,1,1.0000".
    ASSERT_EQ(test.State(1)->ParseChannel("1", "-1", scratch.File("fault"), "1,1,1", test.Configuration()), 0);
    ASSERT_TRUE(test.SaveToFile(scratch.File("replay.rta")));
    EXPECT_NE(ReadAll(scratch.File("replay.rta")).find("\r\n1,1,1.0000\r\n"), std::string::npos);

    RTA_Test current;
    ASSERT_EQ(current.LoadFromFile(scratch.File("replay.rta")), 0);
    // The current layout keeps the full path and sets HasComtrade on load.
    EXPECT_EQ(current.State(1)->Channel(1)->FileName, scratch.File("fault"));
    EXPECT_TRUE(current.HasComtrade());

    // The older layout drops the directory; the record is found only beside the working directory.
    const auto lines = SplitLines(test.OldLayoutText());
    // The index counts the old-layout header, the memo and the first seven lines of the state
    // block. The file name there is "fault", without its directory.
    const std::size_t firstChannel = 4 + 36 + 16 + 1 + 70 + 7;
    ASSERT_GT(lines.size(), firstChannel + 2);
    EXPECT_EQ(lines[firstChannel], "-1");
    EXPECT_EQ(lines[firstChannel + 1], "fault");
    EXPECT_EQ(lines[firstChannel + 2], "1,1,1.0000");
}

TEST(TestFile, SaveClearsFlagsAndSetsTheFileName) {
    ScratchDirectory scratch("kov-rta-save");
    RTA_Test test("KOV-R10");
    test.State(1)->SetName("changed");
    ASSERT_TRUE(test.IsModified());
    // The old-layout save clears the modified flag but leaves the file name empty. The
    // current-layout save stores the path, and no "~tmp" file is left beside it.
    ASSERT_TRUE(test.SaveOldFormat(scratch.File("old.rta")));
    EXPECT_FALSE(test.IsModified());
    EXPECT_EQ(test.FileName(), "");
    test.SetDescription("again");
    ASSERT_TRUE(test.SaveToFile(scratch.File("new.rta")));
    EXPECT_FALSE(test.IsModified());
    EXPECT_EQ(test.FileName(), scratch.File("new.rta"));
    EXPECT_FALSE(std::filesystem::exists(scratch.File("new.rta.~tmp")));
}

TEST(TestFile, FailedSaveKeepsTheLastGoodFile) {
    ScratchDirectory scratch("kov-rta-failed-save");
    RTA_Test test("KOV-R10");
    const std::string good = scratch.File("good.rta");
    ASSERT_TRUE(test.SaveToFile(good));
    const std::string before = ReadAll(good);
    test.State(1)->SetName("unsaved");

    // The target is a directory: nothing can replace it. A missing folder cannot take the file at all.
    std::filesystem::create_directory(scratch.File("folder.rta"));
    EXPECT_FALSE(test.SaveToFile(scratch.File("folder.rta")));
    EXPECT_FALSE(test.SaveToFile(scratch.File("missing/x.rta")));
    EXPECT_TRUE(test.IsModified());
    EXPECT_EQ(test.FileName(), good);
    EXPECT_EQ(ReadAll(good), before);
    EXPECT_FALSE(std::filesystem::exists(scratch.File("folder.rta.~tmp")));
}

TEST(TestFile, OversizedFileIsRefusedUnread) {
    ScratchDirectory scratch("kov-rta-big");
    const std::string path = scratch.File("big.rta");
    {
        std::ofstream out(path, std::ios::binary);
        // Seeking to kMaxTestFileSize and writing one byte makes a file one byte over the limit.
        // Loading it gives 20036, the status a missing file gives.
        out.seekp(static_cast<std::streamoff>(kMaxTestFileSize));
        out.put('\n');
    }
    RTA_Test test;
    EXPECT_EQ(test.LoadFromFile(path), 20036);
}

TEST(TestFile, StatesBeyond255AreReadButNotKept) {
    RTA_Test test("KOV-R10");
    // Appending 254 copies gives 255 states, the most a test holds.
    for (int n = 2; n <= 255; ++n) ASSERT_EQ(test.AppendCopy(*test.State(1)), 0);
    std::string text = test.CurrentLayoutText();
    // Repeat the last block once more under a 256th SET line.
    const std::size_t last = text.rfind("SET255\r\n");
    const std::size_t end = text.rfind("END\r\n");
    // The block runs from SET255 up to END. Its first six characters are renamed SET256, and the
    // block is inserted before END, so the file carries a 256th state block.
    std::string block = text.substr(last, end - last);
    block.replace(0, 6, "SET256");
    text.insert(end, block);
    RTA_Test again;
    // The extra block is parsed, since the load returns 0, but the test keeps only 255 states.
    EXPECT_EQ(again.LoadFromText(text), 0);
    EXPECT_EQ(again.StateCount(), 255);
}
