#pragma once
// The activity controller of the KTU link: status check, firmware query, download (XModem-1K or
// ASCII), run, stop and the front panel's live commands, over one KtuPort. It has no widgets: a
// window wraps it and observes it (CommObserver, and the Qt signals below).
//
// Everything is driven by the port's and the timers' signals. No call waits inside itself: the
// KTU's own waits (the 50/100/500 ms pauses of the status check, the reply timer, the watchdogs)
// are timers, and each activity goes on from their signals. A call therefore returns at once and
// never re-enters the event loop, so nothing can start a second command in the middle of one.
//
// What is under way is one explicit state, Activity():
//   Idle         nothing; Download, Run and the live commands are accepted.
//   Starting     a download or run is in its start sequence (virtual KTU, port, status check,
//                firmware query); the stop command is remembered and ends it at its next check.
//   Transferring a file transfer is under way (XModem-1K, or the ASCII worker thread AThread).
//   Running      "ET" was sent; result lines are being collected.
//   Stopping     the stop command's status check runs while the run still collects (a check
//                that fails goes back to Running: the run then ends by itself or on its watchdog).
//   Confirming   the stopped run has ended; the stop's status check still has to finish.
// The completion handler of an activity is called exactly once, from the event loop, after the
// state is back to Idle; ActivityFinished is emitted at the same moment.
//
// Front panel (live commands while a test runs):
//   SendLiveChannel("...15 characters...")  "AN01" + the 15 channel characters + CR LF
//   SendLiveFrequency(0x1234)               "NR01" + 4 hexadecimal digits + CR LF
//   SendLiveOutputs(0x3FF)                  "NO01" + 3 hexadecimal digits + CR LF ("NO01000" opens all)
//   SendBareExecute()                       "ET" without line end, before repeating a refused live command
// Each returns 0 or a message identifier: COM ERR 11 while a file transfer is under way, the
// opening's error when the port cannot be opened, COM ERR 06 when the command does not fit the
// output buffer. SetFrontPanelOpen(true) while the front panel is open: its indicators take the
// inputs (InputIndicatorChanged), result lines are not stored, FrontPanelRunningMarkAdvanced is
// called for every line of two or more characters, and KTU errors 01 and 02 leave the run going.
// A front panel starts its running test with Download and Run like any other caller.

#include "link/CommObserver.h"
#include "link/CommSettings.h"
#include "link/KtuPort.h"
#include "link/VirtualKtu.h"
#include "link/XModemSender.h"
#include "protocol/KtuReplies.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kov {

class AThread;

enum class LinkActivity { Idle, Starting, Transferring, Running, Stopping, Confirming };

// A readable name of the activity state ("Idle", "Starting", ...), for logs and tests.
const char* ActivityName(LinkActivity activity);

class CommLink : public QObject {
    Q_OBJECT
public:
    // Called once per Download or Run with the sender (the worker thread when an ASCII transfer
    // ended, else none) and the outcome: 0 or a message identifier.
    using CompletionHandler = std::function<void(QObject* sender, int code)>;

    static constexpr int OutputBufferSize = KtuPort::OutputBufferSize;

    explicit CommLink(QObject* parent = nullptr);
    ~CommLink() override;

    // Settings take effect at the next OpenPort.
    void SetSettings(const CommSettings& settings);
    const CommSettings& Settings() const { return settings_; }
    // With a virtual KTU the activity starts it first when it does not run (and waits for it as
    // part of its start sequence); its pseudo-terminal is then the port. nullptr: the settings' port.
    void UseVirtualKtu(VirtualKtu* ktu);
    VirtualKtu* UsedVirtualKtu() const { return virtualKtu_; }

    void AddObserver(CommObserver* observer);
    void RemoveObserver(CommObserver* observer);

    void SetFrontPanelOpen(bool open) { frontPanelOpen_ = open; }
    bool FrontPanelOpen() const { return frontPanelOpen_; }

    // ---- Port ----
    bool OpenPort();
    void ClosePort();
    bool PortOpen() const;
    void FlushLink();
    int SendCommand(const std::string& text);

    // ---- Live commands (front panel) ----
    int SendLiveCommand(const std::string& text);
    int SendLiveChannel(const std::string& channelCharacters);
    int SendLiveFrequency(std::uint16_t value);
    int SendLiveOutputs(std::uint16_t outputs);
    int SendBareExecute();

    // ---- Exchanges on their own (tests, diagnostics); each calls done once, later ----
    // The status check: abort phase ("AT") then status phase ("ST"). done(true) when it passed;
    // on failure LastError() says why. False (done not called) while an activity is under way.
    bool CheckStatus(std::function<void(bool passed)> done);
    // The firmware query ("RV"): done(version), 0 when there was no readable answer.
    bool QueryFirmwareVersion(std::function<void(int version)> done);

    // ---- Activities: false, without calling the handler, when one is already under way ----
    bool Download(const std::string& fileName, const std::string& caption, CompletionHandler handler,
                  bool showPanel);
    bool Run(const std::string& caption, bool showStatus, CompletionHandler handler);
    // The stop command: 0, or COM ERR 04 when a transfer was stopped. A run is stopped through the
    // status check; if the KTU cannot be seen to stop, the hazardous-voltage warning is shown
    // before the run's completion.
    int Abort();
    void ShowRunPanel();
    const std::vector<std::string>& ResultLines() const { return resultLines_; }
    // Cancels a failed XModem transfer, then lets the observers use the idle moment.
    void AppIdle();
    // Asks for AppIdle at the next idle moment.
    void ScheduleIdle();

    // ---- State ----
    LinkActivity Activity() const { return activity_; }
    bool ActivityUnderWay() const { return activity_ != LinkActivity::Idle || exchange_; }
    bool Busy() const { return activity_ == LinkActivity::Starting; }
    bool Downloading() const { return activity_ == LinkActivity::Transferring; }
    bool Collecting() const { return activity_ == LinkActivity::Running || activity_ == LinkActivity::Stopping; }
    bool AbortRequested() const { return abortRequested_; }
    int LastError() const { return lastError_; }
    const std::string& LastLine() const { return lines_.LastLine; }
    const std::string& PartialLine() const { return lines_.PartialLine; }
    const std::string& Caption() const { return caption_; }
    const std::string& DownloadFileName() const { return downloadFileName_; }
    // Protocol of the last download: "XModem" or "ASCII" (empty before the first).
    const std::string& DownloadProtocol() const { return downloadProtocol_; }
    int FirmwareVersion() const { return firmwareVersion_; }
    int XModemRetries() const { return xmodem_.Retries(); }
    // Milliseconds spent so far in the KTU protocol's own waits (pauses and reply waits), for
    // telling them apart from everything else in timings.
    double ProtocolWaitMilliseconds() const { return protocolWaitMs_; }
    // Benchmarks only (the program never calls it): every pause of the protocol takes `scale`
    // times its length, so that a memory benchmark can run ten thousand runs in minutes.
    void SetPauseScaleForBenchmarks(double scale) { pauseScale_ = scale; }

    // The waits in use now: answer-driven (settings' choice, or Automatic with the virtual KTU) or fixed.
    bool AnswerDrivenWaits() const;

    void SetXModemReplyTimeout(int milliseconds) { xmodemReplyTimeoutMs_ = milliseconds; }
    void SetXModemHandshakeWait(int milliseconds) { xmodemHandshakeMs_ = milliseconds; }

signals:
    void ActivityChanged(kov::LinkActivity activity);
    // An activity ended with this code, just before its completion handler runs.
    void ActivityFinished(int code);
    // A complete line arrived from the KTU (every line, collecting or not).
    void LineReceived(const QString& line);

private:
    friend class AThread;
    enum class ActivityKind { None, Download, Run };

    void SetActivity(LinkActivity activity);
    void Notify(const std::function<void(CommObserver&)>& call);
    void SetIndicator(const std::string& text, IndicatorColour colour);
    void ToggleIndicator(const std::string& text, IndicatorColour colour);
    void SetCaption(const std::string& caption);
    void ShowDownloadStep(const std::string& text);
    void ResetRunDisplay();
    void ArmTimer(QTimer& timer);
    // The KTU protocol's own wait: next runs once `milliseconds` have passed.
    void After(int milliseconds, std::function<void()> next);
    // A wait for the KTU's answer: with answer-driven waits it ends as soon as answered() holds
    // after a line arrived, at the latest after `milliseconds`; with fixed waits it is After().
    void AwaitAnswer(int milliseconds, std::function<bool()> answered, std::function<void()> next);
    // The pause between a command and its line end (and before a status check): the KTU takes
    // them as the specified bytes; only the virtual KTU, which takes a command at its line end,
    // goes without them when the waits are answer-driven.
    int CommandGap(int milliseconds) const;
    // After a transfer: waits for the KTU's error code, `milliseconds` long, or (answer-driven)
    // until the KTU answers a status command sent behind the file, which it reads after the file.
    void AwaitTransferEnd(int milliseconds, std::function<void()> next);
    void OnStepTimer();
    void OnBytes(const QByteArray& bytes);
    void OnLine();
    void OnReplyTimer();

    // Start sequence shared by Download and Run: virtual KTU, then the port.
    void PreparePort(std::function<void(bool opened)> next);
    // Status check and firmware query in steps.
    void StartStatusCheck(std::function<void(bool passed)> done);
    void AbortRound();
    void EndAbortPhase();
    void StatusRound();
    void EndStatusPhase();
    void EndStatusCheck();
    void StartVersionQuery(std::function<void(int version)> done);
    void CheckVersionReply();

    void DownloadAfterPort(bool opened);
    void DownloadAfterStatus(bool passed);
    void DownloadAfterVersion(int version);
    void RunAfterPort(bool opened);
    void RunAfterStatus(bool passed);
    void StopCheckEnded(bool passed);

    void ProcessResultLine(const std::string& line);
    void RunEnded();
    void ShowLiveFields(const std::string& line, bool state, bool time, bool inputs);
    void OnRunWatchdog();
    void OnXModemWatchdog();
    void OnXModemStatus();
    void OnXModemError(int result);
    void OnXModemFinished(int result);
    void EndXModemTransfer();
    // The KTU's error answer to a download ("ER" and its code), in the last line or the line
    // still coming, if there is one.
    void TakeDownloadError();
    void StartXModemTransfer();
    void StartAsciiTransfer();
    void Finish(QObject* sender);

    // Run on this thread for the ASCII worker, one hand-over each.
    void AsciiBegin();
    void AsciiFileOpened(std::int64_t size);
    // 1: queued; 0: no room yet (the worker tries again); the worker stops on its own request.
    int SendChar(char c, AThread* thread);
    void AsciiStoppedWaitingForRoom();
    void AsciiFileError(int code);
    void AsciiSent();
    bool WaitForDrain();
    void AsciiEnded(AThread* thread);

    CommSettings settings_;
    KtuPort* port_;
    XModemSender xmodem_;
    QPointer<VirtualKtu> virtualKtu_;
    std::vector<CommObserver*> observers_;
    LineAssembler lines_;
    QTimer replyTimer_;
    QTimer runWatchdog_;
    QTimer xmodemWatchdog_;
    QTimer stepTimer_;
    std::function<void()> afterStep_;
    std::function<bool()> answered_;  // the answer that ends the step timer's wait early
    qint64 answerWaitStart_ = 0;
    std::uint64_t linesSeen_ = 0;
    char lastSentChar_ = 0;  // last byte of an ASCII download
    std::function<void()> onReply_;  // waits for the firmware reply, checked at every line and time-out
    bool replyTimedOut_ = false;
    int lastError_ = 0;

    LinkActivity activity_ = LinkActivity::Idle;
    ActivityKind kind_ = ActivityKind::None;
    bool exchange_ = false;  // a CheckStatus or QueryFirmwareVersion of its own is under way
    bool abortRequested_ = false;
    bool cancelProtocolOnIdle_ = false;
    bool idleScheduled_ = false;
    bool frontPanelOpen_ = false;
    bool runningMark_ = false;
    bool indicatorToggle_ = false;
    bool showStatus_ = false;
    int stopCheckError_ = 0;
    bool stopCheckPassed_ = true;

    // The status check under way.
    std::function<void(bool)> statusDone_;
    bool checkResult_ = true;
    int checkError_ = 0;
    std::function<void(int)> versionDone_;

    CompletionHandler onComplete_;
    std::string downloadFileName_;
    std::string downloadProtocol_;
    std::string caption_ = "Test";
    std::string runCaption_;
    qint64 fileSize_ = 0;
    int lastBlockNumber_ = 0;
    int firmwareVersion_ = 0;
    std::array<bool, 6> inputLit_{};
    std::vector<std::string> resultLines_;
    std::vector<std::string> stoppedRunLines_;  // lines of a run that ended while its stop was checked
    std::unique_ptr<AThread> thread_;
    qint64 sentCount_ = 0;
    qint64 initialOutputFree_ = 0;
    int xmodemReplyTimeoutMs_ = 0;  // 0: derived from the watchdog
    int xmodemHandshakeMs_ = 60000;
    double protocolWaitMs_ = 0;
    double pauseScale_ = 1.0;
    qint64 replyWaitStart_ = 0;
};

}  // namespace kov
