/*
 * Computes the phase voltages and currents a relay sees during a short circuit, then turns them
 * into channel settings for a test state. Text helpers read and write phasors and fault types.
 * FaultAtPoint solves the sequence networks at the fault, and RelayView adds the line's drop back
 * to the relay. CalculateFault either takes the source impedance from the setup or finds one by
 * bisection, so that a test current or voltage is met. FindFaultChannels maps phases to channel
 * numbers by label and unit; ChannelPhasors, RangeProblems and ApplyChannelPhasors then convert,
 * check and write those values into an RTA_State.
 */
#include "model/FaultCalculator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "model/RTA_State.h"
#include "model/Text.h"
#include "model/ValueRules.h"

namespace kov {
namespace {

constexpr double kPi = 3.14159265358979323846;
const PhasorValue kA = std::polar(1.0, 2.0 * kPi / 3.0);  // the operator a = 1 at 120 degrees

// A ThreePhase counts as finite only if the real and imaginary parts of all six phasors are
// finite; CalculateFault uses this to catch results that overflowed or divided by a vanishing
// impedance sum.
bool Finite(PhasorValue value) { return std::isfinite(value.real()) && std::isfinite(value.imag()); }
bool Finite(const ThreePhase& values) {
    for (int k = 0; k < 3; ++k)
        if (!Finite(values.V[static_cast<std::size_t>(k)]) || !Finite(values.I[static_cast<std::size_t>(k)]))
            return false;
    return true;
}

// The phase the symmetrical components are taken on: the faulted phase of a phase-earth fault, the
// healthy phase of a phase-phase (earth) fault, so the textbook formulas hold for every type.
int ReferencePhase(FaultType type) {
    switch (type) {
    case FaultType::AN: case FaultType::BC: case FaultType::BCN: case FaultType::ABC: return 0;
    case FaultType::BN: case FaultType::CA: case FaultType::CAN: return 1;
    case FaultType::CN: case FaultType::AB: case FaultType::ABN: return 2;
    }
    // Reached only for a value outside the enumerators; phase A is used then.
    return 0;
}

// Groups the ten fault types into the four sequence-network connections FaultAtPoint
// distinguishes; the phase letters matter only through ReferencePhase.
enum class Shape { PhaseEarth, PhasePhase, PhasePhaseEarth, ThreePhase };
Shape ShapeOf(FaultType type) {
    switch (type) {
    case FaultType::AN: case FaultType::BN: case FaultType::CN: return Shape::PhaseEarth;
    case FaultType::AB: case FaultType::BC: case FaultType::CA: return Shape::PhasePhase;
    case FaultType::ABN: case FaultType::BCN: case FaultType::CAN: return Shape::PhasePhaseEarth;
    case FaultType::ABC: return Shape::ThreePhase;
    }
    return Shape::PhaseEarth;
}

// Fixed-point text, e.g. Number(2.5) gives "2.500" and Number(75.0, 2) gives "75.00".
std::string Number(double value, int decimals = 3) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// The fault as the relay sees it, for a source of (positive and negative sequence) zs and zero
// sequence zs0 behind the relay.
ThreePhase RelayView(const FaultSetup& setup, PhasorValue zs, PhasorValue zs0) {
    const PhasorValue z = setup.Impedance;
    const PhasorValue e = setup.NominalVoltage;
    // Source and line are in series: the positive and negative networks are both zs + Z, and the
    // zero network is zs0 plus the line's Z0 = Z (1 + 3 k0). The EMF is the nominal phase-A
    // voltage as a real number at 0 degrees.
    ThreePhase point = FaultAtPoint(setup.Type, e, zs + z, zs + z, zs0 + z * (1.0 + 3.0 * setup.K0));
    // Walking back from the fault to the relay adds the line's drop Z (I_x + k0 3I0) to each phase.
    const PhasorValue residual = point.Residual();
    // Relay and fault carry the same currents, since there is no other branch, so only the
    // voltages change.
    ThreePhase relay = point;
    for (std::size_t k = 0; k < 3; ++k) relay.V[k] = point.V[k] + z * (point.I[k] + setup.K0 * residual);
    return relay;
}

// What the test models hold constant: the largest faulted-phase current, or the faulted loop's voltage.
double Measured(const FaultSetup& setup, const ThreePhase& values) {
    const std::vector<int> phases = FaultedPhases(setup.Type);
    if (setup.Source == SourceModel::ConstantCurrent) {
        double largest = 0.0;
        // For A-B-C all three phases are scanned, and the held value is the largest magnitude.
        for (int p : phases) largest = std::max(largest, std::abs(values.I[static_cast<std::size_t>(p)]));
        return largest;
    }
    const auto v = [&](int p) { return values.V[static_cast<std::size_t>(p)]; };
    switch (ShapeOf(setup.Type)) {
    case Shape::PhaseEarth:
    // Phase-earth and three-phase faults hold the first faulted phase's voltage to earth (A for
    // A-B-C); two-phase types hold the line-to-line voltage, e.g. A-B gives |VA - VB|.
    case Shape::ThreePhase: return std::abs(v(phases[0]));
    case Shape::PhasePhase:
    case Shape::PhasePhaseEarth: return std::abs(v(phases[0]) - v(phases[1]));
    }
    return 0.0;
}

}  // namespace

// Degrees to radians, e.g. Polar(1, 90) gives (0, 1) up to rounding.
PhasorValue Polar(double magnitude, double degrees) { return std::polar(magnitude, degrees * kPi / 180.0); }

double DegreesOf(PhasorValue value) {
    // A zero phasor is tested first, so it gives 0 whatever the signs of its zero parts.
    if (value == PhasorValue{}) return 0.0;
    double degrees = std::arg(value) * 180.0 / kPi;
    // std::arg can return exactly -180 degrees (a negative real with a -0 imaginary part); it is
    // moved to +180 to keep -180 < angle <= 180.
    if (degrees <= -180.0) degrees += 360.0;
    return degrees;
}

std::optional<PhasorValue> ReadPhasorText(std::string_view text) {
    const std::string trimmed = Trim(text);
    if (trimmed.empty()) return std::nullopt;
    // Polar form wins whenever an @ is present: "2.5@75" splits into 2.5 and 75, and a side
    // ReadFloat rejects fails the whole value.
    if (const std::size_t at = trimmed.find('@'); at != std::string::npos) {
        const auto magnitude = ReadFloat(std::string_view(trimmed).substr(0, at));
        const auto angle = ReadFloat(std::string_view(trimmed).substr(at + 1));
        if (!magnitude || !angle || !std::isfinite(*magnitude) || !std::isfinite(*angle)) return std::nullopt;
        return Polar(*magnitude, *angle);
    }
    // Without a trailing j, J, i or I, the whole text must read as a real number: "3" gives 3+0j.
    const char last = trimmed.back();
    if (last != 'j' && last != 'J' && last != 'i' && last != 'I') {
        const auto real = ReadFloat(trimmed);
        if (!real || !std::isfinite(*real)) return std::nullopt;
        return PhasorValue{*real, 0.0};
    }
    // Strips the imaginary unit: "0.65-2.41j" leaves the body "0.65-2.41".
    const std::string body = trimmed.substr(0, trimmed.size() - 1);
    // The sign that starts the imaginary part: the last + or - that does not follow an exponent's e.
    std::size_t split = std::string::npos;
    // The scan stops before index 0, so a leading sign stays with its part: "-2.41" has no split
    // and reads as purely imaginary. In "1e-3+2" the - after e is skipped and the + splits.
    for (std::size_t k = body.size(); k-- > 1;) {
        if ((body[k] == '+' || body[k] == '-') && body[k - 1] != 'e' && body[k - 1] != 'E') {
            split = k;
            break;
        }
    }
    // real stays 0 when there is no split, as for "2.41j".
    std::optional<double> real = 0.0, imaginary;
    std::string imaginaryText = split == std::string::npos ? body : body.substr(split);
    if (split != std::string::npos) real = ReadFloat(body.substr(0, split));
    // A bare unit means 1: "j" leaves an empty text that becomes "1"; "3-j" splits into "3" and
    // "-", which becomes "-1", giving 3-1j.
    if (imaginaryText == "+" || imaginaryText == "-" || imaginaryText.empty()) imaginaryText += "1";
    imaginary = ReadFloat(imaginaryText);
    if (!real || !imaginary || !std::isfinite(*real) || !std::isfinite(*imaginary)) return std::nullopt;
    return PhasorValue{*real, *imaginary};
}

std::string PhasorText(PhasorValue value, int decimals) {
    return Number(std::abs(value), decimals) + "@" + Number(DegreesOf(value), 2);
}

std::optional<FaultType> ReadFaultType(std::string_view text) {
    std::string letters;
    // Dashes and spaces are dropped after upper-casing, so " a-b n" becomes "ABN".
    for (char c : UpperCase(Trim(text)))
        if (c != '-' && c != ' ') letters += c;
    if (letters == "3P" || letters == "ABCN") letters = "ABC";
    if (letters == "AE" || letters == "AG") letters = "AN";
    for (FaultType type : AllFaultTypes()) {
        std::string name;
        for (char c : FaultTypeName(type))
            if (c != '-') name += c;
        if (name == letters) return type;
        // The phases of a phase-phase fault in either order: "BA" is A-B.
        if (name.size() == 2 && name[1] != 'N' && letters.size() == 2 && letters[0] == name[1] && letters[1] == name[0])
            return type;
    }
    // Anything else, empty text included, gives nullopt.
    return std::nullopt;
}

std::string FaultTypeName(FaultType type) {
    switch (type) {
    case FaultType::AN: return "A-N";
    case FaultType::BN: return "B-N";
    case FaultType::CN: return "C-N";
    case FaultType::AB: return "A-B";
    case FaultType::BC: return "B-C";
    case FaultType::CA: return "C-A";
    case FaultType::ABN: return "A-B-N";
    case FaultType::BCN: return "B-C-N";
    case FaultType::CAN: return "C-A-N";
    case FaultType::ABC: return "A-B-C";
    }
    return {};
}

const std::vector<FaultType>& AllFaultTypes() {
    // Built once on the first call and returned by reference, in the enumerators' order.
    static const std::vector<FaultType> types{FaultType::AN,  FaultType::BN,  FaultType::CN,  FaultType::AB,
                                              FaultType::BC,  FaultType::CA,  FaultType::ABN, FaultType::BCN,
                                              FaultType::CAN, FaultType::ABC};
    return types;
}

bool IsEarthFault(FaultType type) {
    const Shape shape = ShapeOf(type);
    return shape == Shape::PhaseEarth || shape == Shape::PhasePhaseEarth;
}

std::vector<int> FaultedPhases(FaultType type) {
    switch (type) {
    case FaultType::AN: return {0};
    case FaultType::BN: return {1};
    case FaultType::CN: return {2};
    case FaultType::AB: case FaultType::ABN: return {0, 1};
    case FaultType::BC: case FaultType::BCN: return {1, 2};
    // C-A lists C first, following the name, so Measured holds |VC - VA| for C-A and C-A-N.
    case FaultType::CA: case FaultType::CAN: return {2, 0};
    case FaultType::ABC: return {0, 1, 2};
    }
    return {};
}

ThreePhase FaultAtPoint(FaultType type, PhasorValue prefaultA, PhasorValue z1, PhasorValue z2, PhasorValue z0) {
    const int reference = ReferencePhase(type);
    // The reference phase's EMF: A at 0, B at -120 (a^2), C at +120 (a).
    const PhasorValue e = reference == 0 ? prefaultA : reference == 1 ? prefaultA * kA * kA : prefaultA * kA;
    PhasorValue i0, i1, i2;
    switch (ShapeOf(type)) {
    // All three networks in series: the faulted phase carries 3 I0, and the healthy phases get I0
    // (1 + a^2 + a) = 0.
    case Shape::PhaseEarth:
        i0 = i1 = i2 = e / (z1 + z2 + z0);
        break;
    case Shape::PhasePhase:
        // No zero-sequence network: i0 keeps the zero of its default construction, so no residual
        // flows.
        i1 = e / (z1 + z2);
        i2 = -i1;
        break;
    case Shape::PhasePhaseEarth:
        // The negative and zero networks sit in parallel behind the positive one; i2 and i0 split
        // -i1 in inverse proportion to their impedances, so i0 + i1 + i2 = 0 and the healthy
        // reference phase carries no current.
        i1 = e / (z1 + z2 * z0 / (z2 + z0));
        i2 = -i1 * z0 / (z2 + z0);
        i0 = -i1 * z2 / (z2 + z0);
        break;
    case Shape::ThreePhase:
        // Balanced: only positive sequence flows, and v1 = e - z1 (e / z1) puts every phase's
        // voltage at 0.
        i1 = e / z1;
        break;
    }
    // Only the positive network holds the EMF; the negative and zero voltages are each network's
    // drop alone.
    const PhasorValue v1 = e - z1 * i1, v2 = -z2 * i2, v0 = -z0 * i0;
    // Components to phases in the reference phase's frame: reference, the phase lagging it, the one leading.
    const auto phases = [](PhasorValue x0, PhasorValue x1, PhasorValue x2) {
        // For x1 = 1 alone the three outputs are 1, a^2 and a, i.e. 0, -120 and +120 degrees from
        // the reference phase.
        return std::array<PhasorValue, 3>{x0 + x1 + x2, x0 + kA * kA * x1 + kA * x2, x0 + kA * x1 + kA * kA * x2};
    };
    const std::array<PhasorValue, 3> currents = phases(i0, i1, i2), voltages = phases(v0, v1, v2);
    ThreePhase result;
    for (int k = 0; k < 3; ++k) {
        // Rotates back to A, B, C: with reference 1 (B), k = 0, 1, 2 land on B, C, A.
        const auto phase = static_cast<std::size_t>((reference + k) % 3);
        result.I[phase] = currents[static_cast<std::size_t>(k)];
        result.V[phase] = voltages[static_cast<std::size_t>(k)];
    }
    return result;
}

PhasorValue K0FromRatios(double reRl, double xeXl, PhasorValue line) {
    // A zero line gives k0 = 0 instead of dividing by zero.
    if (line == PhasorValue{}) return {};
    // E.g. a line of 1+1j with ratios 1 and 0 gives (1+0j) / (1+1j) = 0.5-0.5j.
    return PhasorValue{reRl * line.real(), xeXl * line.imag()} / line;
}

PhasorValue SourceFromSir(double sir, PhasorValue line) {
    // E.g. SIR 2 on a line of 3+4j (5 ohm at 53.13 degrees) gives 10 ohm at the same angle, 6+8j.
    return Polar(sir * std::abs(line), DegreesOf(line));
}

std::string CheckFaultSetup(const FaultSetup& setup) {
    if (!Finite(setup.Impedance) || !Finite(setup.K0) || !Finite(setup.Load) || !Finite(setup.SourceZ) ||
        (setup.SourceK0 && !Finite(*setup.SourceK0)))
        return "The fault's impedances must be finite numbers.";
    // Written as !(x > 0) so a NaN voltage fails too.
    if (!(setup.NominalVoltage > 0.0) || !std::isfinite(setup.NominalVoltage))
        return "The nominal voltage must be above 0 V.";
    if (!FrequencyInRange(setup.Frequency)) return "The frequency must lie between 10 and 300 Hz.";
    switch (setup.Source) {
    case SourceModel::ConstantCurrent:
        if (!(setup.TestCurrent > 0.0) || !std::isfinite(setup.TestCurrent)) return "The test current must be above 0 A.";
        break;
    case SourceModel::ConstantVoltage:
        if (!(setup.TestVoltage > 0.0) || !std::isfinite(setup.TestVoltage)) return "The test voltage must be above 0 V.";
        // With Z = 0 the bolted loop sits at the relay, and its voltage is 0 whatever the source.
        if (std::abs(setup.Impedance) == 0.0) return "A constant test voltage needs a fault impedance above 0 ohm.";
        break;
    case SourceModel::SourceImpedance:
        // Tests only the positive-sequence sum; any other cancelling sum shows up as a non-finite
        // result after the calculation.
        if (std::abs(setup.SourceZ + setup.Impedance) == 0.0)
            return "The source and fault impedances together are 0 ohm: the fault current has no bound.";
        break;
    }
    return {};
}

std::string CalculateFault(const FaultSetup& setup, FaultResult& result) {
    if (std::string problem = CheckFaultSetup(setup); !problem.empty()) return problem;
    // result is reset only after the checks pass, so a rejected setup leaves the caller's result
    // untouched.
    result = FaultResult{};
    const PhasorValue e = setup.NominalVoltage;
    for (std::size_t k = 0; k < 3; ++k) {
        // Voltages and load current are rotated the same way in each phase, so Load's angle stays
        // relative to each phase voltage.
        const PhasorValue rotation = k == 0 ? PhasorValue{1.0} : k == 1 ? kA * kA : kA;
        result.Prefault.V[k] = e * rotation;
        result.Prefault.I[k] = setup.Load * rotation;
    }

    if (setup.Source == SourceModel::SourceImpedance) {
        // Source zero sequence Zs0 = Zs (1 + 3 k0), from the source's own k0, or from the line's
        // when none is given.
        const PhasorValue zs0 = setup.SourceZ * (1.0 + 3.0 * setup.SourceK0.value_or(setup.K0));
        result.Fault = RelayView(setup, setup.SourceZ, zs0);
        result.SourceZ = setup.SourceZ;
    } else {
        // The test models: each phase its own source behind Zs (zero sequence = positive sequence), so
        // the healthy phases keep their nominal voltages. Zs lies at the faulted loop's angle; its size s
        // is found so that the held quantity equals the test value. Both the faulted currents and the
        // loop voltage fall as s grows; a negative s (a loop voltage above the nominal) is allowed, up to
        // the point where the loop's impedance would vanish.
        const PhasorValue loop = ShapeOf(setup.Type) == Shape::PhaseEarth ? setup.Impedance * (1.0 + setup.K0) : setup.Impedance;
        // A zero loop falls back to a resistive direction, so s * direction stays defined.
        const PhasorValue direction = std::abs(loop) > 0.0 ? loop / std::abs(loop) : PhasorValue{1.0};
        const double target = setup.Source == SourceModel::ConstantCurrent ? setup.TestCurrent : setup.TestVoltage;
        const auto measure = [&](double s) {
            const ThreePhase values = RelayView(setup, s * direction, s * direction);
            const double q = Measured(setup, values);
            // A non-finite measurement counts as above any target, so bisection keeps moving low
            // towards the vanishing point.
            return std::isfinite(q) ? q : HUGE_VAL;
        };
        double low = 0.0, high = 0.0;
        // Starting size: the loop's size or nominal over target, whichever is larger; with 67 V
        // and 5 A this is at least 13.4 ohm.
        const double scale = std::max(std::abs(loop), setup.NominalVoltage / target);
        // At s = 0 the quantity already reaches the target, so a positive s is needed. high
        // doubles, up to 200 times, until the quantity is no longer above the target.
        if (measure(0.0) >= target) {
            high = scale;
            for (int k = 0; k < 200 && measure(high) > target; ++k) high *= 2.0;
            if (measure(high) > target) return "The test value cannot be reached with this fault impedance.";
        } else {
            // Otherwise s goes negative toward -|loop|, where the loop impedance vanishes. s =
            // -edge (1 - 2^-k) halves the remaining gap each step: an edge of 2 gives -1, -1.5,
            // -1.75 and so on.
            const double edge = std::abs(loop);
            bool found = false;
            for (int k = 1; k <= 60 && !found; ++k) {
                const double s = -edge * (1.0 - std::ldexp(1.0, -k));
                if (measure(s) >= target) {
                    low = s;
                    // high is the previous, less negative step (0 when k = 1), whose quantity was
                    // below the target.
                    high = -edge * (1.0 - std::ldexp(1.0, -(k - 1)));
                    found = true;
                }
            }
            if (!found) return "The test value cannot be reached with this fault impedance.";
        }
        // Bisection keeps measure(low) >= target and measure(high) <= target. It stops at a width
        // of 1e-15 relative to high (at least 1), or after 200 rounds.
        for (int k = 0; k < 200 && high - low > 1e-15 * std::max(1.0, std::abs(high)); ++k) {
            const double middle = 0.5 * (low + high);
            (measure(middle) >= target ? low : high) = middle;
        }
        const double s = 0.5 * (low + high);
        result.SourceZ = s * direction;
        // Recomputed at the chosen s, so result.Fault matches result.SourceZ exactly.
        result.Fault = RelayView(setup, result.SourceZ, result.SourceZ);
    }
    // Any non-finite phasor, from either branch, ends in this message.
    if (!Finite(result.Fault))
        return "The fault current has no bound: the source and fault impedances cancel.";
    return {};
}

FaultChannels FindFaultChannels(const RelayConfiguration& configuration) {
    FaultChannels channels;
    // Channels are numbered from 1, and 0 in FaultChannels means none. The first match per slot
    // wins, and later duplicates are ignored.
    for (int n = 1; n <= kChannelCount; ++n) {
        const ChannelConfig& channel = configuration.Channels[static_cast<std::size_t>(n - 1)];
        const std::string label = UpperCase(Trim(channel.Label));
        const std::string unit = UpperCase(Trim(channel.Unit));
        if (label.size() < 2) continue;
        // Only the first two characters of the label count: "VAN" and "IA1" read as V/A and I/A.
        const char kind = label[0], phase = label[1];
        const int index = phase == 'A' ? 0 : phase == 'B' ? 1 : phase == 'C' ? 2 : -1;
        // Voltage needs unit V or KV (upper-cased, so "kV" matches) and a phase letter; voltage
        // labels with N, E or G get no slot.
        if ((kind == 'V' || kind == 'U') && (unit == "V" || unit == "KV") && index >= 0) {
            int& slot = channels.Voltage[static_cast<std::size_t>(index)];
            if (slot == 0) slot = n;
        } else if (kind == 'I' && (unit == "A" || unit == "KA")) {
            if (index >= 0) {
                int& slot = channels.Current[static_cast<std::size_t>(index)];
                if (slot == 0) slot = n;
            } else if ((phase == 'N' || phase == 'E' || phase == 'G') && channels.Residual == 0) {
                channels.Residual = n;
            }
        }
    }
    return channels;
}

std::vector<ChannelPhasor> ChannelPhasors(const ThreePhase& values, const FaultChannels& channels,
                                          const RelayConfiguration& configuration) {
    std::vector<ChannelPhasor> result;
    const auto add = [&](int channel, PhasorValue value) {
        // Channel 0 (not found) and out-of-range numbers add nothing, so the result holds only
        // found channels: voltages first, then currents, then the residual.
        if (channel < 1 || channel > kChannelCount) return;
        const ChannelConfig& config = configuration.Channels[static_cast<std::size_t>(channel - 1)];
        const std::string unit = UpperCase(Trim(config.Unit));
        // Any two-letter unit starting with K divides by 1000: 1500 A on a KA channel gives 1.5.
        const double divisor = unit.size() == 2 && unit[0] == 'K' ? 1000.0 : 1.0;
        ChannelPhasor phasor;
        phasor.Channel = channel;
        phasor.Label = config.Label;
        phasor.Unit = unit;
        phasor.Magnitude = std::abs(value) / divisor;
        // A vanishing phasor keeps angle 0 rather than the sign noise of its rounding.
        phasor.Phase = phasor.Magnitude < 1e-9 ? 0.0 : DegreesOf(value);
        result.push_back(phasor);
    };
    for (std::size_t k = 0; k < 3; ++k) add(channels.Voltage[k], values.V[k]);
    for (std::size_t k = 0; k < 3; ++k) add(channels.Current[k], values.I[k]);
    // The residual is computed from the three phase currents, not taken from a separate value.
    add(channels.Residual, values.Residual());
    return result;
}

std::vector<std::string> RangeProblems(const std::vector<ChannelPhasor>& values,
                                       const RelayConfiguration& configuration) {
    std::vector<std::string> problems;
    for (const ChannelPhasor& value : values) {
        // value.Channel must lie in 1..kChannelCount, which the entries ChannelPhasors produces
        // meet.
        const double scale = configuration.Channels[static_cast<std::size_t>(value.Channel - 1)].ScaleFactor;
        // The limit is the channel's full-scale RMS, never above 99999.999; a value equal to the
        // limit passes.
        const double limit = std::min(FullScaleRms(scale), 99999.999);
        if (value.Magnitude <= limit) continue;
        problems.push_back(Trim(value.Label) + " (channel " + std::to_string(value.Channel) + "): " +
                           Number(value.Magnitude) + " " + value.Unit + " is " + Number(value.Magnitude - limit) + " " +
                           value.Unit + " above the channel's range of " + Number(limit) + " " + value.Unit + ".");
    }
    return problems;
}

int ApplyChannelPhasors(const std::vector<ChannelPhasor>& values, double frequency, RTA_State& state,
                        const RelayConfiguration& configuration) {
    // Initial and final frequency get the same text, so the state has no frequency ramp.
    const std::string frequencyText = FixedText(frequency, 3);
    // A failing frequency stops the write before any channel is touched.
    if (const Status status = state.SetFrequencies(frequencyText, frequencyText)) return status;
    for (const ChannelPhasor& value : values) {
        // Each channel gets its magnitude and phase to four decimals and ramp "0". The first
        // nonzero status stops the loop, and channels written before it keep their new values.
        if (const Status status = state.ParseChannel(std::to_string(value.Channel), FixedText(value.Magnitude, 4), "0",
                                                     FixedText(value.Phase, 4), configuration))
            return status;
    }
    return 0;
}

}  // namespace kov
