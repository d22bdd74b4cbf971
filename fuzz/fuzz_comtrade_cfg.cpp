// COMTRADE configuration files: any bytes give a status of the reader's list, and a record that
// passes holds what playback relies on.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "comtrade/ComtradeReader.h"

using namespace kov;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    static constexpr Status kAllowed[] = {0, msg::Err48, msg::Err49, msg::Err50, msg::Err52,
                                          msg::Err53, msg::Err54, msg::Err60, msg::Err61, msg::Err85};
    // Each input is checked five times: the start sample equals the channel (0 to 4), channel 3
    // passes 0.0 instead of 20.0, and channel 4 uses a negative scale correction.
    for (int channel = 0; channel <= 4; ++channel) {
        ChannelSetting setting;
        setting.Kind = ChannelKind::Comtrade;
        setting.ComtradeChannel = channel;
        setting.StartSample = channel;  // 0 to 4
        setting.ScaleCorrection = channel == 4 ? -1.0 : 1.0;
        const Status status = CheckComtradeConfig(text, setting, channel == 3 ? 0.0 : 20.0);
        bool allowed = false;
        for (Status s : kAllowed) allowed = allowed || s == status;
        // A status outside the list traps, so the fuzzer reports the input.
        if (!allowed) __builtin_trap();
        // On success the checks read SampleRate, EndSample and AnalogCount back from the setting
        // after the call, and require a rate of 100 to 4000, an end past the start and a channel
        // no higher than the analog count.
        if (status == 0 && (setting.SampleRate < 100 || setting.SampleRate > 4000 ||
                            setting.EndSample <= setting.StartSample || setting.ComtradeChannel > setting.AnalogCount))
            __builtin_trap();
    }
    return 0;
}
