// The virtual KTU's script grammar: which command lines it takes and the error code of each refusal,
// and the binary sample blocks inside a script.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SimHarness.h"
#include "SimScript.h"
#include "sim/CommandStream.h"
#include "sim/ScriptBuilder.h"

using namespace kov::sim;
using namespace kov::sim::testing;

namespace {

// A channel 1 line that the grammar accepts; cases reuse it wherever a valid channel line is
// needed, and the "channel 13", "channel 0" and "phase" cases vary it from this base.
const std::string Channel1 = "AS12433E83B00003C";

// Each case runs on a fresh KtuTest and builder, so the leading lines only build up the state that
// the last line is judged against.
struct GrammarCase {
    const char* name;
    std::vector<std::string> lines;  // all but the last must be taken
    int expected;                    // code for the last line
};

// Applies every line but the last, recording the latest refusal in failure, and returns the last
// line's code; lines must not be empty, since back() is read unconditionally.
int Apply(ScriptBuilder& builder, const std::vector<std::string>& lines, std::string& failure)
{
    // Written as i + 1 < size so that a one-line case skips the loop and only its single line is
    // judged.
    for (std::size_t i = 0; i + 1 < lines.size(); ++i)
        if (const int error = builder.ApplyLine(lines[i]))
            failure = lines[i] + " refused with " + std::to_string(error);
    return builder.ApplyLine(lines.back());
}

}  // namespace

TEST(SimScript, GrammarErrorsTable)
{
    // Codes seen here: 0 taken, 1 unknown or lower-case command, 2 malformed or out-of-range data,
    // 3 data before any SN, 4 channel out of order within a set, 9 set number repeated.
    const std::vector<GrammarCase> cases = {
        {"clear", {"NT"}, 0},
        {"full set", {"NT", "FS01", "SN01", "TT00000682", Channel1, "AS200000000000004", "MC1", "RS048D", "RIFFFF",
                      "OC3FF", "FI112", "IT114", "FI620", "IT6FF", "NS0102030405060708"}, 0},
        {"ramp line too long", {"NT", "SN01", Channel1, "AI1FFFFFF000000003C"}, 2},
        {"negative ramp", {"NT", "SN01", Channel1, "AI1FFFFFFF000003C"}, 0},
        {"unknown command", {"XY"}, 1},
        {"lower case", {"nt"}, 1},
        {"one character", {"N"}, 1},
        {"NT with data", {"NT01"}, 2},
        {"data before SN", {"NT", "TT00000682"}, 3},
        {"channel before SN", {"NT", Channel1}, 3},
        {"NS before SN", {"NT", "NS0000000000000000"}, 3},
        {"set number 0", {"NT", "SN00"}, 2},
        {"set number not hex", {"NT", "SN0G"}, 2},
        {"duplicate set", {"NT", "SN01", "SN02", "SN01"}, 9},
        {"channel out of order", {"NT", "SN01", "AS200000000000004", Channel1}, 4},
        {"channel again in a new set", {"NT", "SN01", "AS200000000000004", "SN02", Channel1}, 0},
        {"channel 13", {"NT", "SN01", "ASD00000000000004"}, 2},
        {"channel 0", {"NT", "SN01", "AS000000000000004"}, 2},
        {"phase 360.0 degrees", {"NT", "SN01", "AS12433E83B0E103C"}, 2},
        {"no samples per cycle", {"NT", "SN01", "AS12433E83B000000"}, 2},
        {"short channel line", {"NT", "SN01", "AS12433E83B00003"}, 2},
        {"time not hex", {"NT", "SN01", "TT0000068Z"}, 2},
        {"time short", {"NT", "SN01", "TT682"}, 2},
        {"master channel 13", {"NT", "SN01", "MCD"}, 2},
        {"zero sample period", {"NT", "SN01", "RS0000"}, 2},
        {"output 11", {"NT", "SN01", "OC400"}, 2},
        {"input 7", {"NT", "SN01", "FI712"}, 2},
        {"input 0", {"NT", "SN01", "FI012"}, 2},
        {"function 3", {"NT", "SN01", "FI132"}, 2},
        {"terminate 3", {"NT", "SN01", "FI113"}, 2},
        {"debounce not hex", {"NT", "SN01", "IT11G"}, 2},
        {"next states short", {"NT", "SN01", "NS00000000000000"}, 2},
        {"first set not hex", {"NT", "FSXX"}, 2},
    };
    for (const GrammarCase& c : cases) {
        KtuTest test;
        ScriptBuilder builder(test);
        std::string failure;
        EXPECT_EQ(Apply(builder, c.lines, failure), c.expected) << c.name;
        EXPECT_EQ(failure, "") << c.name;
    }
}

TEST(SimScript, ARefusedLineChangesNothing)
{
    KtuTest test;
    ScriptBuilder builder(test);
    // Channel 3 is loaded first, so channel 1 then comes out of order (4) and must not appear in
    // channels[0]; the repeated SN01 (9) must not wipe set 1, so channel 3 stays in channels[2].
    ASSERT_EQ(builder.ApplyLine("SN01"), 0);
    ASSERT_EQ(builder.ApplyLine("AS300000000000004"), 0);
    EXPECT_EQ(builder.ApplyLine(Channel1), 4);
    EXPECT_FALSE(test.sets.at(1).channels[0].present);
    EXPECT_EQ(builder.ApplyLine("SN01"), 9);
    EXPECT_TRUE(test.sets.at(1).channels[2].present);
}

TEST(SimScript, SetValuesAreKeptInInstrumentUnits)
{
    KtuTest test;
    SetSpec set;
    set.number = 3;
    set.ticks = 0x682;
    set.outputs = 0x201;
    set.rampIncrement = -1;
    // The checks below read raw instrument codes, and channel numbers are one-based while the
    // channels array is zero-based, so channel 2 lands in channels[1].
    set.Channel(2, 10.0).Ramp(2, 0.5).Input(1, 1, 2, 20).Next(0);
    set.next[7] = 3;
    // The second argument of ScriptText becomes firstSet, as the check on test.firstSet shows.
    ASSERT_EQ(Load(ScriptText({set}, 3), test), 0);
    const KtuSet& s = test.sets.at(3);
    EXPECT_EQ(test.firstSet, 3);
    EXPECT_EQ(s.maxTicks, 0x682u);
    EXPECT_EQ(s.channels[1].amplitude, 0x2433E83Bu);
    EXPECT_EQ(s.channels[1].ramp, RampCode(0.5, 2));
    EXPECT_EQ(s.channels[1].samplesPerCycle, 60);
    EXPECT_EQ(s.masterChannel, 2);
    EXPECT_EQ(s.samplePeriod, 0x48D);
    EXPECT_EQ(s.rampIncrement, -1);
    EXPECT_EQ(s.outputs, 0x201);
    EXPECT_EQ(s.inputs[0].function, 1);
    EXPECT_EQ(s.inputs[0].terminate, 2);
    EXPECT_EQ(s.inputs[0].debounceMs, 20);
    EXPECT_EQ(s.next[7], 3);
}

TEST(SimScript, AfterExecutionNewSetsNeedNT)
{
    KtuTest test;
    ScriptBuilder builder(test);
    ASSERT_EQ(builder.ApplyLine("SN01"), 0);
    // Once executed is set, SN and data lines are refused with 0x0B until NT clears the test.
    test.executed = true;
    EXPECT_EQ(builder.ApplyLine("SN02"), 0x0B);
    EXPECT_EQ(builder.ApplyLine("TT00000001"), 0x0B);
    EXPECT_EQ(builder.ApplyLine("NT"), 0);
    EXPECT_EQ(builder.ApplyLine("SN02"), 0);
}

TEST(SimScript, MemoryOverflowIsReportedOnceAndDropsTheRest)
{
    KtuTest test;
    // Room for exactly three sets: the fourth SN reports 5 once, and the lines after it return 0
    // but are dropped while overflowed stays set; NT resets it.
    ScriptBuilder builder(test, 3 * ScriptBuilder::SetCost);
    EXPECT_EQ(builder.ApplyLine("SN01"), 0);
    EXPECT_EQ(builder.ApplyLine("SN02"), 0);
    EXPECT_EQ(builder.ApplyLine("SN03"), 0);
    EXPECT_EQ(builder.ApplyLine("SN04"), 5);
    EXPECT_EQ(builder.ApplyLine("TT00000001"), 0);
    EXPECT_EQ(builder.ApplyLine("SN05"), 0);
    EXPECT_TRUE(test.overflowed);
    EXPECT_EQ(builder.ApplyLine("NT"), 0);
    EXPECT_FALSE(test.overflowed);
}

namespace {

// A sample block as the host writes it: header, codes high byte first with 0x11 and 0x13 doubled,
// trailer.
std::string Block(int channel, const std::vector<std::int16_t>& codes)
{
    // Header "CH", the channel as one hex digit and the sample count as three, e.g. channel 3 with
    // 7 codes gives "CH3007".
    std::string text = "CH" + Hex(static_cast<unsigned>(channel), 1) + Hex(static_cast<unsigned>(codes.size()), 3);
    for (std::int16_t code : codes) {
        // High byte first; -1 gives 0xFF 0xFF, and 0x1113 gives 0x11 0x13, each doubled to four
        // bytes.
        for (unsigned byte : {(static_cast<unsigned>(code) >> 8) & 0xFF, static_cast<unsigned>(code) & 0xFF}) {
            text.push_back(static_cast<char>(byte));
            if (byte == 0x11 || byte == 0x13)
                text.push_back(static_cast<char>(byte));
        }
    }
    // The length is given explicitly because the trailer holds a NUL byte that would otherwise end
    // the literal.
    text += std::string("\x80\x00Q\n", 4);
    return text;
}

std::vector<StreamEvent> Events(const std::string& bytes)
{
    CommandStream stream;
    std::vector<StreamEvent> events;
    // Feed returns true once an event (a command line or a sample block) is complete; Take then
    // hands it over.
    for (unsigned char byte : bytes)
        if (stream.Feed(byte))
            events.push_back(stream.Take());
    return events;
}

}  // namespace

TEST(SimScript, SampleBlocksUndoubleFlowControlBytes)
{
    // 0x1113 and 0x1311 exercise the doubling, 0x0A0D carries newline and CR bytes that must not
    // end the block, and -32767 and 0x7FFF are the extremes.
    const std::vector<std::int16_t> codes = {0, -32767, 0x1113, 0x1311, 0x7FFF, 0x0A0D, -1};
    const auto events = Events("SN01\n" + Block(3, codes) + "MC3\n");
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].text, "SN01");
    EXPECT_EQ(events[1].kind, StreamEvent::Kind::Samples);
    EXPECT_EQ(events[1].channel, 3);
    EXPECT_EQ(events[1].samples, codes);
    EXPECT_EQ(events[2].text, "MC3");
}

TEST(SimScript, ALoneFlowControlByteInABlockIsNotData)
{
    std::string block = Block(1, {0x0102, 0x0304});
    // The header "CH1002" is six bytes, so the data's first byte is at index 6 and index 7 falls
    // between 0x01 and 0x02.
    block.insert(7, 1, '\x13');  // between the first two data bytes
    const auto events = Events(block);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, StreamEvent::Kind::Samples);
    EXPECT_EQ(events[0].samples, (std::vector<std::int16_t>{0x0102, 0x0304}));
}

TEST(SimScript, ABrokenBlockIsReportedAndTheNextCommandIsReadAgain)
{
    std::string block = Block(1, {0x0102, 0x0304});
    // size - 2 is the 'Q' of the trailer.
    block[block.size() - 2] = 'X';  // trailer broken
    auto events = Events(block + "MC1\n");
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, StreamEvent::Kind::BadSamples);
    EXPECT_EQ(events[1].text, "MC1");

    // Twelve bytes: the six-byte header with channel D, the two data bytes, and the four-byte
    // trailer.
    events = Events(std::string("CHD001\x00\x01\x80\x00Q\n", 12) + "MC1\n");  // channel 13
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, StreamEvent::Kind::BadSamples);
    EXPECT_EQ(events[1].text, "MC1");
}

TEST(SimScript, SampleBlocksFillTheChannelInOrder)
{
    KtuTest test;
    // Two blocks for channel 2 append in order to give 1, 2, 3, 4, and channel 5 may follow
    // channel 2.
    const std::string script = "NT\nFS01\nSN01\n" + Block(2, {1, 2, 3}) + Block(2, {4}) + Block(5, {9});
    ASSERT_EQ(Load(script, test), 0);
    EXPECT_EQ(test.sets.at(1).channels[1].samples, (std::vector<std::int16_t>{1, 2, 3, 4}));
    EXPECT_TRUE(test.sets.at(1).hasChannelData);
    KtuTest other;
    // A block for channel 2 after channel 5 is out of order (4), as for channel lines.
    EXPECT_EQ(Load("NT\nSN01\n" + Block(5, {9}) + Block(2, {1}), other), 4);
    KtuTest none;
    // A block before any SN is refused with 3.
    EXPECT_EQ(Load("NT\n" + Block(2, {1}), none), 3);
}
