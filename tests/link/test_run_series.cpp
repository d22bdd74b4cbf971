// The run series on the virtual KTU: compile, download, run, parse and repeat, one report per run,
// and the stop command at every moment of it. Calls return at once; the KTU's waits are timers.

#include "LinkTestSupport.h"

#include "link/RunSeries.h"
#include "link/VirtualKtu.h"
#include "model/RTA_Test.h"
#include "uut/RTA_UUT.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace kov;
using namespace kov::test;

namespace {

const std::string kProgramDir = KOV_PROGRAM_DIR;
const std::string kSamples = std::string(KOV_SOURCE_DIR) + "/data/samples/";

class RunSeriesOnVirtualKtu : public ::testing::Test {
protected:
    // The settings carry no device name; the link is given the virtual KTU instead. Signal
    // handlers record each start, outcome and end, and WaitEnded polls the ended flag.
    void SetUp() override {
        App();
        ASSERT_TRUE(dir.isValid());
        if (!CurrentUut) CurrentUut = std::make_unique<RTA_UUT>(kProgramDir + "/zaviriz5.uut");
        ASSERT_EQ(test.LoadFromFile(kSamples + "overcurrent.rta"), 0);
        ktu.SetProgram(QString::fromStdString(kProgramDir + "/ktu-sim"));
        // Speed 5 shortens the simulated test time of every run.
        ktu.SetArguments({"--speed", "5"});
        link.SetSettings(TestSettings("", 36));
        link.UseVirtualKtu(&ktu);
        QObject::connect(&series, &RunSeries::RunStarted, [this](int run, bool download) {
            started.push_back({run, download});
        });
        QObject::connect(&series, &RunSeries::RunFinished, [this](const RunOutcome& outcome) { outcomes.push_back(outcome); });
        QObject::connect(&series, &RunSeries::SeriesEnded, [this](int runs, int code) {
            ended = true;
            endedRuns = runs;
            endedCode = code;
        });
    }
    // Each series runs times runs and compiles the test to data/temp.rtp inside the temporary
    // folder.
    RunSeriesOptions Options(int times) const {
        RunSeriesOptions options;
        options.Times = times;
        options.ScriptPath = dir.filePath("data/temp.rtp").toStdString();
        options.Caption = "overcurrent.rta";
        return options;
    }
    bool WaitEnded(int ms = 60000) { return WaitUntil([this] { return ended; }, ms); }

    QTemporaryDir dir;
    RTA_Test test;
    VirtualKtu ktu;
    CommLink link;
    // Members are initialised in the order they are declared, so link exists before series takes
    // it, and series is destroyed first.
    RunSeries series{link};
    std::vector<std::pair<int, bool>> started;
    std::vector<RunOutcome> outcomes;
    bool ended = false;
    int endedRuns = -1, endedCode = -1;
};

}  // namespace

TEST_F(RunSeriesOnVirtualKtu, ThreeRunsDownloadOnceAndReportEachRun) {
    ASSERT_TRUE(series.Start(test, Options(3)));
    // The call returned at once: the virtual KTU is still starting, nothing came back yet.
    EXPECT_EQ(link.Activity(), LinkActivity::Starting);
    EXPECT_FALSE(series.Start(test, Options(1)));  // one series at a time
    ASSERT_TRUE(WaitEnded());
    EXPECT_EQ(endedRuns, 3);
    EXPECT_EQ(endedCode, 0);
    // Only the first run downloads; runs 2 and 3 reuse the loaded script.
    EXPECT_EQ(started, (std::vector<std::pair<int, bool>>{{1, true}, {2, false}, {3, false}}));
    ASSERT_EQ(outcomes.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(outcomes[static_cast<std::size_t>(i)].Succeeded()) << i;
        EXPECT_EQ(outcomes[static_cast<std::size_t>(i)].RunNumber, i + 1);
        EXPECT_EQ(outcomes[static_cast<std::size_t>(i)].ResultLines.back(), "TC");
    }
    // The outcomes' result lines are parsed into test, so its state results reflect the runs.
    ASSERT_NE(test.State(2)->Result(), nullptr);
    EXPECT_FALSE(test.State(2)->Result()->Input(1)->FinalOpen);
    EXPECT_EQ(link.Activity(), LinkActivity::Idle);
    // The virtual KTU stays up after the series, ready for the next one.
    EXPECT_TRUE(ktu.Running());
}

TEST_F(RunSeriesOnVirtualKtu, StopAtEveryMomentEndsTheSeries) {
    const struct {
        const char* moment;
        std::function<bool()> when;
        RunStage stage;
        int code;
    } cases[] = {
        {"status check of the download", [this] { return link.Activity() == LinkActivity::Starting && ktu.Running(); },
         RunStage::Download, 10004},
        {"run", [this] { return link.Activity() == LinkActivity::Running && !link.ResultLines().empty(); },
         RunStage::Run, 10005},
        {"between two runs", [this] { return series.NextRunPending(); }, RunStage::Done, 0},
    };
    // The same series, link and KTU are reused, so only the recorded state is reset for each case.
    for (const auto& c : cases) {
        started.clear();
        outcomes.clear();
        ended = false;
        ASSERT_TRUE(series.Start(test, Options(5))) << c.moment;
        ASSERT_TRUE(WaitUntil(c.when, 60000)) << c.moment;
        series.Stop();
        ASSERT_TRUE(WaitEnded()) << c.moment;
        // A stop between runs leaves the last outcome finished with code 0, yet the series itself
        // still ends with 10005.
        EXPECT_EQ(endedCode, c.stage == RunStage::Done ? 10005 : c.code) << c.moment;
        ASSERT_FALSE(outcomes.empty()) << c.moment;
        EXPECT_EQ(outcomes.back().Stage, c.stage) << c.moment;
        EXPECT_EQ(outcomes.back().Code, c.code) << c.moment;
        EXPECT_EQ(outcomes.back().Stopped, c.code != 0) << c.moment;
        // Fewer than five outcomes shows that the series was cut short.
        EXPECT_LT(outcomes.size(), 5u) << c.moment;
        // The link must be idle again before the next case starts a series.
        EXPECT_TRUE(WaitUntil([&] { return link.Activity() == LinkActivity::Idle; }, 10000)) << c.moment;
    }
}

TEST_F(RunSeriesOnVirtualKtu, RefusedNextRunAndFailedCompileEndTheSeries) {
    int asked = 0;
    // DownloadEveryRun makes run 2 ask with download set to true. Refusing it ends the series
    // after its first run.
    series.BeforeNextRun = [&](int run, bool download) {
        ++asked;
        EXPECT_EQ(run, 2);
        EXPECT_TRUE(download);
        return false;
    };
    RunSeriesOptions options = Options(3);
    options.DownloadEveryRun = true;
    ASSERT_TRUE(series.Start(test, options));
    ASSERT_TRUE(WaitEnded());
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(endedRuns, 1);
    EXPECT_EQ(outcomes.size(), 1u);

    ended = false;
    outcomes.clear();
    // A folder under /proc cannot be created, so compiling fails. Start still succeeds and the
    // failure arrives as a Compile-stage outcome with text.
    options.ScriptPath = "/proc/no-such-folder/temp.rtp";
    ASSERT_TRUE(series.Start(test, options));
    ASSERT_TRUE(WaitEnded(5000));
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].Stage, RunStage::Compile);
    EXPECT_FALSE(outcomes[0].Text.empty());
    EXPECT_NE(endedCode, 0);
}

TEST_F(RunSeriesOnVirtualKtu, WaitsOfTheKtuLeaveTheEventLoopRunning) {
    // A timer ticking every 10 ms during a whole download and run: the longest gap between two
    // ticks shows whether anything blocked the thread.
    QTimer tick;
    QElapsedTimer clock;
    qint64 last = 0, longest = 0;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    // StartAndWait blocks, so it runs before the clock and the timer start, and only the series'
    // own waits are measured.
    ASSERT_TRUE(ktu.StartAndWait());
    clock.start();
    tick.start(10);
    ASSERT_TRUE(series.Start(test, Options(1)));
    ASSERT_TRUE(WaitEnded());
    EXPECT_EQ(endedCode, 0);
    // With a 10 ms tick, a gap of 250 ms or more would mean the thread was held up.
    EXPECT_LT(longest, 250);
}
