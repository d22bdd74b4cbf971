#pragma once
// What the download and run subcommands share: the line options, the link with its event loop,
// live progress on stderr and Ctrl-C (or SIGTERM, SIGHUP) as the stop command.

#include "link/CommLink.h"
#include "link/CommSettings.h"
#include "link/RunSeries.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kov {
class RTA_Test;
}

namespace kov::cli {

class Arguments;

// The line options of both subcommands: --port DEV|COMn, --baud N, --protocol xmodem|ascii and
// --timeout-ticks N (ticks of 1/18.2 s; default as at start-up for the baud rate); the flag
// --virtual uses a virtual KTU (ktu-sim beside this program) instead of a port.
inline constexpr const char* kLinkValueOptions[] = {"--port", "--baud", "--protocol", "--timeout-ticks"};

// Reads the line options into settings; false with a reason in problem.
bool ReadLinkOptions(const Arguments& parsed, CommSettings& settings, std::string& problem);

class LinkSession {
public:
    // With useVirtual the link starts ktu-sim from the program folder as the first step of the
    // first activity (KOV_KTU_SIM_ARGS adds options to it) and opens its pseudo-terminal.
    // relayModel: the virtual KTU's relay model file; empty: ktu-sim-relay.txt beside the program when
    // it exists, else ktu-sim's built-in model.
    LinkSession(const CommSettings& settings, bool useVirtual, const std::string& relayModel = {});
    ~LinkSession();

    CommLink& Link();
    // Downloads the file; 0 or a message identifier.
    int Download(const std::string& fileName, const std::string& caption);
    // Runs a series on the test; onRun sees every run's outcome as it ends. Returns the code that
    // ended the series (0 when every run succeeded).
    int Run(RTA_Test& test, const RunSeriesOptions& options, const std::function<void(const RunOutcome&)>& onRun);
    // Ends the series under way (as Ctrl-C does, without the message).
    void StopSeries();
    // Ctrl-C was pressed during the last activity.
    bool Stopped() const;
    // The signal (SIGINT, SIGTERM, SIGHUP) that asked the program to end while the session lasted;
    // 0 when none did. The run under way was stopped with the KTU's abort sequence.
    int StopSignal() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace kov::cli
