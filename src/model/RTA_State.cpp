/*
 * Keeps one state's settings in fixed arrays of optionals numbered from 1, where an empty slot
 * means that channel or input has no setting. The validating setters read the texts of a test file
 * or an editor cell and check them through the value rules. They return 0 or a catalogue
 * identifier, and a setting created for a call that fails is never kept. The plain setters compare
 * old and new values and set Modified only on a real change, which the save prompt relies on. The
 * display texts turn stored values back into the strings the editor shows.
 */
#include "model/RTA_State.h"

#include <cstdio>
#include <string>
#include <vector>

#include "comtrade/ComtradeReader.h"
#include "model/Text.h"
#include "model/ValueRules.h"

namespace kov {
namespace {

// Slot i lives at array index i - 1.
bool ChannelIndexValid(int i) { return i >= 1 && i <= kChannelCount; }
bool InputIndexValid(int i) { return i >= 1 && i <= kInputCount; }

// AddDefaultInput stores this setting, and ParseInput uses it as the current value of an empty
// slot. It watches nothing, never ends the state, has no delay and reports in "CYC".
InputSetting DefaultInput() {
    InputSetting input;
    input.Function = InputNoop;
    input.Terminate = TerminateNever;
    input.Delay = 0;
    input.ResultUnit = "CYC";
    return input;
}

}  // namespace

RTA_State::RTA_State() = default;

// Every output starts at 1, which is open. AddDefaultChannel and AddDefaultInput set Modified, so
// the flag is cleared at the end to leave a new state unedited.
RTA_State::RTA_State(const RelayConfiguration& configuration, bool noChannels) {
    outputs_.fill(1);
    initialFrequency_ = kDefaultFrequency;
    finalFrequency_ = kDefaultFrequency;
    maxTime_ = RunTime{60.0, "CYC"};
    if (!noChannels) {
        // The counter is local, so each new default state starts its phases again: three non-IP
        // channels get 0, -120 and 120.
        int rotation = 0;
        for (int i = 1; i <= kChannelCount; ++i)
            if (!configuration.Channels[i - 1].Label.empty()) AddDefaultChannel(i, configuration, rotation);
    }
    for (int i = 1; i <= kInputCount; ++i)
        if (!configuration.InputLabels[i - 1].empty()) AddDefaultInput(i);
    modified_ = false;
}

const ChannelSetting* RTA_State::Channel(int i) const {
    if (!ChannelIndexValid(i) || !channels_[i - 1]) return nullptr;
    return &*channels_[i - 1];
}

const InputSetting* RTA_State::Input(int i) const {
    if (!InputIndexValid(i) || !inputs_[i - 1]) return nullptr;
    return &*inputs_[i - 1];
}

int RTA_State::Output(int i) const {
    if (i < 1 || i > kOutputCount) return 1;
    return outputs_[i - 1];
}

int RTA_State::NextStateOf(int i) const {
    if (i < 1 || i > kNextStateCount) return 0;
    return nextStates_[i - 1];
}

bool RTA_State::HasComtradeChannel() const {
    for (const auto& channel : channels_)
        if (channel && channel->Kind == ChannelKind::Comtrade) return true;
    return false;
}

// Only a change that survives trimming counts. Setting " ab" over "ab" does nothing, and the old
// text stays as it was.
void RTA_State::SetName(std::string_view text) {
    if (Trim(name_) == Trim(text)) return;
    name_ = std::string(text);
    modified_ = true;
}

void RTA_State::SetMaxTime(const RunTime& runTime) {
    if (maxTime_ == runTime) return;
    maxTime_ = runTime;
    modified_ = true;
}

void RTA_State::SetInitialFrequency(double frequency) {
    if (initialFrequency_ == frequency) return;
    initialFrequency_ = frequency;
    modified_ = true;
}

void RTA_State::SetOutput(int i, int value) {
    if (i < 1 || i > kOutputCount) return;
    // The value is stored as a byte, so 256 is stored as 0, which is closed.
    const auto byte = static_cast<std::uint8_t>(value);
    if (outputs_[i - 1] == byte) return;
    outputs_[i - 1] = byte;
    modified_ = true;
}

void RTA_State::SetNextState(int i, int value) {
    if (i < 1 || i > kNextStateCount) return;
    const auto byte = static_cast<std::uint8_t>(value);
    if (nextStates_[i - 1] == byte) return;
    nextStates_[i - 1] = byte;
    modified_ = true;
}

// The checks run in order: the initial value must read and be in range (Err15), then the final
// value (Err14), then the ratio of the pair (Err13). Nothing is stored unless all three pass, and
// unchanged values return 0 without setting Modified.
Status RTA_State::SetFrequencies(std::string_view initialText, std::string_view finalText) {
    const auto initial = ReadFloat(initialText);
    if (!initial || !FrequencyInRange(*initial)) return msg::Err15;
    double final = *initial;
    if (!Trim(finalText).empty()) {
        const auto read = ReadFloat(finalText);
        if (!read) return msg::Err14;
        // A blank final or a final of 0 means no ramp, so "50" with "0" stores 50 for both.
        final = *read == 0.0 ? *initial : *read;
        if (!FrequencyInRange(final)) return msg::Err14;
    }
    if (!FrequencyRatioInRange(*initial, final)) return msg::Err13;
    if (initialFrequency_ == *initial && finalFrequency_ == final) return 0;
    initialFrequency_ = *initial;
    finalFrequency_ = final;
    modified_ = true;
    return 0;
}

// The snapshot in before decides two things at the end: whether a failure removes the slot, and
// whether Modified must be set.
Status RTA_State::ParseChannel(std::string_view numberText, std::string_view magnitudeText,
                               std::string_view rampOrFileText, std::string_view phaseOrDescriptionText,
                               const RelayConfiguration& configuration, std::string_view recordFolder) {
    std::int32_t number = 0;
    if (!ValidChannelNumber(numberText, number)) return msg::Err03;
    const auto magnitude = ReadFloat(magnitudeText);
    if (!magnitude) return msg::Err16;

    auto& slot = channels_[number - 1];
    const std::optional<ChannelSetting> before = slot;
    if (!slot) slot.emplace();
    ChannelSetting& setting = *slot;
    // The configured scale factor of the channel goes to the magnitude and ramp rules and to the
    // COMTRADE reader.
    const double scale = configuration.Channels[number - 1].ScaleFactor;

    Status status = 0;
    // This is an exact comparison: "-1" and "-1.0" both read as -1.0 and select a COMTRADE
    // playback.
    if (*magnitude == -1.0) {
        status = [&]() -> Status {
            // A playback cannot be combined with a frequency ramp.
            if (finalFrequency_ != initialFrequency_) return msg::Err17;
            setting.Kind = ChannelKind::Comtrade;
            setting.FileName = TrimmedTo(rampOrFileText, kFileNameCapacity);
            std::vector<std::string> fields;
            // The description must have exactly three comma-separated fields: COMTRADE channel,
            // start sample and scale correction, as in "2,0,1.0". Each field is checked in turn
            // and has its own identifier.
            if (SplitFields(phaseOrDescriptionText, ',', fields) != 3) return msg::Err18;
            const auto channel = ReadInteger(fields[0]);
            if (!channel) return msg::Err59;
            setting.ComtradeChannel = *channel;
            const auto start = ReadInteger(fields[1]);
            if (!start) return msg::Err60;
            setting.StartSample = *start;
            const auto correction = ReadFloat(fields[2]);
            if (!correction) return msg::Err61;
            setting.ScaleCorrection = *correction;
            modified_ = true;
            // The reader's status becomes the channel's status. recordFolder is passed on for the
            // record lookup.
            return ReadComtradeConfig(setting, scale, recordFolder);
        }();
    } else {
        setting.Kind = ChannelKind::Phasor;
        // The values are zeroed before validation, so a failed edit of an existing phasor leaves
        // it at zero. The first rule that fails, checked in the order magnitude, ramp, phase,
        // gives the status.
        setting.Magnitude = setting.Phase = setting.Ramp = 0.0;
        double value = 0.0, ramp = 0.0, phase = 0.0;
        if (!ValidMagnitude(magnitudeText, scale, value))
            status = msg::Err16;
        else if (!ValidRamp(rampOrFileText, scale, initialFrequency_, ramp))
            status = msg::Err19;
        else if (!ValidPhase(phaseOrDescriptionText, phase))
            status = msg::Err20;
        else {
            setting.Magnitude = value;
            setting.Ramp = ramp;
            setting.Phase = phase;
        }
    }

    // Only a slot created by this call is removed on failure. An existing slot keeps whatever was
    // written into it, and the status is still returned.
    if (status != 0 && !before) {
        slot.reset();
        return status;
    }
    // Zeroing an existing setting, or storing values equal to zero over old ones, changes the state
    // as much as any other edit; the save prompt must know.
    if (slot != before) modified_ = true;
    return status;
}

Status RTA_State::ParseInput(std::string_view numberText, std::string_view functionText, std::string_view delayText,
                             std::string_view unitText, std::string_view terminateText) {
    std::int32_t number = 0;
    if (!ValidInputNumber(numberText, number)) return msg::Err07;
    auto& slot = inputs_[number - 1];
    const bool created = !slot;
    const InputSetting current = slot.value_or(DefaultInput());

    std::uint8_t function = 0, terminate = 0;
    std::int32_t delay = 0;
    std::string unit;
    Status status = 0;
    // The first failure, in the order function, delay, unit, terminate flag, decides the
    // identifier.
    if (!ValidInputFunction(functionText, function))
        status = msg::Err09;
    else if (!ValidInputDelay(delayText, delay))
        status = msg::Err21;
    else if (!ValidTimeUnit(unitText, unit))
        status = msg::Err22;
    else if (!ValidTerminateFlag(terminateText, terminate))
        status = msg::Err23TerminateFlag;
    if (status != 0) return status;  // a setting made for this call was never stored

    InputSetting next;
    next.Function = function;
    next.Delay = delay;
    next.ResultUnit = CutTo(unit, kUnitCapacity);
    next.Terminate = terminate;
    // A newly created slot is stored even when its values equal the defaults, because creating the
    // input is itself a change.
    if (!created && next == current) return 0;
    slot = next;
    modified_ = true;
    return 0;
}

// The text is read as hexadecimal by prefixing "$", and only 0..1023 fits the ten outputs. A set
// bit closes its output, so "5" closes outputs 1 and 3 and opens the rest.
Status RTA_State::ParseOutputs(std::string_view hexText) {
    const auto mask = ReadInteger("$" + Trim(hexText));
    if (!mask || *mask < 0 || *mask >= 1024) return msg::Err12;
    for (int i = 1; i <= kOutputCount; ++i) SetOutput(i, (*mask >> (i - 1)) & 1 ? 0 : 1);
    return 0;
}

// A COMTRADE setting keeps its kind and file name but loses every number read from its description
// or record. A phasor keeps its kind but loses its magnitude, phase and ramp.
void RTA_State::ClearChannelValues(int i) {
    if (!ChannelIndexValid(i) || !channels_[i - 1]) return;
    ChannelSetting& setting = *channels_[i - 1];
    const ChannelSetting before = setting;
    if (setting.Kind == ChannelKind::Comtrade) {
        setting.ComtradeChannel = 0;
        setting.StartSample = 0;
        setting.ScaleCorrection = 0.0;
        setting.SampleRate = 0.0;
        setting.Multiplier = 0.0;
        setting.Offset = 0.0;
        setting.EndSample = 0;
        setting.AnalogCount = 0;
    } else {
        setting.Magnitude = 0.0;
        setting.Phase = 0.0;
        setting.Ramp = 0.0;
    }
    // Modified is set only when some value was non-zero before.
    if (!(setting == before)) modified_ = true;
}

// Any existing setting is overwritten, and Modified is always set.
void RTA_State::AddDefaultChannel(int i, const RelayConfiguration& configuration, int& rotation) {
    if (!ChannelIndexValid(i)) return;
    static constexpr double kRotation[3] = {0.0, -120.0, 120.0};
    const ChannelConfig& config = configuration.Channels[i - 1];
    ChannelSetting setting;
    setting.Kind = ChannelKind::Phasor;
    setting.Ramp = 0.0;
    // Channels whose unit is "A" start at 0; channels with any other unit start at 67.
    setting.Magnitude = config.Unit == "A" ? 0.0 : 67.0;
    // A channel labelled "IP" gets phase 0 and does not advance the rotation.
    if (config.Label == "IP") {
        setting.Phase = 0.0;
    } else {
        // The counter is first brought into 0..2, so any value the caller passes, negative ones
        // included, picks a valid phase. After the third channel the counter wraps back to 0.
        rotation = ((rotation % 3) + 3) % 3;
        setting.Phase = kRotation[rotation];
        rotation = (rotation + 1) % 3;
    }
    channels_[i - 1] = setting;
    modified_ = true;
}

void RTA_State::AddDefaultInput(int i) {
    if (!InputIndexValid(i)) return;
    inputs_[i - 1] = DefaultInput();
    modified_ = true;
}

void RTA_State::RemoveChannel(int i) {
    if (!ChannelIndexValid(i) || !channels_[i - 1]) return;
    channels_[i - 1].reset();
    modified_ = true;
}

void RTA_State::RemoveInput(int i) {
    if (!InputIndexValid(i) || !inputs_[i - 1]) return;
    inputs_[i - 1].reset();
    modified_ = true;
}

// Slots that already have a setting are skipped, so existing values are never reset.
void RTA_State::ApplyConfiguration(const RelayConfiguration& configuration) {
    // One rotation for the whole run of the program: channels added over several calls keep turning.
    static int rotation = 0;
    for (int i = 1; i <= kChannelCount; ++i)
        if (!configuration.Channels[i - 1].Label.empty() && !channels_[i - 1])
            AddDefaultChannel(i, configuration, rotation);
    for (int i = 1; i <= kInputCount; ++i)
        if (!configuration.InputLabels[i - 1].empty() && !inputs_[i - 1]) AddDefaultInput(i);
}

// The state keeps its own copy. A result is not an edit, so Modified is left untouched.
void RTA_State::SetResult(const RTA_Result* result) {
    if (result)
        result_ = *result;
    else
        result_.reset();
}

std::string RTA_State::MagnitudeText(int i) const {
    const ChannelSetting* setting = Channel(i);
    return setting ? FixedText(setting->Magnitude) : std::string();
}

std::string RTA_State::PhaseText(int i) const {
    const ChannelSetting* setting = Channel(i);
    return setting ? FixedText(setting->Phase) : std::string();
}

std::string RTA_State::RampText(int i) const {
    const ChannelSetting* setting = Channel(i);
    return setting ? FixedText(setting->Ramp) : std::string();
}

std::string RTA_State::InitialFrequencyText() const { return FixedText(initialFrequency_); }
std::string RTA_State::FinalFrequencyText() const { return FixedText(finalFrequency_); }
std::string RTA_State::MaxTimeText() const { return FixedText(maxTime_.Value); }
std::string RTA_State::MaxTimeWithUnitText() const { return FixedText(maxTime_.Value) + "   " + maxTime_.Unit; }

// Anything other than a stored 0 shows as open, and so do out-of-range indexes.
std::string RTA_State::OutputText(int i) const {
    return i >= 1 && i <= kOutputCount && outputs_[i - 1] == 0 ? "C" : "O";
}

std::string RTA_State::InputFunctionText(int i) const {
    const InputSetting* input = Input(i);
    if (!input) return {};
    switch (input->Function) {
        case InputNoop: return "NOOP";
        case InputOpenToClose: return "O -> C";
        case InputCloseToOpen: return "C -> O";
        default: return {};
    }
}

std::string RTA_State::InputDelayText(int i) const {
    const InputSetting* input = Input(i);
    return input ? std::to_string(input->Delay) : std::string();
}

std::string RTA_State::InputTerminateText(int i) const {
    const InputSetting* input = Input(i);
    if (!input) return {};
    if (input->Terminate == TerminateNever) return "F";
    if (input->Terminate == TerminateOnClose) return "C";
    // Any terminate code other than never or on-close shows as "O".
    return "O";
}

std::string RTA_State::NextStateText(int i) const { return std::to_string(NextStateOf(i)); }

// A shared default expectation stands in for out-of-range indexes, so the returned reference stays
// valid.
const InputExpectation& RTA_State::Expectation(int i) const {
    static const InputExpectation none;
    if (i < 1 || i > kInputCount) return none;
    return expectations_[static_cast<std::size_t>(i - 1)];
}

void RTA_State::SetExpectation(int i, const InputExpectation& expectation) {
    if (i < 1 || i > kInputCount) return;
    InputExpectation& slot = expectations_[static_cast<std::size_t>(i - 1)];
    if (slot == expectation) return;
    slot = expectation;
    modified_ = true;
}

}  // namespace kov
