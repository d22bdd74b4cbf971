// The run commands of the main window, driven through its menu actions against the virtual KTU
// (ktu-sim from the program folder, with its built-in relay model).

#include <gtest/gtest.h>

#include <algorithm>

#include <QMenu>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProgressBar>
#include <QTimer>

#include "RunTestSupport.h"
#include "model/RTA_Result.h"
#include "model/RTA_State.h"
#include "ui/result/TResultFRM.h"

namespace kov::test {
namespace {

// The overcurrent sample: 2 s of load, then 10 A on phase A. The relay model's definite-time
// element (pick-up 5 A, 100 ms) closes the trip contact on input 1, which ends the test.
constexpr double TripMilliseconds = 100.0;
// Allowed deviation, in milliseconds, from TripMilliseconds for the measured trip time.
constexpr double TripTolerance = 1.5;

// Returns null when the test has no such state, and otherwise whatever Result() gives. That can
// also be null, which is why callers assert before using it.
const RTA_Result* ResultOf(TStateFRM& main, int state)
{
    const RTA_State* s = main.Test()->State(state);
    return s ? s->Result() : nullptr;
}

// Download & Run with one repeat and "Show results" on. The run must complete without prompts,
// store both states' results and open the viewer.
TEST(RunCommands, DownloadAndRunShowsTheRunAndStoresTheTripTime)
{
    RunBench bench;
    bench.OpenSample(QStringLiteral("overcurrent.rta"));
    bench.main->Options().RunTimes = 1;
    bench.main->Options().ShowResults = true;
    // The recorder calls onIndicator for each status text. The run panel can only be checked at
    // that moment, because the communication window is hidden again once the run ends.
    bool panelSeen = false;
    bench.recorder.onIndicator = [&](const std::string& text) {
        if (text == "Test Running" && bench.comm->isVisible() && bench.comm->pnlRunStatus->isVisible())
            panelSeen = true;
    };

    bench.main->Act().DownloadRun->trigger();
    // WaitIdle gives up after 30000 ms and returns false, and the ASSERT then ends the test.
    ASSERT_TRUE(bench.WaitIdle(30000));

    EXPECT_TRUE(bench.prompt.shown.empty()) << bench.prompt.Texts().join(QStringLiteral(" | ")).toStdString();
    // One XModem transfer, one NTX and one ET are expected: a single download followed by a single
    // start.
    EXPECT_EQ(bench.recorder.protocols, std::vector<std::string>{"XModem"});
    EXPECT_EQ(bench.recorder.Count("NTX\r\n"), 1);
    EXPECT_EQ(bench.recorder.Count("ET\r\n"), 1);
    EXPECT_TRUE(panelSeen);
    EXPECT_EQ(bench.comm->windowTitle(), QStringLiteral("overcurrent.rta"));
    EXPECT_FALSE(bench.comm->isVisible());
    EXPECT_EQ(bench.main->Ui().pnlStatusIndicator->text(), QStringLiteral("Ready"));
    EXPECT_TRUE(bench.main->Ui().pnlKTUVersion->text().startsWith(QStringLiteral("KTU Firmware: R102")));

    // Busy while the link works: run commands off, Stop on; idle again afterwards.
    bool busySeen = false;
    // Each recorded moment is a snapshot of the indicator and the action states. Every busy
    // snapshot must have Stop enabled and all three run commands disabled.
    for (const auto& m : bench.recorder.moments) {
        if (m.indicator == "Downloading" || m.indicator == "Test Running") {
            busySeen = true;
            EXPECT_TRUE(m.stopEnabled);
            EXPECT_FALSE(m.downloadRunEnabled || m.runEnabled || m.downloadFileEnabled);
        }
    }
    EXPECT_TRUE(busySeen);
    EXPECT_FALSE(bench.main->Act().StopTest->isEnabled());
    EXPECT_TRUE(bench.main->Act().RunLoaded->isEnabled());

    // Results: the load state ran its 2 s, the fault state ended on the trip contact.
    const RTA_Result* load = ResultOf(*bench.main, 1);
    const RTA_Result* fault = ResultOf(*bench.main, 2);
    ASSERT_NE(load, nullptr);
    ASSERT_NE(fault, nullptr);
    // The load state lasts 2 s. It may deviate by 2 ms, and it must hand over to state 2.
    EXPECT_NEAR(load->Time, 2.0, 0.002);
    EXPECT_EQ(load->NextState, 2);
    ASSERT_NE(fault->Input(1), nullptr);
    // Input times are in milliseconds, so the trip should read 100 ± 1.5.
    EXPECT_NEAR(fault->Input(1)->Time, TripMilliseconds, TripTolerance);
    EXPECT_FALSE(fault->Input(1)->FinalOpen);
    // The state time is in seconds, so the same trip reads 0.1 ± 0.0015.
    EXPECT_NEAR(fault->Time, TripMilliseconds / 1000.0, TripTolerance / 1000.0);  // in the state's unit, seconds

    // "Show results" opened the viewer.
    ASSERT_NE(bench.main->ResultViewer(), nullptr);
    EXPECT_TRUE(bench.main->ResultViewer()->isVisible());
}

// Checks the actions once, at the first "Test Running", then checks them again after the run has
// ended.
TEST(RunCommands, OpenTestCannotBeReplacedWhileTheKtuWorks)
{
    // The run's results are parsed into the open test when it ends, so nothing may swap or
    // reconfigure that test meanwhile.
    RunBench bench;
    bench.OpenSample(QStringLiteral("overcurrent.rta"));
    bench.main->Options().RunTimes = 1;
    const auto& act = bench.main->Act();
    bool checked = false;
    bench.recorder.onIndicator = [&](const std::string& text) {
        // The checked flag limits the check to the first "Test Running" indicator, even if the
        // text is reported again.
        if (text != "Test Running" || checked)
            return;
        checked = true;
        for (QAction* action : {act.New, act.Open, act.LoadResult, act.RelayConfiguration, act.UutDatabase,
                                act.Communications})
            EXPECT_FALSE(action->isEnabled()) << action->text().toStdString();
        EXPECT_FALSE(bench.main->Ui().Reload->isEnabled());
    };
    act.DownloadRun->trigger();
    ASSERT_TRUE(bench.WaitIdle(30000));
    EXPECT_TRUE(checked);
    for (QAction* action : {act.New, act.Open, act.LoadResult, act.RelayConfiguration, act.UutDatabase,
                            act.Communications})
        EXPECT_TRUE(action->isEnabled()) << action->text().toStdString();
    // Reload is enabled afterwards only when the history has entries.
    EXPECT_EQ(bench.main->Ui().Reload->isEnabled(), !bench.main->History().Entries().isEmpty());
    ASSERT_NE(ResultOf(*bench.main, 2), nullptr);
}

// The first Download & Run loads the KTU. After the recorder is cleared, Run repeats the
// already-loaded test three times without downloading again.
TEST(RunCommands, RepeatSeriesOfThreeCountsItsRunsAndEndsIdle)
{
    RunBench bench;
    bench.OpenSample(QStringLiteral("overcurrent.rta"));
    bench.main->Act().DownloadRun->trigger();
    ASSERT_TRUE(bench.WaitIdle(30000));
    ASSERT_TRUE(bench.prompt.shown.empty());

    bench.main->Options().RunTimes = 3;
    bench.main->Options().ShowResults = false;
    bench.recorder.moments.clear();
    bench.recorder.sent.clear();
    bench.main->Act().RunLoaded->trigger();
    ASSERT_TRUE(bench.WaitIdle(60000));

    EXPECT_TRUE(bench.prompt.shown.empty()) << bench.prompt.Texts().join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(bench.recorder.Count("ET\r\n"), 3);
    EXPECT_EQ(bench.recorder.Count("NTX\r\n"), 0);  // Run, not Download & Run, repeats
    // The count label during each run: empty, then 2, then 3.
    std::vector<QString> counts;
    // Collapses consecutive moments with the same count label, so each run contributes one entry.
    // For example, "", "", "2", "2", "3" becomes "", "2", "3".
    for (const auto& m : bench.recorder.moments)
        if (m.indicator == "Test Running" && (counts.empty() || counts.back() != m.runCount))
            counts.push_back(m.runCount);
    EXPECT_EQ(counts, (std::vector<QString>{QString(), QStringLiteral("Test Run Count: 2"),
                                            QStringLiteral("Test Run Count: 3")}));
    // After the series, the run counter returns to 0 and the count label is empty.
    EXPECT_EQ(bench.commands->RunCount(), 0);
    EXPECT_TRUE(bench.main->Ui().pnlTestRunCnt->text().isEmpty());
    EXPECT_EQ(bench.comm->windowTitle(), QStringLiteral("overcurrent.rta"));
}

TEST(RunCommands, StopDuringASeriesEndsItWithoutAMessage)
{
    // --speed 1 is passed to the virtual KTU, so the 2 s load state takes long enough for a Stop
    // to land inside it.
    RunBench bench({QStringLiteral("--speed"), QStringLiteral("1")});
    bench.OpenSample(QStringLiteral("overcurrent.rta"));
    bench.main->Options().RunTimes = 3;
    bench.main->Options().ShowResults = false;
    bench.main->Options().LoadRun = true;  // every run downloads again
    int runningSeen = 0;
    // Fires only for the first "Test Running" seen while RunCount() reports 1. The Stop is
    // triggered 200 ms later from the event loop, not from inside the callback.
    bench.recorder.onIndicator = [&](const std::string& text) {
        // Stop the second run once it is under way (the load state lasts 2 s).
        if (text == "Test Running" && bench.commands->RunCount() == 1 && ++runningSeen == 1)
            QTimer::singleShot(200, bench.main.get(), [&] { bench.main->Act().StopTest->trigger(); });
    };
    bench.main->Act().DownloadRun->trigger();
    ASSERT_TRUE(bench.WaitIdle(60000));

    EXPECT_TRUE(bench.prompt.shown.empty()) << bench.prompt.Texts().join(QStringLiteral(" | ")).toStdString();
    // LoadRun makes each run download again, so the first run and the stopped second one give two
    // NTX and two ET. The third run is never started.
    EXPECT_EQ(bench.recorder.Count("NTX\r\n"), 2);
    EXPECT_EQ(bench.recorder.Count("ET\r\n"), 2);
    EXPECT_EQ(bench.commands->RunCount(), 0);
    EXPECT_TRUE(bench.main->Ui().pnlTestRunCnt->text().isEmpty());
    EXPECT_EQ(bench.main->Ui().pnlStatusIndicator->text(), QStringLiteral("Ready"));
}

// Stop while the status check is shown: the check completes, then ComErr04 is reported and nothing
// is sent.
TEST(RunCommands, StopDuringTheStartSequenceOrTheTransferEndsTheDownload)
{
    RunBench bench;
    bench.OpenSample(QStringLiteral("overcurrent.rta"));
    // While "Checking KTU status..." shows: the check runs to its end, then nothing is sent.
    bench.recorder.onIndicator = [&](const std::string& text) {
        // The indicator callback stays installed for the rest of the first part and triggers Stop
        // on each "Checking Status".
        if (text == "Checking Status")
            bench.main->Act().StopTest->trigger();
    };
    bench.main->Act().DownloadRun->trigger();
    ASSERT_TRUE(bench.WaitIdle(30000));
    EXPECT_EQ(bench.prompt.Texts(), QStringList{Message(msg::ComErr04)});
    EXPECT_EQ(bench.recorder.Count("NTX\r\n"), 0);
    EXPECT_EQ(bench.recorder.Count("ET\r\n"), 0);

    // During the XModem transfer of a large test.
    bench.prompt.shown.clear();
    // The large test keeps the XModem transfer long enough for a Stop to arrive while
    // "Downloading" is shown.
    bench.main->OpenTestFile(ProgramDirectory() + QStringLiteral("samples/comtrade_fault.rta"));
    bench.recorder.onIndicator = [&](const std::string& text) {
        // Stop is triggered only while it is enabled, so the trigger lands during the transfer
        // itself.
        if (text == "Downloading" && bench.main->Act().StopTest->isEnabled())
            bench.main->Act().StopTest->trigger();
    };
    bench.main->Act().DownloadRun->trigger();
    ASSERT_TRUE(bench.WaitIdle(30000));
    EXPECT_EQ(bench.prompt.Texts(), QStringList{Message(msg::ComErr04)});
    EXPECT_EQ(bench.recorder.Count("ET\r\n"), 0);
}

TEST(RunCommands, UnansweredKtuReportsTheTimeOut)
{
    // --silent makes the virtual KTU give no answers, so the link has to time out on its own.
    RunBench bench({QStringLiteral("--silent")});
    bench.OpenSample(QStringLiteral("overcurrent.rta"));
    QElapsedTimer clock;
    clock.start();
    bench.main->Act().DownloadRun->trigger();
    ASSERT_TRUE(bench.WaitIdle(40000));
    EXPECT_EQ(bench.prompt.Texts(), QStringList{Message(msg::ComErr07)});
    // 180 ticks of 1/18.2 s at 9600 baud: about ten seconds of "AT" repeated.
    EXPECT_GE(clock.elapsed(), 9000);
    // "AT" must have been repeated more than five times before ComErr07 is reported, and no test
    // was sent.
    EXPECT_GT(bench.recorder.Count("AT"), 5);
    EXPECT_EQ(bench.recorder.Count("NTX\r\n"), 0);
    // After the timeout, Download & Run is enabled again.
    EXPECT_TRUE(bench.main->Act().DownloadRun->isEnabled());
}

TEST(RunCommands, HazardWarningWhenTheStopOfARunIsNotConfirmed)
{
    // The KTU vanishes while the run goes on (cable pulled): the stop cannot be confirmed, and the
    // run then ends on its watchdog.
    RunBench bench({QStringLiteral("--speed"), QStringLiteral("1")});
    bench.OpenSample(QStringLiteral("overcurrent.rta"));
    bench.main->Act().DownloadRun->trigger();
    // Waits until the link is collecting the run's data, so the test is running on the KTU when it
    // is removed.
    ASSERT_TRUE(WaitUntil([&] { return bench.comm->Link().Collecting(); }, 30000));
    bench.comm->StopVirtualKtu();
    // This wait is not asserted. The Stop below is triggered after at most 2 s, whether or not the
    // port has closed by then.
    WaitUntil([&] { return !bench.comm->PortOpen(); }, 2000);
    bench.main->Act().StopTest->trigger();
    ASSERT_TRUE(bench.WaitIdle(60000));
    const QString hazard = QStringLiteral(
        "Hazardous voltages may be present!  Unable to\r\nverify that KTU has stopped running active test.\r\n"
        "Remove KTU power before handling any of the\r\ntest apparatus.");
    // The warning (a beep and a warning box), and the run's own end on its watchdog.
    EXPECT_TRUE(bench.prompt.Texts().contains(hazard)) << bench.prompt.Texts().join(QStringLiteral(" | ")).toStdString();
    // Every prompt carrying the hazard text must have used the warning icon.
    for (const auto& shown : bench.prompt.shown) {
        if (shown.text == hazard) {
            EXPECT_EQ(shown.icon, Prompt::Icon::Warning);
        }
    }
    EXPECT_GE(bench.prompt.beeps, 1);
    // The run also ends on its own watchdog, which reports ComErr07.
    EXPECT_TRUE(bench.prompt.Texts().contains(Message(msg::ComErr07)));
}

TEST(RunCommands, Firmware101DownloadsAsAsciiByteForByte)
{
    QTemporaryDir folder;
    const QString saved = folder.filePath(QStringLiteral("received.rtp"));
    // With firmware 101, the virtual KTU receives the script through the ASCII protocol and writes
    // what it got to the file given by --save-download.
    RunBench bench({QStringLiteral("--speed"), QStringLiteral("10"), QStringLiteral("--firmware"), QStringLiteral("101"),
                    QStringLiteral("--save-download"), saved});
    bench.OpenSample(QStringLiteral("overcurrent.rta"));
    bench.main->Act().DownloadRun->trigger();
    ASSERT_TRUE(bench.WaitIdle(30000));
    EXPECT_TRUE(bench.prompt.shown.empty()) << bench.prompt.Texts().join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(bench.recorder.protocols, std::vector<std::string>{"ASCII"});
    EXPECT_EQ(bench.recorder.Count("NTX\r\n"), 0);
    QFile sent(TestScriptPath());
    QFile received(saved);
    ASSERT_TRUE(sent.open(QIODevice::ReadOnly));
    ASSERT_TRUE(received.open(QIODevice::ReadOnly));
    // The received bytes must equal the compiled script at TestScriptPath() exactly.
    EXPECT_EQ(received.readAll(), sent.readAll());
    ASSERT_NE(ResultOf(*bench.main, 2), nullptr);
    EXPECT_NEAR(ResultOf(*bench.main, 2)->Input(1)->Time, TripMilliseconds, TripTolerance);
}

// Grows the COMTRADE sample to 255 states, then checks that the progress bar moves steadily and
// the event loop keeps ticking during the download.
TEST(RunCommands, LargeComtradeTestDownloadsWithAMovingProgressBarAndAResponsiveWindow)
{
    RunBench bench;
    bench.main->OpenTestFile(ProgramDirectory() + QStringLiteral("samples/comtrade_fault.rta"));
    RTA_Test& test = *bench.main->Test();
    // Copies of the fault state play the record's three currents (the voltages as phasors), so the
    // whole test fits the KTU's memory of 1 MiB.
    RTA_State fault = *test.State(2);
    // Each ParseChannel call on channels 4 to 7 must return 0 before the fault state is copied.
    for (int channel = 4; channel <= 7; ++channel)
        ASSERT_EQ(fault.ParseChannel(std::to_string(channel), "67.00", "0.00", "0.00", test.Configuration()), 0);
    // AppendCopy must return 0 for every copy until the test holds 255 states.
    while (test.StateCount() < 255)
        ASSERT_EQ(test.AppendCopy(fault), 0);
    bench.main->ShowTest();

    // The event loop must keep running while the script goes out: the longest gap between two
    // ticks of a 50 ms timer from the first progress step on (the compile before it runs in one go).
    QElapsedTimer clock;
    clock.start();
    std::vector<qint64> tickTimes;
    QTimer heartbeat;
    // Records the elapsed time of every 50 ms tick. Long gaps between ticks would mean the event
    // loop was blocked.
    QObject::connect(&heartbeat, &QTimer::timeout, [&] { tickTimes.push_back(clock.elapsed()); });
    heartbeat.start(50);
    std::vector<int> barValues;
    qint64 firstProgress = -1;
    // Records each progress value and the time of the first one. Gaps before that time are
    // ignored.
    QObject::connect(bench.comm->ProgressBar, &QProgressBar::valueChanged, [&](int v) {
        barValues.push_back(v);
        if (firstProgress < 0)
            firstProgress = clock.elapsed();
    });
    bench.main->Act().DownloadRun->trigger();
    ASSERT_TRUE(bench.WaitIdle(120000));

    EXPECT_TRUE(bench.prompt.shown.empty()) << bench.prompt.Texts().join(QStringLiteral(" | ")).toStdString();
    // The compiled script must be larger than 100000 bytes, so the transfer spans many progress
    // steps.
    EXPECT_GT(QFileInfo(TestScriptPath()).size(), 100000);
    // The bar moved in many steps up to the end, and the event loop ran all along.
    EXPECT_GT(barValues.size(), 10u);
    // Progress values must never decrease, and the last one must reach at least 95.
    EXPECT_TRUE(std::is_sorted(barValues.begin(), barValues.end()));
    ASSERT_FALSE(barValues.empty());
    EXPECT_GE(barValues.back(), 95);
    ASSERT_GE(firstProgress, 0);
    qint64 longestGap = 0;
    qint64 previous = firstProgress;
    // The gaps are measured from the first progress time onward. For example, with progress
    // starting at 1020 ms and ticks at 1000, 1050 and 1100, the 1000 tick is skipped and the gaps
    // are 30 and 50.
    for (qint64 t : tickTimes) {
        if (t < firstProgress)
            continue;
        longestGap = std::max(longestGap, t - previous);
        previous = t;
    }
    EXPECT_LT(longestGap, 1000) << "the window stopped answering during the download";
    ASSERT_NE(ResultOf(*bench.main, 2), nullptr);
}

TEST(RunCommands, MissingNextStateStopsBeforeAnythingIsSent)
{
    RunBench bench;
    bench.OpenSample(QStringLiteral("overcurrent.rta"));
    RTA_State* first = bench.main->Test()->State(1);
    // The arguments 3 and 9 leave state 1 with a next state that the pre-send check reports as
    // missing.
    first->SetNextState(3, 9);
    bench.main->ShowTest();
    bench.main->Act().DownloadRun->trigger();
    // No WaitIdle is needed here: the check runs within trigger(), before anything is sent, and
    // answers with one beep and Err23.
    EXPECT_EQ(bench.prompt.Texts(), QStringList{Message(msg::Err23NextStateMissing)});
    EXPECT_EQ(bench.prompt.beeps, 1);
    EXPECT_TRUE(bench.recorder.sent.empty());
    EXPECT_TRUE(bench.Idle());
}

// Run without a prior download uses the caption "Test", not the file name.
TEST(RunCommands, RunTestLoadedRightAfterStartUpUsesTheCaptionTest)
{
    RunBench bench;
    bench.OpenSample(QStringLiteral("overcurrent.rta"));
    bench.main->Act().RunLoaded->trigger();
    ASSERT_TRUE(bench.WaitIdle(30000));
    EXPECT_EQ(bench.recorder.captions, std::vector<std::string>{"Test"});
    EXPECT_EQ(bench.comm->windowTitle(), QStringLiteral("Test"));
    // This virtual KTU holds no test yet: it refuses "ET" with its error 07.
    EXPECT_EQ(bench.prompt.Texts(), QStringList{Message(msg::KtuErrBase + 7)});
}

// ---- Download an RTP File... ----

class DownloadRtpFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Opens the sample and compiles its script into the work folder beside it, so each test
        // starts with a matching .rta and .rtp pair.
        rta = bench.OpenSample(QStringLiteral("overcurrent.rta"));
        rtp = bench.work.filePath(QStringLiteral("overcurrent.rtp"));
        bench.main->Test()->Compile(rtp.toStdString());
    }
    // Changes only the modification time. Writing the file afterwards would change that time
    // again.
    void SetTimes(const QString& path, const QDateTime& when)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(when, QFileDevice::FileModificationTime));
    }
    // Returns an empty array when the file cannot be opened.
    QByteArray Read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    RunBench bench;
    QString rta;
    QString rtp;
};

// A script with no .rta of the same name triggers the question. No sends nothing. Yes downloads
// the script without starting it, and the window title takes the script's name.
TEST_F(DownloadRtpFile, WithoutAMatchingTestFileAsksBeforeDownloading)
{
    const QString lone = bench.work.filePath(QStringLiteral("lone.rtp"));
    QFile::copy(rtp, lone);
    const QString question = QStringLiteral("Can not find a matching RTA file for \"lone.rtp\".  Results\r\n"
                                            "generated from this test will will be incomplete.\r\nDownload the test anyway?");
    bench.prompt.openNames = {lone};
    bench.prompt.answers = {Prompt::Answer::No};
    bench.main->Act().DownloadRtp->trigger();
    EXPECT_EQ(bench.prompt.Texts(), QStringList{question});
    EXPECT_TRUE(bench.recorder.sent.empty());

    bench.prompt.shown.clear();
    bench.prompt.openNames = {lone};
    bench.prompt.answers = {Prompt::Answer::Yes};
    bench.main->Act().DownloadRtp->trigger();
    ASSERT_TRUE(bench.WaitIdle(30000));
    EXPECT_EQ(bench.prompt.Texts(), QStringList{question});
    EXPECT_EQ(bench.recorder.Count("NTX\r\n"), 1);
    EXPECT_EQ(bench.recorder.Count("ET\r\n"), 0);  // downloaded, not started
    EXPECT_EQ(bench.comm->windowTitle(), QStringLiteral("lone.rtp"));
}

// Here the .rta is older than the .rtp. Only the save question appears, answered No, and no
// unexpected prompt follows.
TEST_F(DownloadRtpFile, OlderTestFileDownloadsTheScriptWithoutTheNewerQuestion)
{
    SetTimes(rta, QDateTime::currentDateTime().addSecs(-600));
    SetTimes(rtp, QDateTime::currentDateTime().addSecs(-60));
    bench.prompt.openNames = {rtp};
    bench.prompt.answers = {Prompt::Answer::No};
    bench.main->Act().DownloadRtp->trigger();
    ASSERT_TRUE(bench.WaitIdle(30000));
    EXPECT_EQ(bench.prompt.Texts(), QStringList{QStringLiteral("Save file \"overcurrent.rta\" before loading new file?")});
    // unexpected counts prompts for which no answer was queued.
    EXPECT_EQ(bench.prompt.unexpected, 0);
    EXPECT_EQ(bench.recorder.Count("NTX\r\n"), 1);
    EXPECT_EQ(bench.comm->windowTitle(), QStringLiteral("overcurrent.rta"));
}

// The script is made stale and older than the .rta. The queued answers are consumed in order: No
// to the save question, then Yes to the newer-file question.
TEST_F(DownloadRtpFile, NewerTestFileIsCompiledAgainOnYes)
{
    SetTimes(rtp, QDateTime::currentDateTime().addSecs(-600));
    QFile stale(rtp);
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly | QIODevice::Truncate));
    stale.write("stale script\n");
    stale.close();
    // The write above updated the modification time, so the old time is set again.
    SetTimes(rtp, QDateTime::currentDateTime().addSecs(-600));
    bench.prompt.openNames = {rtp};
    bench.prompt.answers = {Prompt::Answer::No, Prompt::Answer::Yes};
    bench.main->Act().DownloadRtp->trigger();
    ASSERT_TRUE(bench.WaitIdle(30000));
    const QString newer = QStringLiteral(
        "Test file \"overcurrent.rta\" is newer than primitive file \"overcurrent.rtp\".\r\n"
        "Click YES to compile the test file to a new primitive file and\r\n"
        "download it, or NO to just download the primitive file selected.");
    ASSERT_EQ(bench.prompt.shown.size(), 2u) << bench.prompt.Texts().join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(bench.prompt.shown[1].text, newer);
    const QString fresh = bench.work.filePath(QStringLiteral("fresh.rtp"));
    // Compiles a fresh script for comparison; the recompiled .rtp must match it byte for byte.
    bench.main->Test()->Compile(fresh.toStdString());
    EXPECT_EQ(Read(rtp), Read(fresh));
    EXPECT_EQ(bench.recorder.Count("NTX\r\n"), 1);
}

// Yes to the save question writes the open test to the chosen name along with an .rtr beside it.
// The open test keeps its original file name, and the chosen script is downloaded unchanged.
TEST_F(DownloadRtpFile, SaveFirstSavesTheOpenTestThenDownloadsTheChosenScriptUnchanged)
{
    const QString copy = bench.work.filePath(QStringLiteral("saved-copy.rta"));
    const QByteArray script = Read(rtp);
    SetTimes(rtp, QDateTime::currentDateTime().addSecs(-600));
    bench.prompt.openNames = {rtp};
    bench.prompt.saveNames = {copy};
    bench.prompt.answers = {Prompt::Answer::Yes};
    bench.main->Act().DownloadRtp->trigger();
    ASSERT_TRUE(bench.WaitIdle(30000));
    EXPECT_EQ(bench.prompt.Texts(), QStringList{QStringLiteral("Save file \"overcurrent.rta\" before loading new file?")});
    EXPECT_TRUE(QFileInfo::exists(copy));
    EXPECT_TRUE(QFileInfo::exists(bench.work.filePath(QStringLiteral("saved-copy.rtr"))));
    EXPECT_EQ(QFileInfo(QString::fromStdString(bench.main->Test()->FileName())), QFileInfo(rta));
    EXPECT_EQ(Read(rtp), script);
    EXPECT_EQ(bench.recorder.Count("NTX\r\n"), 1);
}

// Cancel at the save question stops the first attempt. The second attempt gets an empty name from
// the open dialog and shows no prompt at all. The result is a single prompt, nothing sent, and an
// idle bench.
TEST_F(DownloadRtpFile, CancelDoesNothing)
{
    bench.prompt.openNames = {rtp};
    bench.prompt.answers = {Prompt::Answer::Cancel};
    bench.main->Act().DownloadRtp->trigger();
    bench.prompt.openNames = {QString()};
    bench.main->Act().DownloadRtp->trigger();
    EXPECT_EQ(bench.prompt.shown.size(), 1u);
    EXPECT_TRUE(bench.recorder.sent.empty());
    EXPECT_TRUE(bench.Idle());
}

// ---- Save As RTP and Save As Old RTA ----

TEST(SaveAsRtp, UntitledTestWritesUntitledRtpInTheCurrentFolderAndAsksBeforeOverwriting)
{
    RunBench bench;
    bench.main->StartNewTest(QStringLiteral("KOV-R10"));
    // Save As RTP on an untitled test writes into the current folder, so the work folder is made
    // current and the old folder is restored at the end.
    const QString previous = QDir::currentPath();
    QDir::setCurrent(bench.work.path());
    const QString target = bench.work.filePath(QStringLiteral("Untitled.rtp"));

    // The first save finds no file, so no prompt appears.
    bench.main->Act().SaveAsRtp->trigger();
    EXPECT_TRUE(bench.prompt.shown.empty());
    ASSERT_TRUE(QFileInfo::exists(target));
    EXPECT_GT(QFileInfo(target).size(), 0);

    // The second and third saves find Untitled.rtp. No leaves the file as it is, Yes overwrites
    // it, and each asks once.
    bench.prompt.answers = {Prompt::Answer::No};
    bench.main->Act().SaveAsRtp->trigger();
    EXPECT_EQ(bench.prompt.Texts(), QStringList{QStringLiteral("Overwrite existing file \"Untitled.rtp\" ?")});
    bench.prompt.answers = {Prompt::Answer::Yes};
    bench.main->Act().SaveAsRtp->trigger();
    EXPECT_EQ(bench.prompt.shown.size(), 2u);
    EXPECT_TRUE(QFileInfo::exists(target));
    // Saving writes only the target and leaves no script at the download path.
    EXPECT_FALSE(QFileInfo::exists(TestScriptPath()));
    QDir::setCurrent(previous);
}

TEST(SaveAsRtp, SavedTestWritesBesideItsFile)
{
    RunBench bench;
    const QString rta = bench.OpenSample(QStringLiteral("overcurrent.rta"));
    // The target is placed beside the open .rta, with the same base name and no prompt.
    bench.main->Act().SaveAsRtp->trigger();
    EXPECT_TRUE(bench.prompt.shown.empty());
    EXPECT_TRUE(QFileInfo::exists(bench.work.filePath(QStringLiteral("overcurrent.rtp"))));
}

TEST(SaveAsOldRta, WritesTheOlderLayoutAndClearsTheModifiedMark)
{
    RunBench bench;
    bench.OpenSample(QStringLiteral("overcurrent.rta"));
    // Marks the test as modified, so the test can check that the save clears the mark.
    bench.main->Test()->SetModified();
    const QString target = bench.work.filePath(QStringLiteral("old.rta"));
    bench.prompt.saveNames = {target};
    bench.main->Act().SaveAsOldRta->trigger();
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The written file must equal OldLayoutText() exactly.
    EXPECT_EQ(file.readAll(), QByteArray::fromStdString(bench.main->Test()->OldLayoutText()));
    EXPECT_FALSE(bench.main->Test()->IsModified());
}

}  // namespace
}  // namespace kov::test
