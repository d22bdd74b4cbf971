// Whole downloads and runs against ktu-sim, the virtual KTU, started next to this test with --speed
// so a run takes a fraction of its test time. Every download is compared byte for byte with what the
// KTU kept, and every run's results with the lines the KTU sent.

#include "LineRelay.h"
#include "LinkTestSupport.h"

#include "link/VirtualKtu.h"
#include "model/RTA_Test.h"
#include "uut/RTA_UUT.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

using namespace kov;
using namespace kov::test;

namespace {

// The program folder supplies ktu-sim, kov8130-cli and the zaviriz5.uut unit file. kSamples is
// where the .rta sample tests are read from.
const std::string kProgramDir = KOV_PROGRAM_DIR;
const std::string kSamples = std::string(KOV_SOURCE_DIR) + "/data/samples/";

// ktu-sim from the program folder, started as the program starts it (VirtualKtu); Start puts the
// pseudo-terminal it serves into device.
class KtuSim {
public:
    // Blocks in StartAndWait until the simulator serves a device. The device is written only on
    // success, so callers ASSERT on the result before they use the port string. options is passed
    // straight through as ktu-sim's command line.
    bool Start(std::string& device, const QStringList& options) {
        ktu_.SetProgram(QString::fromStdString(kProgramDir + "/ktu-sim"));
        ktu_.SetArguments(options);
        if (!ktu_.StartAndWait()) return false;
        device = ktu_.Device().toStdString();
        return true;
    }
    void Stop() { ktu_.Stop(); }

private:
    VirtualKtu ktu_;
};

// Every test runs with the fixed waits and with answer-driven waits.
class KtuSimLink : public ::testing::TestWithParam<WaitMode> {
protected:
    // port and saved start as paths in the per-test temporary folder. KtuSim::Start overwrites
    // port with the pseudo-terminal the simulator actually serves.
    void SetUp() override {
        App();
        ASSERT_TRUE(dir.isValid());
        port = Path("ktu");
        saved = Path("saved.rtp");
    }
    std::string Path(const std::string& name) const { return dir.filePath(QString::fromStdString(name)).toStdString(); }
    // Appends --save-download so the simulator writes what it received to saved, which the tests
    // compare with what was sent. options is taken by value, so the caller's list is not changed.
    void StartSim(QStringList options) {
        options << "--save-download" << QString::fromStdString(saved);
        ASSERT_TRUE(sim.Start(port, options));
    }
    // Builds a new CommLink on every call and replaces the previous one. The wait mode is taken
    // from the test parameter, after TestSettings, so it overrides whatever TestSettings chose.
    // Each new link reports to the same observer, so the observer's records add up across the
    // links of one test.
    void MakeLink(const std::string& device, std::int32_t ticks = 18, std::uint8_t protocol = ProtocolXModem) {
        CommSettings settings = TestSettings(device, ticks);
        settings.Protocol = protocol;
        link = std::make_unique<CommLink>();
        settings.Waits = GetParam();
        link->SetSettings(settings);
        link->AddObserver(&observer);
    }
    // Waits up to 60 s for the completion handler and expects exactly one call; a second call
    // would mean the link finished twice. Returns the handler's code, which is 0 for a good
    // download.
    int Download(const std::string& file) {
        Completion done;
        EXPECT_TRUE(link->Download(file, "", done.Handler(), true));
        EXPECT_TRUE(done.Wait(60000));
        EXPECT_EQ(done.calls, 1);
        return done.code;
    }
    // during runs after Run has returned but before the wait, so a test can act while the run is
    // in progress. Run waits 30 s, half the download's limit.
    int Run(std::function<void()> during = {}) {
        Completion done;
        EXPECT_TRUE(link->Run("run", true, done.Handler()));
        if (during) during();
        EXPECT_TRUE(done.Wait(30000));
        EXPECT_EQ(done.calls, 1);
        return done.code;
    }
    // The sample test compiled to a script beside the test.
    std::string CompileSample(RTA_Test& test, const std::string& sample) {
        // The unit is created only if none exists yet and is then kept for every later test in the
        // process.
        if (!CurrentUut) CurrentUut = std::make_unique<RTA_UUT>(kProgramDir + "/zaviriz5.uut");
        EXPECT_EQ(test.LoadFromFile(kSamples + sample), 0);
        const std::string script = Path("test.rtp");
        // The compile result is not checked here; the callers check the script by comparing it or
        // by downloading it.
        test.Compile(script);
        return script;
    }

    QTemporaryDir dir;
    std::string port, saved;
    KtuSim sim;
    RecordingObserver observer;
    // Members are destroyed in reverse order, so the link goes first, before the observer it
    // reports to and before the simulator.
    std::unique_ptr<CommLink> link;
};

}  // namespace

// Each WaitMode becomes a readable suffix, for example Waits/KtuSimLink.StatusCheck/Fixed.
INSTANTIATE_TEST_SUITE_P(Waits, KtuSimLink, ::testing::Values(WaitMode::Fixed, WaitMode::AnswerDriven),
                         [](const ::testing::TestParamInfo<WaitMode>& mode) {
                             return mode.param == WaitMode::Fixed ? "Fixed" : "AnswerDriven";
                         });

TEST_P(KtuSimLink, StatusCheck) {
    const struct {
        QStringList options;
        int code;
    } cases[] = {{{}, 0},
                 {{"--status", "08"}, 0},
                 {{"--status", "01"}, 10009},
                 {{"--status", "02"}, 10009},
                 {{"--status", "04"}, 10009},
                 {{"--silent"}, 10007}};
    // Each case gets a fresh simulator started with its own --status reply. Status 08 passes just
    // as the default does. Status 01, 02 and 04 each fail with 10009. A silent KTU fails with
    // 10007.
    for (const auto& c : cases) {
        KtuSim one;
        ASSERT_TRUE(one.Start(port, c.options));
        MakeLink(port, 18);
        ASSERT_TRUE(link->OpenPort());
        // CheckStatusNow must be true exactly for the cases expected to give 0. LastError is
        // checked in both directions.
        EXPECT_EQ(CheckStatusNow(*link), c.code == 0) << c.options.join(' ').toStdString();
        EXPECT_EQ(link->LastError(), c.code) << c.options.join(' ').toStdString();
        // The link is released before this iteration's simulator goes out of scope.
        link.reset();
    }
}

TEST_P(KtuSimLink, DownloadsArriveByteForByteByEitherProtocol) {
    RTA_Test test;
    const std::string script = CompileSample(test, "overcurrent.rta");
    const std::string expected = ReadWholeFile(script);
    ASSERT_FALSE(expected.empty());
    const struct {
        const char* firmware;
        std::uint8_t setting;
        const char* protocol;
    } cases[] = {{"102", ProtocolXModem, "XModem"}, {"101", ProtocolXModem, "ASCII"}, {"102", ProtocolAscii, "ASCII"}};
    for (const auto& c : cases) {
        KtuSim one;
        // The earlier case's file is removed so that a leftover copy cannot satisfy the
        // comparison.
        std::remove(saved.c_str());
        ASSERT_TRUE(one.Start(port, {"--firmware", c.firmware, "--save-download", QString::fromStdString(saved)}));
        MakeLink(port, 18, c.setting);
        EXPECT_EQ(Download(script), 0) << c.firmware;
        EXPECT_EQ(link->DownloadProtocol(), c.protocol);
        // The simulator can finish writing its copy after the link has reported done, so the check
        // polls for up to 3 s.
        EXPECT_TRUE(WaitUntil([&] { return ReadWholeFile(saved) == expected; }, 3000)) << c.protocol;
        link.reset();
    }
}

TEST_P(KtuSimLink, PickUpAndTripTestRunsAndItsResultsMatchTheLines) {
    RTA_Test test;
    const std::string script = CompileSample(test, "overcurrent.rta");
    // The sample has two states, and state 2 is the trip state checked below.
    ASSERT_EQ(test.StateCount(), 2);
    // Speed 20 runs the simulator's clock faster, so the test's trip time passes in a fraction of
    // real time.
    StartSim({"--speed", "20"});
    MakeLink(port, 18);
    ASSERT_EQ(Download(script), 0);
    ASSERT_EQ(Run(), 0);
    const std::vector<std::string> lines = link->ResultLines();
    // At least three lines are needed: ET first, TC last and at least one data line between them.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines.front(), "ET");
    EXPECT_EQ(lines.back(), "TC");
    // ParseResults fills the state results, which are then checked against the test's own reading
    // of the same lines.
    ASSERT_EQ(test.ParseResults(lines), 0);

    // Read the lines independently: the state change into state 2 and the trip input's operation.
    long enteredTwo = -1, tripped = -1;
    // The state-change line is 18 characters long and starts with "C01S02"; its eight hex digits
    // start at index 7. The input line is 14 characters long and starts with "S02I1"; its eight
    // hex digits start at index 6. Both values are test-time ticks.
    for (const auto& line : lines) {
        if (line.size() == 18 && line.compare(0, 5, "C01S0") == 0 && line[5] == '2')
            enteredTwo = std::stol(line.substr(7, 8), nullptr, 16);
        if (line.size() == 14 && line.compare(0, 5, "S02I1") == 0) tripped = std::stol(line.substr(6, 8), nullptr, 16);
    }
    ASSERT_GE(enteredTwo, 0);
    ASSERT_GE(tripped, enteredTwo);
    const RTA_Result* trip = test.State(2)->Result();
    ASSERT_NE(trip, nullptr);
    const ResultInput* input = trip->Input(1);
    ASSERT_NE(input, nullptr);
    // Worked example: with the state entered at tick 1000 and the trip at tick 2011, the result is
    // (2011 - 1000 - 11) / 10 = 100.0 ms. The parsed time must match this to 1e-9.
    const double expectedMs = (tripped - enteredTwo - 11) / 10.0;
    EXPECT_NEAR(input->Time, expectedMs, 1e-9);
    EXPECT_FALSE(input->FinalOpen);
    // State 2 was reached from state 1 and is followed by 0, and state 1 leads to state 2.
    EXPECT_EQ(trip->PreviousState, 1);
    EXPECT_EQ(trip->NextState, 0);
    EXPECT_EQ(test.State(1)->Result()->NextState, 2);
    // The relay model trips the overcurrent element in about 100 ms at this current.
    EXPECT_GT(input->Time, 20.0);
    EXPECT_LT(input->Time, 1000.0);
}

TEST_P(KtuSimLink, StopDuringARunEndsItWithTheAbortSequence) {
    RTA_Test test;
    const std::string script = CompileSample(test, "overcurrent.rta");
    // Speed 1 runs in real time so the run lasts long enough to be stopped. The 36 ticks give the
    // link longer waits than the default 18.
    StartSim({"--speed", "1", "--log", QString::fromStdString(Path("sim.log"))});
    MakeLink(port, 36);
    ASSERT_EQ(Download(script), 0);
    const int code = Run([this] {
        // The stop is sent only once a result line has come, so it lands during the run. An ASSERT
        // failure here only leaves the lambda, and Run still waits for the completion.
        ASSERT_TRUE(WaitUntil([this] { return !link->ResultLines().empty(); }, 5000));
        EXPECT_EQ(link->Abort(), 0);
    });
    // The stopped run reports 10005, and the abort must raise no hazard on the observer.
    EXPECT_EQ(code, 10005);
    EXPECT_TRUE(observer.hazards.empty());
}

TEST_P(KtuSimLink, SilentKtuDuringARunTripsTheRunWatchdog) {
    RTA_Test test;
    const std::string script = CompileSample(test, "overcurrent.rta");
    // Lines before the run: ER08, ST00, R102.0 for the download; ER08, ST00, ET for the run.
    StartSim({"--speed", "1", "--stop-after", "6"});
    MakeLink(port, 18);
    ASSERT_EQ(Download(script), 0);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(Run(), 10007);
    // By TicksToMilliseconds' ratio of 182 ticks to 10000 ms, 18 ticks are about 1 s. The watchdog
    // must end the run well inside 5 s.
    EXPECT_LT(clock.elapsed(), 5000);
}

// These cases show that the KTU's ER05 comes back as 10105 and ER07 as 10107, whether the ER line
// arrives behind an XModem transfer, during an ASCII transfer or in answer to a run.
TEST_P(KtuSimLink, KtuErrorReplies) {
    RTA_Test test;
    const std::string script = CompileSample(test, "overcurrent.rta");
    {
        KtuSim one;
        ASSERT_TRUE(one.Start(port, {"--memory-overflow"}));
        MakeLink(port, 18);
        EXPECT_EQ(Download(script), 10105);  // "ER05" behind the transfer
        link.reset();
    }
    {
        KtuSim one;
        ASSERT_TRUE(one.Start(port, {"--memory-overflow", "--firmware", "101"}));
        MakeLink(port, 18);
        EXPECT_EQ(Download(script), 10105);  // "ER05" line during the ASCII transfer
        link.reset();
    }
    {
        KtuSim one;
        ASSERT_TRUE(one.Start(port, {}));
        MakeLink(port, 18);
        EXPECT_EQ(Run(), 10107);  // nothing loaded: "ER07"
        link.reset();
    }
}

// A LineRelay sits between the link, which opens the relay's host end, and the simulator. Every
// planned fault must be recovered from with the saved copy still identical. The 36 ticks leave
// time for retries.
TEST_P(KtuSimLink, RelayFaultsOnTheWayToTheSimulator) {
    const std::string script = Path("big.rtp");
    const std::string text = ValidScript(120);  // about 45 KB
    WriteWholeFile(script, text);
    // FrameFaults pairs a frame number with a fault. LostAcks lists the ACKs the relay swallows.
    // The noise plan flips bits at random, with a fixed seed so that each run damages the same
    // bytes.
    FaultPlan flip, drop, duplicate, lostAck, noise;
    flip.FrameFaults = {{2, FaultPlan::Frame::FlipBit}};
    drop.FrameFaults = {{5, FaultPlan::Frame::DropByte}};
    duplicate.FrameFaults = {{9, FaultPlan::Frame::Duplicate}};
    lostAck.LostAcks = {14};
    noise.RandomFlipRate = 0.1;
    noise.Seed = 7;
    const struct {
        const char* name;
        FaultPlan plan;
    } cases[] = {{"bit flip", flip}, {"dropped byte", drop}, {"duplicated block", duplicate},
                 {"lost ACK", lostAck}, {"seeded noise", noise}};
    for (const auto& c : cases) {
        KtuSim one;
        // The previous case's file is cleared so that a stale copy cannot pass the comparison.
        std::remove(saved.c_str());
        ASSERT_TRUE(one.Start(port, {"--save-download", QString::fromStdString(saved)}));
        LineRelay relay;
        ASSERT_TRUE(relay.Start(Path("host"), port, false, c.plan));
        MakeLink(Path("host"), 36);
        EXPECT_EQ(Download(script), 0) << c.name;
        EXPECT_TRUE(WaitUntil([&] { return ReadWholeFile(saved) == text; }, 3000)) << c.name;
        link.reset();
    }
    {
        KtuSim one;
        ASSERT_TRUE(one.Start(port, {}));
        LineRelay relay;
        FaultPlan broken;
        // Block 3 never gets through intact, so the retries run out instead of recovering.
        broken.BrokenBlocks = {3};
        ASSERT_TRUE(relay.Start(Path("host"), port, false, broken));
        MakeLink(Path("host"), 36);
        // The KTU gives up on the block as well and says so ("ER13"), which is the code reported.
        const int code = Download(script);
        // The result is either the KTU's own refusal (10119) or the link's failure (10010),
        // depending on which end gives up first.
        EXPECT_TRUE(code == 10119 || code == 10010) << code;
        ASSERT_EQ(observer.transferErrors.size(), 1u);
        // rfind with position 0 is a starts-with test. The text after the prefix is not fixed
        // here.
        EXPECT_EQ(observer.transferErrors[0].rfind("APD Com Error: ", 0), 0u);
        // The KTU is back in command mode and answers a status check.
        EXPECT_TRUE(CheckStatusNow(*link));
        link.reset();
    }
}

// This checks the simulator against a receiver-independent sender: lrzsz's sx, with -k for 1K
// blocks. The script's size is not a multiple of 1024, so the last block is partial.
TEST_P(KtuSimLink, SimulatorReceivesFromLrzsz) {
    const std::string file = Path("lrzsz.rtp");
    const std::string text = SampleScript(10 * 1024 + 200);
    WriteWholeFile(file, text);
    StartSim({});
    const int fd = OpenRaw(port);
    ASSERT_GE(fd, 0);
    // The NTX line is written raw before sx starts, and the descriptor is closed so that sx alone
    // uses the port afterwards.
    ASSERT_TRUE(WriteAll(fd, "NTX\r\n", 5));
    ::close(fd);
    QProcess sx;
    sx.setStandardInputFile(QString::fromStdString(port));
    // sx's stdin and stdout are both the pseudo-terminal. Append keeps QProcess from truncating
    // the device.
    sx.setStandardOutputFile(QString::fromStdString(port), QIODevice::Append);
    // sx names the file relative to its working folder, which is the temporary folder holding
    // lrzsz.rtp.
    sx.setWorkingDirectory(dir.path());
    sx.start("sx", {"-k", "-q", "lrzsz.rtp"});
    ASSERT_TRUE(sx.waitForStarted(5000));
    EXPECT_TRUE(sx.waitForFinished(30000));
    EXPECT_EQ(sx.exitCode(), 0) << sx.readAllStandardError().toStdString();
    EXPECT_TRUE(WaitUntil([&] { return ReadWholeFile(saved) == text; }, 3000)) << ReadWholeFile(saved).size();
}

// kov8130-cli run and download against the simulator, as a user would call them.
class CliAgainstKtuSim : public KtuSimLink {
protected:
    // Runs the tool to completion and collects its stdout and stderr. The environment is replaced
    // only when simArguments is given and is otherwise inherited. The result is -1 when the
    // process did not exit normally, so the Ctrl-C test's expected 130 means the tool caught
    // SIGINT and exited by itself.
    int Cli(QStringList arguments, std::string& out, std::string& err, std::function<void(QProcess&)> during = {},
            const QString& simArguments = {}) {
        QProcess cli;
        if (!simArguments.isEmpty()) {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert("KOV_KTU_SIM_ARGS", simArguments);
            cli.setProcessEnvironment(environment);
        }
        cli.start(QString::fromStdString(kProgramDir + "/kov8130-cli"), arguments);
        EXPECT_TRUE(cli.waitForStarted(5000));
        if (during) during(cli);
        EXPECT_TRUE(cli.waitForFinished(60000));
        out = cli.readAllStandardOutput().toStdString();
        err = cli.readAllStandardError().toStdString();
        return cli.exitStatus() == QProcess::NormalExit ? cli.exitCode() : -1;
    }
};

TEST_F(CliAgainstKtuSim, RunDownloadsRunsAndSavesResults) {
    StartSim({"--speed", "20"});
    const std::string results = Path("out.rtr");
    std::string out, err;
    ASSERT_EQ(Cli({"run", QString::fromStdString(kSamples + "overcurrent.rta"), "--port", QString::fromStdString(port),
                   "--baud", "38400", "-o", QString::fromStdString(results), "--times", "2"},
                  out, err),
              0)
        << err;
    // Protocol and run count are reported on stderr; the state results go to stdout.
    EXPECT_NE(err.find("Protocol: XModem"), std::string::npos) << err;
    EXPECT_NE(err.find("Test Run Count: 2"), std::string::npos) << err;
    EXPECT_NE(out.find("State 2 "), std::string::npos) << out;
    RTA_Test test;
    if (!CurrentUut) CurrentUut = std::make_unique<RTA_UUT>(kProgramDir + "/zaviriz5.uut");
    ASSERT_EQ(test.LoadFromFile(kSamples + "overcurrent.rta"), 0);
    // The saved .rtr file must load back into the same sample, with state 2 tripped.
    ASSERT_EQ(test.LoadResults(results), 0);
    ASSERT_NE(test.State(2)->Result(), nullptr);
    EXPECT_FALSE(test.State(2)->Result()->Input(1)->FinalOpen);
}

TEST_F(CliAgainstKtuSim, CtrlCStopsTheRun) {
    StartSim({"--speed", "1"});
    std::string out, err;
    // What the tool writes is gathered before it is searched: a line may come in several pieces.
    std::string before;
    const int code = Cli({"run", QString::fromStdString(kSamples + "overcurrent.rta"), "--port",
                          QString::fromStdString(port), "-o", QString::fromStdString(Path("stopped.rtr"))},
                         out, err, [&before](QProcess& cli) {
                             EXPECT_TRUE(WaitUntil([&] {
                                 before += cli.readAllStandardError().toStdString();
                                 return before.find("Test running") != std::string::npos;
                             }, 15000)) << before;
                             ::kill(static_cast<pid_t>(cli.processId()), SIGINT);
                         });
    err = before + err;
    EXPECT_EQ(code, 128 + SIGINT);  // stopped by a signal: 128 + its number, as a shell reports it
    EXPECT_NE(err.find("COM ERR 05"), std::string::npos) << err;
}

// Firmware 101 forces an ASCII download. A port that does not exist gives exit 1 with COM ERR 01,
// and a missing --port gives exit 2.
TEST_F(CliAgainstKtuSim, DownloadByAsciiAndPortFailures) {
    StartSim({"--firmware", "101"});
    std::string out, err;
    const std::string script = Path("x.rtp");
    WriteWholeFile(script, ValidScript(3));
    EXPECT_EQ(Cli({"download", QString::fromStdString(script), "--port", QString::fromStdString(port)}, out, err), 0) << err;
    EXPECT_NE(err.find("by ASCII"), std::string::npos) << err;
    // The ASCII download must still reach the simulator unchanged.
    EXPECT_TRUE(WaitUntil([&] { return ReadWholeFile(saved) == ValidScript(3); }, 3000));
    EXPECT_EQ(Cli({"download", QString::fromStdString(script), "--port", "COM99"}, out, err), 1);
    EXPECT_NE(err.find("COM ERR 01"), std::string::npos) << err;
    EXPECT_EQ(Cli({"download", QString::fromStdString(script)}, out, err), 2);  // no --port
}

TEST_F(CliAgainstKtuSim, VirtualKtuShowsEveryStateWithItsOwnStartTimeAndTheWholeDownload) {
    // No port and no set-up: the tool starts its own virtual KTU. The ASCII download's progress
    // ends at 100 %, and state 2 is shown with the test time of the line that entered it.
    const std::string log = Path("sim.log");
    std::string out, err;
    ASSERT_EQ(Cli({"run", QString::fromStdString(kSamples + "overcurrent.rta"), "--virtual", "--protocol", "ascii", "-o",
                   QString::fromStdString(Path("virtual.rtr"))},
                  out, err, {}, QString::fromStdString("--speed 5 --log " + log)),
              0)
        << err;
    EXPECT_NE(err.find("Protocol: ASCII"), std::string::npos) << err;
    EXPECT_NE(err.find("Downloaded 100 %"), std::string::npos) << err;
    const std::string sent = ReadWholeFile(log);
    const auto at = sent.find(" C01S02T");
    ASSERT_NE(at, std::string::npos) << sent;
    // at + 8 skips the eight characters of " C01S02T" and lands on the eight hex tick digits.
    // Ticks divided by 10000 give seconds: for example, 1000 ticks format as "0.100 S".
    const long ticks = std::stol(sent.substr(at + 8, 8), nullptr, 16);
    char expected[64];
    std::snprintf(expected, sizeof expected, "State 2   Test time %.3f S", ticks / 10000.0);
    EXPECT_NE(err.find(expected), std::string::npos) << expected << "\n" << err;
    EXPECT_NE(out.find("State 2 "), std::string::npos) << out;

    // Asking for --virtual together with --port is refused with exit 2, the same as a missing
    // port.
    EXPECT_EQ(Cli({"run", QString::fromStdString(kSamples + "overcurrent.rta"), "--virtual", "--port", "COM1"}, out, err), 2);
}
