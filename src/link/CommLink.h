#pragma once
// The link to the KTU: the serial protocol (commands, line assembly, replies, timers) and the
// controller of downloads and runs. A window wraps it and observes it (CommObserver); the link
// itself has no widgets. All of it runs on the thread that owns it, except the ASCII transfer's
// worker (AThread), which hands every port access over to this thread.

#include "link/CommObserver.h"
#include "link/CommSettings.h"
#include "link/KtuReplies.h"
#include "link/XModemSender.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <array>
#include <functional>
#include <string>
#include <vector>

class QSerialPort;

namespace kov {

class AThread;

class CommLink : public QObject {
    Q_OBJECT
public:
    // Called once per Download or Run with the sender (the worker thread when an ASCII transfer
    // ended, else none) and the outcome: 0 or a message identifier.
    using CompletionHandler = std::function<void(QObject* sender, int code)>;

    // Room of the output buffer; a command that does not fit is not sent.
    static constexpr int OutputBufferSize = 49152;

    explicit CommLink(QObject* parent = nullptr);
    ~CommLink() override;

    // Settings take effect at the next OpenPort.
    void SetSettings(const CommSettings& settings);
    const CommSettings& Settings() const { return settings_; }

    void AddObserver(CommObserver* observer);
    void RemoveObserver(CommObserver* observer);

    // The front panel is open: its indicators take the inputs, lines are not stored, KTU errors 01
    // and 02 leave the run going.
    void SetFrontPanelOpen(bool open) { frontPanelOpen_ = open; }
    bool FrontPanelOpen() const { return frontPanelOpen_; }

    // Protocol layer.
    bool OpenPort();
    void ClosePort();
    bool PortOpen() const;
    void FlushLink();
    int SendCommand(const std::string& text);
    int SendLiveCommand(const std::string& text);
    void Pause(int milliseconds);
    bool CheckStatus();
    int QueryFirmwareVersion();

    // Activities. Each returns false, without calling the handler, when an activity is already
    // under way; otherwise the handler is called exactly once, later, from the event loop.
    bool Download(const std::string& fileName, const std::string& caption, CompletionHandler handler,
                  bool showPanel);
    bool Run(const std::string& caption, bool showStatus, CompletionHandler handler);
    int Abort();
    void ShowRunPanel();
    const std::vector<std::string>& ResultLines() const { return resultLines_; }
    // Cancels a failed XModem transfer, then lets the observers use the idle moment.
    void AppIdle();
    // Asks for AppIdle at the next idle moment (the main window does so when a repeat run is due).
    void ScheduleIdle();

    // State, for windows and tests.
    int LastError() const { return lastError_; }
    const std::string& LastLine() const { return lines_.LastLine; }
    const std::string& PartialLine() const { return lines_.PartialLine; }
    bool Busy() const { return busy_; }
    bool Downloading() const { return downloading_; }
    bool Collecting() const { return collecting_; }
    bool AbortRequested() const { return abortRequested_; }
    bool ActivityUnderWay() const { return activity_; }
    const std::string& Caption() const { return caption_; }
    const std::string& DownloadFileName() const { return downloadFileName_; }
    // Protocol of the last download: "XModem" or "ASCII" (empty before the first).
    const std::string& DownloadProtocol() const { return downloadProtocol_; }
    int FirmwareVersion() const { return firmwareVersion_; }
    int XModemRetries() const { return xmodem_.Retries(); }

    // Wait for the receiver's answer to one XModem block before sending it again. By default a
    // third of the transfer watchdog (at most 10 s), so a lost answer is retried before it trips.
    void SetXModemReplyTimeout(int milliseconds) { xmodemReplyTimeoutMs_ = milliseconds; }
    void SetXModemHandshakeWait(int milliseconds) { xmodemHandshakeMs_ = milliseconds; }

private:
    friend class AThread;

    void Notify(const std::function<void(CommObserver&)>& call);
    void SetIndicator(const std::string& text, IndicatorColour colour);
    void ToggleIndicator(const std::string& text, IndicatorColour colour);
    void SetCaption(const std::string& caption);
    void ShowDownloadStep(const std::string& text);
    void ResetRunDisplay();
    int OutputFree() const;
    void WaitForEvents(int maxMilliseconds);
    void ArmTimer(QTimer& timer);
    void OnReadyRead();
    void OnLine();
    void ProcessResultLine(const std::string& line);
    void ShowLiveFields(const std::string& line, bool state, bool time, bool inputs);
    void OnReplyTimer();
    void OnRunWatchdog();
    void OnXModemWatchdog();
    void OnXModemStatus();
    void OnXModemError(int result);
    void OnXModemFinished(int result);
    void EndXModemTransfer();
    void StartXModemTransfer();
    void StartAsciiTransfer();
    void Finish(QObject* sender);

    // Run on this thread for the worker, one hand-over each.
    void AsciiBegin();
    void SendChar(char c, AThread* thread);
    bool WaitForDrain();

    CommSettings settings_;
    QSerialPort* port_;
    XModemSender xmodem_;
    std::vector<CommObserver*> observers_;
    LineAssembler lines_;
    QTimer replyTimer_;
    QTimer runWatchdog_;
    QTimer xmodemWatchdog_;
    bool replyTimedOut_ = false;
    int lastError_ = 0;

    CompletionHandler onComplete_;
    std::string downloadFileName_;
    std::string downloadProtocol_;
    std::string caption_ = "Test";
    qint64 fileSize_ = 0;
    int lastBlockNumber_ = 0;
    bool activity_ = false;
    bool busy_ = false;
    bool abortRequested_ = false;
    bool downloading_ = false;
    bool collecting_ = false;
    bool cancelProtocolOnIdle_ = false;
    bool idleScheduled_ = false;
    bool frontPanelOpen_ = false;
    bool runningMark_ = false;
    bool indicatorToggle_ = false;
    bool destroying_ = false;
    int firmwareVersion_ = 0;
    std::array<bool, 6> inputLit_{};
    std::vector<std::string> resultLines_;
    QPointer<AThread> thread_;
    qint64 sentCount_ = 0;
    qint64 initialOutputFree_ = 0;
    int xmodemReplyTimeoutMs_ = 0;  // 0: derived from the watchdog
    int xmodemHandshakeMs_ = 60000;
};

}  // namespace kov
