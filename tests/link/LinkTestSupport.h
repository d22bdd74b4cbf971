#pragma once
// Shared by the link tests: the Qt application object, waiting with the event loop running, an
// observer that records what a window would show, and a completion recorder.

#include "link/CommLink.h"
#include "link/CommObserver.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace kov::test {

inline QCoreApplication& App() {
    static int argc = 1;
    static char name[] = "link-tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() ? QCoreApplication::instance()
                                                                 : new QCoreApplication(argc, argv);
    return *app;
}

// Runs the event loop until done() or the time is up; true when done() became true.
inline bool WaitUntil(const std::function<bool()>& done, int milliseconds) {
    App();
    QDeadlineTimer deadline(milliseconds);
    QTimer wake;  // never sleep past the deadline for want of events
    wake.start(20);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// The status check and the firmware query of a link that has nothing else under way, waited for
// with the event loop running.
inline bool CheckStatusNow(CommLink& link) {
    bool done = false, passed = false;
    if (!link.CheckStatus([&](bool result) {
            passed = result;
            done = true;
        }))
        return false;
    WaitUntil([&] { return done; }, 120000);
    return passed;
}

inline int QueryFirmwareVersionNow(CommLink& link) {
    bool done = false;
    int version = -1;
    if (!link.QueryFirmwareVersion([&](int result) {
            version = result;
            done = true;
        }))
        return -1;
    WaitUntil([&] { return done; }, 120000);
    return version;
}

struct Completion {
    int calls = 0;
    int code = -1;
    QObject* sender = nullptr;
    CommLink::CompletionHandler Handler() {
        return [this](QObject* s, int c) {
            ++calls;
            code = c;
            sender = s;
        };
    }
    bool Wait(int milliseconds) {
        return WaitUntil([this] { return calls > 0; }, milliseconds);
    }
};

struct RecordingObserver : CommObserver {
    std::vector<std::string> steps, indicators, transferErrors, hazards, firmware, times, captions, protocols;
    std::vector<int> states;
    int lit[7] = {};  // 1..6: -1 never changed, else last state
    int hidden = 0;
    void CaptionChanged(const std::string& c) override { captions.push_back(c); }
    void DownloadStepChanged(const std::string& t) override { steps.push_back(t); }
    void ProtocolShown(const std::string& p) override { protocols.push_back(p); }
    void StatusIndicatorChanged(const std::string& t, IndicatorColour) override {
        if (indicators.empty() || indicators.back() != t) indicators.push_back(t);
    }
    void FirmwareShown(const std::string& t) override { firmware.push_back(t); }
    void TransferErrorShown(const std::string& t) override { transferErrors.push_back(t); }
    void HazardWarningShown(const std::string& t) override { hazards.push_back(t); }
    void StateShown(int n) override { states.push_back(n); }
    void TimeShown(const std::string& t) override { times.push_back(t); }
    void InputIndicatorChanged(int input, bool on) override { lit[input] = on ? 1 : 0; }
    void WindowHidden() override { ++hidden; }
};

// A short timer for tests: 18 ticks of 1/18.2 s are about one second.
inline CommSettings TestSettings(const std::string& port, std::int32_t ticks = 18) {
    CommSettings settings;
    settings.PortName = port;
    settings.BaudRate = 38400;
    settings.TransferTimeoutTicks = ticks;
    return settings;
}

inline std::string ReadWholeFile(const std::string& path) {
    std::string text;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buffer[65536];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
        std::fclose(f);
    }
    return text;
}

inline void WriteWholeFile(const std::string& path, const std::string& text) {
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
}

// A primitive script of about `bytes` bytes, LF line ends, upper-case hexadecimal like the compiler's.
inline std::string SampleScript(std::size_t bytes) {
    std::string text = "NT\nFS01\n";
    unsigned n = 0;
    char line[64];
    while (text.size() < bytes) {
        std::snprintf(line, sizeof line, "AS%X%08X%04X%02X\n", (n % 12) + 1, n * 2654435761u, n % 3600, 60);
        text += line;
        ++n;
    }
    return text;
}

// A script the KTU accepts: `sets` sets of twelve silent channels, each ending the test.
inline std::string ValidScript(int sets) {
    std::string text = "NT\nFS01\n";
    char line[64];
    for (int n = 1; n <= sets; ++n) {
        std::snprintf(line, sizeof line, "SN%02X\nTT%08X\n", n, 1000 + n);
        text += line;
        for (int c = 1; c <= 12; ++c) {
            std::snprintf(line, sizeof line, "AS%X%08X%04X%02X\n", c, (n * 7919u + c * 104729u) & 0x3FFFFFFF, (n * c) % 3600, 60);
            text += line;
        }
        text += "MC1\nRS045D\nRI0000\nOC000\n";
        for (int i = 1; i <= 6; ++i) {
            std::snprintf(line, sizeof line, "FI%d00\nIT%d00\n", i, i);
            text += line;
        }
        text += "NS0000000000000000\n";
    }
    return text;
}

}  // namespace kov::test
