#pragma once
// Where the front panel's phasor diagram puts things, apart from painting: each labelled channel is a
// vector from the centre, currents and voltages each on their own radial scale, angles counter-
// clockwise from the positive x axis (a leading phase points up). Screen y grows downwards.

#include <string_view>
#include <vector>

namespace kov::panel {

enum class Quantity { Current, Voltage };

// "A" and "KA" are currents; every other unit ("V", "KV") is drawn as a voltage.
Quantity QuantityOfUnit(std::string_view unit);
// 1000 for a unit with the prefix K, else 1: magnitudes are compared in A and V.
double UnitFactor(std::string_view unit);

// The smallest value of the series 1, 2, 2.5, 5 × 10^n that is at least `largest`; 1 when there is
// nothing to show (0, negative or not a number).
double ScaleCeiling(double largest);

struct Point {
    double x = 0;
    double y = 0;
};

// The tip of a vector of `magnitude` at `degrees` on a scale whose `fullScale` reaches `radius`.
// A magnitude beyond the scale stops at the radius; a scale of 0 or less draws nothing (the centre).
Point PhasorTip(Point centre, double radius, double magnitude, double fullScale, double degrees);

// One channel as the diagram sees it, in its own unit.
struct PhasorValue {
    Quantity quantity = Quantity::Current;
    double magnitude = 0;  // in the channel's unit
    double unitFactor = 1;
};

// The full scale of each quantity: the ceiling of its largest magnitude (in A or V).
struct PhasorScales {
    double current = 1;
    double voltage = 1;
};
PhasorScales ScalesFor(const std::vector<PhasorValue>& values);

// The radius of a vector's tip for its label: a little outside the tip, at least a fraction of the
// radius so short vectors keep their labels clear of the centre.
double LabelRadius(double tipRadius, double radius);

}  // namespace kov::panel
