#pragma once
// A scripted KTU on a pseudo-terminal for the link tests: answers "AT", "ST", "RV", receives a test
// by XModem-1K after "NTX" or as plain text, and plays a list of result lines after "ET". Unlike
// ktu-sim it has no relay model; its answers are exactly what a test asks for.

#include "Pty.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kov::test {

struct FakeKtuOptions {
    int Firmware = 102;
    int Status = 0;
    bool Silent = false;
    std::string FirmwareReply;                 // replaces "R" + firmware + "00" when set
    std::vector<std::string> RunLines;         // sent after "ET", each after LineDelayMs
    int LineDelayMs = 20;
    bool EndRun = true;                        // "TC" after the run lines; false: go quiet
    std::string ReplyAfterDownload;            // a line sent once an XModem download ended, e.g. "ER05"
};

class FakeKtu {
public:
    ~FakeKtu() { Stop(); }
    bool Start(const std::string& link, FakeKtuOptions options);
    void Stop();

    // Bytes to the host at once, from the test's thread (XOFF and XON to hold and free the line).
    void SendRaw(const std::string& bytes);

    std::string Download() const;            // last XModem download, padding stripped
    std::string Raw() const;                 // every byte received
    std::vector<std::string> Commands() const;  // command lines received (CR or LF ended)
    int Naks() const { return naks_.load(); }
    int Duplicates() const { return duplicates_.load(); }
    bool Cancelled() const { return cancelled_.load(); }

private:
    using Clock = std::chrono::steady_clock;
    void Loop();
    void OnBytes(const char* data, std::size_t length);
    void OnCommand(const std::string& line);
    void OnXModemByte(char c);
    void Send(const std::string& text);
    void SendLine(const std::string& line) { Send(line + "\r\n"); }

    Pty pty_;
    FakeKtuOptions options_;
    int stopPipe_[2] = {-1, -1};
    std::thread thread_;
    mutable std::mutex mutex_;
    std::string raw_;
    std::string download_;
    std::vector<std::string> commands_;
    std::string partial_;
    bool running_ = false;
    std::deque<std::pair<Clock::time_point, std::string>> queue_;
    // XModem reception
    bool receiving_ = false;
    std::string received_;
    std::string frame_;
    int expected_ = 1;
    int cancels_ = 0;
    Clock::time_point lastByte_{};
    Clock::time_point lastPoke_{};
    bool started_ = false;
    std::atomic<int> naks_{0};
    std::atomic<int> duplicates_{0};
    std::atomic<bool> cancelled_{false};
};

}  // namespace kov::test
