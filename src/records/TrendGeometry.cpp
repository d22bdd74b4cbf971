/*
 * Works out the operate-time trend plot from plain numbers: BandOf turns an expected time and its
 * tolerances into a band, and NiceScale picks an axis with round steps. LayoutTrend fits that
 * scale to every operate time and the band, spreads the runs evenly across the area and puts
 * higher times nearer its top.
 */
#include "records/TrendGeometry.h"

#include <algorithm>
#include <cmath>

namespace kov {

std::optional<ToleranceBand> BandOf(std::optional<double> expected, double tolerancePercent, double toleranceAbsolute)
{
    if (!expected || !std::isfinite(*expected))
        return std::nullopt;
    // Absolute values are used, so a negative tolerance still widens the band; for 200 with 5 %
    // and 4 the width is max(10, 4) = 10, giving 190 to 210.
    const double width = std::max(std::fabs(*expected) * std::fabs(tolerancePercent) / 100.0, std::fabs(toleranceAbsolute));
    return ToleranceBand{*expected - width, *expected + width};
}

std::vector<double> Scale::Ticks() const
{
    std::vector<double> ticks;
    if (!(Step > 0.0))
        return ticks;
    // Rounding absorbs floating error: (1.0 - 0.0) / 0.1 comes to just under 10 and still gives 11
    // ticks; the loop stops at 1001 ticks at most.
    const int count = static_cast<int>(std::lround((High - Low) / Step));
    for (int i = 0; i <= count && i <= 1000; ++i)
        ticks.push_back(Low + i * Step);
    return ticks;
}

Scale NiceScale(double low, double high, int wantedSteps)
{
    if (!std::isfinite(low) || !std::isfinite(high))
        return Scale{};
    if (low > high)
        std::swap(low, high);
    if (high - low < 1e-12) {
        // One value: a span of a fifth of it either side (or 1 around zero).
        const double half = std::fabs(low) > 1e-12 ? std::fabs(low) * 0.2 : 1.0;
        low -= half;
        high += half;
    }
    wantedSteps = std::max(wantedSteps, 1);
    const double rough = (high - low) / wantedSteps;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    // Used when none of 1, 2 or 5 times the power reaches the rough step, that is, when the rough
    // step lies between 5 and 10 times the power.
    double step = power * 10.0;
    // For 0.093 to 0.112 with 5 steps, rough is 0.0038 and power 0.001, so the step is 0.005 and
    // the scale runs from 0.09 to 0.115.
    for (const double factor : {1.0, 2.0, 5.0}) {
        if (power * factor >= rough) {
            step = power * factor;
            break;
        }
    }
    Scale scale;
    scale.Step = step;
    // The small epsilons keep a bound that already lies on a step, apart from rounding, from
    // moving out by one more step.
    scale.Low = std::floor(low / step + 1e-9) * step;
    scale.High = std::ceil(high / step - 1e-9) * step;
    if (scale.High <= scale.Low)
        scale.High = scale.Low + step;
    return scale;
}

TrendLayout LayoutTrend(const std::vector<double>& times, const std::optional<ToleranceBand>& band, const PlotArea& area)
{
    TrendLayout layout;
    double low = 0.0, high = 0.0;
    bool any = false;
    auto include = [&](double value) {
        if (!std::isfinite(value))
            return;
        low = any ? std::min(low, value) : value;
        high = any ? std::max(high, value) : value;
        any = true;
    };
    for (double time : times)
        if (time >= 0.0)
            include(time);
    if (band) {
        include(band->Low);
        include(band->High);
    }
    if (!any) {
        // With nothing to show, the scale is built around 0 to 1.
        low = 0.0;
        high = 1.0;
    }
    layout.Times = NiceScale(low, high);
    const double span = layout.Times.High - layout.Times.Low;
    // Screen y grows downward: the scale's High maps to area.Top and its Low to the bottom edge.
    auto yOf = [&](double value) { return area.Top + area.Height * (layout.Times.High - value) / span; };

    const std::size_t count = times.size();
    for (std::size_t k = 0; k < count; ++k) {
        TrendPoint point;
        // Runs are spread evenly; a single run stands in the middle.
        point.X = count == 1 ? area.Left + area.Width / 2.0
                             : area.Left + area.Width * static_cast<double>(k) / static_cast<double>(count - 1);
        const double time = times[k];
        point.Operated = time >= 0.0 && std::isfinite(time);
        point.Y = point.Operated ? yOf(time) : area.Top + area.Height;
        // With a band, a run where the input did not operate counts as outside it; without a band,
        // no point is marked outside.
        point.OutsideBand = band && (!point.Operated || time < band->Low || time > band->High);
        layout.Points.push_back(point);
    }
    if (band) {
        layout.BandTop = yOf(band->High);
        layout.BandBottom = yOf(band->Low);
    }
    return layout;
}

}  // namespace kov
