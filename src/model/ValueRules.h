#pragma once
// The rules by which text typed into an editor or read from a file becomes a value of a test:
// the validators with their exact bounds, the composite parsers and the time conversions.
// The editors and the file readers share them, so a value the editor refuses is refused in a file.

#include <cstdint>
#include <string>
#include <string_view>

#include "model/Messages.h"
#include "model/RelayConfiguration.h"
#include "model/StateSettings.h"

namespace kov {

// The instrument counts time in ticks of 100 microseconds.
inline constexpr double kTicksPerSecond = 10000.0;

// ---- Validators ----
// Each reads the (trimmed) text, delivers the value read even when the range check fails, and
// returns whether the value is acceptable. When the text is not a number the value is set to 0.

bool ValidStateNumber(std::string_view text, std::int32_t& value);    // integer 0..255
bool ValidChannelNumber(std::string_view text, std::int32_t& value);  // integer 1..12
bool ValidInputNumber(std::string_view text, std::int32_t& value);    // integer 1..6
bool ValidOutputNumber(std::string_view text, std::int32_t& value);   // integer 1..10
bool ValidInputDelay(std::string_view text, std::int32_t& value);     // integer 0..255 (milliseconds)
bool ValidScaleFactor(std::string_view text, double& value);          // 1.0 <= x < 999999.999
bool ValidPhase(std::string_view text, double& value);                // -360.0 <= x <= 360.0
// 0 <= x <= 99999.999 and x <= scale * 5 / sqrt(2) (the channel's full-scale RMS value).
bool ValidMagnitude(std::string_view text, double scale, double& value);
// abs(x) <= frequency * scale * 5 / (256 * sqrt(2)): 1/256 of full scale per cycle, per second.
bool ValidRamp(std::string_view text, double scale, double frequency, double& value);

// Unit texts are compared upper-cased and delivered upper-cased (trimmed).
bool ValidUnitDesignator(std::string_view text, std::string& unit);  // "A", "KA", "V", "KV"
bool ValidTimeUnit(std::string_view text, std::string& unit);        // "SEC", "MSEC", "MIN", "CYC"

// Exactly "0", "1" or "2" (after trimming) -> NOOP, O->C, C->O.
bool ValidInputFunction(std::string_view text, std::uint8_t& function);
// "F", "C" or "O" (after trimming and upper-casing) -> 0, 1, 2.
bool ValidTerminateFlag(std::string_view text, std::uint8_t& flag);

// The range checks behind the validators, for values already held as numbers.
double FullScaleRms(double scale);                      // scale * 5 / sqrt(2)
double RampLimit(double scale, double frequency);       // frequency * scale * 5 / (256 * sqrt(2))
bool MagnitudeInRange(double value, double scale);
bool RampInRange(double value, double scale, double frequency);
bool PhaseInRange(double value);
bool ScaleFactorInRange(double value);
bool FrequencyInRange(double value);                    // 10.0 <= f <= 300.0
bool FrequencyRatioInRange(double initial, double final);  // 0.5 <= final / initial <= 2.0

// ---- Composite routines: 0 or a catalogue identifier ----

// The state's maximum time. The value is stored in runTime even when its range check fails; the
// caller applies it (SetMaxTime) only when the status is 0.
Status ParseRunTime(std::string_view valueText, std::string_view unitText, RunTime& runTime);
// The range check of ParseRunTime for a value and an upper-case unit already read.
Status CheckRunTime(const RunTime& runTime);

// One channel of a relay configuration. An empty label leaves the channel untouched (returns 0).
Status ParseChannelConfig(std::string_view labelText, std::string_view scaleText, std::string_view unitText,
                          ChannelConfig& config);

// ---- Time conversions (frequency: the state's initial frequency, for "CYC") ----

// Instrument ticks in the given time unit; 0 for an unknown unit.
double TicksToUnit(std::string_view unit, double ticks, double frequency);
// The run time in ticks, truncated toward zero; 0 for an unknown unit or a frequency that is not
// positive (cycles), and limited to the range of a 64-bit integer.
std::int64_t RunTimeTicks(const RunTime& runTime, double frequency);

// ---- Texts of fixed capacity ----

// The text trimmed, then cut to capacity (a cut may leave a blank at the end, as the files keep it).
std::string TrimmedTo(std::string_view text, std::size_t capacity);

// ---- Number texts ----

// Fixed notation with two decimals, "." as separator ("60.00"), as printf writes it.
std::string FixedText(double value, int decimals = 2);

}  // namespace kov
