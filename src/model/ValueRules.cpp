/*
 * Turns typed or file text into test values and checks them against the instrument's limits, on
 * top of the readers in Text. Each validator reads with ReadInteger or ReadFloat, stores the value
 * read (or 0) whatever the outcome, and reports whether a range predicate accepts it; the same
 * predicates serve values already held as numbers. The composite parsers return a catalogue
 * status, and the time routines convert between run-time units and 100-microsecond ticks.
 */
#include "model/ValueRules.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "model/Text.h"

namespace kov {
namespace {

const double kSqrt2 = std::sqrt(2.0);

bool IntegerIn(std::string_view text, std::int32_t& value, std::int32_t low, std::int32_t high) {
    const auto read = ReadInteger(text);
    // The value is delivered even when out of range, so the caller can show what was typed; an
    // unreadable text gives 0.
    value = read.value_or(0);
    return read && *read >= low && *read <= high;
}

bool OneOf(std::string_view text, std::string& unit, std::initializer_list<const char*> accepted) {
    unit = UpperCase(Trim(text));
    for (const char* candidate : accepted)
        if (unit == candidate) return true;
    return false;
}

}  // namespace

bool ValidStateNumber(std::string_view text, std::int32_t& value) { return IntegerIn(text, value, 0, kMaxStates); }
bool ValidChannelNumber(std::string_view text, std::int32_t& value) {
    return IntegerIn(text, value, 1, kChannelCount);
}
bool ValidInputNumber(std::string_view text, std::int32_t& value) { return IntegerIn(text, value, 1, kInputCount); }
bool ValidOutputNumber(std::string_view text, std::int32_t& value) {
    return IntegerIn(text, value, 1, kOutputCount);
}
bool ValidInputDelay(std::string_view text, std::int32_t& value) { return IntegerIn(text, value, 0, 255); }

// Example: scale 100 → 500 / √2 ≈ 353.55.
double FullScaleRms(double scale) { return scale * 5.0 / kSqrt2; }
// Example: scale 100 at 60 Hz → 60 × 500 / (256 × √2) ≈ 82.86 per second.
double RampLimit(double scale, double frequency) { return frequency * scale * 5.0 / (256.0 * kSqrt2); }

bool MagnitudeInRange(double value, double scale) {
    // The fixed 99999.999 cap holds even where a large scale would allow more.
    return value >= 0.0 && value <= 99999.999 && value <= FullScaleRms(scale);
}
bool RampInRange(double value, double scale, double frequency) {
    return std::fabs(value) <= RampLimit(scale, frequency);
}
bool PhaseInRange(double value) { return value >= -360.0 && value <= 360.0; }
bool ScaleFactorInRange(double value) { return value >= 1.0 && value < 999999.999; }
bool FrequencyInRange(double value) { return value >= 10.0 && value <= 300.0; }
bool FrequencyRatioInRange(double initial, double final) {
    const double ratio = final / initial;
    return !(ratio > 2.0 || ratio < 0.5);
}

namespace {
bool FloatWhere(std::string_view text, double& value, bool (*inRange)(double)) {
    const auto read = ReadFloat(text);
    value = read.value_or(0.0);
    return read && inRange(*read);
}
}  // namespace

bool ValidScaleFactor(std::string_view text, double& value) { return FloatWhere(text, value, ScaleFactorInRange); }
bool ValidPhase(std::string_view text, double& value) { return FloatWhere(text, value, PhaseInRange); }

bool ValidMagnitude(std::string_view text, double scale, double& value) {
    const auto read = ReadFloat(text);
    value = read.value_or(0.0);
    return read && MagnitudeInRange(*read, scale);
}

bool ValidRamp(std::string_view text, double scale, double frequency, double& value) {
    const auto read = ReadFloat(text);
    value = read.value_or(0.0);
    return read && RampInRange(*read, scale, frequency);
}

bool ValidUnitDesignator(std::string_view text, std::string& unit) {
    return OneOf(text, unit, {"A", "KA", "V", "KV"});
}

bool ValidTimeUnit(std::string_view text, std::string& unit) {
    return OneOf(text, unit, {"SEC", "MSEC", "MIN", "CYC"});
}

bool ValidInputFunction(std::string_view text, std::uint8_t& function) {
    const std::string code = Trim(text);
    function = InputNoop;
    // The output is preset to NOOP, so a refused code leaves it NOOP; "01" or "1x" fail on length.
    if (code.size() != 1 || code[0] < '0' || code[0] > '2') return false;
    function = static_cast<std::uint8_t>(code[0] - '0');
    return true;
}

bool ValidTerminateFlag(std::string_view text, std::uint8_t& flag) {
    const std::string letter = UpperCase(Trim(text));
    flag = TerminateNever;
    // "F" keeps the preset TerminateNever; any other unknown letter also leaves it but returns
    // false.
    if (letter == "F") return true;
    if (letter == "C") {
        flag = TerminateOnClose;
        return true;
    }
    if (letter == "O") {
        flag = TerminateOnOpen;
        return true;
    }
    return false;
}

Status CheckRunTime(const RunTime& runTime) {
    const double v = runTime.Value;
    // Every limit stands for 210,000 seconds; all bounds are exclusive.
    if (runTime.Unit == "MSEC") return v > 0.49 && v < 210000000.01 ? 0 : msg::Err24;
    if (runTime.Unit == "SEC") return v > 0.009 && v < 210000.01 ? 0 : msg::Err25;
    if (runTime.Unit == "MIN") return v > 0.009 && v < 3500.01 ? 0 : msg::Err26;
    if (runTime.Unit == "CYC") return v > 0.049 && v < 12600000.01 ? 0 : msg::Err27;
    return msg::Err23RunTimeUnit;
}

Status ParseRunTime(std::string_view valueText, std::string_view unitText, RunTime& runTime) {
    const auto value = ReadFloat(valueText);
    if (!value) return msg::Err23RunTimeNotNumber;
    runTime.Value = *value;
    // Upper-cased and cut here, so CheckRunTime can compare exact upper-case unit texts.
    runTime.Unit = CutTo(UpperCase(Trim(unitText)), kUnitCapacity);
    return CheckRunTime(runTime);
}

Status ParseChannelConfig(std::string_view labelText, std::string_view scaleText, std::string_view unitText,
                          ChannelConfig& config) {
    const std::string label = Trim(labelText);
    // Nothing in config is written until both checks pass, so a refused channel keeps its old
    // settings.
    if (label.empty()) return 0;
    double scale = 0.0;
    if (!ValidScaleFactor(scaleText, scale)) return msg::Err57;
    std::string unit;
    if (!ValidUnitDesignator(unitText, unit)) return msg::Err58;
    config.Label = TrimmedTo(label, kChannelLabelCapacity);
    config.ScaleFactor = scale;
    config.Unit = CutTo(unit, kUnitCapacity);
    return 0;
}

double TicksToUnit(std::string_view unitText, double ticks, double frequency) {
    const std::string unit = UpperCase(Trim(unitText));
    if (unit == "MSEC") return ticks / 10.0;
    if (unit == "SEC") return ticks / kTicksPerSecond;
    if (unit == "MIN") return ticks / 600000.0;
    // Ten ticks make a millisecond and 600,000 a minute; for cycles, 10,000 ticks at 60 Hz give
    // 60.
    if (unit == "CYC") return ticks * frequency / kTicksPerSecond;
    return 0.0;
}

std::int64_t RunTimeTicks(const RunTime& runTime, double frequency) {
    const std::string unit = UpperCase(Trim(runTime.Unit));
    double ticks = 0.0;
    if (unit == "MSEC")
        ticks = runTime.Value * 10.0;
    else if (unit == "SEC")
        ticks = runTime.Value * kTicksPerSecond;
    else if (unit == "MIN")
        ticks = runTime.Value * 600000.0;
    else if (unit == "CYC" && frequency > 0.0)
        ticks = runTime.Value * kTicksPerSecond / frequency;
    if (!std::isfinite(ticks)) return 0;
    // A bare or hand-made run time can lie outside what 64 bits hold; converting it would be undefined.
    constexpr double kLimit = 9.2e18;
    // 9.2e18 lies under the largest 64-bit value (about 9.22e18), so the cast stays defined.
    if (ticks > kLimit) return static_cast<std::int64_t>(kLimit);
    if (ticks < -kLimit) return -static_cast<std::int64_t>(kLimit);
    // Truncation goes toward zero: 2.5 ms gives 25 ticks, and -2.5 ms gives -25.
    return static_cast<std::int64_t>(std::trunc(ticks));
}

std::string TrimmedTo(std::string_view text, std::size_t capacity) { return CutTo(Trim(text), capacity); }

std::string FixedText(double value, int decimals) {
    if (decimals < 0) decimals = 0;
    if (decimals > 15) decimals = 15;
    // With a null buffer and size 0, snprintf only reports the length it would write; the second
    // call fills a buffer one longer for the terminating NUL, which resize then drops.
    const int length = std::snprintf(nullptr, 0, "%.*f", decimals, value);
    if (length <= 0) return {};
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::snprintf(text.data(), text.size(), "%.*f", decimals, value);
    text.resize(static_cast<std::size_t>(length));
    return text;
}

}  // namespace kov
