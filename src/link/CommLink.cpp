#include "link/CommLink.h"

#include "link/AThread.h"
#include "model/Text.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QSerialPort>

#include <algorithm>
#include <termios.h>

namespace kov {

namespace {

constexpr const char* CRLF = "\r\n";

const char* const HazardText =
    "Hazardous voltages may be present!  Unable to\r\nverify that KTU has stopped running active test.\r\n"
    "Remove KTU power before handling any of the\r\ntest apparatus.";

QSerialPort::Parity ToParity(std::uint8_t parity) {
    switch (parity) {
    case 1: return QSerialPort::OddParity;
    case 2: return QSerialPort::EvenParity;
    case 3: return QSerialPort::MarkParity;
    case 4: return QSerialPort::SpaceParity;
    default: return QSerialPort::NoParity;
    }
}

QSerialPort::DataBits ToDataBits(std::uint16_t bits) {
    switch (bits) {
    case 5: return QSerialPort::Data5;
    case 6: return QSerialPort::Data6;
    case 7: return QSerialPort::Data7;
    default: return QSerialPort::Data8;
    }
}

}  // namespace

CommLink::CommLink(QObject* parent)
    : QObject(parent),
      port_(new QSerialPort(this)),
      xmodem_([this](const QByteArray& bytes) { port_->write(bytes); }, this) {
    for (QTimer* timer : {&replyTimer_, &runWatchdog_, &xmodemWatchdog_}) timer->setSingleShot(true);
    connect(&replyTimer_, &QTimer::timeout, this, &CommLink::OnReplyTimer);
    connect(&runWatchdog_, &QTimer::timeout, this, &CommLink::OnRunWatchdog);
    connect(&xmodemWatchdog_, &QTimer::timeout, this, &CommLink::OnXModemWatchdog);
    connect(port_, &QSerialPort::readyRead, this, &CommLink::OnReadyRead);
    connect(port_, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError error) {
        // A vanished device (adapter unplugged, simulator ended) is reopened by the next activity.
        if (error == QSerialPort::ResourceError && port_->isOpen()) port_->close();
    });
    connect(&xmodem_, &XModemSender::Status, this, &CommLink::OnXModemStatus);
    connect(&xmodem_, &XModemSender::Error, this, &CommLink::OnXModemError);
    connect(&xmodem_, &XModemSender::Finished, this, &CommLink::OnXModemFinished);
}

CommLink::~CommLink() {
    destroying_ = true;
    // The worker waits on this thread for every hand-over; let it run out before the port goes.
    if (thread_) {
        AThread* thread = thread_;
        thread->requestInterruption();
        while (thread_ && !thread->isFinished())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        thread->wait();
    }
    xmodem_.disconnect(this);
    if (port_->isOpen()) port_->close();
}

void CommLink::SetSettings(const CommSettings& settings) { settings_ = settings; }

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
        const std::string name = QFileInfo(QString::fromStdString(downloadFileName_)).fileName().toStdString();
        caption_ = UpperCase(name) == "TEMP.RTP" ? "Untitled" : name;
    }
    Notify([&](CommObserver& o) { o.CaptionChanged(caption_); });
}

void CommLink::ShowDownloadStep(const std::string& text) {
    Notify([&](CommObserver& o) { o.DownloadStepChanged(text); });
}

// ---------------------------------------------------------------------------------------------
// Protocol layer

bool CommLink::OpenPort() {
    if (port_->isOpen()) port_->close();
    port_->setPortName(QString::fromStdString(PortDevice(settings_)));
    port_->setBaudRate(settings_.BaudRate);
    port_->setParity(ToParity(settings_.Parity));
    port_->setStopBits(settings_.StopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop);
    port_->setDataBits(ToDataBits(settings_.DataBits));
    // XON/XOFF both ways; CTS handshake is added below, as the KTU holds CTS off while it is busy.
    port_->setFlowControl(QSerialPort::SoftwareControl);
    port_->setReadBufferSize(0);
    if (!port_->open(QIODevice::ReadWrite)) {
        lastError_ = msg::ComErr01;
        return false;
    }
    termios settings{};
    const int fd = static_cast<int>(port_->handle());
    if (fd >= 0 && ::tcgetattr(fd, &settings) == 0) {
        settings.c_cflag |= CRTSCTS;
        ::tcsetattr(fd, TCSANOW, &settings);  // a pseudo-terminal has no CTS and ignores it
    }
    return true;
}

void CommLink::ClosePort() {
    if (!port_->isOpen()) return;
    port_->close();
    if (port_->isOpen()) {
        lastError_ = msg::ComErr14;
        const std::string text = LoadMessage(msg::ComErr14);
        Notify([&](CommObserver& o) { o.PortCloseFailed(text); });
    }
}

bool CommLink::PortOpen() const { return port_->isOpen(); }

void CommLink::FlushLink() {
    if (port_->isOpen()) port_->clear(QSerialPort::AllDirections);
    lines_.Clear();
    resultLines_.clear();
    Notify([](CommObserver& o) { o.ResultLinesCleared(); });
}

int CommLink::OutputFree() const {
    return OutputBufferSize - static_cast<int>(std::min<qint64>(port_->bytesToWrite(), OutputBufferSize));
}

int CommLink::SendCommand(const std::string& text) {
    if (!port_->isOpen()) return msg::ComErr13;
    if (OutputFree() < static_cast<int>(text.size())) return msg::ComErr06;
    if (port_->write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()))
        return msg::ComErr13;
    Notify([&](CommObserver& o) { o.CommandSent(text); });
    return 0;
}

int CommLink::SendLiveCommand(const std::string& text) {
    if (downloading_) return msg::ComErr11;
    if (!port_->isOpen() && !OpenPort()) return lastError_;
    return SendCommand(text);
}

void CommLink::WaitForEvents(int maxMilliseconds) {
    // Waits for the next event, at most maxMilliseconds. processEvents rather than a nested
    // QEventLoop: a quit of the application must not turn every later wait into a busy loop.
    QTimer wake;
    wake.setSingleShot(true);
    wake.start(std::max(1, maxMilliseconds));
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void CommLink::Pause(int milliseconds) {
    QDeadlineTimer deadline(std::abs(milliseconds));
    while (!deadline.hasExpired()) WaitForEvents(static_cast<int>(deadline.remainingTime()));
}

void CommLink::ArmTimer(QTimer& timer) {
    timer.start(static_cast<int>(std::max<std::int64_t>(1, TicksToMilliseconds(settings_.TransferTimeoutTicks))));
}

bool CommLink::CheckStatus() {
    Pause(100);
    bool result = true;
    replyTimedOut_ = false;
    ArmTimer(replyTimer_);

    // Stop any running test: "TC"/"TA" when one ran, "ER08" when none did.
    do {
        FlushLink();
        lastError_ = SendCommand("AT");
        Pause(50);
        lastError_ = SendCommand(CRLF);
        Pause(500);
        if (Contains(lines_.LastLine, "ER08")) break;
    } while (!Contains(lines_.LastLine, "TC") && !Contains(lines_.LastLine, "TA") && !replyTimedOut_ &&
             lastError_ == 0);
    if (result && lastError_ != 0) result = false;
    replyTimer_.stop();
    if (result && replyTimedOut_) {
        lastError_ = msg::ComErr07;
        result = false;
    }

    if (result) {
        replyTimedOut_ = false;
        FlushLink();
        ArmTimer(replyTimer_);
        do {
            FlushLink();
            lastError_ = SendCommand("ST");
            Pause(100);
            lastError_ = SendCommand(CRLF);
            Pause(500);
            if (Contains(lines_.LastLine, "ER")) break;
        } while (!Contains(lines_.LastLine, "ST") && !replyTimedOut_ && lastError_ == 0);
        if (result && lastError_ != 0) result = false;
        replyTimer_.stop();
        if (result && replyTimedOut_) {
            lastError_ = msg::ComErr07;
            result = false;
        }
    }

    if (result && Contains(lines_.LastLine, "ER")) {
        lastError_ = ParseErrorCode(CodeCharacters(lines_.LastLine));
        result = false;
    }
    if (result && Contains(lines_.LastLine, "ST") && StatusReportsFailure(lines_.LastLine)) {
        lastError_ = msg::ComErr09;
        result = false;
    }
    return result;
}

int CommLink::QueryFirmwareVersion() {
    FlushLink();
    lastError_ = SendCommand(std::string("RV") + CRLF);
    if (lastError_ != 0) return 0;
    replyTimedOut_ = false;
    ArmTimer(replyTimer_);
    while (!Contains(lines_.LastLine, "ER") && !Contains(lines_.LastLine, "R") && !replyTimedOut_)
        WaitForEvents(100);
    replyTimer_.stop();
    if (Contains(lines_.LastLine, "ER") || replyTimedOut_) return 0;
    const auto reply = ReadFirmwareReply(lines_.LastLine);
    if (!reply) return 0;
    Notify([&](CommObserver& o) { o.FirmwareShown(reply->PanelText); });
    return reply->Version;
}

void CommLink::OnReadyRead() {
    const QByteArray bytes = port_->readAll();
    for (const char c : bytes) {
        if (lines_.Feed(c)) OnLine();
    }
    // The transfer sees every byte too; it picks out its own answers.
    if (xmodem_.Active()) xmodem_.Receive(bytes.constData(), bytes.size());
}

void CommLink::OnLine() {
    const std::string line = lines_.LastLine;
    Notify([&](CommObserver& o) { o.LineReceived(line); });
    if (!collecting_) return;
    if (!frontPanelOpen_) {
        resultLines_.push_back(line);
        Notify([&](CommObserver& o) { o.ResultLineAdded(line); });
    }
    ProcessResultLine(line);
}

void CommLink::OnReplyTimer() { replyTimedOut_ = true; }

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
}

void CommLink::ProcessResultLine(const std::string& line) {
    ArmTimer(runWatchdog_);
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
                    collecting_ = false;
                }
            }
            break;
        case 'S':
            if (line[1] != 'T') ShowLiveFields(line, true, true, false);
            break;
        case 'T':
            if (line == "TC") {
                collecting_ = false;
            } else if (line == "TA") {
                lastError_ = msg::ComErr05;
                collecting_ = false;
            } else {
                ShowLiveFields(line, true, true, true);
            }
            break;
        default:
            break;
        }
    }
    if (!collecting_) {
        runWatchdog_.stop();
        runningMark_ = false;
        Finish(nullptr);
    }
}

void CommLink::OnRunWatchdog() {
    replyTimedOut_ = false;
    if (!collecting_) return;
    runningMark_ = false;
    lastError_ = msg::ComErr07;
    Finish(nullptr);
}

bool CommLink::Run(const std::string& caption, bool showStatus, CompletionHandler handler) {
    if (activity_) return false;
    activity_ = true;
    busy_ = true;
    onComplete_ = std::move(handler);
    lastError_ = 0;
    collecting_ = false;
    SetIndicator("Checking Status", IndicatorColour::Yellow);

    bool ok = port_->isOpen() || OpenPort();
    if (ok) ok = CheckStatus();
    SetIndicator("Checking Status", IndicatorColour::ButtonFace);
    if (ok) {
        busy_ = false;
        if (abortRequested_) {
            lastError_ = msg::ComErr05;
            ok = false;
        }
    }
    if (ok) {
        FlushLink();
        lastError_ = SendCommand(std::string("ET") + CRLF);
        ok = lastError_ == 0;
    }
    if (ok) {
        collecting_ = true;
        ArmTimer(runWatchdog_);
    }
    if (ok && showStatus) {
        ResetRunDisplay();
        ShowRunPanel();
        Notify([](CommObserver& o) { o.TestStatusButtonPressed(true); });
        SetCaption(caption);
    }
    if (!ok) {
        resultLines_.clear();
        Finish(nullptr);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Download

bool CommLink::Download(const std::string& fileName, const std::string& caption, CompletionHandler handler,
                        bool showPanel) {
    if (activity_) return false;
    activity_ = true;
    busy_ = true;
    onComplete_ = std::move(handler);
    downloadFileName_ = fileName;
    lastError_ = 0;
    SetCaption(caption);
    if (showPanel) Notify([](CommObserver& o) { o.DownloadPanelShown(); });

    ShowDownloadStep("Opening PC com port...");
    if (!port_->isOpen() && !OpenPort()) {
        lastError_ = msg::ComErr01;
        Finish(nullptr);
        return true;
    }
    ShowDownloadStep("Checking KTU status...");
    SetIndicator("Checking Status", IndicatorColour::Yellow);
    if (!CheckStatus()) {
        Finish(nullptr);
        return true;
    }
    ShowDownloadStep("Checking KTU firmware version...");
    SetIndicator("Checking Version", IndicatorColour::ButtonFace);
    firmwareVersion_ = QueryFirmwareVersion();

    const bool useXModem = settings_.Protocol == ProtocolXModem && firmwareVersion_ >= 102;
    downloadProtocol_ = useXModem ? "XModem" : "ASCII";
    ShowDownloadStep("Downloading Test to KTU using:");
    Notify([&](CommObserver& o) { o.ProtocolShown(downloadProtocol_); });
    if (useXModem)
        StartXModemTransfer();
    else
        StartAsciiTransfer();
    return true;
}

void CommLink::StartXModemTransfer() {
    downloading_ = true;
    cancelProtocolOnIdle_ = false;
    lastBlockNumber_ = 0;
    QFile file(QString::fromStdString(downloadFileName_));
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
            busy_ = false;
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
    // right behind its last ACK; give those characters a moment to arrive.
    if (result == XModemSender::Completed)
        QTimer::singleShot(150, this, [this] { EndXModemTransfer(); });
    else
        EndXModemTransfer();
}

void CommLink::EndXModemTransfer() {
    if (!downloading_) return;
    const auto errorAt = [](const std::string& text) -> std::optional<MessageId> {
        const auto at = text.find("ER");
        if (at == std::string::npos) return std::nullopt;
        return ParseErrorCode(std::string_view(text).substr(at + 2, 2));
    };
    if (auto code = errorAt(lines_.PartialLine))
        lastError_ = *code;
    else if (auto lineCode = errorAt(lines_.LastLine))
        lastError_ = *lineCode;
    Finish(nullptr);
}

void CommLink::OnXModemWatchdog() {
    replyTimedOut_ = false;
    if (!downloading_ || !xmodem_.Active()) return;
    cancelProtocolOnIdle_ = true;
    lastError_ = msg::ComErr10;
    ScheduleIdle();
}

void CommLink::StartAsciiTransfer() {
    if (abortRequested_) {
        lastError_ = msg::ComErr04;
        Finish(nullptr);
        return;
    }
    downloading_ = true;
    sentCount_ = 0;
    auto* thread = new AThread(this, downloadFileName_);
    thread_ = thread;
    connect(thread, &QThread::finished, this, [this, thread] {
        thread_ = nullptr;
        if (!destroying_) Finish(thread);
    });
    thread->start(QThread::NormalPriority);
    busy_ = false;
}

void CommLink::AsciiBegin() {
    if (thread_ && !thread_->isInterruptionRequested()) lastError_ = 0;
    FlushLink();
    initialOutputFree_ = OutputFree();
}

void CommLink::SendChar(char c, AThread* thread) {
    while (OutputFree() < 1) {
        // Flow control holds the line; keep the stop command usable while waiting for room.
        if (thread->isInterruptionRequested() || !port_->isOpen()) {
            lastError_ = msg::ComErr06;
            thread->requestInterruption();
            return;
        }
        port_->waitForBytesWritten(0);
        WaitForEvents(20);
    }
    port_->write(&c, 1);
    ++sentCount_;
    thread->sentCount_ = sentCount_;
    if (sentCount_ % 500 == 0) {
        if (fileSize_ > 0) {
            const int percent = static_cast<int>(sentCount_ * 100 / fileSize_);
            Notify([&](CommObserver& o) { o.ProgressChanged(percent); });
        }
        ToggleIndicator("Downloading", IndicatorColour::Aqua);
    }
    if (lines_.LastLine.size() >= 2 && lines_.LastLine.compare(0, 2, "ER") == 0) {
        lastError_ = ParseErrorCode(CodeCharacters(lines_.LastLine));
        thread->requestInterruption();
    }
}

bool CommLink::WaitForDrain() {
    const bool drained = !port_->isOpen() || OutputFree() == initialOutputFree_;
    if (!drained) ToggleIndicator("Please Wait...", IndicatorColour::Fuchsia);
    return drained;
}

// ---------------------------------------------------------------------------------------------
// Stop, finish, idle

int CommLink::Abort() {
    lastError_ = 0;
    if (busy_) {
        abortRequested_ = true;
        return 0;
    }
    if (!downloading_ && !collecting_) return 0;
    if (downloading_) {
        if (thread_) thread_->requestInterruption();
        lastError_ = msg::ComErr04;
        xmodem_.Cancel();
        return msg::ComErr04;
    }
    // The "AT" makes the KTU answer "TA", which ends the run with COM ERR 05 through the line handling.
    if (!CheckStatus() && lastError_ != 0 && lastError_ != msg::ComErr05 && lastError_ < msg::KtuErr01) {
        Notify([](CommObserver& o) { o.HazardWarningShown(HazardText); });
    }
    return 0;
}

void CommLink::Finish(QObject* sender) {
    if (!activity_) return;
    SetIndicator("Ready", IndicatorColour::ButtonFace);
    indicatorToggle_ = false;
    Notify([](CommObserver& o) { o.WindowHidden(); });
    Notify([](CommObserver& o) { o.TestStatusButtonPressed(false); });
    abortRequested_ = busy_ = collecting_ = downloading_ = false;
    activity_ = false;
    runWatchdog_.stop();
    xmodemWatchdog_.stop();
    // The handler runs from the event loop, not from inside the port's read handler or a timer,
    // so it may start the next activity at once.
    CompletionHandler handler = std::move(onComplete_);
    onComplete_ = nullptr;
    const int code = lastError_;
    if (handler)
        QMetaObject::invokeMethod(
            this, [handler = std::move(handler), sender, code] { handler(sender, code); }, Qt::QueuedConnection);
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
