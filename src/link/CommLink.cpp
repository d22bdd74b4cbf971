#include "link/CommLink.h"

#include "link/AThread.h"
#include "link/VirtualKtu.h"
#include "model/Text.h"
#include "settings/QtText.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kov {

namespace {

constexpr const char* CRLF = "\r\n";

const char* const HazardText =
    "Hazardous voltages may be present!  Unable to\r\nverify that KTU has stopped running active test.\r\n"
    "Remove KTU power before handling any of the\r\ntest apparatus.";

// A device that does not exist: opening it fails with COM ERR 01, as for a missing adapter.
constexpr const char* NoDevice = "/nonexistent/virtual-ktu";

qint64 NowMs() { return QDateTime::currentMSecsSinceEpoch(); }

}  // namespace

const char* ActivityName(LinkActivity activity) {
    switch (activity) {
    case LinkActivity::Idle: return "Idle";
    case LinkActivity::Starting: return "Starting";
    case LinkActivity::Transferring: return "Transferring";
    case LinkActivity::Running: return "Running";
    case LinkActivity::Stopping: return "Stopping";
    case LinkActivity::Confirming: return "Confirming";
    }
    return "?";
}

CommLink::CommLink(QObject* parent)
    : QObject(parent),
      port_(new KtuPort(this)),
      xmodem_([this](const QByteArray& bytes) { port_->Write(bytes.constData(), bytes.size()); }, this) {
    for (QTimer* timer : {&replyTimer_, &runWatchdog_, &xmodemWatchdog_, &stepTimer_}) timer->setSingleShot(true);
    stepTimer_.setTimerType(Qt::PreciseTimer);
    connect(&replyTimer_, &QTimer::timeout, this, &CommLink::OnReplyTimer);
    connect(&runWatchdog_, &QTimer::timeout, this, &CommLink::OnRunWatchdog);
    connect(&xmodemWatchdog_, &QTimer::timeout, this, &CommLink::OnXModemWatchdog);
    connect(&stepTimer_, &QTimer::timeout, this, &CommLink::OnStepTimer);
    connect(port_, &KtuPort::Received, this, &CommLink::OnBytes);
    connect(&xmodem_, &XModemSender::Status, this, &CommLink::OnXModemStatus);
    connect(&xmodem_, &XModemSender::Error, this, &CommLink::OnXModemError);
    connect(&xmodem_, &XModemSender::Finished, this, &CommLink::OnXModemFinished);
}

CommLink::~CommLink() {
    observers_.clear();
    for (QTimer* timer : {&replyTimer_, &runWatchdog_, &xmodemWatchdog_, &stepTimer_}) timer->stop();
    // The worker's hand-overs are no longer run; it runs out and is joined here.
    thread_.reset();
    xmodem_.disconnect(this);
    port_->disconnect(this);
    port_->Close();
}

void CommLink::SetSettings(const CommSettings& settings) { settings_ = settings; }

void CommLink::UseVirtualKtu(VirtualKtu* ktu) { virtualKtu_ = ktu; }

void CommLink::AddObserver(CommObserver* observer) {
    if (observer && std::find(observers_.begin(), observers_.end(), observer) == observers_.end())
        observers_.push_back(observer);
}

void CommLink::RemoveObserver(CommObserver* observer) {
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

void CommLink::Notify(const std::function<void(CommObserver&)>& call) {
    const auto observers = observers_;  // an observer may remove itself
    for (CommObserver* observer : observers) call(*observer);
}

void CommLink::SetActivity(LinkActivity activity) {
    if (activity_ == activity) return;
    activity_ = activity;
    emit ActivityChanged(activity);
}

void CommLink::SetIndicator(const std::string& text, IndicatorColour colour) {
    Notify([&](CommObserver& o) { o.StatusIndicatorChanged(text, colour); });
}

void CommLink::ToggleIndicator(const std::string& text, IndicatorColour colour) {
    indicatorToggle_ = !indicatorToggle_;
    SetIndicator(text, indicatorToggle_ ? colour : IndicatorColour::ButtonFace);
}

void CommLink::SetCaption(const std::string& caption) {
    if (!caption.empty()) {
        caption_ = caption;
    } else {
        const std::string name = PathFromQt(QFileInfo(PathToQt(downloadFileName_)).fileName());
        caption_ = UpperCase(name) == "TEMP.RTP" ? "Untitled" : name;
    }
    Notify([&](CommObserver& o) { o.CaptionChanged(caption_); });
}

void CommLink::ShowDownloadStep(const std::string& text) {
    Notify([&](CommObserver& o) { o.DownloadStepChanged(text); });
}

// ---------------------------------------------------------------------------------------------
// Port

bool CommLink::OpenPort() {
    if (!port_->Open(settings_)) {
        lastError_ = msg::ComErr01;
        return false;
    }
    return true;
}

void CommLink::ClosePort() {
    if (!port_->IsOpen()) return;
    if (!port_->Close()) {
        lastError_ = msg::ComErr14;
        const std::string text = LoadMessage(msg::ComErr14);
        Notify([&](CommObserver& o) { o.PortCloseFailed(text); });
    }
}

bool CommLink::PortOpen() const { return port_->IsOpen(); }

void CommLink::FlushLink() {
    // Old answers go; commands already queued (the front panel's "NO01000" right before a stop)
    // still reach the KTU, ahead of the next command.
    port_->DiscardInput();
    lines_.Clear();
    resultLines_.clear();
    Notify([](CommObserver& o) { o.ResultLinesCleared(); });
}

int CommLink::SendCommand(const std::string& text) {
    if (!port_->IsOpen()) return msg::ComErr13;
    if (port_->OutputFree() < static_cast<int>(text.size())) return msg::ComErr06;
    if (!port_->Write(text)) return msg::ComErr13;
    Notify([&](CommObserver& o) { o.CommandSent(text); });
    return 0;
}

int CommLink::SendLiveCommand(const std::string& text) {
    if (activity_ == LinkActivity::Transferring) return msg::ComErr11;
    if (!port_->IsOpen() && !OpenPort()) return lastError_;
    return SendCommand(text);
}

int CommLink::SendLiveChannel(const std::string& channelCharacters) {
    return SendLiveCommand("AN01" + channelCharacters + CRLF);
}

int CommLink::SendLiveFrequency(std::uint16_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "NR01%04X\r\n", static_cast<unsigned>(value));
    return SendLiveCommand(text);
}

int CommLink::SendLiveOutputs(std::uint16_t outputs) {
    char text[16];
    std::snprintf(text, sizeof text, "NO01%03X\r\n", static_cast<unsigned>(outputs & 0xFFF));
    return SendLiveCommand(text);
}

int CommLink::SendBareExecute() { return SendLiveCommand("ET"); }

void CommLink::ArmTimer(QTimer& timer) {
    timer.start(static_cast<int>(std::max<std::int64_t>(1, TicksToMilliseconds(settings_.TransferTimeoutTicks))));
}

void CommLink::After(int milliseconds, std::function<void()> next) {
    const int wait = static_cast<int>(std::lround(std::abs(milliseconds) * pauseScale_));
    protocolWaitMs_ += wait;
    afterStep_ = std::move(next);
    stepTimer_.start(wait);
}

bool CommLink::AnswerDrivenWaits() const {
    switch (settings_.Waits) {
    case WaitMode::Fixed: return false;
    case WaitMode::AnswerDriven: return true;
    case WaitMode::Automatic: return virtualKtu_ != nullptr;
    }
    return false;
}

int CommLink::CommandGap(int milliseconds) const {
    return AnswerDrivenWaits() && virtualKtu_ ? 0 : milliseconds;
}

void CommLink::AwaitAnswer(int milliseconds, std::function<bool()> answered, std::function<void()> next) {
    if (!AnswerDrivenWaits()) return After(milliseconds, std::move(next));
    const int wait = static_cast<int>(std::lround(std::abs(milliseconds) * pauseScale_));
    answerWaitStart_ = NowMs();
    afterStep_ = std::move(next);
    answered_ = std::move(answered);
    // An answer already complete ends the wait at the next turn of the event loop.
    stepTimer_.start(answered_() ? 0 : wait);
}

void CommLink::AwaitTransferEnd(int milliseconds, std::function<void()> next) {
    if (!AnswerDrivenWaits()) return After(milliseconds, std::move(next));
    // The KTU reads commands in order: its answer to "ST" comes after whatever it had to say
    // about the file (an error code, with or without a line end, which then shares the line).
    // An error the KTU has already sent is its answer.
    const auto at = lines_.PartialLine.find("ER");
    if (Contains(lines_.LastLine, "ER") || (at != std::string::npos && lines_.PartialLine.size() >= at + 4))
        return After(0, std::move(next));
    const std::uint64_t mark = linesSeen_;
    if (SendCommand("ST") != 0) return After(milliseconds, std::move(next));
    After(CommandGap(100), [this, milliseconds, mark, next = std::move(next)]() mutable {
        SendCommand(CRLF);
        AwaitAnswer(
            milliseconds,
            [this, mark] {
                return linesSeen_ > mark && (Contains(lines_.LastLine, "ST") || Contains(lines_.LastLine, "ER"));
            },
            std::move(next));
    });
}

void CommLink::OnStepTimer() {
    if (answered_) {
        answered_ = nullptr;
        protocolWaitMs_ += static_cast<double>(NowMs() - answerWaitStart_);
    }
    auto next = std::move(afterStep_);
    afterStep_ = nullptr;
    if (next) next();
}

void CommLink::OnBytes(const QByteArray& bytes) {
    for (const char c : bytes) {
        if (lines_.Feed(c)) OnLine();
    }
    // The transfer sees every byte too; it picks out its own answers.
    if (xmodem_.Active()) xmodem_.Receive(bytes.constData(), bytes.size());
}

void CommLink::OnLine() {
    ++linesSeen_;
    const std::string line = lines_.LastLine;
    Notify([&](CommObserver& o) { o.LineReceived(line); });
    emit LineReceived(QString::fromLatin1(line.data(), static_cast<qsizetype>(line.size())));
    if (Collecting()) {
        if (!frontPanelOpen_) {
            resultLines_.push_back(line);
            Notify([&](CommObserver& o) { o.ResultLineAdded(line); });
        }
        ProcessResultLine(line);
    }
    if (onReply_) onReply_();
    // The answer a wait is for has come: the wait ends at the next turn of the event loop, after
    // the rest of the bytes received with it.
    if (answered_ && stepTimer_.isActive() && stepTimer_.remainingTime() > 0 && answered_())
        stepTimer_.start(0);
}

void CommLink::OnReplyTimer() {
    replyTimedOut_ = true;
    if (onReply_) onReply_();
}

// ---------------------------------------------------------------------------------------------
// Status check: "AT" until the KTU says a test stopped or none ran, then "ST" until it answers
// its status. Each round waits as the KTU expects: 50 ms (AT) or 100 ms (ST) before the line end,
// then 500 ms for the answer.

void CommLink::StartStatusCheck(std::function<void(bool)> done) {
    statusDone_ = std::move(done);
    After(CommandGap(100), [this] {
        checkResult_ = true;
        checkError_ = 0;
        replyTimedOut_ = false;
        ArmTimer(replyTimer_);
        AbortRound();
    });
}

void CommLink::AbortRound() {
    FlushLink();
    checkError_ = SendCommand("AT");
    After(CommandGap(50), [this] {
        checkError_ = SendCommand(CRLF);
        // The answers that end the abort phase: "TC"/"TA" (a test stopped) or "ER08" (none ran).
        // Any other error reply is ignored, as with fixed waits: the round repeats after its time.
        const auto answered = [this] {
            const std::string& line = lines_.LastLine;
            return Contains(line, "TC") || Contains(line, "TA") || Contains(line, "ER08");
        };
        AwaitAnswer(500, answered, [this] {
            if (Contains(lines_.LastLine, "ER08")) return EndAbortPhase();
            if (!Contains(lines_.LastLine, "TC") && !Contains(lines_.LastLine, "TA") && !replyTimedOut_ &&
                checkError_ == 0)
                return AbortRound();
            EndAbortPhase();
        });
    });
}

void CommLink::EndAbortPhase() {
    if (checkResult_ && checkError_ != 0) checkResult_ = false;
    replyTimer_.stop();
    if (checkResult_ && replyTimedOut_) {
        checkError_ = msg::ComErr07;
        checkResult_ = false;
    }
    if (!checkResult_) return EndStatusCheck();
    replyTimedOut_ = false;
    FlushLink();
    ArmTimer(replyTimer_);
    StatusRound();
}

void CommLink::StatusRound() {
    FlushLink();
    checkError_ = SendCommand("ST");
    After(CommandGap(100), [this] {
        checkError_ = SendCommand(CRLF);
        const auto answered = [this] { return Contains(lines_.LastLine, "ST") || Contains(lines_.LastLine, "ER"); };
        AwaitAnswer(500, answered, [this] {
            if (Contains(lines_.LastLine, "ER")) return EndStatusPhase();
            if (!Contains(lines_.LastLine, "ST") && !replyTimedOut_ && checkError_ == 0) return StatusRound();
            EndStatusPhase();
        });
    });
}

void CommLink::EndStatusPhase() {
    if (checkResult_ && checkError_ != 0) checkResult_ = false;
    replyTimer_.stop();
    if (checkResult_ && replyTimedOut_) {
        checkError_ = msg::ComErr07;
        checkResult_ = false;
    }
    EndStatusCheck();
}

void CommLink::EndStatusCheck() {
    if (checkResult_ && Contains(lines_.LastLine, "ER")) {
        checkError_ = ParseErrorCode(CodeCharacters(lines_.LastLine));
        checkResult_ = false;
    }
    if (checkResult_ && Contains(lines_.LastLine, "ST") && StatusReportsFailure(lines_.LastLine)) {
        checkError_ = msg::ComErr09;
        checkResult_ = false;
    }
    auto done = std::move(statusDone_);
    statusDone_ = nullptr;
    if (done) done(checkResult_);
}

void CommLink::StartVersionQuery(std::function<void(int)> done) {
    versionDone_ = std::move(done);
    FlushLink();
    lastError_ = SendCommand(std::string("RV") + CRLF);
    if (lastError_ != 0) {
        auto finish = std::move(versionDone_);
        versionDone_ = nullptr;
        // Reported from the event loop, like an answered query.
        QTimer::singleShot(0, this, [finish] { finish(0); });
        return;
    }
    replyTimedOut_ = false;
    ArmTimer(replyTimer_);
    replyWaitStart_ = NowMs();
    onReply_ = [this] { CheckVersionReply(); };
}

void CommLink::CheckVersionReply() {
    if (!Contains(lines_.LastLine, "ER") && !Contains(lines_.LastLine, "R") && !replyTimedOut_) return;
    onReply_ = nullptr;
    protocolWaitMs_ += static_cast<double>(NowMs() - replyWaitStart_);
    replyTimer_.stop();
    int version = 0;
    if (!Contains(lines_.LastLine, "ER") && !replyTimedOut_) {
        if (const auto reply = ReadFirmwareReply(lines_.LastLine)) {
            Notify([&](CommObserver& o) { o.FirmwareShown(reply->PanelText); });
            version = reply->Version;
        }
    }
    auto done = std::move(versionDone_);
    versionDone_ = nullptr;
    // Goes on once the rest of the received bytes is read, not in the middle of them.
    if (done) QTimer::singleShot(0, this, [done, version] { done(version); });
}

bool CommLink::CheckStatus(std::function<void(bool)> done) {
    if (ActivityUnderWay()) return false;
    exchange_ = true;
    StartStatusCheck([this, done = std::move(done)](bool passed) {
        exchange_ = false;
        lastError_ = checkError_;
        if (done) done(passed);
    });
    return true;
}

bool CommLink::QueryFirmwareVersion(std::function<void(int)> done) {
    if (ActivityUnderWay()) return false;
    exchange_ = true;
    StartVersionQuery([this, done = std::move(done)](int version) {
        exchange_ = false;
        if (done) done(version);
    });
    return true;
}

// ---------------------------------------------------------------------------------------------
// Start sequence: the virtual KTU when one is used, then the port.

void CommLink::PreparePort(std::function<void(bool)> next) {
    if (virtualKtu_ && !virtualKtu_->Running()) {
        // A new pseudo-terminal: the port must be opened on it afresh.
        port_->Close();
        auto ready = std::make_shared<QMetaObject::Connection>();
        auto failed = std::make_shared<QMetaObject::Connection>();
        auto proceed = [this, ready, failed, next](bool started) {
            disconnect(*ready);
            disconnect(*failed);
            settings_.PortName = started && virtualKtu_ ? PathFromQt(virtualKtu_->Device()) : NoDevice;
            next(port_->IsOpen() || OpenPort());
        };
        *ready = connect(virtualKtu_, &VirtualKtu::Ready, this, [proceed] { proceed(true); });
        *failed = connect(virtualKtu_, &VirtualKtu::Failed, this, [proceed] { proceed(false); });
        if (!virtualKtu_->Starting()) virtualKtu_->Start();
        return;
    }
    if (virtualKtu_) settings_.PortName = PathFromQt(virtualKtu_->Device());
    // Reported from the event loop, so that a caller never sees its handler before Run returns.
    QTimer::singleShot(0, this, [this, next] { next(port_->IsOpen() || OpenPort()); });
}

// ---------------------------------------------------------------------------------------------
// Run

void CommLink::ResetRunDisplay() {
    resultLines_.clear();
    inputLit_.fill(false);
    Notify([](CommObserver& o) { o.RunDisplayReset(); });
}

void CommLink::ShowRunPanel() {
    Notify([](CommObserver& o) { o.RunPanelShown(); });
}

void CommLink::ShowLiveFields(const std::string& line, bool state, bool time, bool inputs) {
    if (state) {
        if (const auto number = LiveStateNumber(line)) Notify([&](CommObserver& o) { o.StateShown(*number); });
    }
    if (time) {
        if (const auto ticks = LiveTestTime(line)) {
            const std::string text = FormatTestTime(*ticks);
            Notify([&](CommObserver& o) { o.TimeShown(text); });
        }
    }
    if (inputs) {
        if (const auto mask = LiveInputMask(line)) {
            for (int input = 1; input <= 6; ++input) {
                const bool set = (*mask >> (input - 1)) & 1;
                bool& lit = inputLit_[static_cast<std::size_t>(input - 1)];
                if (set != lit) {
                    lit = set;
                    Notify([&](CommObserver& o) { o.InputIndicatorChanged(input, set); });
                }
            }
        }
    }
    if (state || time) {
        const auto number = LiveStateNumber(line);
        const auto ticks = LiveTestTime(line);
        if (number && ticks) Notify([&](CommObserver& o) { o.StateLineShown(*number, *ticks); });
    }
}

void CommLink::ProcessResultLine(const std::string& line) {
    ArmTimer(runWatchdog_);
    bool ended = false;
    if (line.size() >= 2) {
        if (frontPanelOpen_) Notify([](CommObserver& o) { o.FrontPanelRunningMarkAdvanced(); });
        if (runningMark_) ToggleIndicator("Test Running", IndicatorColour::Lime);
        switch (line[0]) {
        case 'C':
            ShowLiveFields(line, true, true, true);
            break;
        case 'E':
            if (line == "ET") {
                runningMark_ = true;
            } else if (line.size() == 4 && line[1] == 'R') {
                lastError_ = ParseErrorCode(CodeCharacters(line));
                // With the front panel open, KTU errors 01 and 02 leave the run going.
                if (lastError_ >= msg::KtuErr03 || !frontPanelOpen_) {
                    resultLines_.clear();
                    Notify([](CommObserver& o) { o.ResultLinesCleared(); });
                    ended = true;
                }
            }
            break;
        case 'S':
            if (line[1] != 'T') ShowLiveFields(line, true, true, false);
            break;
        case 'T':
            if (line == "TC") {
                ended = true;
            } else if (line == "TA") {
                lastError_ = msg::ComErr05;
                ended = true;
            } else {
                ShowLiveFields(line, true, true, true);
            }
            break;
        default:
            break;
        }
    }
    if (ended) RunEnded();
}

void CommLink::RunEnded() {
    runWatchdog_.stop();
    runningMark_ = false;
    if (activity_ == LinkActivity::Stopping) {
        // The stop's status check still runs; the run is reported when it has finished. Its
        // lines are kept: a run that completed just before the stop keeps its results.
        stoppedRunLines_ = resultLines_;
        SetActivity(LinkActivity::Confirming);
        return;
    }
    Finish(nullptr);
}

void CommLink::OnRunWatchdog() {
    replyTimedOut_ = false;
    if (!Collecting()) return;
    lastError_ = msg::ComErr07;
    RunEnded();
}

bool CommLink::Run(const std::string& caption, bool showStatus, CompletionHandler handler) {
    if (ActivityUnderWay()) return false;
    kind_ = ActivityKind::Run;
    abortRequested_ = false;
    SetActivity(LinkActivity::Starting);
    onComplete_ = std::move(handler);
    lastError_ = 0;
    showStatus_ = showStatus;
    runCaption_ = caption;
    SetIndicator("Checking Status", IndicatorColour::Yellow);
    PreparePort([this](bool opened) { RunAfterPort(opened); });
    return true;
}

void CommLink::RunAfterPort(bool opened) {
    if (!opened) return RunAfterStatus(false);
    StartStatusCheck([this](bool passed) {
        lastError_ = checkError_;
        RunAfterStatus(passed);
    });
}

void CommLink::RunAfterStatus(bool passed) {
    bool ok = passed;
    SetIndicator("Checking Status", IndicatorColour::ButtonFace);
    if (ok && abortRequested_) {
        lastError_ = msg::ComErr05;
        ok = false;
    }
    if (ok) {
        FlushLink();
        lastError_ = SendCommand(std::string("ET") + CRLF);
        ok = lastError_ == 0;
    }
    if (ok) {
        SetActivity(LinkActivity::Running);
        ArmTimer(runWatchdog_);
        // The front panel set its indicators back to button face when its last run ended.
        if (frontPanelOpen_)
            inputLit_.fill(false);
    }
    if (ok && showStatus_) {
        ResetRunDisplay();
        ShowRunPanel();
        Notify([](CommObserver& o) { o.TestStatusButtonPressed(true); });
        SetCaption(runCaption_);
    }
    if (!ok) {
        resultLines_.clear();
        Finish(nullptr);
    }
}

// ---------------------------------------------------------------------------------------------
// Download

bool CommLink::Download(const std::string& fileName, const std::string& caption, CompletionHandler handler,
                        bool showPanel) {
    if (ActivityUnderWay()) return false;
    kind_ = ActivityKind::Download;
    abortRequested_ = false;
    SetActivity(LinkActivity::Starting);
    onComplete_ = std::move(handler);
    downloadFileName_ = fileName;
    lastError_ = 0;
    SetCaption(caption);
    if (showPanel) Notify([](CommObserver& o) { o.DownloadPanelShown(); });
    ShowDownloadStep("Opening PC com port...");
    PreparePort([this](bool opened) { DownloadAfterPort(opened); });
    return true;
}

void CommLink::DownloadAfterPort(bool opened) {
    if (!opened) {
        lastError_ = msg::ComErr01;
        return Finish(nullptr);
    }
    ShowDownloadStep("Checking KTU status...");
    SetIndicator("Checking Status", IndicatorColour::Yellow);
    StartStatusCheck([this](bool passed) {
        lastError_ = checkError_;
        DownloadAfterStatus(passed);
    });
}

void CommLink::DownloadAfterStatus(bool passed) {
    if (!passed) return Finish(nullptr);
    ShowDownloadStep("Checking KTU firmware version...");
    SetIndicator("Checking Version", IndicatorColour::ButtonFace);
    StartVersionQuery([this](int version) { DownloadAfterVersion(version); });
}

void CommLink::DownloadAfterVersion(int version) {
    firmwareVersion_ = version;
    const bool useXModem = settings_.Protocol == ProtocolXModem && firmwareVersion_ >= 102;
    downloadProtocol_ = useXModem ? "XModem" : "ASCII";
    ShowDownloadStep("Downloading Test to KTU using:");
    Notify([&](CommObserver& o) { o.ProtocolShown(downloadProtocol_); });
    if (useXModem)
        StartXModemTransfer();
    else
        StartAsciiTransfer();
}

void CommLink::StartXModemTransfer() {
    SetActivity(LinkActivity::Transferring);
    cancelProtocolOnIdle_ = false;
    lastBlockNumber_ = 0;
    QFile file(PathToQt(downloadFileName_));
    const bool readable = file.open(QIODevice::ReadOnly);
    const QByteArray data = readable ? file.readAll() : QByteArray();
    fileSize_ = data.size();
    if (!readable || file.error() != QFileDevice::NoError) {
        lastError_ = msg::ComErr13;  // the transfer cannot be started
    } else if (abortRequested_) {
        lastError_ = msg::ComErr04;
    } else {
        FlushLink();
        lastError_ = SendCommand(std::string("NTX") + CRLF);
        if (lastError_ == 0) {
            const std::int64_t watchdogMs = TicksToMilliseconds(settings_.TransferTimeoutTicks);
            XModemSender::Options options;
            options.HandshakeWaitMs = xmodemHandshakeMs_;
            options.ReplyTimeoutMs = xmodemReplyTimeoutMs_ > 0
                                         ? xmodemReplyTimeoutMs_
                                         : static_cast<int>(std::clamp<std::int64_t>(watchdogMs / 3, 200, 10000));
            xmodem_.SetOptions(options);
            xmodem_.Start(data);
            return;
        }
    }
    Finish(nullptr);
}

void CommLink::OnXModemStatus() {
    if (fileSize_ > 0) {
        const int percent = static_cast<int>(xmodem_.BytesTransferred() * 100 / fileSize_);
        Notify([&](CommObserver& o) { o.ProgressChanged(percent); });
    }
    if (xmodem_.BlockNumber() != lastBlockNumber_) {
        ArmTimer(xmodemWatchdog_);
        lastBlockNumber_ = xmodem_.BlockNumber();
    }
    ToggleIndicator("Downloading", IndicatorColour::Aqua);
}

void CommLink::OnXModemError(int result) {
    cancelProtocolOnIdle_ = true;
    // A transfer that gave up did not deliver the test: report it, unless the KTU says more.
    lastError_ = msg::ComErr10;
    const std::string text = "APD Com Error: " + std::to_string(result);
    Notify([&](CommObserver& o) { o.TransferErrorShown(text); });
}

void CommLink::OnXModemFinished(int result) {
    xmodemWatchdog_.stop();
    // The KTU checks the script once the file is in and answers an error as "ER" and the code
    // right behind its last ACK, without a line end; give those characters a moment to arrive
    // (a busy KTU, or a busy host, takes more than a tenth of a second).
    if (result == XModemSender::Completed)
        AwaitTransferEnd(300, [this] { EndXModemTransfer(); });
    else
        EndXModemTransfer();
}

void CommLink::TakeDownloadError() {
    const auto errorAt = [](const std::string& text) -> std::optional<MessageId> {
        const auto at = text.find("ER");
        if (at == std::string::npos) return std::nullopt;
        return ParseErrorCode(std::string_view(text).substr(at + 2, 2));
    };
    if (auto code = errorAt(lines_.PartialLine))
        lastError_ = *code;
    else if (auto lineCode = errorAt(lines_.LastLine))
        lastError_ = *lineCode;
}

void CommLink::EndXModemTransfer() {
    if (activity_ != LinkActivity::Transferring) return;
    TakeDownloadError();
    Finish(nullptr);
}

void CommLink::OnXModemWatchdog() {
    replyTimedOut_ = false;
    if (activity_ != LinkActivity::Transferring || !xmodem_.Active()) return;
    cancelProtocolOnIdle_ = true;
    lastError_ = msg::ComErr10;
    ScheduleIdle();
}

void CommLink::StartAsciiTransfer() {
    if (abortRequested_) {
        lastError_ = msg::ComErr04;
        return Finish(nullptr);
    }
    SetActivity(LinkActivity::Transferring);
    sentCount_ = 0;
    lastSentChar_ = 0;
    fileSize_ = 0;
    thread_ = std::make_unique<AThread>(this, downloadFileName_);
    thread_->Start();
}

void CommLink::AsciiBegin() {
    if (thread_ && !thread_->StopRequested()) lastError_ = 0;
    FlushLink();
    initialOutputFree_ = port_->OutputFree();
}

void CommLink::AsciiFileOpened(std::int64_t size) { fileSize_ = size; }

void CommLink::AsciiFileError(int code) { lastError_ = code; }

int CommLink::SendChar(char c, AThread* thread) {
    if (!port_->IsOpen()) {
        lastError_ = msg::ComErr06;
        thread->RequestStop();
        return 0;
    }
    if (port_->OutputFree() < 1) {
        // Flow control holds the line; the worker tries again, and the stop command stays usable.
        port_->Push();
        return 0;
    }
    port_->Write(&c, 1);
    lastSentChar_ = c;
    ++sentCount_;
    if (sentCount_ % 500 == 0) {
        if (fileSize_ > 0) {
            const int percent = static_cast<int>(sentCount_ * 100 / fileSize_);
            Notify([&](CommObserver& o) { o.ProgressChanged(percent); });
        }
        ToggleIndicator("Downloading", IndicatorColour::Aqua);
    }
    if (lines_.LastLine.size() >= 2 && lines_.LastLine.compare(0, 2, "ER") == 0) {
        lastError_ = ParseErrorCode(CodeCharacters(lines_.LastLine));
        thread->RequestStop();
    }
    return 1;
}

void CommLink::AsciiStoppedWaitingForRoom() { lastError_ = msg::ComErr06; }

void CommLink::AsciiSent() {
    // The progress is shown every 500 characters; the last part of the file completes it.
    if (fileSize_ > 0 && sentCount_ % 500 != 0) {
        const int percent = static_cast<int>(sentCount_ * 100 / fileSize_);
        Notify([&](CommObserver& o) { o.ProgressChanged(percent); });
    }
}

bool CommLink::WaitForDrain() {
    const bool drained = !port_->IsOpen() || port_->OutputFree() == initialOutputFree_;
    if (!drained) {
        port_->Push();
        ToggleIndicator("Please Wait...", IndicatorColour::Fuchsia);
    }
    return drained;
}

void CommLink::AsciiEnded(AThread* thread) {
    if (thread_.get() != thread) return;
    const bool stopped = thread->StopRequested();
    // A download that was stopped or refused leaves the rest of the file unsent.
    if (stopped) port_->DiscardOutput();
    // The thread object is in the middle of its own notification: it goes at a later turn.
    thread_.release();
    if (stopped || lastError_ != 0) {
        thread->deleteLater();
        return Finish(thread);
    }
    // The whole file has left the host, but the KTU may still be reading it: an error it finds
    // in the last lines (or a memory overflow it reported while the host was still queueing the
    // file) comes as an "ER" line a moment later, as after an XModem transfer.
    auto end = [this, thread] {
        thread->deleteLater();
        if (activity_ != LinkActivity::Transferring) return;
        if (lastError_ == 0) TakeDownloadError();
        Finish(thread);
    };
    // A status command behind a file whose last line is unfinished would become part of it.
    if (lastSentChar_ == '\n' || lastSentChar_ == '\r')
        AwaitTransferEnd(300, std::move(end));
    else
        After(300, std::move(end));
}

// ---------------------------------------------------------------------------------------------
// Stop, finish, idle

int CommLink::Abort() {
    lastError_ = 0;
    switch (activity_) {
    case LinkActivity::Starting:
        abortRequested_ = true;
        return 0;
    case LinkActivity::Transferring:
        if (thread_) thread_->RequestStop();
        lastError_ = msg::ComErr04;
        xmodem_.Cancel();
        return msg::ComErr04;
    case LinkActivity::Running:
        // The "AT" of the status check makes the KTU answer "TA", which ends the run with
        // COM ERR 05 through the line handling; the run is reported once the check has finished.
        SetActivity(LinkActivity::Stopping);
        StartStatusCheck([this](bool passed) { StopCheckEnded(passed); });
        return 0;
    case LinkActivity::Idle:
    case LinkActivity::Stopping:
    case LinkActivity::Confirming:
        return 0;
    }
    return 0;
}

void CommLink::StopCheckEnded(bool passed) {
    if (!passed && checkError_ != 0 && checkError_ != msg::ComErr05 && checkError_ < msg::KtuErr01)
        Notify([](CommObserver& o) { o.HazardWarningShown(HazardText); });
    if (activity_ == LinkActivity::Stopping) {
        if (!passed) {
            // The stop is not confirmed: the run goes on until it ends by itself, at the latest
            // on its watchdog.
            SetActivity(LinkActivity::Running);
            return;
        }
        // No "TA" came, but the KTU says no test runs (ER08): the run is over.
        runWatchdog_.stop();
        runningMark_ = false;
        lastError_ = msg::ComErr05;
        resultLines_.clear();
    } else if (activity_ == LinkActivity::Confirming) {
        resultLines_ = std::move(stoppedRunLines_);
    }
    stoppedRunLines_.clear();
    Finish(nullptr);
}

void CommLink::Finish(QObject* sender) {
    if (activity_ == LinkActivity::Idle) return;
    SetIndicator("Ready", IndicatorColour::ButtonFace);
    indicatorToggle_ = false;
    Notify([](CommObserver& o) { o.WindowHidden(); });
    Notify([](CommObserver& o) { o.TestStatusButtonPressed(false); });
    abortRequested_ = false;
    kind_ = ActivityKind::None;
    runWatchdog_.stop();
    xmodemWatchdog_.stop();
    SetActivity(LinkActivity::Idle);
    // The handler runs from the event loop, not from inside the port's read handler or a timer,
    // so it may start the next activity at once.
    CompletionHandler handler = std::move(onComplete_);
    onComplete_ = nullptr;
    const int code = lastError_;
    QMetaObject::invokeMethod(
        this,
        [this, handler = std::move(handler), sender, code] {
            emit ActivityFinished(code);
            if (handler) handler(sender, code);
        },
        Qt::QueuedConnection);
}

void CommLink::ScheduleIdle() {
    if (idleScheduled_) return;
    idleScheduled_ = true;
    QTimer::singleShot(0, this, &CommLink::AppIdle);
}

void CommLink::AppIdle() {
    idleScheduled_ = false;
    if (cancelProtocolOnIdle_ && xmodem_.Active()) xmodem_.Cancel();
    Notify([](CommObserver& o) { o.IdleMoment(); });
}

}  // namespace kov
