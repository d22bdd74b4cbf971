#pragma once
// One state of a relay test: what the twelve analog channels drive, the frequency, the ten contact
// outputs, how the six sense inputs are watched, how long the state may last and which state follows.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "model/Expectation.h"
#include "model/Messages.h"
#include "model/RTA_Result.h"
#include "model/RelayConfiguration.h"
#include "model/StateSettings.h"

namespace kov {

inline constexpr int kNextStateCount = 8;
inline constexpr double kDefaultFrequency = 60.0;

class RTA_State {
public:
    // A bare state, filled by the file readers: no channel or input settings, every other field
    // zero or empty (outputs 0 = closed, frequencies 0, MaxTime 0 with an empty unit).
    RTA_State();
    // A default state for the configuration: a default channel setting for every labelled channel
    // (none when noChannels), a default input setting for every labelled input, all outputs open,
    // frequencies 60.0, MaxTime 60.0 "CYC", next states 0.
    explicit RTA_State(const RelayConfiguration& configuration, bool noChannels = false);

    // Copies are deep (settings and result); Assign also copies the Modified flag.
    void Assign(const RTA_State& other) { *this = other; }

    // ---- Read access; out-of-range indexes give the neutral value ----
    const std::string& Name() const { return name_; }
    const ChannelSetting* Channel(int i) const;  // nullptr when none or i outside 1..12
    const InputSetting* Input(int i) const;      // nullptr when none or i outside 1..6
    int Output(int i) const;                     // 1 open, 0 closed; 1 for i outside 1..10
    int NextStateOf(int i) const;                // 0 for i outside 1..8
    double InitialFrequency() const { return initialFrequency_; }
    double FinalFrequency() const { return finalFrequency_; }
    const RunTime& MaxTime() const { return maxTime_; }
    const RTA_Result* Result() const { return result_ ? &*result_ : nullptr; }
    bool HasComtradeChannel() const;  // a COMTRADE playback on any channel
    bool IsModified() const { return modified_; }
    void ClearModified() { modified_ = false; }
    void SetModified() { modified_ = true; }

    // ---- Plain setters: set Modified only when a value changes ----
    // Compares the trimmed old and new texts; when they differ stores the new text untrimmed.
    void SetName(std::string_view text);
    void SetMaxTime(const RunTime& runTime);
    void SetInitialFrequency(double frequency);  // the final frequency is left alone
    void SetOutput(int i, int value);            // ignored for i outside 1..10
    void SetNextState(int i, int value);         // ignored for i outside 1..8; stored as a byte

    // ---- Validating setters: 0 or a catalogue identifier ----
    Status SetFrequencies(std::string_view initialText, std::string_view finalText);
    // The three value texts are the three lines of a channel entry of a test file (and the cells of
    // a channel row): magnitude; ramp or COMTRADE file; phase or COMTRADE description. A magnitude of
    // -1 makes the channel a COMTRADE playback. recordFolder, when given, is the folder of the test
    // file: a relative record path not found from the current folder is looked for there (the
    // stored FileName stays as written).
    Status ParseChannel(std::string_view numberText, std::string_view magnitudeText,
                        std::string_view rampOrFileText, std::string_view phaseOrDescriptionText,
                        const RelayConfiguration& configuration, std::string_view recordFolder = {});
    Status ParseInput(std::string_view numberText, std::string_view functionText, std::string_view delayText,
                      std::string_view unitText, std::string_view terminateText);
    // Hexadecimal mask: bit i - 1 set closes output i.
    Status ParseOutputs(std::string_view hexText);

    // ---- Settings ----
    // Zeroes the values of channel i's setting according to its kind.
    void ClearChannelValues(int i);
    // Creates or overwrites the setting with the defaults; rotation is the phase rotation counter
    // (0, -120, 120, ...) shared by the channels of one default state.
    void AddDefaultChannel(int i, const RelayConfiguration& configuration, int& rotation);
    void AddDefaultInput(int i);
    // Removes the setting (sets Modified when there was one); ignored for i out of range.
    void RemoveChannel(int i);
    void RemoveInput(int i);
    // Adds a default setting for every configured channel and input that has none; settings the
    // configuration no longer uses remain.
    void ApplyConfiguration(const RelayConfiguration& configuration);

    // ---- Result of the last run parsed or loaded ----
    void SetResult(const RTA_Result* result);  // stores a copy, or removes the result when nullptr
    void SetResult(const RTA_Result& result) { SetResult(&result); }
    void ClearResult() { result_.reset(); }

    // ---- What the engineer expects of each sense input (kept beside the test file, not in it) ----
    const InputExpectation& Expectation(int i) const;  // not assessed for i outside 1..6
    void SetExpectation(int i, const InputExpectation& expectation);  // sets Modified when it changes

    // ---- Display texts: empty when the channel or input has no setting or the index is out of range ----
    std::string MagnitudeText(int i) const;
    std::string PhaseText(int i) const;
    std::string RampText(int i) const;
    std::string InitialFrequencyText() const;
    std::string FinalFrequencyText() const;
    std::string MaxTimeText() const;
    std::string MaxTimeWithUnitText() const;  // "60.00   CYC"
    std::string OutputText(int i) const;       // "C" closed, "O" otherwise
    std::string InputFunctionText(int i) const;   // "NOOP", "O -> C", "C -> O"
    std::string InputDelayText(int i) const;      // "%d"
    std::string InputTerminateText(int i) const;  // "F", "C", "O"
    std::string NextStateText(int i) const;       // "%d"; "0" for i outside 1..8

private:
    std::string name_;
    std::array<std::optional<ChannelSetting>, kChannelCount> channels_{};
    std::array<std::optional<InputSetting>, kInputCount> inputs_{};
    std::array<std::uint8_t, kOutputCount> outputs_{};
    double initialFrequency_ = 0.0;
    double finalFrequency_ = 0.0;
    RunTime maxTime_;
    std::array<std::uint8_t, kNextStateCount> nextStates_{};
    std::optional<RTA_Result> result_;
    std::array<InputExpectation, kInputCount> expectations_{};
    bool modified_ = false;
};

}  // namespace kov
