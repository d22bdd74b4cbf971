/*
 * Checks the script compiler byte for byte, together with the pieces it relies on: the
 * frequency-correction table, the hex field formatters, the sample planner and COMTRADE playback
 * blocks. Each test builds a test in code with the support builders Configuration and MakeTest,
 * compiles it to a string with CompileToText and picks single lines out by their head with
 * LineStartingWith. Playback tests first write a .cfg/.dat record into a TempFolder and pass its
 * path to ParseChannel. Failures are checked through the id of the thrown RTA_Exception, and the
 * file tests also check what is left on disk after a failed compile.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "comtrade/ComtradeReader.h"
#include "model/FrequencyCorrectionTable.h"
#include "model/PlanSamples.h"
#include "model/ScriptText.h"
#include "test_compiler_support.h"

using namespace kov;
using namespace kov::testing;

namespace {

// Only the first channel is set; Configuration leaves every other channel as RelayConfiguration
// holds it.
RelayConfiguration OneAmpChannel() { return Configuration({{"IA", 1.0, "A"}}); }

// The state of the worked example: channel 1 at 1.0 A, 10 CYC at 60 Hz, output 1 closed.
RTA_Test ExampleTest(const std::string& phase = "0") {
    const RelayConfiguration config = OneAmpChannel();
    RTA_Test test = MakeTest(config);
    RTA_State& state = *test.State(1);
    // EXPECT_EQ rather than ASSERT_EQ because gtest's ASSERT macros can only be used in functions
    // returning void, and this helper returns the test.
    EXPECT_EQ(state.ParseChannel("1", "1.0", "0", phase, config), 0);
    state.SetMaxTime(RunTime{10.0, "CYC"});
    EXPECT_EQ(state.ParseOutputs("1"), 0);
    return test;
}

// Returns the first line of the script that begins with head, or an empty string when none does,
// so a missing line shows up as a mismatch against "" rather than a crash.
std::string LineStartingWith(const std::string& script, const std::string& head) {
    // rfind with position 0 only compares at the start of the line, making this a prefix test.
    for (const auto& line : ScriptLines(script))
        if (line.rfind(head, 0) == 0) return line;
    return {};
}

}  // namespace

// 60, 300 and 10 Hz are checked as exact rows, while 65 Hz falls between rows and must be
// interpolated, hence EXPECT_NEAR with 1e-12.
TEST(FrequencyCorrectionTable, RowsAndInterpolation) {
    EXPECT_DOUBLE_EQ(FrequencyCorrectionTable::At(60.0).Gain, 1.0);
    EXPECT_DOUBLE_EQ(FrequencyCorrectionTable::At(60.0).Phase, 0.0);
    EXPECT_DOUBLE_EQ(FrequencyCorrectionTable::At(300.0).Gain, 0.93837);
    EXPECT_DOUBLE_EQ(FrequencyCorrectionTable::At(300.0).Phase, -16.3442);
    EXPECT_DOUBLE_EQ(FrequencyCorrectionTable::At(10.0).Phase, 3.5919);
    EXPECT_NEAR(FrequencyCorrectionTable::At(65.0).Gain, 0.99949, 1e-12);
    EXPECT_NEAR(FrequencyCorrectionTable::At(65.0).Phase, -0.35761, 1e-12);
    // The ends of the table hold; nothing reads past it.
    EXPECT_DOUBLE_EQ(FrequencyCorrectionTable::At(800.0).Gain, 0.707231);
    // 5000 Hz and a negative frequency lie outside any row, so At has to answer from an end of the
    // table instead of indexing past it.
    EXPECT_DOUBLE_EQ(FrequencyCorrectionTable::At(5000.0).Phase, -40.84);
    EXPECT_DOUBLE_EQ(FrequencyCorrectionTable::At(-1.0).Gain, 1.002838);
}

// HexText pads to its width with uppercase digits but never cuts a value short, whereas Hex16 and
// Hex32 keep only the low 16 or 32 bits: 0x12345 loses its leading 1 and -1 becomes all F digits
// in two's complement.
TEST(ScriptText, HexFields) {
    EXPECT_EQ(HexText(0x48D, 4), "048D");
    EXPECT_EQ(HexText(0xC, 1), "C");
    EXPECT_EQ(HexText(0x190, 2), "190");  // more digits when the value needs them
    EXPECT_EQ(Hex32(-1), "FFFFFFFF");
    EXPECT_EQ(Hex32(2288433686LL), "8866BA16");
    EXPECT_EQ(Hex16(-1), "FFFF");
    EXPECT_EQ(Hex16(0x12345), "2345");
    // TruncToInt64 rounds toward zero, turns NaN into 0 and saturates values out of range at
    // INT64_MAX instead of hitting undefined conversion.
    EXPECT_EQ(TruncToInt64(-2.9), -2);
    EXPECT_EQ(TruncToInt64(std::nan("")), 0);
    EXPECT_EQ(TruncToInt64(1e300), INT64_MAX);
}

// The whole script of ExampleTest. The loop adds one AS line for each channel digit 2 to C, so
// channels are addressed by a single hex digit and the unused ones still get a line; the six FI/IT
// pairs are the six inputs at their defaults.
TEST(Compiler, OneStateExampleByteForByte) {
    std::string expected = "NT\nFS01\nSN01\nTT00000682\nAS12433E83B00003C\n";
    for (char c : std::string("23456789ABC")) expected += std::string("AS") + c + "00000000000004\n";
    expected += "MC1\nRS048D\nRI0000\nOC001\n";
    for (int i = 1; i <= 6; ++i) expected += "FI" + std::to_string(i) + "00\nIT" + std::to_string(i) + "00\n";
    expected += "NS0000000000000000\n";
    EXPECT_EQ(CompileToText(ExampleTest()), expected);
}

// The phase is reduced into one turn before it is encoded: 360 and -360 give exactly the line of 0
// degrees, while 359.99 stays just below a full turn and keeps a code of its own.
TEST(Compiler, PhaseCodesAreReducedIntoOneTurn) {
    EXPECT_EQ(LineStartingWith(CompileToText(ExampleTest("-120")), "AS1"), "AS12433E83B09603C");
    EXPECT_EQ(LineStartingWith(CompileToText(ExampleTest("360")), "AS1"), "AS12433E83B00003C");
    EXPECT_EQ(LineStartingWith(CompileToText(ExampleTest("-360")), "AS1"), "AS12433E83B00003C");
    EXPECT_EQ(LineStartingWith(CompileToText(ExampleTest("359.99")), "AS1"), "AS12433E83B0E0F3C");
}

// A 60 to 61 Hz ramp over 1 s changes the TT and RI lines but leaves AS1 and RS as at a steady 60
// Hz.
TEST(Compiler, FrequencyRamps) {
    RTA_Test test = ExampleTest();
    ASSERT_EQ(test.State(1)->SetFrequencies("60", "61"), 0);
    test.State(1)->SetMaxTime(RunTime{1.0, "SEC"});
    const std::string script = CompileToText(test);
    EXPECT_EQ(LineStartingWith(script, "TT"), "TT00002710");
    EXPECT_EQ(LineStartingWith(script, "AS1"), "AS12433E83B00003C");  // N = 60
    EXPECT_EQ(LineStartingWith(script, "RS"), "RS048D");
    EXPECT_EQ(LineStartingWith(script, "RI"), "RIFFFF");

    ASSERT_EQ(test.State(1)->SetFrequencies("60", "60.5"), 0);
    test.State(1)->SetMaxTime(RunTime{10.0, "SEC"});
    // FAIL is reached only if CompileToText returns; an exception of any other type would escape
    // and fail the test as well.
    try {
        CompileToText(test);
        FAIL() << "a ramp too slow for the KTU compiled";
    } catch (const RTA_Exception& error) {
        EXPECT_EQ(error.Id(), msg::Err71);
    }
}

// A nonzero third ParseChannel argument adds an AI line for the channel and changes RS along with
// the samples per cycle.
TEST(Compiler, MagnitudeRampLowersTheSampleBudget) {
    const RelayConfiguration config = OneAmpChannel();
    RTA_Test test = ExampleTest();
    ASSERT_EQ(test.State(1)->ParseChannel("1", "1.0", "0.5", "0", config), 0);
    std::string script = CompileToText(test);
    EXPECT_EQ(LineStartingWith(script, "AS1"), "AS12433E83B000032");  // N = 50 instead of 60
    EXPECT_EQ(LineStartingWith(script, "AI1"), "AI14D3B8907000032");
    EXPECT_EQ(LineStartingWith(script, "RS"), "RS0576");

    ASSERT_EQ(test.State(1)->ParseChannel("1", "1.0", "-0.5", "0", config), 0);
    script = CompileToText(test);
    EXPECT_EQ(LineStartingWith(script, "AI1"), "AI1B2C476FA000032");  // 32-bit two's complement
}

// The AS1 line carries the same eight digits as the Hex32 check in ScriptText.HexFields, so a code
// above 2^31 is written as its unsigned 32-bit pattern instead of overflowing a signed field.
TEST(Compiler, AmplitudeCodesAboveTwoToThe31AreWrittenAsTheir32BitPattern) {
    const RelayConfiguration config = OneAmpChannel();
    RTA_Test test = ExampleTest();
    ASSERT_EQ(test.State(1)->SetFrequencies("300", "300"), 0);
    ASSERT_EQ(test.State(1)->ParseChannel("1", "3.5355", "0", "0", config), 0);
    // Gain 0.93837 at 300 Hz; phase correction -16.3442 tenths gives code 16; N = 10.
    EXPECT_EQ(LineStartingWith(CompileToText(test), "AS1"), "AS18866BA1600100A");
}

// Twelve channels with all but 7 and 12 removed: MC names the lowest remaining channel, channel 12
// is addressed as digit C, and removed channel 11 (digit B) still gets an all-zero line. With
// every channel removed, MC falls to 0.
TEST(Compiler, LowestChannelAndChannelDigits) {
    std::vector<ChannelConfig> channels;
    for (int i = 1; i <= 12; ++i) channels.push_back({"CH" + std::to_string(i), 10.0, "A"});
    const RelayConfiguration config = Configuration(channels);
    RTA_Test test = MakeTest(config);
    RTA_State& state = *test.State(1);
    for (int i = 1; i <= 12; ++i)
        if (i != 7 && i != 12) state.RemoveChannel(i);
    const std::string script = CompileToText(test);
    EXPECT_EQ(LineStartingWith(script, "MC"), "MC7");
    // Only the head is compared, since channel 12's values are not set by this test.
    EXPECT_EQ(LineStartingWith(script, "ASC").substr(0, 3), "ASC");
    EXPECT_EQ(LineStartingWith(script, "ASB"), "ASB00000000000004");

    for (int i = 1; i <= 12; ++i) state.RemoveChannel(i);
    EXPECT_EQ(LineStartingWith(CompileToText(test), "MC"), "MC0");
}

// Three inputs are parsed and inputs 4 to 6 stay at their defaults, which is why their FI/IT lines
// end in 00. SetNextState(k, k % 3) for k = 1..8 gives 1, 2, 0, 1, 2, 0, 1, 2, each written as two
// digits: NS0102000102000102.
TEST(Compiler, InputsOutputsAndNextStates) {
    const RelayConfiguration config = Configuration({{"IA", 1.0, "A"}}, 3);
    RTA_Test test = MakeTest(config, 2);
    RTA_State& state = *test.State(1);
    ASSERT_EQ(state.ParseInput("1", "1", "20", "MSEC", "C"), 0);
    ASSERT_EQ(state.ParseInput("2", "2", "255", "SEC", "O"), 0);
    ASSERT_EQ(state.ParseInput("3", "0", "0", "CYC", "F"), 0);
    ASSERT_EQ(state.ParseOutputs("3FF"), 0);
    for (int k = 1; k <= 8; ++k) state.SetNextState(k, k % 3);
    const std::string script = CompileToText(test);
    const auto lines = ScriptLines(script);
    const std::vector<std::string> inputs = {"FI112", "IT114", "FI221", "IT2FF", "FI300", "IT300",
                                             "FI400", "IT400", "FI500", "IT500", "FI600", "IT600"};
    // Starting at the first input line and comparing the following twelve lines checks their order
    // as well as their content.
    auto at = std::find(lines.begin(), lines.end(), "FI112");
    ASSERT_NE(at, lines.end());
    EXPECT_EQ(std::vector<std::string>(at, at + 12), inputs);
    EXPECT_EQ(LineStartingWith(script, "OC"), "OC3FF");
    EXPECT_EQ(LineStartingWith(script, "NS"), "NS0102000102000102");
    EXPECT_EQ(LineStartingWith(script, "SN02"), "SN02");  // the second set follows
}

// Channel 2 plays record channel 1: a magnitude of "-1" with the record path and a "1,1,1.0"
// description. Its AS line is replaced by a CH2 block placed between the AS1 and AS3 lines, with
// one two-byte code for each of the record's three .dat lines and the closing "\x80\x00Q\n".
TEST(Compiler, ComtradePlaybackWritesSampleBlocksInPlaceOfTheChannelLine) {
    TempFolder folder("kov-compiler");
    const std::string record = WriteRecord(folder, "rec", 1000, {"1,0,5", "2,1000,0", "3,2000,-1"});
    const RelayConfiguration config = Configuration({{"IA", 1.0, "A"}, {"IB", 1.0, "A"}});
    RTA_Test test = MakeTest(config);
    RTA_State& state = *test.State(1);
    ASSERT_EQ(state.ParseChannel("2", "-1", record, "1,1,1.0", config), 0);
    ASSERT_EQ(state.ParseChannel("1", "1.0", "0", "0", config), 0);
    const std::string script = CompileToText(test);

    // N = trunc(1000 / 60) = 16 for every channel of the set; RS from the record's rate.
    const std::string block = std::string("CH2003") + "\x80\x01" + std::string("\x00\x00", 2) + "\x19\x99" +
                              std::string("\x80\x00", 2) + "Q\n";
    const std::string expected_head = "AS12433E83B000010\n" + block + "AS300000000000004\n";
    EXPECT_NE(script.find(expected_head), std::string::npos);
    EXPECT_EQ(LineStartingWith(script, "RS"), "RS1063");
    EXPECT_EQ(LineStartingWith(script, "RI"), "RI0000");
    EXPECT_EQ(LineStartingWith(script, "MC"), "MC1");
}

// Records at 1000 and 2000 samples/s in one state cannot share one RS line, so compiling throws
// Err72.
TEST(Compiler, ComtradeRatesMustAgreeWithinAState) {
    TempFolder folder("kov-compiler-rates");
    const std::string a = WriteRecord(folder, "a", 1000, {"1,0,1", "2,1,1"});
    const std::string b = WriteRecord(folder, "b", 2000, {"1,0,1", "2,1,1"});
    const RelayConfiguration config = Configuration({{"IA", 1.0, "A"}, {"IB", 1.0, "A"}});
    RTA_Test test = MakeTest(config);
    ASSERT_EQ(test.State(1)->ParseChannel("1", "-1", a, "1,1,1.0", config), 0);
    ASSERT_EQ(test.State(1)->ParseChannel("2", "-1", b, "1,1,1.0", config), 0);
    try {
        CompileToText(test);
        FAIL() << "two sample rates in one state compiled";
    } catch (const RTA_Exception& error) {
        EXPECT_EQ(error.Id(), msg::Err72);
    }
}

// Deleting the .dat after ParseChannel does not make compiling throw; channel 1 then gets neither
// a CH1 block nor an AS1 line, yet MC still names channel 1.
TEST(Compiler, MissingDataFileContributesNothing) {
    TempFolder folder("kov-compiler-missing");
    const std::string record = WriteRecord(folder, "rec", 1000, {"1,0,1", "2,1,1"});
    const RelayConfiguration config = OneAmpChannel();
    RTA_Test test = MakeTest(config);
    ASSERT_EQ(test.State(1)->ParseChannel("1", "-1", record, "1,1,1.0", config), 0);
    std::filesystem::remove(record + ".dat");
    const std::string script = CompileToText(test);
    EXPECT_EQ(script.find("CH1"), std::string::npos);
    EXPECT_EQ(script.find("AS1"), std::string::npos);
    EXPECT_EQ(LineStartingWith(script, "MC"), "MC1");
}

TEST(Compiler, BadSampleLineFailsAndLeavesThePreviousScript) {
    TempFolder folder("kov-compiler-bad");
    const std::string record = WriteRecord(folder, "rec", 1000, {"1,0,1", "2,1,1", "3,2,1"});
    const RelayConfiguration config = OneAmpChannel();
    RTA_Test test = MakeTest(config);
    ASSERT_EQ(test.State(1)->ParseChannel("1", "-1", record, "1,1,1.0", config), 0);
    const std::string target = folder / "out.rtp";
    test.Compile(target);
    const std::string good = ReadBytes(target);
    ASSERT_NE(good.find("CH1003"), std::string::npos);

    for (const char* bad : {"2,1", "2,1,x", "2,1,1.5"}) {
        WriteBytes(record + ".dat", std::string("1,0,1\r\n") + bad + "\r\n3,2,1\r\n");
        try {
            test.Compile(target);
            FAIL() << "compiled a .dat line " << bad;
        } catch (const RTA_Exception& error) {
            EXPECT_EQ(error.Id(), msg::Err50) << bad;
            EXPECT_NE(error.Show().find("line 2"), std::string::npos) << error.Show();
        }
        EXPECT_EQ(ReadBytes(target), good) << bad;
        EXPECT_FALSE(std::filesystem::exists(target + ".part"));
    }
}

// Compile to a file must write exactly what CompileTo produces; a target in a folder that does not
// exist throws Err28.
TEST(Compiler, WritesTheFileAndReportsAnUnwritableOne) {
    TempFolder folder("kov-compiler-file");
    RTA_Test test = ExampleTest();
    const std::string target = folder / "x.rtp";
    test.Compile(target);
    EXPECT_EQ(ReadBytes(target), CompileToText(test));
    try {
        test.Compile(folder / "no-such-folder/x.rtp");
        FAIL();
    } catch (const RTA_Exception& error) {
        EXPECT_EQ(error.Id(), msg::Err28);
    }
    // DefaultScriptPath names temp.rtp inside a folder called data.
    const std::string fallback = RTA_Test::DefaultScriptPath();
    EXPECT_EQ(std::filesystem::path(fallback).filename(), "temp.rtp");
    EXPECT_EQ(std::filesystem::path(fallback).parent_path().filename(), "data");
}

// Each case starts from ExampleTest and changes only the two frequencies and the magnitude ramp,
// so differences in SamplesPerCycle come from those alone.
TEST(PlanSamples, BudgetAndSamplesPerCycle) {
    struct Case { const char* fi; const char* ff; const char* ramp; std::int64_t n; };
    const Case cases[] = {
        {"60", "60", "0", 60}, {"40", "40", "0", 100}, {"50", "50", "0", 80}, {"300", "300", "0", 10},
        {"60", "60", "0.5", 50}, {"60", "120", "0", 30}, {"10", "10", "0", 100},
    };
    const RelayConfiguration config = OneAmpChannel();
    for (const auto& c : cases) {
        RTA_Test test = ExampleTest();
        RTA_State& state = *test.State(1);
        ASSERT_EQ(state.SetFrequencies(c.fi, c.ff), 0);
        ASSERT_EQ(state.ParseChannel("1", "1.0", c.ramp, "0", config), 0);
        EXPECT_EQ(PlanSamples(state).SamplesPerCycle, c.n) << c.fi << " " << c.ff << " " << c.ramp;
    }
}

namespace {

// A one-channel record with multiplier a, a range of -5000..5000 counts and the given values.
std::string WriteScaledRecord(const TempFolder& folder, const std::string& name, double a,
                              const std::vector<int>& values) {
    // One analog channel with multiplier a, offset 0 and range -5000..5000, then one rate of 1000
    // samples/s with values.size() samples. std::to_string writes a with six decimals, so 0.001
    // appears as "0.001000".
    std::string cfg = "STATION,DEVICE\r\n1,1A,0D\r\n1,CH1,A,,A," + std::to_string(a) +
                      ",0.0,0,-5000,5000\r\n60\r\n1\r\n1000," + std::to_string(values.size()) +
                      "\r\n01/01/2000,00:00:00.000000\r\n01/01/2000,00:00:00.000000\r\nASCII\r\n";
    std::string dat;
    // Samples are numbered from 1 and timestamped i * 1000, matching the declared rate.
    for (std::size_t i = 0; i < values.size(); ++i)
        dat += std::to_string(i + 1) + "," + std::to_string(i * 1000) + "," + std::to_string(values[i]) + "\r\n";
    WriteBytes(folder.Path() / (name + ".cfg"), cfg);
    WriteBytes(folder.Path() / (name + ".dat"), dat);
    return (folder.Path() / name).string();
}

// The bytes between the set's "TT" line and its "AS2" line: channel 1's sample blocks.
std::string ChannelOneBlocks(const std::string& script) {
    // Skips past the TT line to the start of the next one; if "AS2" were absent, find would return
    // npos and substr would take the rest of the script.
    const std::size_t tt = script.find("\nTT");
    const std::size_t begin = script.find('\n', tt + 1) + 1;
    return script.substr(begin, script.find("AS2", begin) - begin);
}

// Channel 2 is removed, yet a removed channel still gets its AS line, and ChannelOneBlocks uses
// that AS2 line as the end of channel 1's blocks. The scale argument becomes channel 1's scale.
std::string CompileRecord(const std::string& record, const std::string& description, double scale = 1.0) {
    const RelayConfiguration config = Configuration({{"IA", scale, "A"}, {"IB", 1.0, "A"}});
    RTA_Test test = MakeTest(config);
    test.State(1)->RemoveChannel(2);
    EXPECT_EQ(test.State(1)->ParseChannel("1", "-1", record, description, config), 0);
    return ChannelOneBlocks(CompileToText(test));
}

}  // namespace

TEST(CompilerSampleBlocks, CodesAndFlowControlBytes) {
    TempFolder folder("kov-compiler-codes");
    // With a = 0.001 and scale 1: 5000 is full scale, 10000 is clamped to it, 0 is 0, -665 gives
    // 0x1106 (a high byte of 0x11 is sent twice) and -3 gives 0x0013 (a low byte of 0x13 likewise).
    const std::string record = WriteScaledRecord(folder, "codes", 0.001, {5000, 10000, 0, -665, -3});
    std::string expected = "CH1005";
    // The explicit length is needed because the bytes contain \x00, which would end a string built
    // from a plain C string.
    expected += std::string("\x80\x01\x80\x01\x00\x00\x11\x11\x06\x00\x13\x13", 12);
    expected += std::string("\x80\x00Q\n", 4);
    EXPECT_EQ(CompileRecord(record, "1,1,1.0"), expected);
}

// 5000 samples starting at sample 100 leave 4901 to play, which is one full block of 4095 followed
// by a block of 806.
TEST(CompilerSampleBlocks, BlocksOf4095Samples) {
    TempFolder folder("kov-compiler-blocks");
    struct Case { int samples; const char* start; std::vector<std::pair<std::string, int>> blocks; };
    const Case cases[] = {
        {4095, "1", {{"CH1FFF", 4095}}},
        {4096, "1", {{"CH1FFF", 4095}, {"CH1001", 1}}},
        {5000, "100", {{"CH1FFF", 4095}, {"CH1326", 806}}},  // samples 100..4194, then 4195..5000
    };
    for (const auto& c : cases) {
        std::vector<int> values(static_cast<std::size_t>(c.samples));
        // The record is numbered from 1, so sample n holds n % 2000, and the expected value of any
        // sample can be worked out from its number alone.
        for (int i = 0; i < c.samples; ++i) values[static_cast<std::size_t>(i)] = (i + 1) % 2000;  // tells samples apart
        const std::string record = WriteScaledRecord(folder, "n" + std::to_string(c.samples), 0.001, values);
        // The description reads record channel 1, starting sample c.start, factor 1.0.
        const std::string blocks = CompileRecord(record, std::string("1,") + c.start + ",1.0");
        std::size_t at = 0;
        int first = std::stoi(c.start);
        for (const auto& [header, count] : c.blocks) {
            ASSERT_EQ(blocks.substr(at, 6), header) << c.samples;
            at += 6;
            for (int k = 0; k < count; ++k) {
                // The sample's code, as the KTU expects it: the negated scaled value.
                const int value = (first + k) % 2000;
                // For value 1: 1 * 0.001 / 5 * 32767 = 6.55, truncated to 6, negated to -6, giving
                // a high byte of 0xFF and a low byte of 0xFA.
                const int code = -static_cast<int>(value * 0.001 / 1.0 / 1.0 / 5.0 * 32767.0);
                const auto high = static_cast<unsigned char>((code >> 8) & 0xFF);
                const auto low = static_cast<unsigned char>(code & 0xFF);
                ASSERT_EQ(static_cast<unsigned char>(blocks[at++]), high) << c.samples << " sample " << first + k;
                // A byte of 0x11 or 0x13 appears twice in the stream, so the reader steps over the
                // copy.
                if (high == 0x11 || high == 0x13) ++at;
                ASSERT_EQ(static_cast<unsigned char>(blocks[at++]), low) << c.samples << " sample " << first + k;
                if (low == 0x11 || low == 0x13) ++at;
            }
            ASSERT_EQ(blocks.substr(at, 4), std::string("\x80\x00Q\n", 4)) << c.samples;
            at += 4;
            first += count;
        }
        // Every byte must be used up, so no extra block or stray byte can follow the last one.
        EXPECT_EQ(at, blocks.size()) << c.samples;
    }
}

// Both states map channel 1 to record channel 2 and channel 2 to record channel 1. Because the
// second search starts after the first match, finding the same set twice shows that the second
// state's playback starts again from the first sample.
TEST(CompilerSampleBlocks, ChannelsOfOneRecordAndTheNextState) {
    TempFolder folder("kov-compiler-shared");
    const std::string record = WriteRecord(folder, "shared", 2000, {"1,0,1,2", "2,1,3,4"}, 2);
    const RelayConfiguration config = Configuration({{"IA", 1.0, "A"}, {"IB", 1.0, "A"}});
    RTA_Test test = MakeTest(config, 2);
    for (int n = 1; n <= 2; ++n) {
        ASSERT_EQ(test.State(n)->ParseChannel("1", "-1", record, "2,1,1.0", config), 0);
        ASSERT_EQ(test.State(n)->ParseChannel("2", "-1", record, "1,1,1.0", config), 0);
    }
    const std::string script = CompileToText(test);
    // Channel 1 plays record channel 2 (values 2, 4), channel 2 record channel 1 (1, 3), in both sets.
    const std::string one = std::string("CH1002") + "\xCC\xCE\x99\x9B" + std::string("\x80\x00Q\n", 4);
    const std::string two = std::string("CH2002") + "\xE6\x67\xB3\x34" + std::string("\x80\x00Q\n", 4);
    const std::string set = one + two + "AS300000000000004\n";
    const std::size_t first = script.find(set);
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(script.find(set, first + set.size()), std::string::npos);
    EXPECT_EQ(LineStartingWith(script, "RS"), "RS0831");  // 2000 samples/s
}
