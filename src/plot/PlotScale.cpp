/*
 * Shared plotting helpers. They round values to nice full scales and grid steps, tell from a unit
 * or label whether a channel measures voltage or current and which phase it belongs to, and
 * convert a state's times into seconds through the model's tick rules. Labels and units are
 * compared upper-cased with whitespace removed.
 */
#include "plot/PlotScale.h"

#include <array>
#include <cctype>
#include <cmath>

#include "model/ValueRules.h"

namespace kov::plot {
namespace {

// Removes all whitespace, not only spaces.
std::string Upper(std::string_view text) {
    std::string out;
    for (char c : text)
        if (!std::isspace(static_cast<unsigned char>(c))) out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

double NiceCeiling(double value) {
    if (!std::isfinite(value) || value <= 0.0) return 1.0;
    // For 3.7 the decade is 1 and the first candidate not below it is 5. For 30 it is 50.
    const double decade = std::pow(10.0, std::floor(std::log10(value)));
    for (double step : {1.0, 2.0, 2.5, 5.0, 10.0}) {
        const double candidate = step * decade;
        // A value a rounding error above a nice step still takes that step.
        if (candidate >= value * (1.0 - 1e-12)) return candidate;
    }
    return 10.0 * decade;
}

std::vector<double> ScaleSteps(double fullScale) {
    std::vector<double> steps;
    if (!std::isfinite(fullScale) || fullScale <= 0.0) return steps;
    // The 1e-12 nudge keeps an exact power of ten, such as 100, on its own decade.
    const double decade = std::pow(10.0, std::floor(std::log10(fullScale) + 1e-12));
    const double mantissa = fullScale / decade;
    // Full scale 2.5 has mantissa 2.5, so the step is 0.5: five steps, 0.5 to 2.5. Full scale 1
    // gets steps of 0.2.
    const double step = (mantissa < 1.5 ? 0.2 : mantissa < 4.0 ? 0.5 : 1.0) * decade;
    const int count = static_cast<int>(std::lround(fullScale / step));
    // The last step is set to fullScale itself, so accumulated rounding cannot shift the rim.
    for (int k = 1; k <= count; ++k) steps.push_back(k == count ? fullScale : k * step);
    return steps;
}

// A known unit decides before the label is looked at.
Quantity QuantityOf(std::string_view label, std::string_view unit) {
    const std::string u = Upper(unit);
    if (u == "V" || u == "KV") return Quantity::Voltage;
    if (u == "A" || u == "KA") return Quantity::Current;
    const std::string l = Upper(label);
    if (!l.empty() && (l[0] == 'V' || l[0] == 'U')) return Quantity::Voltage;
    return Quantity::Current;
}

double UnitFactor(std::string_view unit) {
    const std::string u = Upper(unit);
    return (u == "KA" || u == "KV") ? 1000.0 : 1.0;
}

PhaseClass PhaseClassOf(std::string_view label) {
    // Separators are removed, so "I-A" and "I_A" read as "IA".
    std::string l;
    for (char c : Upper(label))
        if (c != '-' && c != '_' && c != '.') l += c;
    if (l.empty()) return PhaseClass::Other;
    // The residual words are matched as prefixes before the quantity letter is stripped, so "3I0"
    // and "RESIDUAL" are not parsed letter by letter.
    static constexpr std::array<std::string_view, 8> kResidualWords = {
        "3I0", "3V0", "3U0", "RES", "NEUTRAL", "RESIDUAL", "ZERO", "GND"};
    for (std::string_view word : kResidualWords)
        if (l.starts_with(word)) return PhaseClass::Residual;
    // The measured quantity's letter, then the phase: "IA", "VN", "I0", "IL1".
    std::string_view rest = l;
    // Drops one quantity letter: "IL1" becomes "L1". A bare "E" leaves nothing and gives Other.
    if (rest[0] == 'I' || rest[0] == 'V' || rest[0] == 'U' || rest[0] == 'E') rest.remove_prefix(1);
    if (rest.empty()) return PhaseClass::Other;
    // Covers "IRES" and "VRES".
    if (rest.starts_with("RES")) return PhaseClass::Residual;
    switch (rest[0]) {
    case 'A': return PhaseClass::A;
    case 'B': return PhaseClass::B;
    case 'C': return PhaseClass::C;
    case 'N': case '0': case 'G': case 'E': return PhaseClass::Residual;
    case 'L':
        if (rest.size() > 1) {
            if (rest[1] == '1') return PhaseClass::A;
            if (rest[1] == '2') return PhaseClass::B;
            if (rest[1] == '3') return PhaseClass::C;
        }
        return PhaseClass::Other;
    default: return PhaseClass::Other;
    }
}

double StateFrequency(const RTA_State& state) {
    // Non-finite or non-positive frequencies fall back to kDefaultFrequency.
    const double f = state.InitialFrequency();
    return (std::isfinite(f) && f > 0.0) ? f : kDefaultFrequency;
}

double Seconds(double value, std::string_view unit, double frequency) {
    // Converts through whole ticks at the given frequency. Results that are not positive are
    // reported as 0.
    const auto ticks = RunTimeTicks(RunTime{value, std::string(unit)}, frequency);
    const double seconds = TicksToUnit("SEC", static_cast<double>(ticks), frequency);
    return seconds > 0.0 ? seconds : 0.0;
}

double MaxTimeSeconds(const RTA_State& state) {
    return Seconds(state.MaxTime().Value, state.MaxTime().Unit, StateFrequency(state));
}

}  // namespace kov::plot
