// The virtual KTU as the host meets it on the line: command replies, ASCII and XModem-1K downloads,
// runs on the wall clock, live commands and the fault options.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "SimHarness.h"
#include "SimScript.h"
#include "sim/Crc16.h"
#include "sim/KtuDevice.h"

using namespace kov::sim;
using namespace kov::sim::testing;

namespace {

struct Line {
    KtuDevice device;
    // Wall time in milliseconds; only Wait moves it, so every Send happens at the instant the last
    // Wait reached.
    double now = 0;

    // Stands for the serial line to one device: Send delivers bytes at the current time and Wait
    // advances it, so the test alone decides when time passes. The default model has one
    // overcurrent element on input 1 fed by channel 1.
    explicit Line(DeviceOptions options = {}, RelayModel model = Model("over input=1 channels=1 pickup=6 delay=100"))
        : device(options, std::move(model))
    {
    }
    // Sends bytes at the current time and returns what the KTU answered at once.
    std::string Send(const std::string& bytes)
    {
        device.Receive(bytes, now);
        // Only output collected by the end of Receive counts as the immediate answer; anything
        // produced later comes out of Wait.
        return device.TakeOutput();
    }
    // Lets wall time pass in steps of 1 ms and returns everything sent meanwhile.
    std::string Wait(double ms)
    {
        std::string out;
        const double end = now + ms;
        while (now < end) {
            // The last step is shortened to land exactly on end, so Wait(0.5) makes one tick and
            // Wait(0) none.
            now = std::min(end, now + 1);
            device.Tick(now);
            out += device.TakeOutput();
        }
        return out;
    }
};

// Splits on CR and drops LF; text after the last CR is discarded, so only finished lines come
// back.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::string current;
    for (char c : text) {
        if (c == '\r') {
            lines.push_back(current);
            current.clear();
        } else if (c != '\n') {
            current.push_back(c);
        }
    }
    return lines;
}

// One XModem-1K block framed as the published protocol has it.
std::string Block(int number, std::string data, bool large = true)
{
    const std::size_t size = large ? 1024 : 128;
    // The data is padded with 0x1A to 1024 bytes for STX blocks or 128 for SOH blocks, and the CRC
    // covers the padding.
    data.resize(size, '\x1A');
    const auto crc = Crc16Xmodem(reinterpret_cast<const std::uint8_t*>(data.data()), size);
    std::string block;
    block.push_back(large ? '\x02' : '\x01');
    block.push_back(static_cast<char>(number & 0xFF));
    // The complement of the block number, so block 1 carries 0xFE here.
    block.push_back(static_cast<char>(0xFF - (number & 0xFF)));
    block += data;
    // CRC high byte first.
    block.push_back(static_cast<char>(crc >> 8));
    block.push_back(static_cast<char>(crc & 0xFF));
    return block;
}

const std::string Ack = "\x06", Nak = "\x15", Eot = "\x04";

// Set 1 runs 10000 ticks with 1 unit on channel 1 and goes on to set 2; set 2 runs 5000 ticks with
// 10 units, above the model's pick-up of 6, and input 1 given function 1 and terminate code 2.
std::string TwoSetScript()
{
    SetSpec first;
    first.ticks = 10000;
    first.Channel(1, 1).Next(2);
    SetSpec second;
    second.number = 2;
    second.ticks = 5000;
    second.Channel(1, 10).Input(1, 1, 2).Next(0);
    return ScriptText({first, second});
}

}  // namespace

TEST(SimDevice, CrcMatchesThePublishedCheckValue)
{
    const std::string check = "123456789";
    // 0x31C3 is the standard check value of CRC-16/XMODEM over "123456789".
    EXPECT_EQ(Crc16Xmodem(reinterpret_cast<const std::uint8_t*>(check.data()), check.size()), 0x31C3);
}

TEST(SimDevice, AnswersStatusVersionAndAbort)
{
    Line line;
    // A command is taken only when its CR arrives.
    EXPECT_EQ(line.Send("AT"), "");  // nothing until the carriage return
    EXPECT_EQ(line.Send("\r\n"), "ER08\r\n");
    EXPECT_EQ(line.Send("ST\r\n"), "ST00\r\n");
    EXPECT_EQ(line.Send("RV\r\n"), "R102.0\r\n");
    EXPECT_EQ(line.Send("ET\r\n"), "ER07\r\n");
    // Each live command line gets its own reply when no test is running.
    EXPECT_EQ(line.Send("AN0112433E83B00003C\r\nNR01048D\r\nNO01000\r\n"), "ER08\r\nER08\r\nER08\r\n");
    EXPECT_EQ(line.Send("HELLO\r\n\r\n"), "ER01\r\n");

    // The reported firmware and status come from DeviceOptions: 101 appears as "R101.0", status
    // 0x05 as "ST05".
    DeviceOptions options;
    options.firmware = 101;
    options.status = 0x05;
    Line other(options);
    EXPECT_EQ(other.Send("RV\r\nST\r\n"), "R101.0\r\nST05\r\n");
}

TEST(SimDevice, AsciiDownloadIsSilentAndRunsOnTheWallClock)
{
    Line line;
    EXPECT_EQ(line.Send(TwoSetScript()), "");
    EXPECT_EQ(line.Send("ET\r\n"), "ET\r\n");
    EXPECT_TRUE(line.device.Running());
    // T00001388 after 500 ms means 5000 ticks, so one tick is 0.1 ms and set 1's 10000 ticks end
    // at 1000 ms; C01 therefore appears only in the next millisecond.
    std::string out = line.Wait(999);
    EXPECT_EQ(out.find("C01"), std::string::npos);
    EXPECT_NE(out.find("T00001388S01I00\r\n"), std::string::npos);  // status line after 500 ms
    out = line.Wait(1);
    EXPECT_EQ(out.substr(0, 20), "C01S02T00002710I00\r\n");
    out = line.Wait(200);
    // Set 2 drives the element above pick-up; it operates after its 100 ms, and the status line
    // carries tick 11011 (0x2B03): 10000 for set 1, 1000 for the delay and 11 before the input is
    // seen. Input 1 then ends set 2 and "TC" closes the run.
    EXPECT_EQ(Lines(out), (std::vector<std::string>{"S02I1T00002B03", "C02S00T00002B03I01", "TC"}));
    EXPECT_FALSE(line.device.Running());
    // The loaded test runs again; new sets need "NT" first.
    EXPECT_EQ(line.Send("SN03\n"), "ER0B\r\n");
    EXPECT_EQ(line.Send("ET\r\n"), "ET\r\n");
    EXPECT_EQ(line.Send("AT\r\n"), "TA\r\n");
    EXPECT_EQ(line.Send("AT\r\n"), "ER08\r\n");
}

TEST(SimDevice, SpeedRunsTestTimeFaster)
{
    DeviceOptions options;
    // At speed 100 the 11011 ticks of both set changes, about 1.1 s of test time, fit into 12 ms
    // of wall time.
    options.speed = 100;
    Line line(options);
    line.Send(TwoSetScript());
    line.Send("ET\r\n");
    const auto lines = Lines(line.Wait(12));
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "C01S02T00002710I00");
    EXPECT_EQ(lines[1], "S02I1T00002B03");
}

TEST(SimDevice, ExecuteChecksTheTest)
{
    // Each case gets a fresh device, and the script is checked only at ET.
    struct Case {
        const char* name;
        std::string script;
        std::string reply;
    };
    SetSpec one;
    one.Channel(1, 1).Next(0);
    SetSpec toThree = one;
    // Entry 6 of the next list points at set 3, which the script never defines.
    toThree.next[5] = 3;
    SetSpec emptyTwo;
    emptyTwo.number = 2;
    // Set 2 with a duration and next list but no AS lines.
    const std::string emptySet = "SN02\nTT00000010\nNS0000000000000000\n";
    const Case cases[] = {
        {"no sets", "NT\nFS01\n", "ER07\r\n"},
        {"first set missing", ScriptText({one}, 2), "ER06\r\n"},
        {"next set missing", ScriptText({toThree}), "ER06\r\n"},
        {"first set empty", "NT\nFS02\n" + emptySet, "ER0A\r\n"},
        {"next set empty", ScriptText({one}) + emptySet + "SN03\nAS12433E83B00003C\nNS0200000000000000\n", "ER0A\r\n"},
        {"runs", ScriptText({one}), "ET\r\n"},
    };
    for (const Case& c : cases) {
        Line line;
        EXPECT_EQ(line.Send(c.script + "ET\r\n"), c.reply) << c.name;
    }
    Line line;
    SetSpec referencing = one;
    referencing.next[0] = 2;
    // Set 2 is reached only through next[0], yet ET still finds it empty, so referenced sets are
    // checked, not only the first.
    EXPECT_EQ(line.Send(ScriptText({referencing}) + emptySet + "ET\r\n"), "ER0A\r\n");
}

TEST(SimDevice, ScriptCommandsAreRefusedWhileATestRuns)
{
    Line line;
    line.Send(TwoSetScript());
    ASSERT_EQ(line.Send("ET\r\n"), "ET\r\n");
    // While running, NT, NTX and ET are refused with or without CR; ST still answers.
    EXPECT_EQ(line.Send("NT\n"), "ER0D\r\n");
    EXPECT_EQ(line.Send("NTX\r\n"), "ER0D\r\n");
    EXPECT_EQ(line.Send("ET\r\n"), "ER0D\r\n");
    EXPECT_EQ(line.Send("ST\r\n"), "ST00\r\n");
}

TEST(SimDevice, XModemDownloadLoadsTheFile)
{
    Line line;
    std::string saved;
    // saved is cleared when begin is set and then collects the bytes of each accepted block.
    line.device.onDownload = [&](std::string_view bytes, bool begin) {
        if (begin)
            saved.clear();
        saved.append(bytes);
    };
    // NTX starts an XModem-1K receive; "C" asks the sender for CRC blocks.
    EXPECT_EQ(line.Send("NTX\r\n"), "C");
    std::string script = TwoSetScript();
    // 2148 bytes: two 1K blocks and 100 bytes sent in a 128-byte block.
    script.resize(2048 + 100, '\n');  // two 1K blocks and a 128-byte one
    EXPECT_EQ(line.Send("\n"), "");  // the LF after "NTX" CR is ignored
    EXPECT_EQ(line.Send(Block(1, script.substr(0, 1024))), Ack);
    // A repeated block is acknowledged so the sender moves on, but its data isn't added; saved
    // ends equal to script, so the 0x1A padding of the last block is dropped as well.
    EXPECT_EQ(line.Send(Block(1, script.substr(0, 1024))), Ack);  // repeated: acknowledged, dropped
    EXPECT_EQ(line.Send(Block(2, script.substr(1024, 1024))), Ack);
    EXPECT_EQ(line.Send(Block(3, script.substr(2048), false)), Ack);
    EXPECT_EQ(line.Send(Eot), Ack);
    EXPECT_FALSE(line.device.Receiving());
    EXPECT_EQ(saved, script);
    EXPECT_EQ(line.device.Test().sets.size(), 2u);
    EXPECT_EQ(line.Send("ET\r\n"), "ET\r\n");
}

TEST(SimDevice, XModemRefusesDamagedBlocks)
{
    Line line;
    line.Send("NTX\r\n");
    std::string block = Block(1, TwoSetScript());
    // One flipped data bit breaks the CRC; the next correct copy is still accepted.
    block[100] ^= 0x01;
    EXPECT_EQ(line.Send(block), Nak);
    std::string badNumber = Block(1, TwoSetScript());
    badNumber[2] = 0;  // complement does not match
    EXPECT_EQ(line.Send(badNumber), Nak);
    EXPECT_EQ(line.Send(Block(1, TwoSetScript())), Ack);
    // A block half sent and then nothing for a second: NAK.
    EXPECT_EQ(line.Send(Block(2, "").substr(0, 500)), "");
    EXPECT_EQ(line.Wait(1000), Nak);
    EXPECT_EQ(line.Send(Eot), Ack);
    EXPECT_EQ(line.device.Test().sets.size(), 2u);
}

TEST(SimDevice, XModemCorruptBlockOptionNaksOnce)
{
    DeviceOptions options;
    // Block 2 is NAKed once as if damaged; the identical resent block is then accepted.
    options.corruptBlock = 2;
    Line line(options);
    line.Send("NTX\r\n");
    const std::string script = TwoSetScript() + std::string(1100, '\n');
    EXPECT_EQ(line.Send(Block(1, script.substr(0, 1024))), Ack);
    EXPECT_EQ(line.Send(Block(2, script.substr(1024))), Nak);
    EXPECT_EQ(line.Send(Block(2, script.substr(1024))), Ack);
    EXPECT_EQ(line.Send(Eot), Ack);
}

TEST(SimDevice, XModemErrorsFollowTheTransferWithoutLineEnd)
{
    Line line;
    line.Send("NTX\r\n");
    line.Send(Block(1, TwoSetScript() + "ET\n"));
    // The "ET" line inside the download is reported only after EOT, its error following the ACK
    // without a line end.
    EXPECT_EQ(line.Send(Eot), Ack + "ER12");

    DeviceOptions options;
    options.memoryOverflow = true;
    Line full(options);
    full.Send("NTX\r\n");
    full.Send(Block(1, TwoSetScript()));
    // The ET that follows the failed download is refused with the same error.
    EXPECT_EQ(full.Send(Eot), Ack + "ER05");
    EXPECT_EQ(full.Send("ET\r\n"), "ER05\r\n");

    Line wrongBlock;
    wrongBlock.Send("NTX\r\n");
    // Block 5 as the first block is out of sequence: three CAN bytes and an error, receive mode
    // ends and no test is loaded.
    EXPECT_EQ(wrongBlock.Send(Block(5, "NT\n")), "\x18\x18\x18" "ER13");
    EXPECT_FALSE(wrongBlock.device.Receiving());
    EXPECT_EQ(wrongBlock.Send("ET\r\n"), "ER07\r\n");

    Line cancelled;
    cancelled.Send("NTX\r\n");
    // Two CAN bytes from the host cancel the receive without a reply.
    EXPECT_EQ(cancelled.Send("\x18\x18"), "");
    EXPECT_FALSE(cancelled.device.Receiving());
}

TEST(SimDevice, ACommandBetweenBlocksEndsAnAbandonedTransfer)
{
    Line line;
    line.Send("NTX\r\n");
    // A command line in place of a block ends receive mode and is handled as a command; what was
    // received is dropped, so ET finds no test, both before the first block and after one good
    // block.
    EXPECT_EQ(line.Send("AT"), "");
    EXPECT_EQ(line.Send("\r\n"), "ER08\r\n");
    EXPECT_FALSE(line.device.Receiving());
    EXPECT_EQ(line.Send("ET\r\n"), "ER07\r\n");

    line.Send("NTX\r\n");
    EXPECT_EQ(line.Send(Block(1, TwoSetScript())), Ack);
    EXPECT_EQ(line.Send("ST\r\n"), "ST00\r\n");
    EXPECT_FALSE(line.device.Receiving());
    EXPECT_EQ(line.Send("ET\r\n"), "ER07\r\n");
}

TEST(SimDevice, XModemHandshakeRepeatsAndGivesUp)
{
    Line line;
    EXPECT_EQ(line.Send("NTX\r\n"), "C");
    // "C" is repeated every 3 s while no block comes; 18 more follow in the next minute, then the
    // device gives up with three CAN bytes and an error.
    EXPECT_EQ(line.Wait(3000), "C");
    const std::string rest = line.Wait(60000);
    EXPECT_EQ(rest.substr(0, 18), std::string(18, 'C'));
    EXPECT_EQ(rest.substr(18), "\x18\x18\x18" "ER13");
}

TEST(SimDevice, AsciiErrorsAreAnsweredAtOnce)
{
    Line line;
    // Errors in an ASCII download are answered as soon as their line arrives, not at ET.
    EXPECT_EQ(line.Send("NT\nFS01\nTT00000001\n"), "ER03\r\n");
    EXPECT_EQ(line.Send("SN01\nAS200000000000004\nAS100000000000004\n"), "ER04\r\n");

    DeviceOptions options;
    options.memoryOverflow = true;
    Line full(options);
    // The overflow is reported at once here, not after EOT as in an XModem download.
    EXPECT_EQ(full.Send(TwoSetScript()), "ER05\r\n");
}

TEST(SimDevice, LiveCommandsChangeTheRunningSet)
{
    // Output 1 loops back to input 4; channel 1 feeds the definite-time overcurrent element.
    const auto model = Model("over input=1 channels=1 pickup=6 delay=100\nloopback input=4 output=1");
    Line line({}, model);
    SetSpec panel;
    // Ticks of 2000000000 and Next(1) keep the one set running for the whole test.
    panel.ticks = 2000000000;
    panel.Channel(1, 1).Input(1, 1, 0).Input(4, 1, 0).Next(1);
    line.Send(ScriptText({panel}));
    ASSERT_EQ(line.Send("ET\r\n"), "ET\r\n");
    line.Wait(100);  // tick 1000
    EXPECT_EQ(line.Send("NO01001\r\n"), "");
    auto lines = Lines(line.Wait(10));
    ASSERT_FALSE(lines.empty());
    // The output change at tick 1000 reaches input 4 through the loopback; the line carries tick
    // 1000 + 1 + 11.
    EXPECT_EQ(lines[0], "S01I4T" + Hex(1000 + 1 + 11, 8));
    // 10 units on channel 1 from tick 2000: the element operates 100 ms later.
    line.Wait(90);
    // Sent at tick 2000; the element's 100 ms are 1000 ticks, hence 2000 + 1 + 1000 + 11 below.
    EXPECT_EQ(line.Send("AN011" + Hex(AmplitudeCode(10), 8) + "00003C\r\n"), "");
    lines = Lines(line.Wait(200));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "S01I1T" + Hex(2000 + 1 + 1000 + 11, 8));
    // Each of the three malformed lines is refused; the well-formed NR after them is taken
    // silently.
    EXPECT_EQ(line.Send("NR01ZZZZ\r\nNO01400\r\nAN01D00000000000004\r\n"), "ER02\r\nER02\r\nER02\r\n");
    EXPECT_EQ(line.Send("NR01048D\r\n"), "");
    // "ET" without its line end, then the command again, as the front panel does when refused.
    EXPECT_EQ(line.Send("ETNO01000\r\n"), "ER0D\r\n");
    // Only the ET is refused; the NO01000 after it on the same line still takes effect and leaves
    // every output off.
    EXPECT_EQ(line.device.Runner().Outputs(), 0);
}

TEST(SimDevice, UnwatchedInputsFollowTheLiveValuesAtOnce)
{
    // The front panel's script: one endless set, every input without a function. Channel 1 feeds a
    // definite-time overcurrent element on input 1 and channel 5 gives the under-frequency element
    // on input 2 its frequency. Each change of the inputs goes out as a status line at its tick.
    const auto model = Model(
        "over input=1 channels=1 pickup=6 delay=100\nunderfreq input=2 pickup=58.5 delay=50 channels=5 block=10");
    Line line({}, model);
    std::vector<std::string> log;
    // Each log entry starts with its direction character; the live changes are picked out at the
    // end.
    line.device.onLog = [&](char direction, std::string_view text) { log.push_back(direction + std::string(text)); };
    SetSpec panel;
    panel.ticks = 2000000000;
    panel.Channel(1, 1).Channel(5, 60).Next(1);
    line.Send(ScriptText({panel}));
    ASSERT_EQ(line.Send("ET\r\n"), "ET\r\n");
    line.Wait(100);  // tick 1000

    // Raised by hand above the pick-up: closed 100 ms later, seen 1.1 ms after that.
    EXPECT_EQ(line.Send("AN011" + Hex(AmplitudeCode(10), 8) + "00003C\r\n"), "");
    // Nothing in 99 ms: the element needs 100 ms above pick-up.
    EXPECT_EQ(Lines(line.Wait(99)), std::vector<std::string>{});
    auto lines = Lines(line.Wait(20));
    ASSERT_EQ(lines.size(), 1u);
    // Unlike the test above, where inputs have functions, the line here begins with the tick.
    EXPECT_EQ(lines[0], "T" + Hex(1000 + 1 + 1000 + 11, 8) + "S01I01");
    EXPECT_EQ(line.device.Runner().InputMask(), 1);

    // Lowered below the drop-out: the contact opens at once, the input 1.1 ms later.
    line.Wait(101);  // tick 3200
    EXPECT_EQ(line.Send("AN011" + Hex(AmplitudeCode(5), 8) + "00003C\r\n"), "");
    lines = Lines(line.Wait(5));
    ASSERT_EQ(lines.size(), 1u);
    // Only the 11-tick input delay and one tick separate the change at tick 3200 from the status
    // line.
    EXPECT_EQ(lines[0], "T" + Hex(3200 + 1 + 11, 8) + "S01I00");

    // A new sample period lowers the frequency below the under-frequency setting: 60 samples of
    // 0x4F6 counts are 55.0 Hz.
    line.Wait(100);  // tick 4250
    EXPECT_EQ(line.Send("NR0104F6\r\n"), "");
    // Right after the NR the measured frequency is still about 60 Hz; 60 ms later it is 1 / (60 ×
    // 1270 × ClockPeriod), and the element has operated after its 50 ms (500 ticks).
    EXPECT_NEAR(line.device.Runner().Quantities().frequency, 60.007, 0.01);
    lines = Lines(line.Wait(60));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "T" + Hex(4250 + 1 + 500 + 11, 8) + "S01I02");
    EXPECT_NEAR(line.device.Runner().Quantities().frequency, 1 / (60 * 0x4F6 * ClockPeriod), 1e-6);

    // The log names every live change with the test time from which it acts.
    std::vector<std::string> changes;
    for (const std::string& entry : log)
        if (entry.find("(live change") != std::string::npos)
            changes.push_back(entry);
    // The two AN lines and the NR, dated tick 1000 (0x3E8) and tick 4250 (0x109A).
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_EQ(changes[0], "<(live change at test time T000003E8: channel 1: amplitude code " +
                              Hex(AmplitudeCode(10), 8) + ", phase 0.0 degrees)");
    EXPECT_EQ(changes[2], "<(live change at test time T0000109A: sample period 1270 counts)");
}

TEST(SimDevice, MemoryOverflowWhileRunningLeavesTheTestRunning)
{
    DeviceOptions options;
    // The error comes 50 ms into the run; the test keeps running and AT still aborts it.
    options.runOverflowAfterMs = 50;
    Line line(options);
    SetSpec endless;
    endless.ticks = 2000000000;
    endless.Channel(1, 1).Next(1);
    line.Send(ScriptText({endless}));
    ASSERT_EQ(line.Send("ET\r\n"), "ET\r\n");
    EXPECT_EQ(line.Wait(49), "");
    EXPECT_EQ(line.Wait(2), "ER05\r\n");
    EXPECT_TRUE(line.device.Running());
    EXPECT_EQ(line.Wait(100), "");  // once per run
    EXPECT_EQ(line.Send("AT\r\n"), "TA\r\n");
}

TEST(SimDevice, FaultOptionsSilenceTheKtu)
{
    DeviceOptions silent;
    // Every reply is suppressed, even the "C" that NTX would send.
    silent.silent = true;
    Line quiet(silent);
    EXPECT_EQ(quiet.Send("ST\r\nRV\r\nNTX\r\n"), "");

    DeviceOptions stop;
    stop.stopAfterLines = 2;
    Line line(stop);
    // Two lines are answered, then nothing: neither the third ST nor a later AT.
    EXPECT_EQ(line.Send("ST\r\nRV\r\nST\r\n"), "ST00\r\nR102.0\r\n");
    EXPECT_EQ(line.Send("AT\r\n"), "");
}

TEST(SimDevice, XoffHoldsTheOutputUntilXon)
{
    Line line;
    // XOFF (0x13) holds the reply to ST until XON (0x11) releases it.
    EXPECT_EQ(line.Send("\x13" "ST\r\n"), "");
    EXPECT_EQ(line.Send("\x11"), "ST00\r\n");
}

TEST(SimDevice, GarbleNeverStopsTheKtu)
{
    // Seeded noise mixed with real commands, script lines, block headers and transfer bytes: the KTU
    // must keep answering and never crash.
    std::mt19937 random(8130);
    const std::vector<std::string> pieces = {
        "AT\r\n", "ST\r\n", "RV\r\n", "NTX\r\n", "ET\r\n", "NT\n", "FS01\n", "SN01\n", "SN02\n", "TT00000010\n",
        "AS12433E83B00003C\n", "AI1FFFFFFF000003C\n", "RS048D\n", "RIFFFF\n", "OC3FF\n", "FI112\n", "IT1FF\n",
        "NS0102000000000000\n", "CH1003\x11\x11\x00\x13\x13\x01\x02\x03\x80\x00Q\n", "CHC001", "NO01001\r\n",
        "AN0112433E83B00003C\r\n", "NR01048D\r\n", std::string("\x02\x01\xFE", 3), "\x04", "\x18\x18", "\x13", "\x11"};
    Line line;
    std::size_t answered = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string bytes;
        // About one round in three sends up to 39 random bytes, the others one listed piece; every
        // 50th round also lets up to 4 s pass, so timeouts and runs come into play.
        if (random() % 3 == 0) {
            const int count = static_cast<int>(random() % 40);
            for (int i = 0; i < count; ++i)
                bytes.push_back(static_cast<char>(random() & 0xFF));
        } else {
            bytes = pieces[random() % pieces.size()];
        }
        answered += line.Send(bytes).size();
        if (round % 50 == 0)
            answered += line.Wait(static_cast<double>(random() % 4000)).size();
    }
    // XON releases any held output, the long wait ends transfers and runs, and AT stops a test
    // still running; only the last six bytes are checked because earlier output may precede the ST
    // reply.
    line.Send("\x11");
    line.Wait(200000);  // ends any transfer and any run of the noise's tests
    line.Send("\x11\r\nAT\r\n");
    line.Wait(1);
    const std::string reply = line.Send("ST\r\n");
    EXPECT_EQ(reply.substr(reply.size() - 6), "ST00\r\n");
    EXPECT_GT(answered, 0u);
}
