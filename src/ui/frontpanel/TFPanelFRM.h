#pragma once
// The front panel: drives the KTU by hand. The user sets the magnitude and angle of each labelled
// channel, the frequency and the ten contact outputs; Start downloads and runs a fixed one-state
// script that outputs them until stopped, and while it runs every change goes to the KTU at once as
// a live command. The six sense inputs light the panel's indicators, and a phasor diagram shows what
// the KTU outputs. The values are remembered in the settings section "FrontPanel".
//
// The panel is modal; it works through the communication window's link (downloads, runs, stop, live
// commands) and observes it for the inputs, the running mark and the KTU's refusals.

#include <QDialog>
#include <QPointer>

#include <array>
#include <memory>
#include <string>

#include "link/CommObserver.h"
#include "model/RTA_Test.h"
#include "ui/frontpanel/PhasorDiagram.h"

class QCheckBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kov {

class TCommFRM;

class TFPanelFRM : public QDialog, public CommObserver {
    Q_OBJECT
public:
    // The panel's test takes the relay configuration of `test` (the main window's open test).
    TFPanelFRM(TCommFRM& comm, const RTA_Test& test, QWidget* parent = nullptr);
    ~TFPanelFRM() override;

    const RTA_Test& PanelTest() const { return *panelTest_; }
    int SamplesPerCycle() const { return samplesPerCycle_; }
    int SampleTicks() const { return sampleTicks_; }
    bool RunStarted() const { return runStarted_; }
    bool RunFailed() const { return runFailed_; }
    // The running mark's position (1..12), kept for the life of the program.
    static int RunningMarkPosition();
    // Where Start writes the panel's script.
    QString ScriptPath() const;

    // ---- Commands (what the buttons do) ----
    void InitPanel();
    void StartClick();
    void StopClick();
    void NewRelayClick();
    void HelpClick();
    void ToggleOutput(int n);
    void MagUpClick();
    void MagDownClick();
    void AngleUpClick();
    void AngleDownClick();
    void AdvanceAnimation();

    // ---- Controls ----
    std::array<QLabel*, 12> lblChan{};
    std::array<QDoubleSpinBox*, 12> mChan{};
    std::array<QCheckBox*, 12> mSync{};
    std::array<QDoubleSpinBox*, 12> aChan{};
    std::array<QCheckBox*, 12> aSync{};
    QDoubleSpinBox* mFreq = nullptr;
    QDoubleSpinBox* mIncSpin = nullptr;
    QDoubleSpinBox* aIncSpin = nullptr;
    QPushButton* mUP = nullptr;
    QPushButton* mDN = nullptr;
    QPushButton* aUP = nullptr;
    QPushButton* aDN = nullptr;
    std::array<QLineEdit*, 10> sOutput{};
    std::array<QLabel*, 10> lblOutput{};
    std::array<QLabel*, 6> led{};
    std::array<QLabel*, 6> lblInput{};
    QLabel* lblRelay = nullptr;
    QPushButton* btnNewRelay = nullptr;
    QGroupBox* grpOutStatus = nullptr;
    QLabel* pnlOutStatus = nullptr;
    QPushButton* btnStart = nullptr;
    QPushButton* btnStop = nullptr;
    QPushButton* btnClose = nullptr;
    QPushButton* btnHelp = nullptr;
    PhasorDiagram* Diagram = nullptr;

public slots:
    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

    // CommObserver: the panel's part while it is open.
    void InputIndicatorChanged(int input, bool lit) override;
    void FrontPanelRunningMarkAdvanced() override;
    void LineReceived(const std::string& line) override;

private:
    void BuildControls();
    void RestorePanelValues();
    void SavePanelValues();
    void SetFrequencyLimits(bool starting);
    void UpdateOutputsFromFields();
    void StopOutputs();
    void DownloadFinished(int code);
    void RunFinished(int code);
    void ShowStopped(bool ktuStillRunning);
    void ShowRunning();
    // After the KTU's memory overflow its test still runs with no run of the link: the panel keeps
    // showing what is applied until Stop (or a new Start) ends that test and the end is confirmed.
    void ShowStillRunning();
    void StopStillRunningTest();
    void ShowMainIndicator(const QString& text, const QColor& colour);
    void MagnitudeOrAngleChanged(int channel);
    void FrequencyChanged();
    void StepSynchronised(bool magnitude, int sign);
    bool Running() const;
    // Sends a live command; a refused one is sent again after a bare "ET". False when both failed.
    bool SendLive(const std::string& command);
    void SetIndicator(int input, bool lit);
    void ShowOutput(int n, bool closed);
    void RefreshDiagram();
    void ClearApplied();

    TCommFRM& comm_;
    std::unique_ptr<RTA_Test> panelTest_;
    int samplesPerCycle_ = 40;
    int sampleTicks_ = 0;
    bool initializing_ = false;
    bool runStarted_ = false;
    bool runFailed_ = false;
    bool closing_ = false;
    bool positioned_ = false;
    bool ktuStillRunning_ = false;  // the KTU runs the panel's test after its memory overflow
    bool awaitingRun_ = false;  // Run was called; the panel shows "Test Running" once "ET" is out
    // What the KTU outputs, for the diagram: the script's values from the run's start, then every
    // live value it took. lastLiveChannel_ is the channel of the last live value sent (0: none
    // since), to be taken back if the KTU refuses it.
    struct Applied {
        bool on = false;
        double magnitude = 0;
        double angle = 0;
    };
    std::array<Applied, 12> applied_{};
    Applied beforeLastLive_{};
    int lastLiveChannel_ = 0;
    double appliedFrequency_ = 0;
};

// "Front Panel Mode...": the panel for the main window's test, modal; returns when it is closed.
void ShowFrontPanel(QWidget* parent, TCommFRM& comm, const RTA_Test& test);

}  // namespace kov
