#pragma once
// The virtual KTU without its serial line: bytes in, bytes out, driven by a wall clock in
// milliseconds. It answers the commands "AT", "ST", "RV", "NTX" (followed by an XModem-1K
// download), "ET", "AN01", "NR01" and "NO01", takes a primitive script sent as plain characters,
// runs the loaded test (TestRunner) against the relay model, and can be told to misbehave for tests.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "sim/CommandStream.h"
#include "sim/KtuTest.h"
#include "sim/RelayModel.h"
#include "sim/ScriptBuilder.h"
#include "sim/TestRunner.h"
#include "sim/XModemReceiver.h"

namespace kov::sim {

struct DeviceOptions {
    int firmware = 102;             // answered to "RV"
    int status = 0;                 // status byte answered to "ST"
    double speed = 1;               // test time runs this many times faster than the wall clock
    bool silent = false;            // never answer anything
    long stopAfterLines = -1;       // go silent after sending this many lines (-1: never)
    int corruptBlock = 0;           // XModem block (from 1) answered with NAK on its first arrival
    bool memoryOverflow = false;    // answer a script download with ER05
    double runOverflowAfterMs = -1; // report ER05 this long after "ET" while the test keeps running (-1: never)
    std::size_t memoryCapacity = ScriptBuilder::DefaultCapacity;
    double statusIntervalMs = 500;  // wall time between status lines while a test runs
};

class KtuDevice {
public:
    KtuDevice(DeviceOptions options, RelayModel model);

    void Receive(const std::uint8_t* data, std::size_t size, double wallMs);
    void Receive(std::string_view bytes, double wallMs)
    {
        Receive(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), wallMs);
    }
    // Runs the clock: the test, the XModem time-outs and the status lines.
    void Tick(double wallMs);
    // Bytes to send to the host (held back while the host has sent XOFF).
    std::string TakeOutput();
    bool HasOutput() const { return !output_.empty() && !paused_; }

    bool Running() const { return runner_.Running(); }
    bool Receiving() const { return xmodem_ != nullptr; }
    const KtuTest& Test() const { return test_; }
    const TestRunner& Runner() const { return runner_; }
    // Wall milliseconds after which Tick should be called again at the latest.
    double IdleWaitMs() const;

    // Observers: every command line received ("<") and every line sent (">"); the bytes of a
    // downloaded script as the KTU keeps them (begin: a new download starts with these bytes).
    std::function<void(char direction, std::string_view line)> onLog;
    std::function<void(std::string_view bytes, bool begin)> onDownload;

private:
    void HandleEvent(StreamEvent event);
    void HandleLine(std::string_view line, std::string_view raw);
    void Execute();
    int CheckTest() const;
    void LiveCommand(std::string_view line);
    void LogLiveChange(const std::string& change);
    void StartXModem();
    void FinishXModem();
    bool CommandEndsTransfer(std::uint8_t byte);
    void SendLine(std::string_view line, bool lineEnd = true);
    void SendError(int code, bool lineEnd = true);
    void SendRaw(std::string_view bytes);
    void CollectRunLines();

    DeviceOptions options_;
    RelayModel model_;
    KtuTest test_;
    ScriptBuilder builder_;
    TestRunner runner_;
    CommandStream stream_;
    std::unique_ptr<XModemReceiver> xmodem_;
    std::string textDuringTransfer_;  // printable characters received between XModem blocks
    std::string output_;
    bool paused_ = false;
    bool mute_ = false;
    long linesSent_ = 0;
    double nowMs_ = 0;
    double runStartMs_ = 0;
    double nextStatusMs_ = 0;
    bool runOverflowPending_ = false;
};

}  // namespace kov::sim
