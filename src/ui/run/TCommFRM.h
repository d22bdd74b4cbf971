#pragma once
// The communication window: the face of the KTU link (CommLink) for the life of the program. It
// shows a download (step text, protocol, progress) or a run (state number, test time, the six
// sense inputs and the raw result lines), and it is hidden between activities. It keeps the line
// settings in memory and, when they name the virtual KTU, has the link start ktu-sim from the
// program folder (VirtualKtu) as the first step of its next activity.

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "link/CommLink.h"
#include "link/CommObserver.h"
#include "link/CommSettings.h"
#include "link/VirtualKtu.h"
#include "ui/common/QtText.h"

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTabWidget;

namespace kov {

class TCommFRM : public QWidget, public CommObserver {
    Q_OBJECT
public:
    using CompletionHandler = CommLink::CompletionHandler;

    // Reads the line settings ("Communications", with the start-up time-out) and resets the window.
    explicit TCommFRM(QWidget* mainWindow = nullptr);
    ~TCommFRM() override;

    CommLink& Link() { return *link_; }

    // ---- Line settings ----
    // The settings in memory; "PortName" may name the virtual KTU.
    CommSettings& Settings() { return settings_; }
    // Hands the settings to the link (the next opening of the port uses them); stops the virtual
    // KTU when it is no longer chosen.
    void ApplySettings();
    // The Communications dialog, modal; OK closes the port and applies the new settings.
    void EditSettings(QWidget* parent);

    // ---- Activities (each calls its handler exactly once, later, when it returns true) ----
    bool Download(const std::string& fileName, const std::string& caption, CompletionHandler handler, bool showPanel);
    bool Run(const std::string& caption, bool showStatus, CompletionHandler handler);
    int Abort();
    void ShowRunPanel();
    const std::vector<std::string>& ResultLines() const { return link_->ResultLines(); }
    void ClosePort();
    bool PortOpen() const { return link_->PortOpen(); }
    bool ActivityUnderWay() const { return link_->ActivityUnderWay(); }
    // Asks for the idle handler at the next idle moment.
    void ScheduleIdle() { link_->ScheduleIdle(); }
    // The caption of the last download or run ("Test" before the first).
    QString Caption() const { return PathToQt(link_->Caption()); }

    // ---- Virtual KTU (started by the link when the settings name it) ----
    VirtualKtu& Virtual() { return *virtualKtu_; }
    bool VirtualKtuRunning() const { return virtualKtu_->Running(); }
    void StopVirtualKtu() { virtualKtu_->Stop(); }
    // The pseudo-terminal the virtual KTU serves ("" while it does not run).
    QString VirtualKtuDevice() const { return virtualKtu_->Device(); }
    // Options added to ktu-sim's command line (besides --link and the relay model); the
    // environment variable KOV_KTU_SIM_ARGS adds more.
    void SetVirtualKtuArguments(const QStringList& arguments);

    // ---- Controls ----
    QWidget* pnlRunStatus = nullptr;
    QTabWidget* RunPages = nullptr;
    QLabel* lblState = nullptr;
    QLabel* lblTime = nullptr;
    std::array<QLabel*, 6> led{};
    QListWidget* lstResultLines = nullptr;
    QWidget* pnlDownload = nullptr;
    QLabel* lblDLStatus = nullptr;
    QLabel* lblProtocol = nullptr;
    QProgressBar* ProgressBar = nullptr;
    // Shown while a download or run is under way; asks for the main window's Stop command.
    QPushButton* btnStop = nullptr;

signals:
    // The window was hidden: the main window shows its "Test Status" button released.
    void Hidden();
    // The window and its link are about to go: observers of the link let go of it now.
    void Closing();
    // The user pressed Stop here: the same as the main window's "Stop Test or Download".
    void StopRequested();

protected:
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

    // CommObserver: the window's part.
    void CaptionChanged(const std::string& caption) override;
    void DownloadPanelShown() override;
    void DownloadStepChanged(const std::string& text) override;
    void ProtocolShown(const std::string& name) override;
    void ProgressChanged(int percent) override;
    void RunDisplayReset() override;
    void RunPanelShown() override;
    void WindowHidden() override;
    void StateShown(int stateNumber) override;
    void TimeShown(const std::string& text) override;
    void InputIndicatorChanged(int input, bool lit) override;
    void ResultLineAdded(const std::string& line) override;
    void ResultLinesCleared() override;
    void TransferErrorShown(const std::string& text) override;
    void HazardWarningShown(const std::string& text) override;
    void PortCloseFailed(const std::string& text) override;
    void StatusIndicatorChanged(const std::string& text, IndicatorColour colour) override;

private:
    void ShowPanel(QWidget* panel);
    // The Stop button is on show exactly while the link has a download or run under way.
    void UpdateStopButton();
    void SetLed(int input, bool lit);

    std::unique_ptr<VirtualKtu> virtualKtu_;
    std::unique_ptr<CommLink> link_;
    CommSettings settings_;
    QStringList simArguments_;
    bool positionRestored_ = false;
};

}  // namespace kov
