// Downloads, runs and their failures against a scripted KTU on a pseudo-terminal.

#include "FakeKtu.h"
#include "LineRelay.h"
#include "LinkTestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace kov;
using namespace kov::test;

namespace {

// Every test runs with the fixed waits and with answer-driven waits.
class FakeKtuLink : public ::testing::TestWithParam<WaitMode> {
protected:
    // Every test downloads the same 5000-byte sample script from the temporary directory. port is
    // the path handed to FakeKtu::Start and to the link's settings.
    void SetUp() override {
        App();
        ASSERT_TRUE(dir.isValid());
        port = Path("ktu");
        script = Path("temp.rtp");
        scriptText = SampleScript(5000);
        WriteWholeFile(script, scriptText);
    }
    std::string Path(const std::string& name) const { return dir.filePath(QString::fromStdString(name)).toStdString(); }
    void StartKtu(FakeKtuOptions options) { ASSERT_TRUE(ktu.Start(port, std::move(options))); }
    void MakeLink(std::int32_t ticks = 18, std::uint8_t protocol = ProtocolXModem) {
        CommSettings settings = TestSettings(port, ticks);
        settings.Protocol = protocol;
        link = std::make_unique<CommLink>();
        // The wait mode comes from the test parameter, so each test runs once with fixed waits and
        // once with answer-driven waits.
        settings.Waits = GetParam();
        link->SetSettings(settings);
        link->AddObserver(&observer);
    }
    // If the completion never arrives, this returns -1, the Completion default.
    int DownloadAndWait(int milliseconds = 20000) {
        EXPECT_TRUE(link->Download(script, "", done.Handler(), true));
        EXPECT_TRUE(done.Wait(milliseconds));
        return done.code;
    }
    int RunAndWait(int milliseconds = 20000) {
        EXPECT_TRUE(link->Run("run", true, done.Handler()));
        EXPECT_TRUE(done.Wait(milliseconds));
        return done.code;
    }

    QTemporaryDir dir;
    std::string port, script, scriptText;
    FakeKtu ktu;
    RecordingObserver observer;
    std::unique_ptr<CommLink> link;
    Completion done;
};

}  // namespace

INSTANTIATE_TEST_SUITE_P(Waits, FakeKtuLink, ::testing::Values(WaitMode::Fixed, WaitMode::AnswerDriven),
                         [](const ::testing::TestParamInfo<WaitMode>& mode) {
                             return mode.param == WaitMode::Fixed ? "Fixed" : "AnswerDriven";
                         });

TEST_P(FakeKtuLink, StatusCheckPassesOnlyWithoutHardwareFailureBits) {
    const struct {
        int status;
        bool passes;
    } cases[] = {{0x00, true}, {0x08, true}, {0x01, false}, {0x02, false}, {0x04, false}};
    for (const auto& c : cases) {
        // Each case gets its own fake KTU on the same port. link.reset() at the end closes the
        // link before the fake goes out of scope.
        FakeKtu fake;
        FakeKtuOptions options;
        options.Status = c.status;
        ASSERT_TRUE(fake.Start(port, options));
        MakeLink();
        ASSERT_TRUE(link->OpenPort());
        EXPECT_EQ(CheckStatusNow(*link), c.passes) << c.status;
        EXPECT_EQ(link->LastError(), c.passes ? 0 : 10009) << c.status;
        const auto commands = fake.Commands();
        ASSERT_GE(commands.size(), 2u);
        EXPECT_EQ(commands.front(), "AT");
        EXPECT_EQ(commands.back(), "ST");
        link.reset();
    }
}

TEST_P(FakeKtuLink, SilentKtuTimesOutAfterRepeatingAT) {
    FakeKtuOptions options;
    options.Silent = true;
    StartKtu(options);
    // Eighteen ticks give a transfer timeout of about one second, long enough to see AT sent at
    // least twice.
    MakeLink(18);  // about one second
    ASSERT_TRUE(link->OpenPort());
    EXPECT_FALSE(CheckStatusNow(*link));
    EXPECT_EQ(link->LastError(), 10007);
    const auto commands = ktu.Commands();
    EXPECT_GE(commands.size(), 2u);
    for (const auto& command : commands) EXPECT_EQ(command, "AT");
    // Bytes on the line: "AT" then, apart, CR LF.
    EXPECT_EQ(ktu.Raw().substr(0, 8), "AT\r\nAT\r\n");
}

TEST_P(FakeKtuLink, FirmwareDecidesTheProtocol) {
    const struct {
        int firmware;
        std::string reply;
        std::uint8_t setting;
        const char* protocol;
    } cases[] = {{102, "", ProtocolXModem, "XModem"},
                 {101, "", ProtocolXModem, "ASCII"},
                 {0, "ER01", ProtocolXModem, "ASCII"},
                 {102, "", ProtocolAscii, "ASCII"}};
    for (const auto& c : cases) {
        FakeKtu fake;
        FakeKtuOptions options;
        options.Firmware = c.firmware;
        options.FirmwareReply = c.reply;
        ASSERT_TRUE(fake.Start(port, options));
        MakeLink(18, c.setting);
        Completion finished;
        ASSERT_TRUE(link->Download(script, "", finished.Handler(), true));
        ASSERT_TRUE(finished.Wait(20000));
        EXPECT_EQ(finished.code, 0) << c.firmware;
        EXPECT_EQ(link->DownloadProtocol(), c.protocol) << c.firmware;
        if (std::string(c.protocol) == "XModem") {
            EXPECT_TRUE(fake.Download() == scriptText) << fake.Download().size();
            // Answer-driven waits ask for the status once the file is in.
            const auto& commands = fake.Commands();
            // With answer-driven waits the last two commands are NTX then ST; with fixed waits NTX
            // is last.
            const std::size_t ntx = GetParam() == WaitMode::AnswerDriven ? 2 : 1;
            ASSERT_GE(commands.size(), ntx);
            EXPECT_EQ(commands[commands.size() - ntx], "NTX");
            if (ntx == 2) {
                EXPECT_EQ(commands.back(), "ST");
            }
        } else {
            // The script's bytes, unchanged and in one piece, after the version query.
            // (the last bytes may still be on their way when the output buffer has drained)
            const auto tail = [&fake] {
                const std::string raw = fake.Raw();
                // Everything after the last version query is taken as the ASCII script; no query
                // gives an empty tail.
                const auto at = raw.rfind("RV\r\n");
                return at == std::string::npos ? std::string() : raw.substr(at + 4);
            };
            const std::string expected = scriptText + (GetParam() == WaitMode::AnswerDriven ? "ST\r\n" : "");
            // Waits up to three seconds for the last bytes, since completion can arrive before
            // they reach the KTU.
            WaitUntil([&] { return tail().size() >= expected.size(); }, 3000);
            EXPECT_TRUE(tail() == expected) << tail().size() << " of " << expected.size();
            EXPECT_NE(finished.sender, nullptr);  // the worker thread ended it
        }
        link.reset();
    }
    // The caption left after the last case is Untitled, because the script file has no caption.
    EXPECT_EQ(observer.captions.back(), "Untitled");  // temp.rtp without a caption
}

TEST_P(FakeKtuLink, FirmwarePanelText) {
    FakeKtuOptions options;
    options.FirmwareReply = "R20105";
    StartKtu(options);
    MakeLink();
    ASSERT_TRUE(link->OpenPort());
    // The reply R20105 is expected to give 201, and the panel shows the reply text unchanged.
    EXPECT_EQ(QueryFirmwareVersionNow(*link), 201);
    ASSERT_EQ(observer.firmware.size(), 1u);
    EXPECT_EQ(observer.firmware[0], "KTU Firmware: R20105");
}

TEST_P(FakeKtuLink, KtuErrorAfterXModemDownload) {
    FakeKtuOptions options;
    options.ReplyAfterDownload = "ER05";
    StartKtu(options);
    MakeLink();
    EXPECT_EQ(DownloadAndWait(), 10105);
    EXPECT_EQ(done.calls, 1);
}

TEST_P(FakeKtuLink, StopDuringStatusCheckEndsDownloadWithoutSendingTheFile) {
    StartKtu({});
    MakeLink();
    // An abort during the status check returns 0, yet the download still ends with 10004 and no
    // file bytes reach the KTU.
    QTimer::singleShot(150, [this] { EXPECT_EQ(link->Abort(), 0); });
    EXPECT_EQ(DownloadAndWait(), 10004);
    const auto commands = ktu.Commands();
    EXPECT_EQ(commands.back(), "RV");  // status check and version query ran to their end
    EXPECT_EQ(ktu.Download(), "");
}

TEST_P(FakeKtuLink, StopDuringXModemTransfer) {
    StartKtu({});
    MakeLink();
    // A 400000-byte script keeps the transfer going long enough to abort it mid-way.
    scriptText = SampleScript(400000);
    WriteWholeFile(script, scriptText);
    ASSERT_TRUE(link->Download(script, "", done.Handler(), false));
    // More than 20000 bytes on the line proves the transfer itself is under way and not just the
    // preamble.
    ASSERT_TRUE(WaitUntil([this] { return link->Downloading() && ktu.Raw().size() > 20000; }, 10000));
    EXPECT_EQ(link->Abort(), 10004);
    ASSERT_TRUE(done.Wait(5000));
    EXPECT_EQ(done.code, 10004);
    // The KTU must see the transfer cancelled, not just left unfinished.
    EXPECT_TRUE(WaitUntil([this] { return ktu.Cancelled(); }, 2000));
}

TEST_P(FakeKtuLink, StopDuringAsciiTransfer) {
    FakeKtuOptions options;
    options.Firmware = 101;
    StartKtu(options);
    MakeLink();
    // A 3 MB script at 38400 baud is still being sent when the abort comes, so fewer bytes than
    // the script arrive.
    scriptText = SampleScript(3000000);
    WriteWholeFile(script, scriptText);
    ASSERT_TRUE(link->Download(script, "", done.Handler(), false));
    ASSERT_TRUE(WaitUntil([this] { return link->Downloading() && ktu.Raw().size() > 20000; }, 10000));
    EXPECT_EQ(link->Abort(), 10004);
    ASSERT_TRUE(done.Wait(5000));
    EXPECT_EQ(done.code, 10004);
    EXPECT_LT(ktu.Raw().size(), scriptText.size());
}

TEST_P(FakeKtuLink, RunEndings) {
    const struct {
        std::vector<std::string> lines;
        bool endRun;
        int code;
    } cases[] = {
        {{"C01S02T00002710I01", "C02S00T00004E20I00"}, true, 0},
        {{"C01S02T00002710I01", "TA"}, false, 10005},
        {{"C01S02T00002710I01", "ER05"}, false, 10105},
        {{"C01S02T00002710I01"}, false, 10007},  // the KTU goes quiet: run watchdog
    };
    // Cases: a proper end gives 0, TA gives 10005, ER05 gives 10105 with no result lines, and
    // silence trips the run watchdog with 10007.
    for (const auto& c : cases) {
        FakeKtu fake;
        FakeKtuOptions options;
        options.RunLines = c.lines;
        options.EndRun = c.endRun;
        ASSERT_TRUE(fake.Start(port, options));
        MakeLink(18);
        Completion finished;
        ASSERT_TRUE(link->Run("run", true, finished.Handler()));
        ASSERT_TRUE(finished.Wait(10000));
        EXPECT_EQ(finished.code, c.code) << c.lines.back();
        EXPECT_EQ(finished.calls, 1);
        // A successful run's result lines are framed by the ET command and the closing TC.
        if (c.code == 0) {
            EXPECT_EQ(link->ResultLines(),
                      (std::vector<std::string>{"ET", "C01S02T00002710I01", "C02S00T00004E20I00", "TC"}));
        }
        if (c.code == 10105) {
            EXPECT_TRUE(link->ResultLines().empty());
        }
        EXPECT_EQ(fake.Commands().back(), "ET");
        link.reset();
    }
}

TEST_P(FakeKtuLink, LiveDisplayOfARun) {
    FakeKtuOptions options;
    options.RunLines = {"S01I1T00001388", "T010000138800000", "C01S02T00001388I21", "C02S00T00002710I00"};
    StartKtu(options);
    MakeLink();
    EXPECT_EQ(RunAndWait(), 0);
    // Three state changes are expected from four lines, because the T line carries no state.
    EXPECT_EQ(observer.states, (std::vector<int>{1, 2, 0}));  // the "T" status line names no state
    ASSERT_FALSE(observer.times.empty());
    EXPECT_EQ(observer.times[0], "    0.500 S");
    EXPECT_EQ(observer.lit[1], 0);  // lit by 0x21, then cleared by 0x00
    EXPECT_EQ(observer.lit[6], 0);
    EXPECT_EQ(observer.lit[2], 0);
    EXPECT_EQ(observer.indicators.back(), "Ready");
    EXPECT_NE(std::find(observer.indicators.begin(), observer.indicators.end(), "Test Running"),
              observer.indicators.end());
}

TEST_P(FakeKtuLink, StopDuringARun) {
    FakeKtuOptions options;
    for (int i = 0; i < 200; ++i) options.RunLines.push_back("T010000138800000");
    options.LineDelayMs = 30;
    StartKtu(options);
    MakeLink();
    ASSERT_TRUE(link->Run("run", true, done.Handler()));
    ASSERT_TRUE(WaitUntil([this] { return link->ResultLines().size() > 5; }, 5000));
    EXPECT_EQ(link->Abort(), 0);
    ASSERT_TRUE(done.Wait(5000));
    EXPECT_EQ(done.code, 10005);
    EXPECT_EQ(done.calls, 1);
    EXPECT_TRUE(observer.hazards.empty());
}

TEST_P(FakeKtuLink, LiveCommandMadeRightBeforeAStopReachesTheKtuBeforeTheStop) {
    FakeKtuOptions options;
    for (int i = 0; i < 200; ++i) options.RunLines.push_back("T010000138800000");
    options.LineDelayMs = 30;
    StartKtu(options);
    MakeLink();
    link->SetFrontPanelOpen(true);
    ASSERT_TRUE(link->Run("run", true, done.Handler()));
    ASSERT_TRUE(WaitUntil([this] { return link->Activity() == LinkActivity::Running; }, 5000));
    // The KTU holds the line (XOFF) while the outputs are opened and the stop begins: both wait
    // in the output queue, and the stop's flush of old answers must not drop the command.
    ktu.SendRaw("\x13");
    // Runs the event loop for 100 ms so the XOFF is taken in before the outputs are opened.
    WaitUntil([] { return false; }, 100);
    EXPECT_EQ(link->SendLiveOutputs(0), 0);
    EXPECT_EQ(link->Abort(), 0);
    WaitUntil([] { return false; }, 300);
    // XON releases the held queue; the command must still be in it, ahead of the stop.
    ktu.SendRaw("\x11");
    ASSERT_TRUE(done.Wait(5000));
    EXPECT_EQ(done.code, 10005);
    const std::vector<std::string> commands = ktu.Commands();
    const auto run = std::find(commands.begin(), commands.end(), "ET");
    const auto open = std::find(run, commands.end(), "NO01000");
    ASSERT_NE(open, commands.end());
    // The stop's first AT must come straight after NO01000, with nothing dropped or reordered
    // between them.
    EXPECT_EQ(std::find(run, commands.end(), "AT"), open + 1);  // the first stop command comes right after
}

TEST_P(FakeKtuLink, StopOfAnUnansweredRunWarnsOfHazardousVoltages) {
    FakeKtuOptions options;
    options.RunLines = {"C01S02T00002710I01"};
    options.EndRun = false;
    StartKtu(options);
    // Thirty-six ticks, about two seconds, give the stop's status check time to run on after the
    // KTU has died.
    MakeLink(36);
    ASSERT_TRUE(link->Run("run", true, done.Handler()));
    ASSERT_TRUE(WaitUntil([this] { return link->ResultLines().size() >= 2; }, 5000));
    ktu.Stop();  // the KTU dies mid-run
    EXPECT_EQ(link->Abort(), 0);
    // The stop's status check runs on while the window stays usable; the warning comes first,
    // then the run's completion.
    EXPECT_EQ(link->Activity(), LinkActivity::Stopping);
    std::size_t hazardsAtCompletion = 0;
    // Records how many warnings exist when the activity finishes, to prove the hazard warning came
    // before the completion.
    QObject::connect(link.get(), &CommLink::ActivityFinished, [&] { hazardsAtCompletion = observer.hazards.size(); });
    ASSERT_TRUE(done.Wait(15000));
    EXPECT_EQ(done.calls, 1);
    EXPECT_EQ(hazardsAtCompletion, 1u);
    ASSERT_EQ(observer.hazards.size(), 1u);
    EXPECT_EQ(observer.hazards[0].substr(0, 34), "Hazardous voltages may be present!");
}

TEST_P(FakeKtuLink, CommandThatDoesNotFitIsNotSent) {
    StartKtu({});
    MakeLink();
    ASSERT_TRUE(link->OpenPort());
    // A command one byte over OutputBufferSize is refused with 10006, and the link can still send
    // a normal command afterwards.
    EXPECT_EQ(link->SendCommand(std::string(CommLink::OutputBufferSize + 1, 'A')), 10006);
    EXPECT_EQ(link->SendCommand("ST\r\n"), 0);
}

TEST_P(FakeKtuLink, PortThatCannotBeOpened) {
    link = std::make_unique<CommLink>();
    // No device exists at this path, so the download fails with 10001, reported through exactly
    // one completion.
    link->SetSettings(TestSettings(Path("missing")));
    EXPECT_EQ(DownloadAndWait(), 10001);
    EXPECT_EQ(done.calls, 1);
}
