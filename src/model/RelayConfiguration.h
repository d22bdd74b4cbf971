#pragma once
// The relay set-up a test carries; the relay database holds one channel set per relay type.

#include <array>
#include <string>
#include <vector>

namespace kov {

inline constexpr int kChannelCount = 12;
inline constexpr int kInputCount = 6;
inline constexpr int kOutputCount = 10;
inline constexpr int kMaxStates = 255;

inline constexpr std::size_t kRelayNameCapacity = 20;
inline constexpr std::size_t kChannelLabelCapacity = 20;
inline constexpr std::size_t kIoLabelCapacity = 12;
inline constexpr std::size_t kUnitCapacity = 4;
inline constexpr std::size_t kFileNameCapacity = 255;

// One analog channel of a relay configuration. An empty Label means the relay uses no signal here.
struct ChannelConfig {
    std::string Label;         // at most 20 characters
    double ScaleFactor = 0.0;  // the channel's value in its unit per unit of KTU output (full scale is ±5 peak)
    std::string Unit;          // "A", "KA", "V" or "KV"

    bool operator==(const ChannelConfig&) const = default;
};

struct RelayConfiguration {
    std::vector<std::string> Memo;
    std::array<ChannelConfig, kChannelCount> Channels{};  // channel i is Channels[i - 1]
    std::array<std::string, kInputCount> InputLabels{};   // at most 12 characters each
    std::array<std::string, kOutputCount> OutputLabels{};  // at most 12 characters each
    std::string RelayName;                                 // at most 20 characters

    bool operator==(const RelayConfiguration&) const = default;
};

}  // namespace kov
