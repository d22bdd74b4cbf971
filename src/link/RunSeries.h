#pragma once
// A run series: compile the test, download it, run it, parse the result lines into the test, and
// repeat, as many times as asked, until a run fails or the stop command ends it. One series serves
// the main window ("Download Test and Run it", "Run Test Loaded in KTU" and their repeats), the
// command line's run and the tests; each shows the outcome in its own way by observing the signals.
//
// Every step goes on from the link's completion and from the event loop; nothing here waits. The
// next run of a series starts at the next idle moment after the previous one was reported, so the
// observers of RunFinished have seen it (and may refuse the next run through BeforeNextRun).

#include "link/CommLink.h"

#include <QObject>

#include <functional>
#include <string>
#include <vector>

namespace kov {

class RTA_Test;

struct RunSeriesOptions {
    int Times = 1;                  // runs in the series, 1 to 1000000
    bool DownloadFirst = true;      // the first run compiles and downloads the test
    bool DownloadEveryRun = false;  // every later run does too (else it runs what the KTU holds)
    bool ShowRunStatus = true;      // the link shows its run status panel during a run
    std::string ScriptPath;         // where the test is compiled to (its folder is made)
    // Caption of the download and of the run that follows it (the test's file name part; empty:
    // the link's caption rule). A run without a download keeps the link's current caption.
    std::string Caption;
};

enum class RunStage { Compile, Download, Run, Parse, Done };

// What one run of a series came to; reported once per run, whatever its end.
struct RunOutcome {
    int RunNumber = 0;          // 1 for the first run of the series
    RunStage Stage = RunStage::Done;  // where it ended: Done for a run whose results were parsed
    int Code = 0;               // 0, a link code (COM ERR, KTU ERR) or the parser's status
    bool Stopped = false;       // stopped by the user or the KTU answered "TA" (COM ERR 05)
    std::string Text;           // a compile failure as shown to the user ("" otherwise)
    std::vector<std::string> ResultLines;  // the run's lines as collected
    bool Succeeded() const { return Stage == RunStage::Done && Code == 0; }
};

class RunSeries : public QObject {
    Q_OBJECT
public:
    explicit RunSeries(CommLink& link, QObject* parent = nullptr);
    ~RunSeries() override;

    // Called on the idle moment before every run after the first, with its number and whether it
    // downloads; false ends the series without a run (the window's commit or link check refused).
    std::function<bool(int runNumber, bool download)> BeforeNextRun;

    // Starts a series on the test (which must stay alive until SeriesEnded). False when a series
    // or another activity of the link is under way.
    bool Start(RTA_Test& test, const RunSeriesOptions& options);
    // The stop command for the series: stops the link's activity, or the pending next run.
    int Stop();

    bool Active() const { return active_; }
    // Runs of the series completed so far (a run counts once the KTU ended it, whatever the code).
    int RunsCompleted() const { return runsCompleted_; }
    // A next run is due and waits for the idle moment.
    bool NextRunPending() const { return nextRunPending_; }
    const RunSeriesOptions& Options() const { return options_; }
    CommLink& Link() { return link_; }

signals:
    void RunStarted(int runNumber, bool download);
    // Once per run: completed, stopped or failed (results are in the test's states when it succeeded).
    void RunFinished(const kov::RunOutcome& outcome);
    // The series is over: runs completed and the code that ended it (0 when all ran).
    void SeriesEnded(int runsCompleted, int code);

private:
    void StartRun();
    void AfterDownload(int code);
    void StartKtuRun(bool afterDownload);
    void AfterRun(int code);
    void Report(RunOutcome outcome);
    void End(int code);

    CommLink& link_;
    RTA_Test* test_ = nullptr;
    RunSeriesOptions options_;
    bool active_ = false;
    bool nextRunPending_ = false;
    bool stopRequested_ = false;
    int runNumber_ = 0;
    int runsCompleted_ = 0;
};

}  // namespace kov
