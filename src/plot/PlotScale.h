#pragma once
// Shared pieces of the plots: 'nice' full-scale values, what a channel measures and which phase it
// belongs to, and how long a state may last in seconds.

#include <string>
#include <string_view>
#include <vector>

#include "model/RTA_State.h"

namespace kov::plot {

// The smallest value of the series 1, 2, 2.5, 5, 10 x 10^n that is at least value; 1 for a value
// that is not positive or not finite.
double NiceCeiling(double value);

// Values at even steps up to fullScale (a value NiceCeiling returns), for scale rings or grid
// lines: steps of 0.2 for a full scale 1, 0.5 for 2 and 2.5, 1 for 5 (times the decade).
std::vector<double> ScaleSteps(double fullScale);

enum class Quantity { Voltage, Current };
// Voltage for a unit "V"/"KV"; current for "A"/"KA"; otherwise by the label's first letter
// ('V' or 'U' voltage, anything else current).
Quantity QuantityOf(std::string_view label, std::string_view unit);
// Factor from the unit to its base unit: 1000 for "KA"/"KV", else 1.
double UnitFactor(std::string_view unit);

// Colour class of a channel: its phase, or the zero-sequence / residual / neutral quantity.
enum class PhaseClass { A, B, C, Residual, Other };
// "IA", "VA", "IA2", "VAB", "I-A", "IL1", "A" -> A (likewise B, C); "IN", "VN", "3I0", "3V0", "I0",
// "V0", "IG", "VG", "IE", "VE", "IRES", "VRES", "NEUTRAL", "RESIDUAL" -> Residual; else Other.
PhaseClass PhaseClassOf(std::string_view label);

// The frequency a state's cycles are counted at: its initial frequency, or 60 Hz when that is not
// positive.
double StateFrequency(const RTA_State& state);
// The state's maximum time in seconds (0 for an unknown unit or a negative time).
double MaxTimeSeconds(const RTA_State& state);
// A time given in a unit ("CYC", "MSEC", "SEC", "MIN") at a frequency, in seconds.
double Seconds(double value, std::string_view unit, double frequency);

}  // namespace kov::plot
