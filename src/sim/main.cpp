// ktu-sim: a virtual KTU on a pseudo-terminal, for tests and for trying the program without the
// instrument. See `ktu-sim --help` and docs/ktu-sim.md.

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "sim/KtuDevice.h"
#include "sim/PtyPort.h"
#include "sim/RelayModel.h"

#ifndef KOV_VERSION_TEXT
// Used only when the build does not define the version text itself.
#define KOV_VERSION_TEXT "1.0.0"
#endif

namespace {

// The handler sets this flag and the main loop reads it on each pass; being volatile sig_atomic_t,
// the handler's write is a single access.
volatile sig_atomic_t StopRequested = 0;

// The handler does nothing else: a signal also interrupts poll with EINTR, and the loop then sees
// the flag before waiting again.
void OnSignal(int)
{
    StopRequested = 1;
}

// Printed by --help and after every usage error.
constexpr const char* Usage =
    "Usage: ktu-sim --link PATH [options]\n"
    "Serves one virtual KTU on a pseudo-terminal whose device is linked at PATH; prints\n"
    "\"ktu-sim ready on PATH\" when ready and runs until SIGTERM or SIGINT (which remove the link).\n"
    "\n"
    "Options:\n"
    "  --speed N             test time runs N times faster than real time (default 1)\n"
    "  --firmware N          firmware version answered to \"RV\" (default 102; 101 makes the host\n"
    "                        download as ASCII)\n"
    "  --relay FILE          relay model file (format below); default: the built-in model\n"
    "  --status HEX          status byte answered to \"ST\" (default 00; bits 0-2 = hardware failure)\n"
    "  --silent              never answer anything\n"
    "  --stop-after N        go silent after sending N lines\n"
    "  --corrupt-block N     treat XModem-1K block N as corrupted once (NAK, then accept the retry)\n"
    "  --memory-overflow     answer every script download with ER05 (memory overflow)\n"
    "  --overflow-in-run MS  report ER05 once, MS milliseconds after \"ET\", while the test keeps running\n"
    "  --log FILE            write every command received and every line sent, time-stamped\n"
    "  --save-download FILE  write the last downloaded script as the KTU keeps it\n"
    "  --exit-with-parent    end (removing the link) as soon as the process that started it ends\n"
    "  --help                show this text and exit\n"
    "  --version             show the version and exit\n"
    "Exit codes: 0 after SIGTERM/SIGINT, 1 when the pseudo-terminal cannot be set up, 2 on a usage error.\n";

// Decimal only. An empty text, trailing characters, overflow (errno) or a value outside the bounds
// are refused: "12x" stops at 'x', and "1000" exceeds the 999 of --firmware.
bool ReadLong(const char* text, long minimum, long maximum, long& value)
{
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    if (errno || end == text || *end || v < minimum || v > maximum)
        return false;
    value = v;
    return true;
}

// Bytes outside 0x20 to 0x7E become \xHH, so a CR is written as "\x0D" and each logged line stays
// on one line.
std::string Printable(std::string_view text)
{
    std::string out;
    for (unsigned char c : text) {
        if (c >= 0x20 && c < 0x7F) {
            out.push_back(static_cast<char>(c));
        } else {
            char code[8];
            std::snprintf(code, sizeof code, "\\x%02X", c);
            out += code;
        }
    }
    return out;
}

int UsageError(const std::string& message)
{
    // Exit code 2 marks a usage error, as listed in Usage.
    std::cerr << "ktu-sim: " << message << "\n" << Usage;
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    using namespace kov::sim;
    DeviceOptions options;
    std::string linkPath, relayFile, logFile, saveFile;
    bool exitWithParent = false;
    // Arguments are read in order, so a repeated option keeps its last value; --version and --help
    // exit as soon as they are reached.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next argument as the option's value and advances i past it; false when the
        // option is the last argument.
        auto value = [&](const char*& out) {
            if (i + 1 >= argc)
                return false;
            out = argv[++i];
            return true;
        };
        const char* text = nullptr;
        long number = 0;
        if (arg == "--version") {
            std::cout << "ktu-sim " KOV_VERSION_TEXT "\n";
            return 0;
        } else if (arg == "--help" || arg == "-h") {
            std::cout << Usage << "\n" << RelayModel::FormatHelp() << "\nThe built-in model:\n"
                      << RelayModel::DefaultText;
            return 0;
        } else if (arg == "--link") {
            if (!value(text)) return UsageError("--link needs a path");
            linkPath = text;
        } else if (arg == "--speed") {
            if (!value(text)) return UsageError("--speed needs a number");
            char* end = nullptr;
            const double speed = std::strtod(text, &end);
            // !(speed > 0) also refuses NaN; accepted speeds lie above 0 and at most 1e6.
            if (end == text || *end || !(speed > 0) || !std::isfinite(speed) || speed > 1e6)
                return UsageError(std::string("bad --speed ") + text);
            options.speed = speed;
        } else if (arg == "--firmware") {
            if (!value(text) || !ReadLong(text, 0, 999, number)) return UsageError("--firmware needs 0 to 999");
            options.firmware = static_cast<int>(number);
        } else if (arg == "--relay") {
            if (!value(text)) return UsageError("--relay needs a file");
            relayFile = text;
        } else if (arg == "--status") {
            if (!value(text)) return UsageError("--status needs two hexadecimal digits");
            char* end = nullptr;
            const long status = std::strtol(text, &end, 16);
            // The value is read as hexadecimal and must lie from 0 to 0xFF.
            if (end == text || *end || status < 0 || status > 0xFF) return UsageError(std::string("bad --status ") + text);
            options.status = static_cast<int>(status);
        } else if (arg == "--silent") {
            options.silent = true;
        } else if (arg == "--stop-after") {
            if (!value(text) || !ReadLong(text, 0, 1L << 30, number)) return UsageError("--stop-after needs a count");
            options.stopAfterLines = number;
        } else if (arg == "--corrupt-block") {
            if (!value(text) || !ReadLong(text, 1, 1L << 30, number)) return UsageError("--corrupt-block needs a block number");
            options.corruptBlock = static_cast<int>(number);
        } else if (arg == "--memory-overflow") {
            options.memoryOverflow = true;
        } else if (arg == "--overflow-in-run") {
            if (!value(text) || !ReadLong(text, 0, 1L << 30, number))
                return UsageError("--overflow-in-run needs milliseconds");
            options.runOverflowAfterMs = static_cast<double>(number);
        } else if (arg == "--log") {
            if (!value(text)) return UsageError("--log needs a file");
            logFile = text;
        } else if (arg == "--exit-with-parent") {
            exitWithParent = true;
        } else if (arg == "--save-download") {
            if (!value(text)) return UsageError("--save-download needs a file");
            saveFile = text;
        } else {
            return UsageError("unknown argument " + arg);
        }
    }
    // Checked after the loop, so --link may appear anywhere among the arguments.
    if (linkPath.empty())
        return UsageError("--link PATH is required");

    RelayModel model = RelayModel::Default();
    if (!relayFile.empty()) {
        std::ifstream in(relayFile, std::ios::binary);
        if (!in)
            return UsageError("cannot read relay model " + relayFile);
        std::stringstream content;
        content << in.rdbuf();
        std::string error;
        // Parse fills model; a parse error is reported with the file name and exits with code 2.
        if (!RelayModel::Parse(content.str(), model, error))
            return UsageError(relayFile + ": " + error);
    }

    std::ofstream log;
    if (!logFile.empty()) {
        // Each run starts a fresh log.
        log.open(logFile, std::ios::out | std::ios::trunc);
        if (!log)
            return UsageError("cannot write log " + logFile);
    }

    KtuDevice device(options, model);
    // A steady clock, so the device's timing is not disturbed by changes of the wall clock.
    const auto start = std::chrono::steady_clock::now();
    auto nowMs = [&] {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    };
    if (log.is_open()) {
        // The handler holds log and nowMs by reference; both live until main returns. Each line is
        // flushed, so the log can be read while the simulator runs.
        device.onLog = [&](char direction, std::string_view line) {
            char stamp[32];
            std::snprintf(stamp, sizeof stamp, "%12.3f ", nowMs() / 1000.0);
            log << stamp << direction << ' ' << Printable(line) << '\n';
            log.flush();
        };
    }
    if (!saveFile.empty()) {
        device.onDownload = [&](std::string_view bytes, bool begin) {
            // The first chunk of a download truncates the file and later chunks are appended; the
            // file is reopened for each chunk.
            std::ofstream out(saveFile, std::ios::binary | (begin ? std::ios::trunc : std::ios::app));
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        };
    }

    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
    // With SIGPIPE ignored, a write the other side can no longer take returns an error instead of
    // ending the process.
    signal(SIGPIPE, SIG_IGN);

    // The starter's process id; once it has ended this process has another parent.
    const pid_t parent = getppid();

    PtyPort port;
    std::string error;
    if (!port.Open(linkPath, error)) {
        std::cerr << "ktu-sim: " << error << "\n";
        // Exit code 1: the pseudo-terminal could not be set up.
        return 1;
    }
    // std::endl flushes, so whatever started the simulator sees the ready line at once.
    std::cout << "ktu-sim ready on " << linkPath << std::endl;

    // Output the host has not taken yet is kept up to this size; beyond it the oldest is dropped.
    constexpr std::size_t MaxPending = 1 << 20;
    std::string pending;
    unsigned char buffer[4096];
    while (!StopRequested) {
        if (exitWithParent && getppid() != parent)
            break;
        // POLLOUT is asked for only while output is pending; otherwise a writable terminal would
        // wake poll on every pass.
        pollfd fd{port.Fd(), static_cast<short>(POLLIN | (pending.empty() ? 0 : POLLOUT)), 0};
        // With nothing pending the device says how long it may sleep; while output waits, the loop
        // wakes every millisecond to retry the write.
        const int timeout = pending.empty() ? static_cast<int>(device.IdleWaitMs()) : 1;
        const int ready = poll(&fd, 1, timeout);
        // EINTR from a stop signal falls through, and the loop condition then ends the loop.
        if (ready < 0 && errno != EINTR) {
            std::cerr << "ktu-sim: poll: " << std::strerror(errno) << "\n";
            break;
        }
        if (ready > 0 && (fd.revents & POLLIN)) {
            const ssize_t count = read(port.Fd(), buffer, sizeof buffer);
            if (count > 0)
                device.Receive(buffer, static_cast<std::size_t>(count), nowMs());
        }
        // Tick runs on every pass, input or not, so test time moves on while the host is silent.
        device.Tick(nowMs());
        pending += device.TakeOutput();
        if (pending.size() > MaxPending)
            pending.erase(0, pending.size() - MaxPending);
        if (!pending.empty()) {
            // A partial write leaves the rest for the next pass; a failed write leaves pending
            // untouched.
            const ssize_t written = write(port.Fd(), pending.data(), pending.size());
            if (written > 0)
                pending.erase(0, static_cast<std::size_t>(written));
        }
        // A hang-up or error with no data would wake poll at once on every pass; the 10 ms pause
        // keeps the loop from spinning.
        if (ready > 0 && (fd.revents & (POLLHUP | POLLERR)) && !(fd.revents & POLLIN))
            usleep(10000);
    }
    // Reached after a stop signal, the end of the parent or a poll error; each returns 0.
    port.Close();
    return 0;
}
