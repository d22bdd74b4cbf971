/*
 * Keeps the phasor diagram's geometry separate from painting. The unit text decides each channel's
 * quantity and factor. ScalesFor folds all magnitudes into one rounded full scale per quantity.
 * PhasorTip turns a magnitude and an angle into a screen point, and LabelRadius places the labels.
 */
#include "ui/frontpanel/PhasorGeometry.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>

namespace kov::panel {

namespace {

std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

}  // namespace

Quantity QuantityOfUnit(std::string_view unit)
{
    unit = Trimmed(unit);
    // Dropping the prefix means "kA" reduces to "A" and counts as a current. "KV" reduces to "V",
    // and a unit such as "mA" stays two characters long, so both are voltages.
    if (!unit.empty() && (unit.front() == 'K' || unit.front() == 'k'))
        unit.remove_prefix(1);
    return unit.size() == 1 && (unit.front() == 'A' || unit.front() == 'a') ? Quantity::Current : Quantity::Voltage;
}

double UnitFactor(std::string_view unit)
{
    unit = Trimmed(unit);
    // The unit must be longer than one character, so a bare "K" gets a factor of 1, while "kV" and
    // "KA" each get 1000.
    return unit.size() > 1 && (unit.front() == 'K' || unit.front() == 'k') ? 1000.0 : 1.0;
}

double ScaleCeiling(double largest)
{
    if (!(largest > 0) || !std::isfinite(largest))
        return 1;
    // For example, 3.7 has decade 1, and the first step at least 3.7 is 5, giving 5. For 120 the
    // decade is 100: 100 is too small, so the result is 2 × 100 = 200.
    const double decade = std::pow(10.0, std::floor(std::log10(largest)));
    for (double step : {1.0, 2.0, 2.5, 5.0, 10.0}) {
        // A hair of tolerance keeps 5.0000000001 (from unit arithmetic) on the scale of 5.
        if (largest <= step * decade * (1 + 1e-9))
            return step * decade;
    }
    return 10 * decade;
}

Point PhasorTip(Point centre, double radius, double magnitude, double fullScale, double degrees)
{
    if (!(fullScale > 0) || !(magnitude > 0) || !std::isfinite(degrees))
        return centre;
    // For example, a radius of 100 with magnitude 50 on a full scale of 100 at 90° puts the tip 50
    // pixels straight above the centre.
    const double length = radius * std::min(magnitude / fullScale, 1.0);
    const double radians = degrees * std::numbers::pi / 180.0;
    return {centre.x + length * std::cos(radians), centre.y - length * std::sin(radians)};
}

PhasorScales ScalesFor(const std::vector<PhasorValue>& values)
{
    double current = 0, voltage = 0;
    for (const PhasorValue& value : values) {
        // The absolute value means a negative magnitude still sizes the scale by its size.
        const double magnitude = std::fabs(value.magnitude) * value.unitFactor;
        (value.quantity == Quantity::Current ? current : voltage) =
            std::max(value.quantity == Quantity::Current ? current : voltage, magnitude);
    }
    return {ScaleCeiling(current), ScaleCeiling(voltage)};
}

double LabelRadius(double tipRadius, double radius)
{
    // With a radius of 100, a tip at 20 puts the label at the floor of 30, and a tip at 90 puts it
    // at 98.
    return std::max(tipRadius + radius * 0.08, radius * 0.3);
}

}  // namespace kov::panel
