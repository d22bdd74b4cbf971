/*
 * Drives a series as a chain of callbacks. Start resets the counters and calls StartRun, which
 * compiles and downloads when asked and hands AfterDownload to the link; StartKtuRun hands
 * AfterRun to the link's Run. AfterRun reports the outcome and either ends the series or schedules
 * the next StartRun through the event loop. End is the single exit and emits SeriesEnded once per
 * series, guarded by active_.
 */
#include "link/RunSeries.h"

#include "model/Messages.h"
#include "model/RTA_Test.h"

#include <QTimer>

#include <filesystem>

namespace kov {

RunSeries::RunSeries(CommLink& link, QObject* parent) : QObject(parent), link_(link) {}

RunSeries::~RunSeries() = default;

bool RunSeries::Start(RTA_Test& test, const RunSeriesOptions& options) {
    if (active_ || link_.ActivityUnderWay()) return false;
    test_ = &test;
    options_ = options;
    // Times below 1 still gives one run.
    if (options_.Times < 1) options_.Times = 1;
    active_ = true;
    stopRequested_ = false;
    nextRunPending_ = false;
    runNumber_ = 0;
    runsCompleted_ = 0;
    StartRun();
    return true;
}

int RunSeries::Stop() {
    // Without a series, the stop command still aborts whatever the link is doing.
    if (!active_) return link_.Abort();
    stopRequested_ = true;
    if (nextRunPending_) {
        // Between two runs nothing runs on the KTU: the series just ends.
        nextRunPending_ = false;
        End(msg::ComErr05);
        return 0;
    }
    return link_.Abort();
}

void RunSeries::StartRun() {
    ++runNumber_;
    const bool download = runNumber_ == 1 ? options_.DownloadFirst : options_.DownloadEveryRun;
    emit RunStarted(runNumber_, download);
    if (!download) return StartKtuRun(false);

    RunOutcome failed;
    failed.RunNumber = runNumber_;
    failed.Stage = RunStage::Compile;
    try {
        std::error_code error;
        // The error_code overload keeps a failure to make the folder from throwing here.
        std::filesystem::create_directories(std::filesystem::path(options_.ScriptPath).parent_path(), error);
        test_->Compile(options_.ScriptPath);
    } catch (const RTA_Exception& error) {
        failed.Code = error.Id();
        failed.Text = error.Show();
    } catch (const std::exception& error) {
        failed.Code = msg::Err28;
        failed.Text = error.what();
    }
    if (!failed.Text.empty()) {
        Report(failed);
        return End(failed.Code);
    }
    // False means the link did not take the download; this is reported as msg::ComErr13 at the
    // Download stage.
    if (!link_.Download(options_.ScriptPath, options_.Caption, [this](QObject*, int code) { AfterDownload(code); },
                        true)) {
        failed.Stage = RunStage::Download;
        failed.Code = msg::ComErr13;
        Report(failed);
        End(failed.Code);
    }
}

void RunSeries::AfterDownload(int code) {
    if (code != 0) {
        RunOutcome outcome;
        outcome.RunNumber = runNumber_;
        outcome.Stage = RunStage::Download;
        outcome.Code = code;
        // ComErr04 from the download marks a user stop, as ComErr05 does for a run.
        outcome.Stopped = code == msg::ComErr04;
        Report(outcome);
        return End(code);
    }
    StartKtuRun(true);
}

void RunSeries::StartKtuRun(bool afterDownload) {
    const std::string caption = afterDownload ? options_.Caption : link_.Caption();
    if (!link_.Run(caption, options_.ShowRunStatus, [this](QObject*, int code) { AfterRun(code); })) {
        RunOutcome outcome;
        outcome.RunNumber = runNumber_;
        outcome.Stage = RunStage::Run;
        outcome.Code = msg::ComErr13;
        Report(outcome);
        End(outcome.Code);
    }
}

void RunSeries::AfterRun(int code) {
    // The run is counted before the code is looked at, so a failed run counts as completed.
    ++runsCompleted_;
    RunOutcome outcome;
    outcome.RunNumber = runNumber_;
    outcome.ResultLines = link_.ResultLines();
    if (code != 0) {
        outcome.Stage = RunStage::Run;
        outcome.Code = code;
        outcome.Stopped = code == msg::ComErr05;
    } else {
        const Status status = test_->ParseResults(outcome.ResultLines);
        outcome.Stage = status == 0 ? RunStage::Done : RunStage::Parse;
        outcome.Code = status;
    }
    Report(outcome);
    // Order matters: a failure ends the series with its own code before a pending stop or the run
    // count is considered.
    if (!outcome.Succeeded()) return End(outcome.Code);
    if (stopRequested_) return End(msg::ComErr05);
    // Example: with Times 3, the series ends with code 0 right after the third run is reported.
    if (runsCompleted_ >= options_.Times) return End(0);
    // The next run starts at the next idle moment.
    nextRunPending_ = true;
    QTimer::singleShot(0, this, [this] {
        // Stop or End may have cleared the flags before this event fires.
        if (!nextRunPending_ || !active_) return;
        nextRunPending_ = false;
        const bool download = options_.DownloadEveryRun;
        // A refusal ends the series with code 0 and no further run.
        if (BeforeNextRun && !BeforeNextRun(runNumber_ + 1, download)) return End(0);
        StartRun();
    });
}

void RunSeries::Report(RunOutcome outcome) { emit RunFinished(outcome); }

void RunSeries::End(int code) {
    if (!active_) return;
    active_ = false;
    nextRunPending_ = false;
    const int completed = runsCompleted_;
    emit SeriesEnded(completed, code);
}

}  // namespace kov
