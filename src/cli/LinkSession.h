#pragma once
// What the download and run subcommands share: the line options, a Qt event loop around the link,
// live progress on stderr and Ctrl-C as the stop command.

#include "link/CommLink.h"
#include "link/CommSettings.h"

#include <memory>
#include <optional>
#include <string>

namespace kov::cli {

class Arguments;

// The line options of both subcommands: --port DEV|COMn, --baud N, --protocol xmodem|ascii and
// --timeout-ticks N (ticks of 1/18.2 s; default as at start-up for the baud rate).
inline constexpr const char* kLinkValueOptions[] = {"--port", "--baud", "--protocol", "--timeout-ticks"};

// Reads the line options into settings; false with a reason in problem.
bool ReadLinkOptions(const Arguments& parsed, CommSettings& settings, std::string& problem);

class LinkSession {
public:
    explicit LinkSession(const CommSettings& settings);
    ~LinkSession();

    CommLink& Link();
    // Downloads the file; 0 or a message identifier.
    int Download(const std::string& fileName, const std::string& caption);
    // Runs the loaded test; 0 or a message identifier. The lines are in Link().ResultLines().
    int Run(const std::string& caption);
    // Ctrl-C was pressed during the last activity.
    bool Stopped() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace kov::cli
