// kov8130-cli download FILE.rtp --port DEV|--virtual [--baud N] [--protocol xmodem|ascii]: sends a primitive
// script to the KTU as "Download an RTP File..." does (status check, firmware query, XModem-1K or
// ASCII); the test is not started. Ctrl-C stops the download.

#include "cli/Arguments.h"
#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "cli/LinkSession.h"

#include <filesystem>
#include <iostream>

namespace kov::cli {

int DownloadCommand(const std::vector<std::string>& arguments) {
    static constexpr std::string_view kSynopsis =
        "kov8130-cli download FILE.rtp --port DEV|--virtual [--baud N] [--protocol xmodem|ascii] [--timeout-ticks N]";
    Arguments parsed;
    std::string problem;
    if (!parsed.Parse(arguments, {"--port", "--baud", "--protocol", "--timeout-ticks"}, {"--virtual"}, problem))
        return Usage(kSynopsis, problem);
    if (parsed.Positional().size() != 1) return Usage(kSynopsis, "one primitive file expected");
    CommSettings settings;
    if (!ReadLinkOptions(parsed, settings, problem)) return Usage(kSynopsis, problem);

    const std::string& file = parsed.Positional()[0];
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) return ReportStatus(msg::ComErr02, file);

    LinkSession session(settings, parsed.Has("--virtual"));
    const int code = session.Download(file, "");
    // Stopped by a signal: 128 + its number, as a shell reports it.
    if (const int number = session.StopSignal()) {
        if (code != 0) Report(LoadMessage(static_cast<MessageId>(code)));
        return 128 + number;
    }
    if (code != 0) return Report(LoadMessage(static_cast<MessageId>(code)));
    std::cerr << "Downloaded " << file << " by " << session.Link().DownloadProtocol() << '\n';
    return kExitSuccess;
}

}  // namespace kov::cli
