#include "cli/LinkSession.h"

#include "cli/Arguments.h"
#include "link/CommObserver.h"
#include "model/Text.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <iostream>
#include <unistd.h>

namespace kov::cli {

namespace {

int stopPipe[2] = {-1, -1};

void OnInterrupt(int) {
    const char c = 1;
    (void)!::write(stopPipe[1], &c, 1);
    // A second Ctrl-C ends the program at once.
    std::signal(SIGINT, SIG_DFL);
}

// Live progress on stderr: the download steps, then state and test time while the test runs.
class ConsoleObserver : public CommObserver {
public:
    void DownloadStepChanged(const std::string& text) override { Line(text); }
    void ProtocolShown(const std::string& name) override {
        Line("Protocol: " + name);
        lastPercent_ = -1;
    }
    void ProgressChanged(int percent) override {
        if (percent / 10 == lastPercent_ / 10 && percent != 100) return;
        lastPercent_ = percent;
        Live("Downloaded " + std::to_string(percent) + " %");
    }
    void FirmwareShown(const std::string& text) override { Line(text); }
    void StateShown(int state) override {
        state_ = state;
        ShowRun(false);
    }
    void TimeShown(const std::string& text) override {
        time_ = Trim(text);
        ShowRun(false);
    }
    void RunPanelShown() override {
        state_ = -1;
        time_.clear();
        Line("Test running");
    }
    void WindowHidden() override {
        if (state_ >= 0 || !time_.empty()) ShowRun(true);
        EndLive();
    }
    void TransferErrorShown(const std::string& text) override { Line(text); }
    void HazardWarningShown(const std::string& text) override {
        std::string flat = text;
        for (char& c : flat)
            if (c == '\r' || c == '\n') c = ' ';
        std::cerr << '\a';
        Line("WARNING: " + flat);
    }
    void PortCloseFailed(const std::string& text) override { Line(text); }

    void Line(const std::string& text) {
        EndLive();
        std::cerr << text << std::endl;
    }

private:
    void ShowRun(bool force) {
        // At most five updates a second; a terminal gets them in place.
        if (!force && clock_.isValid() && clock_.elapsed() < 200) return;
        clock_.start();
        Live("State " + (state_ >= 0 ? std::to_string(state_) : std::string("-")) + "   Test time " +
             (time_.empty() ? std::string("-") : time_));
    }
    void Live(const std::string& text) {
        if (terminal_) {
            std::cerr << '\r' << text << "\x1b[K" << std::flush;
            live_ = true;
        } else {
            std::cerr << text << '\n';
        }
    }
    void EndLive() {
        if (live_) std::cerr << '\n';
        live_ = false;
    }

    bool terminal_ = ::isatty(2);
    bool live_ = false;
    int lastPercent_ = -1;
    int state_ = -1;
    std::string time_;
    QElapsedTimer clock_;
};

}  // namespace

bool ReadLinkOptions(const Arguments& parsed, CommSettings& settings, std::string& problem) {
    const auto port = parsed.Value("--port");
    if (!port || port->empty()) {
        problem = "--port DEV missing";
        return false;
    }
    settings.PortName = PortDeviceFromText(*port);
    if (const auto baud = parsed.Value("--baud")) {
        const auto value = ReadInteger(*baud);
        static constexpr int kRates[] = {300, 600, 1200, 2400, 4800, 9600, 19200, 38400};
        if (!value || std::find(std::begin(kRates), std::end(kRates), *value) == std::end(kRates)) {
            problem = "--baud must be one of 300, 600, 1200, 2400, 4800, 9600, 19200, 38400";
            return false;
        }
        settings.BaudRate = *value;
    }
    settings.TransferTimeoutTicks = StartupTransferTimeoutTicks(settings.BaudRate);
    if (const auto protocol = parsed.Value("--protocol")) {
        if (SameText(*protocol, "xmodem")) {
            settings.Protocol = ProtocolXModem;
        } else if (SameText(*protocol, "ascii")) {
            settings.Protocol = ProtocolAscii;
        } else {
            problem = "--protocol must be xmodem or ascii";
            return false;
        }
    }
    if (const auto ticks = parsed.Value("--timeout-ticks")) {
        const auto value = ReadInteger(*ticks);
        if (!value || *value < 1) {
            problem = "--timeout-ticks must be a positive number of ticks of 1/18.2 s";
            return false;
        }
        settings.TransferTimeoutTicks = *value;
    }
    return true;
}

struct LinkSession::Impl {
    int argc = 1;
    char name[16] = "kov8130-cli";
    char* argv[2] = {name, nullptr};
    std::unique_ptr<QCoreApplication> app;
    std::unique_ptr<CommLink> link;
    ConsoleObserver console;
    std::unique_ptr<QSocketNotifier> interrupt;
    bool stopped = false;

    int Wait(const std::function<bool(CommLink::CompletionHandler)>& start) {
        bool done = false;
        int code = 0;
        stopped = false;
        std::signal(SIGINT, OnInterrupt);
        if (!start([&](QObject*, int result) {
                done = true;
                code = result;
            })) {
            std::signal(SIGINT, SIG_DFL);
            return msg::ComErr13;
        }
        QTimer wake;
        wake.start(100);
        while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        std::signal(SIGINT, SIG_DFL);
        return code;
    }
};

LinkSession::LinkSession(const CommSettings& settings) : impl_(std::make_unique<Impl>()) {
    if (!QCoreApplication::instance()) impl_->app = std::make_unique<QCoreApplication>(impl_->argc, impl_->argv);
    impl_->link = std::make_unique<CommLink>();
    impl_->link->SetSettings(settings);
    impl_->link->AddObserver(&impl_->console);
    if (stopPipe[0] < 0 && ::pipe(stopPipe) == 0) {
        ::fcntl(stopPipe[0], F_SETFL, O_NONBLOCK);
        ::fcntl(stopPipe[1], F_SETFL, O_NONBLOCK);
    }
    impl_->interrupt = std::make_unique<QSocketNotifier>(stopPipe[0], QSocketNotifier::Read);
    QObject::connect(impl_->interrupt.get(), &QSocketNotifier::activated, [this] {
        char buffer[16];
        while (::read(stopPipe[0], buffer, sizeof buffer) > 0) {
        }
        impl_->stopped = true;
        impl_->console.Line("Stopping...");
        impl_->link->Abort();
    });
}

LinkSession::~LinkSession() {
    impl_->interrupt.reset();
    impl_->link.reset();
}

CommLink& LinkSession::Link() { return *impl_->link; }

bool LinkSession::Stopped() const { return impl_->stopped; }

int LinkSession::Download(const std::string& fileName, const std::string& caption) {
    return impl_->Wait([&](CommLink::CompletionHandler handler) {
        return impl_->link->Download(fileName, caption, std::move(handler), true);
    });
}

int LinkSession::Run(const std::string& caption) {
    return impl_->Wait([&](CommLink::CompletionHandler handler) {
        return impl_->link->Run(caption, true, std::move(handler));
    });
}

}  // namespace kov::cli
