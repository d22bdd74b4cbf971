/*
 * Connects the download and run subcommands to CommLink. It parses the line options and owns a Qt
 * application when none exists yet, together with the link, an optional virtual KTU and a
 * RunSeries; ConsoleObserver prints progress on stderr. Download and Run start an asynchronous
 * activity, then spin a local QEventLoop until a callback sets a done flag and calls Wake. Stop
 * signals use a self-pipe: the handler only records the signal and writes one byte. A
 * QSocketNotifier on the read end then stops the series from inside the event loop.
 */
#include "cli/LinkSession.h"

#include "cli/Arguments.h"
#include "link/CommObserver.h"
#include "link/VirtualKtu.h"
#include "model/RTA_Test.h"
#include "model/Text.h"
#include "settings/QtText.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <iostream>
#include <unistd.h>

namespace kov::cli {

namespace {

// The self-pipe. The signal handler writes to index 1 and the notifier reads index 0; both stay -1
// until the first session creates them, and later sessions reuse them.
int stopPipe[2] = {-1, -1};
// The signal that asked the program to end (SIGINT, SIGTERM or SIGHUP), 0 while none did.
volatile std::sig_atomic_t caughtSignal = 0;
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Only steps allowed in a signal handler are taken here: a store to a sig_atomic_t and a one-byte
// write to a non-blocking pipe, so a full pipe cannot block. The stop work itself happens later,
// in the notifier's slot.
void OnStopSignal(int number) {
    caughtSignal = number;
    const char c = static_cast<char>(number);
    (void)!::write(stopPipe[1], &c, 1);
    // The same signal again ends the program at once.
    std::signal(number, SIG_DFL);
}

// Live progress on stderr: the download steps, then every state the test enters with the test
// time it entered it at, and the test time in between (in place on a terminal, at most five
// updates a second).
class ConsoleObserver : public CommObserver {
public:
    void DownloadStepChanged(const std::string& text) override { Line(text); }
    void ProtocolShown(const std::string& name) override {
        Line("Protocol: " + name);
        lastPercent_ = -1;
    }
    void ProgressChanged(int percent) override {
        // Prints only when the tens digit changes, or at 100 %, and never the same percent twice.
        // From -1, the values 3, 7, 12, 15 and 100 print only 12 and 100, because -1 / 10 is 0 in
        // C++.
        if (percent / 10 == lastPercent_ / 10 && percent != 100) return;
        if (percent == lastPercent_) return;
        lastPercent_ = percent;
        Live("Downloaded " + std::to_string(percent) + " %");
    }
    void FirmwareShown(const std::string& text) override { Line(text); }
    // Holds the state just shown until its state line arrives, so TimeShown does not show a time
    // under the previous state number.
    void StateShown(int state) override { lineState_ = state; }
    void TimeShown(const std::string& text) override {
        time_ = Trim(text);
        // The live line is refreshed only when no state is pending or the pending state is the one
        // already displayed.
        if (lineState_ < 0 || lineState_ == state_) ShowRun(false);
    }
    void StateLineShown(int state, std::uint32_t) override {
        lineState_ = -1;
        if (state == state_) return;
        // A new state: shown at once, with the time this very line gives, never dropped.
        state_ = state;
        Line("State " + std::to_string(state_) + "   Test time " + time_);
        // Restarting the clock here makes the next throttled time update wait a full 200 ms after
        // the new state's line.
        clock_.start();
    }
    void RunPanelShown() override {
        // Clears the previous run's state and time so that the first updates of this run start
        // from "-".
        state_ = -1;
        lineState_ = -1;
        time_.clear();
        Line("Test running");
    }
    void WindowHidden() override {
        // Forces one last live line with the final state and time, when there is any, before the
        // line is closed.
        if (state_ >= 0 || !time_.empty()) ShowRun(true);
        EndLive();
    }
    void TransferErrorShown(const std::string& text) override { Line(text); }
    void HazardWarningShown(const std::string& text) override {
        // Line breaks become spaces so the warning stays on one stderr line; '\a' rings the
        // terminal bell.
        std::string flat = text;
        for (char& c : flat)
            if (c == '\r' || c == '\n') c = ' ';
        std::cerr << '\a';
        Line("WARNING: " + flat);
    }
    void PortCloseFailed(const std::string& text) override { Line(text); }

    void Line(const std::string& text) {
        // A pending live line is closed first, so a permanent line never overwrites it.
        EndLive();
        std::cerr << text << std::endl;
    }

private:
    void ShowRun(bool force) {
        // The 200 ms throttle gives at most five updates a second; force bypasses it. The clock is
        // invalid before its first start, so the first update always goes through.
        if (!force && clock_.isValid() && clock_.elapsed() < 200) return;
        clock_.start();
        Live("State " + (state_ >= 0 ? std::to_string(state_) : std::string("-")) + "   Test time " +
             (time_.empty() ? std::string("-") : time_));
    }
    void Live(const std::string& text) {
        if (terminal_) {
            // On a terminal, a carriage return plus the erase-to-end-of-line sequence rewrites the
            // same line. Otherwise each update becomes its own line.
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

    // Whether stderr (descriptor 2) is a terminal is decided once, when the observer is built.
    bool terminal_ = ::isatty(2);
    bool live_ = false;
    int lastPercent_ = -1;
    int state_ = -1;
    int lineState_ = -1;
    std::string time_;
    QElapsedTimer clock_;
};

}  // namespace

// --virtual and --port cannot be used together; without --virtual a non-empty --port is required.
// The timeout default is recomputed from the baud rate after --baud is read, so --timeout-ticks,
// read last, overrides it. With --baud 9600 alone, the ticks become
// StartupTransferTimeoutTicks(9600).
bool ReadLinkOptions(const Arguments& parsed, CommSettings& settings, std::string& problem) {
    const auto port = parsed.Value("--port");
    if (parsed.Has("--virtual")) {
        if (port) {
            problem = "--port and --virtual exclude each other";
            return false;
        }
    } else if (!port || port->empty()) {
        problem = "--port DEV missing";
        return false;
    } else {
        settings.PortName = PortDeviceFromText(*port);
    }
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

// argc and argv live as long as the QCoreApplication, which keeps references to them for its whole
// lifetime.
struct LinkSession::Impl {
    int argc = 1;
    char name[16] = "kov8130-cli";
    char* argv[2] = {name, nullptr};
    std::unique_ptr<QCoreApplication> app;
    std::unique_ptr<VirtualKtu> virtualKtu;
    std::unique_ptr<CommLink> link;
    std::unique_ptr<RunSeries> series;
    ConsoleObserver console;
    std::unique_ptr<QSocketNotifier> interrupt;
    bool stopped = false;
    QEventLoop* loop = nullptr;

    // The tool's own event loop, until done() says the activity is over (Wake() checks again).
    void Loop(const std::function<bool()>& done) {
        // stopped is cleared at the start of each activity, so Stopped() reflects only the latest
        // activity.
        stopped = false;
        QEventLoop events;
        loop = &events;
        // done() is checked before exec because the completion callback may already have fired,
        // when loop was still null and Wake did nothing. Without this check, the loop would wait
        // forever.
        if (!done()) events.exec();
        loop = nullptr;
    }
    void Wake() {
        if (loop) loop->quit();
    }
};

LinkSession::LinkSession(const CommSettings& settings, bool useVirtual, const std::string& relayModel)
    : impl_(std::make_unique<Impl>()) {
    // An application object is created only when none exists, and it is destroyed together with
    // Impl.
    if (!QCoreApplication::instance()) impl_->app = std::make_unique<QCoreApplication>(impl_->argc, impl_->argv);
    impl_->link = std::make_unique<CommLink>();
    impl_->link->SetSettings(settings);
    if (useVirtual) {
        impl_->virtualKtu = std::make_unique<VirtualKtu>();
        const QString relay = relayModel.empty()
                                  ? QCoreApplication::applicationDirPath() + QStringLiteral("/ktu-sim-relay.txt")
                                  : PathToQt(relayModel);
        // An explicit relay model is always passed on; the default file beside the program is
        // passed only when it exists, otherwise ktu-sim gets no --relay.
        if (!relayModel.empty() || QFileInfo::exists(relay))
            impl_->virtualKtu->SetArguments({QStringLiteral("--relay"), relay});
        QObject::connect(impl_->virtualKtu.get(), &VirtualKtu::Failed, [this](const QString& reason) {
            impl_->console.Line(ConsoleFromQt(reason));
        });
        impl_->link->UseVirtualKtu(impl_->virtualKtu.get());
    }
    impl_->series = std::make_unique<RunSeries>(*impl_->link);
    impl_->link->AddObserver(&impl_->console);
    // The pipe is created once per process. Both ends are non-blocking, so neither the handler's
    // write nor the drain loop in the slot can block.
    if (stopPipe[0] < 0 && ::pipe(stopPipe) == 0) {
        ::fcntl(stopPipe[0], F_SETFL, O_NONBLOCK);
        ::fcntl(stopPipe[1], F_SETFL, O_NONBLOCK);
    }
    // Ctrl-C, a terminal hung up and a request to end all stop the KTU with its abort sequence, for
    // as long as the session lasts; the virtual KTU's folder then goes as the session ends.
    caughtSignal = 0;
    // caughtSignal is cleared for each new session, and the handlers stay installed until the
    // destructor restores the defaults.
    for (const int number : kStopSignals) std::signal(number, OnStopSignal);
    impl_->interrupt = std::make_unique<QSocketNotifier>(stopPipe[0], QSocketNotifier::Read);
    QObject::connect(impl_->interrupt.get(), &QSocketNotifier::activated, [this] {
        char buffer[16];
        // Drains every queued byte, since several signals may have arrived before the notifier
        // fired.
        while (::read(stopPipe[0], buffer, sizeof buffer) > 0) {
        }
        impl_->stopped = true;
        impl_->console.Line("Stopping...");
        impl_->series->Stop();
    });
}

LinkSession::~LinkSession() {
    // Default handlers come back first. The notifier goes next because its slot uses the series,
    // then the series before the link it was built on, and the virtual KTU last because the link
    // uses it. The pipe stays open for later sessions.
    for (const int number : kStopSignals) std::signal(number, SIG_DFL);
    impl_->interrupt.reset();
    impl_->series.reset();
    impl_->link.reset();
    impl_->virtualKtu.reset();
}

CommLink& LinkSession::Link() { return *impl_->link; }

bool LinkSession::Stopped() const { return impl_->stopped; }

int LinkSession::StopSignal() const { return caughtSignal; }

void LinkSession::StopSeries() { impl_->series->Stop(); }

int LinkSession::Download(const std::string& fileName, const std::string& caption) {
    bool done = false;
    int code = 0;
    // If the link refuses to start the transfer, ComErr13 is returned at once; otherwise the
    // callback stores the result and wakes the loop.
    if (!impl_->link->Download(fileName, caption, [&](QObject*, int result) {
            done = true;
            code = result;
            impl_->Wake();
        }, true))
        return msg::ComErr13;
    impl_->Loop([&] { return done; });
    return code;
}

int LinkSession::Run(RTA_Test& test, const RunSeriesOptions& options,
                     const std::function<void(const RunOutcome&)>& onRun) {
    bool done = false;
    int code = 0;
    RunSeries& series = *impl_->series;
    // The connections below are tied to this local object, so they are dropped when Run returns
    // and no lambda touches these locals afterwards.
    QObject context;
    QObject::connect(&series, &RunSeries::RunStarted, &context, [&](int run, bool) {
        // The run number is printed only for series of more than one run.
        if (options.Times > 1) impl_->console.Line("Test Run Count: " + std::to_string(run));
    });
    QObject::connect(&series, &RunSeries::RunFinished, &context, [&](const RunOutcome& outcome) { onRun(outcome); });
    QObject::connect(&series, &RunSeries::SeriesEnded, &context, [&](int, int result) {
        done = true;
        code = result;
        impl_->Wake();
    });
    // Asked to end before the series began: the KTU is not started.
    if (caughtSignal != 0) return 0;
    // ComErr13 is returned when the series does not start; otherwise the code is the one passed to
    // SeriesEnded.
    if (!series.Start(test, options)) return msg::ComErr13;
    impl_->Loop([&] { return done; });
    return code;
}

}  // namespace kov::cli
