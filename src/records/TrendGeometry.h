#pragma once
// Where the operate-time trend puts things: the time scale, one point per run, the tolerance band.
// Plain functions over numbers, so the window, a printout and the tests share them.

#include <optional>
#include <vector>

namespace kov {

// Expected time with a tolerance given absolutely and relatively: the band is the looser of the two
// (100 ms ±5 % ±10 ms gives 90 to 110 ms).
struct ToleranceBand {
    double Low = 0.0;
    double High = 0.0;
};
std::optional<ToleranceBand> BandOf(std::optional<double> expected, double tolerancePercent, double toleranceAbsolute);

// A scale with round steps that holds [low, high]: 1, 2 or 5 times a power of ten per step.
struct Scale {
    double Low = 0.0;
    double High = 1.0;
    double Step = 0.1;
    std::vector<double> Ticks() const;
};
Scale NiceScale(double low, double high, int wantedSteps = 5);

struct PlotArea {
    double Left = 0.0, Top = 0.0, Width = 1.0, Height = 1.0;
};

struct TrendPoint {
    double X = 0.0;
    double Y = 0.0;
    bool Operated = true;  // false: the input did not operate in that run; drawn on the bottom edge
    bool OutsideBand = false;
};

struct TrendLayout {
    Scale Times;
    std::vector<TrendPoint> Points;
    std::optional<double> BandTop;     // y of the band's upper edge, when there is a band
    std::optional<double> BandBottom;  // y of its lower edge
};

// times: one per run, oldest first; a negative time means the input did not operate. The scale
// holds every operate time and the band; a single value or equal values get a scale around them.
TrendLayout LayoutTrend(const std::vector<double>& times, const std::optional<ToleranceBand>& band,
                        const PlotArea& area);

}  // namespace kov
