#pragma once
// The phasor diagram of one state: each labelled channel as a vector on the radial scale of its
// quantity (voltages and currents apart), coloured by phase. Lengths are fractions of the diagram's
// radius; angles are degrees counter-clockwise from the positive real axis, as the phase column reads.

#include <string>
#include <vector>

#include "model/RTA_Test.h"
#include "plot/PlotScale.h"

namespace kov::plot {

// One radial scale: the full-scale value at the diagram's rim, in Unit.
struct RadialScale {
    Quantity Kind = Quantity::Current;
    double FullScale = 1.0;
    std::string Unit;      // "A", "KA", "V" or "KV" as the channels use it
    bool Used = false;     // some channel of the state is drawn on it
};

struct PhasorVector {
    int Channel = 0;  // 1..12
    std::string Label;
    Quantity Kind = Quantity::Current;
    PhaseClass Phase = PhaseClass::Other;
    std::string Unit;        // the channel's unit ("A", "KV", ...), upper case; may be empty
    double Magnitude = 0.0;  // in the channel's unit
    double AngleDegrees = 0.0;
    double Length = 0.0;     // 0..1 of the radius on the channel's scale
    bool Ramping = false;    // the magnitude changes during the state
    double RampEndLength = 0.0;  // where the ramp has brought the magnitude when the state ends
    double RampEndMagnitude = 0.0;  // the same in the channel's unit
    bool Comtrade = false;   // a recorded channel played back: no phasor, Length 0
};

struct PhasorDiagram {
    std::vector<PhasorVector> Vectors;  // labelled channels with a setting, by channel number
    RadialScale VoltageScale{Quantity::Voltage, 1.0, "V", false};
    RadialScale CurrentScale{Quantity::Current, 1.0, "A", false};
    const RadialScale& ScaleOf(Quantity kind) const {
        return kind == Quantity::Voltage ? VoltageScale : CurrentScale;
    }
};

// The diagram of one state of the test; channels without a label or a setting are left out.
PhasorDiagram LayoutPhasors(const RTA_Test& test, const RTA_State& state);

struct Point {
    double X = 0.0;
    double Y = 0.0;
};

// The tip of a vector in widget coordinates (y grows downwards) for a diagram centred at (cx, cy)
// with the given radius in pixels.
Point PhasorTip(const PhasorVector& vector, double cx, double cy, double radius);

// The channel whose vector passes within tolerance pixels of (x, y), the nearest one when several
// do; 0 when none. COMTRADE channels have no vector and are never hit.
int HitTestPhasor(const PhasorDiagram& diagram, double cx, double cy, double radius, double x, double y,
                  double tolerance = 4.0);

}  // namespace kov::plot
