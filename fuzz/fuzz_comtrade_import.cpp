// The COMTRADE import: any bytes as a single-file record (.cff) either import to a record the KTU
// plays or give a message; never a crash, a hang or an allocation beyond the input's own size.

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

#include "comtrade/ComtradeImport.h"
#include "model/Text.h"

using namespace kov;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    ImportSource source;
    std::string error;
    if (!SplitCombinedFile(bytes, "fuzz.cff", source, error)) {
        if (error.empty()) __builtin_trap();
        return 0;
    }
    for (int pass = 0; pass < 2; ++pass) {
        ImportOptions options;
        if (pass == 1) {
            options.Rate = 100;
            options.Channels = {1, 1};
        }
        std::ostringstream cfg, dat;
        ImportSummary summary;
        error.clear();
        if (!ImportRecord(source, options, cfg, dat, summary, error)) {
            if (error.empty()) __builtin_trap();
            continue;
        }
        // What was written is a 1991 record with one rate the KTU plays.
        if (summary.Rate < kPlaybackMinRate || summary.Rate > kPlaybackMaxRate || summary.Samples < 1) __builtin_trap();
        ImportConfig written;
        if (!ReadImportConfig(cfg.str(), "out.cfg", written, error) || !written.PlayableAsIs()) __builtin_trap();
        if (written.SampleCount != summary.Samples) __builtin_trap();
    }
    return 0;
}
