/*
 * Builds the phasor diagram of one state. Each labelled channel with a setting becomes a vector
 * with a magnitude, angle, ramp end, quantity and phase class. Voltages and currents each get a
 * radial scale whose full scale is a nice ceiling of their largest magnitude, converted into the
 * scale's unit. In a second pass each vector's length is expressed as a fraction of its scale.
 * PhasorTip and HitTestPhasor turn these fractions into pixels for drawing and pointer hits.
 */
#include "plot/PhasorLayout.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "model/ValueRules.h"

namespace kov::plot {
namespace {

// Drops spaces and upper-cases, so " kV" and "KV" compare as the same unit.
std::string UpperUnit(const std::string& unit) {
    std::string out;
    for (char c : unit)
        if (c != ' ') out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// The scale's unit: the unit all its channels share, else the base unit (values converted to it).
void SettleScale(RadialScale& scale, const std::vector<std::string>& units, double maxBase) {
    // Units {"KV","KV"} give the scale KV. Units {"V","KV"} give the base V. A maxBase of 63500 V
    // in KV is 63.5, which NiceCeiling raises to 100.
    const std::string base = scale.Kind == Quantity::Voltage ? "V" : "A";
    std::string shared;
    // With no units at all, the scale falls back to the base unit.
    bool same = !units.empty();
    for (const auto& u : units) {
        if (shared.empty()) shared = u;
        else if (u != shared) same = false;
    }
    scale.Unit = same && !shared.empty() ? shared : base;
    const double factor = UnitFactor(scale.Unit);
    scale.FullScale = NiceCeiling(maxBase / factor);
    // Used here reflects only channels that have a unit; LayoutPhasors raises it afterwards.
    scale.Used = !units.empty();
}

}  // namespace

PhasorDiagram LayoutPhasors(const RTA_Test& test, const RTA_State& state) {
    PhasorDiagram diagram;
    const double seconds = MaxTimeSeconds(state);
    // Index 0 collects voltages, index 1 currents, in base units (V, A).
    double maxBase[2] = {0.0, 0.0};
    std::vector<std::string> units[2];
    // One factor is pushed per vector in the same pass, so factors[n] belongs to Vectors[n].
    std::vector<double> factors;
    for (int i = 1; i <= kChannelCount; ++i) {
        const std::string label = test.ChannelLabel(i);
        const ChannelSetting* setting = state.Channel(i);
        if (label.empty() || !setting) continue;
        PhasorVector v;
        v.Channel = i;
        v.Label = label;
        const std::string unit = UpperUnit(test.ChannelUnit(i));
        v.Unit = unit;
        v.Kind = QuantityOf(label, unit);
        v.Phase = PhaseClassOf(label);
        const int k = v.Kind == Quantity::Voltage ? 0 : 1;
        const double factor = UnitFactor(unit);
        // Unit-less channels are not counted, so they cannot stop the others from sharing a unit.
        if (!unit.empty()) units[k].push_back(unit);
        // A COMTRADE channel gets no magnitude and does not affect the scale.
        if (setting->Kind == ChannelKind::Comtrade) {
            v.Comtrade = true;
        } else {
            // Non-finite settings become 0, and negative magnitudes are clamped to 0.
            v.Magnitude = std::isfinite(setting->Magnitude) ? std::max(0.0, setting->Magnitude) : 0.0;
            v.AngleDegrees = std::isfinite(setting->Phase) ? setting->Phase : 0.0;
            v.Ramping = std::isfinite(setting->Ramp) && setting->Ramp != 0.0;
            double end = v.Magnitude;
            if (v.Ramping) {
                // The ramp runs for the state's whole maximum time.
                end = std::max(0.0, v.Magnitude + setting->Ramp * seconds);
                // The outputs cannot go beyond full scale, however long the state lasts.
                const double limit = FullScaleRms(test.ChannelScale(i));
                // For example, magnitude 5, ramp 2 per second and 10 s give 25, which a limit of
                // 20 cuts to 20. A start already above the limit is not pulled down.
                if (limit > 0.0) end = std::min(end, std::max(limit, v.Magnitude));
            }
            v.RampEndMagnitude = end;
            v.RampEndLength = end;  // in the channel's unit until the scale is known
            // Both the start and the ramp end count toward the scale, in base units.
            maxBase[k] = std::max({maxBase[k], v.Magnitude * factor, end * factor});
        }
        factors.push_back(factor);
        diagram.Vectors.push_back(std::move(v));
    }
    SettleScale(diagram.VoltageScale, units[0], maxBase[0]);
    SettleScale(diagram.CurrentScale, units[1], maxBase[1]);
    // A state whose only channels are unit-less still shows which scale is in use.
    for (const auto& v : diagram.Vectors) {
        if (v.Kind == Quantity::Voltage) diagram.VoltageScale.Used = true;
        else diagram.CurrentScale.Used = true;
    }
    for (std::size_t n = 0; n < diagram.Vectors.size(); ++n) {
        auto& v = diagram.Vectors[n];
        const RadialScale& scale = diagram.ScaleOf(v.Kind);
        // Converts the channel's unit to base units, then to a fraction of full scale. A 0.1 kV
        // channel on a V scale of 200 gives 0.1 × 1000 / 200 = 0.5.
        const double toScale = factors[n] / (UnitFactor(scale.Unit) * scale.FullScale);
        v.Length = v.Comtrade ? 0.0 : std::clamp(v.Magnitude * toScale, 0.0, 1.0);
        v.RampEndLength = v.Comtrade ? 0.0 : std::clamp(v.RampEndLength * toScale, 0.0, 1.0);
    }
    return diagram;
}

Point PhasorTip(const PhasorVector& vector, double cx, double cy, double radius) {
    // The sine is subtracted because widget y grows downwards, so positive angles point up.
    const double a = vector.AngleDegrees * std::numbers::pi / 180.0;
    const double r = vector.Length * radius;
    return {cx + r * std::cos(a), cy - r * std::sin(a)};
}

// Projects the point onto each segment from the centre to the tip, clamped to the segment, and
// keeps the channel with the smallest distance within tolerance.
int HitTestPhasor(const PhasorDiagram& diagram, double cx, double cy, double radius, double x, double y,
                  double tolerance) {
    int best = 0;
    double bestDistance = tolerance;
    for (const auto& v : diagram.Vectors) {
        if (v.Comtrade) continue;
        const Point tip = PhasorTip(v, cx, cy, radius);
        const double dx = tip.X - cx, dy = tip.Y - cy;
        const double len2 = dx * dx + dy * dy;
        double t = len2 > 0.0 ? ((x - cx) * dx + (y - cy) * dy) / len2 : 0.0;
        t = std::clamp(t, 0.0, 1.0);
        const double distance = std::hypot(x - (cx + t * dx), y - (cy + t * dy));
        // The second clause lets a first hit at exactly the tolerance count. A zero-length vector
        // is measured from the centre.
        if (distance < bestDistance || (best == 0 && distance <= tolerance)) {
            bestDistance = distance;
            best = v.Channel;
        }
    }
    return best;
}

}  // namespace kov::plot
