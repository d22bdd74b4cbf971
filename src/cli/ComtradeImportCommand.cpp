// kov8130-cli comtrade-import IN.cfg|IN.cff -o OUT.cfg [--rate N] [--channels 1,2,5]: writes a record
// the KTU plays (1991 layout, ASCII data, one rate of 100 to 4000 per second) from a record of any
// revision and data format, resampled when its rate is not one the KTU plays.

#include <iostream>

#include "cli/Arguments.h"
#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "comtrade/ComtradeImport.h"
#include "model/Text.h"

namespace kov::cli {

int ComtradeImportCommand(const std::vector<std::string>& arguments) {
    static constexpr std::string_view kSynopsis =
        "kov8130-cli comtrade-import IN.cfg|IN.cff -o OUT.cfg [--rate N] [--channels 1,2,5]";
    Arguments parsed;
    std::string problem;
    if (!parsed.Parse(arguments, {"-o", "--rate", "--channels"}, {}, problem)) return Usage(kSynopsis, problem);
    if (parsed.Positional().size() != 1) return Usage(kSynopsis, "one record expected");
    if (!parsed.Has("-o")) return Usage(kSynopsis, "-o OUT.cfg missing");

    ImportOptions options;
    if (const auto rate = parsed.Value("--rate")) {
        const auto value = ReadInteger(*rate);
        if (!value || *value < kPlaybackMinRate || *value > kPlaybackMaxRate)
            return Usage(kSynopsis, "--rate takes a whole number of samples per second from 100 to 4000");
        options.Rate = *value;
    }
    if (const auto channels = parsed.Value("--channels")) {
        std::vector<std::string> fields;
        SplitFields(*channels, ',', fields);
        for (const std::string& field : fields) {
            const auto value = ReadInteger(field);
            if (!value || *value < 1) return Usage(kSynopsis, "--channels takes analog channel numbers such as 1,2,5");
            options.Channels.push_back(*value);
        }
    }
    ImportSummary summary;
    std::string error;
    if (!ImportRecordFiles(parsed.Positional()[0], *parsed.Value("-o"), options, summary, error)) return Report(error);
    std::cout << *parsed.Value("-o") << ": " << summary.AnalogChannels << " analog channels, " << summary.Samples
              << " samples at " << summary.Rate << "/s" << (summary.Resampled ? " (resampled)" : "") << '\n';
    if (summary.MissingValues > 0)
        std::cout << summary.MissingValues << " values marked missing in the record were replaced by the sample before\n";
    return kExitSuccess;
}

}  // namespace kov::cli
