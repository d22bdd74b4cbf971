#pragma once
// The main window's run commands: compile, download, run (once or as a series), stop, show the
// run status, save the compiled script, and the test options, communications and about dialogs.
// It also shows on the main window what the link reports for it (status indicator, firmware,
// "Test Status" button, run count) and starts the next run of a series at an idle moment.
//
// One instance lives beside the main window for the life of the program (InstallRunCommands).

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

#include "link/CommObserver.h"
#include "link/RunSeries.h"
#include "ui/run/TCommFRM.h"

namespace kov {

class TStateFRM;

class RunCommands : public QObject, public CommObserver {
    Q_OBJECT
public:
    RunCommands(TStateFRM& mainWindow, TCommFRM& comm);
    ~RunCommands() override;

    // The one instance of a main window (nullptr before InstallRunCommands).
    static RunCommands* Of(const TStateFRM& mainWindow);

    TCommFRM* Comm() const { return comm_; }
    // The run series behind "Download Test and Run it" and "Run Test Loaded in KTU"; observe its
    // RunFinished for every completed, stopped or failed run.
    RunSeries* Series() const { return series_; }
    int RunCount() const { return runCount_; }
    bool RerunPending() const { return series_ && series_->NextRunPending(); }

    // ---- Commands ----
    void DownloadRun1Click();
    void RunLoaded1Click();
    void DownloadRtp1Click();
    void StopTest1Click();
    void ViewTestStatus1Click();
    void SaveAsRtp1Click();
    void SaveAsOldRta1Click();
    void TestOptions1Click();
    void Communications1Click();
    void About1Click();

    // ---- Main window operations ----
    void SetRunControlsBusy();
    void SetRunControlsIdle();
    bool CheckNextStateLinks();
    // Stops the KTU when the port is open (the main window closes).
    void StopAtClose();

    // ---- Completion handlers ----
    void DownloadOnlyFinished(int code);
    // One run of the series ended (the download failed, the run ended, or its results were parsed).
    void RunFinished(const RunOutcome& outcome);
    void SeriesEnded();

protected:
    // CommObserver: the main window's part.
    void StatusIndicatorChanged(const std::string& text, IndicatorColour colour) override;
    void FirmwareShown(const std::string& text) override;
    void TestStatusButtonPressed(bool pressed) override;
    void IdleMoment() override;

private:
    bool Commit();
    // Compiles the open test into the working script; shows the error and returns false on failure.
    bool CompileTest();
    void StartSeries(bool download);
    bool BeforeNextRun(bool download);
    void EndSeries();
    void RefreshCountPanels();
    void ShowMessage(int code);
    QString TestCaption() const;
    bool TestHasResults() const;

    TStateFRM& main_;
    QPointer<TCommFRM> comm_;
    RunSeries* series_ = nullptr;
    int runCount_ = 0;
    std::function<void()> pendingMessage_;  // shown once the series has ended and the controls are idle
    bool frontPanelWasEnabled_ = false;
    bool busy_ = false;
};

// Creates the communication window and the run commands of a main window, wires the Run menu,
// the tool buttons and the dialogs of the run commands, and enables them. Returns the window.
TCommFRM* InstallRunCommands(TStateFRM& mainWindow);

}  // namespace kov
