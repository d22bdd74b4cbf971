#pragma once
// What one state did in one run: how long it lasted, the frequency it ended at, the channel
// magnitudes at its end, and when each watched sense input operated.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "model/Messages.h"
#include "model/RelayConfiguration.h"

namespace kov {

inline constexpr std::size_t kResultUnitCapacity = 5;
inline constexpr std::size_t kResultTimeTextCapacity = 16;

// One channel's magnitude at the end of a state.
struct ResultChannel {
    std::int32_t Kind = 1;  // always 1
    double Value = 0.0;     // in the channel's unit
    std::string Unit;       // at most 5 characters

    bool operator==(const ResultChannel&) const = default;
};

// When one sense input operated during a state and how it stood at the end.
struct ResultInput {
    double Time = -1.0;     // in Unit; -1: did not operate, 0: had operated when the state began
    std::string TimeText;   // "NOOP", "SENSE" or printf "%8.3f" of Time; at most 16 characters
    std::string Unit;       // at most 5 characters
    bool FinalOpen = true;  // the input was open at the end of the state

    bool operator==(const ResultInput&) const = default;
};

// The text shown for an input's operate time: "NOOP" when negative, "SENSE" when 0, else "%8.3f".
std::string ResultTimeText(double time);

class RTA_Result {
public:
    double Time = 0.0;            // time spent in the state, in the unit of the state's MaxTime
    double FinalFrequency = 0.0;  // Hz
    std::uint8_t NextState = 0;      // state entered after this one; 0 when the test ended here
    std::uint8_t PreviousState = 0;  // state this one was entered from; 0 when it was the first

    RTA_Result() = default;

    // Removes every channel and input entry.
    void Clear();
    // Deep copy of every field and entry (entries that other lacks are removed).
    void Assign(const RTA_Result& other) { *this = other; }

    // The entry, or nullptr for i outside 1..12 / 1..6 or when there is none.
    const ResultChannel* Channel(int i) const;
    const ResultInput* Input(int i) const;

    // Store a copy of the entry, or remove it when given std::nullopt; ignored for i out of range.
    void SetChannel(int i, const std::optional<ResultChannel>& entry);
    void SetInput(int i, const std::optional<ResultInput>& entry);

    // ---- Validating setters of the result file reader (defined in ResultFile.cpp) ----
    // Each returns 0 or a catalogue identifier; on failure the entry for that channel/input is removed.
    Status ParseChannel(std::string_view numberText, std::string_view labelText,
                        const RelayConfiguration& configuration, std::string_view unitText,
                        std::string_view valueText);
    Status ParseInput(std::string_view numberText, std::string_view timeText, std::string_view expectedUnit,
                      const RelayConfiguration& configuration, std::string_view finalText,
                      std::string_view unitText);
    // ---- end of the result file reader's setters ----

    bool operator==(const RTA_Result&) const = default;

private:
    std::array<std::optional<ResultChannel>, kChannelCount> channels_{};
    std::array<std::optional<ResultInput>, kInputCount> inputs_{};
};

}  // namespace kov
