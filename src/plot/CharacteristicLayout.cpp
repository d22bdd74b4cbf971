/*
 * Builds the geometry for two shot views of a ShotPlan: the impedance plane, with the zone outline
 * (a mho circle or a clipped quadrilateral) and a marker per shot, and the log-log time-current
 * plane, with the curve, its tolerance band and a marker per shot. Both views take their markers
 * from Markers, which attaches the verdict and measured time of each shot's fault state when a
 * test is given. Axis ranges come from all finite points: the impedance plane snaps them to a nice
 * grid step, and the time-current plane rounds them out to whole decades. FitPlane and
 * PlaneToPixel then map ohms onto pixels.
 */
#include "plot/CharacteristicLayout.h"

#include <algorithm>
#include <cmath>

#include "model/RTA_Test.h"
#include "plot/PlotScale.h"

namespace kov::plot {
namespace {

constexpr double kPi = 3.14159265358979323846;

// The markers of the plan's shots with the verdicts of the test's last run.
std::vector<ShotMarker> Markers(const ShotPlan& plan, const RTA_Test* test) {
    // Markers come out in the same order as plan.Shots, one per shot, so callers pair markers[k]
    // with shots[k] by index.
    std::vector<ShotMarker> markers;
    for (std::size_t k = 0; k < plan.Shots.size(); ++k) {
        const Shot& shot = plan.Shots[k];
        ShotMarker marker;
        marker.Shot = static_cast<int>(k) + 1;
        marker.State = shot.FaultState;
        marker.Type = shot.Type;
        marker.MustOperate = ExpectedOperation(plan.Element, shot).Operation == ExpectedOperation::MustOperate;
        if (test) {
            // A verdict and time are attached only when the fault state exists and has a result;
            // otherwise the marker keeps its default NotAssessed verdict and no time.
            if (const RTA_State* state = test->State(shot.FaultState); state && state->Result()) {
                const InputVerdict verdict = JudgeInput(*state, plan.Element.Input);
                marker.Verdict = verdict.Kind;
                marker.MeasuredSeconds = OperateSeconds(*state, plan.Element.Input);
                // Operated follows from whether OperateSeconds found an operate time.
                marker.Operated = marker.MeasuredSeconds.has_value();
            }
        }
        markers.push_back(marker);
    }
    return markers;
}

// The 1e-9 nudges keep exact powers of ten on their own decade despite log10 rounding:
// FloorDecade(350) = 100, CeilDecade(350) = 1000, CeilDecade(100) = 100.
double FloorDecade(double value) { return std::pow(10.0, std::floor(std::log10(value) + 1e-9)); }
double CeilDecade(double value) { return std::pow(10.0, std::ceil(std::log10(value) - 1e-9)); }

}  // namespace

// Each half-plane in turn cuts the polygon. Every edge a to b keeps a when a is inside, and adds
// the crossing point when the edge changes side. Points within 1e-12 of the line count as inside.
std::vector<PlanePoint> ClipPolygon(std::vector<PlanePoint> polygon, const std::vector<HalfPlane>& planes) {
    for (const HalfPlane& plane : planes) {
        // Once a cut leaves nothing, the remaining half-planes cannot restore anything.
        if (polygon.empty()) break;
        std::vector<PlanePoint> kept;
        const auto inside = [&](const PlanePoint& p) { return plane.A * p.X + plane.B * p.Y <= plane.C + 1e-12; };
        for (std::size_t k = 0; k < polygon.size(); ++k) {
            const PlanePoint& a = polygon[k];
            const PlanePoint& b = polygon[(k + 1) % polygon.size()];
            const bool inA = inside(a), inB = inside(b);
            if (inA) kept.push_back(a);
            if (inA != inB) {
                const double da = plane.A * a.X + plane.B * a.Y - plane.C;
                const double db = plane.A * b.X + plane.B * b.Y - plane.C;
                // da and db lie on opposite sides of the line, so t falls in 0..1. For example, da
                // = -1 and db = 3 give t = 0.25.
                const double t = da / (da - db);
                kept.push_back({a.X + t * (b.X - a.X), a.Y + t * (b.Y - a.Y)});
            }
        }
        polygon = std::move(kept);
    }
    return polygon;
}

ImpedancePlaneLayout LayoutImpedancePlane(const ShotPlan& plan, const RTA_Test* test) {
    ImpedancePlaneLayout layout;
    const Characteristic& c = plan.Element;
    if (c.Kind == CharacteristicKind::Mho) {
        // The circle spans from Offset behind the origin to Reach along Angle. With Reach 10 and
        // Offset 2, the centre lies 4 ohms along Angle and the radius is 6.
        const PhasorValue centre = Polar((c.Reach - c.Offset) / 2.0, c.Angle);
        const double radius = (c.Reach + c.Offset) / 2.0;
        // 180 points, 2 degrees apart. The closing point is added below.
        for (int k = 0; k < 180; ++k) {
            const double a = 2.0 * kPi * k / 180.0;
            layout.Outline.push_back({centre.real() + radius * std::cos(a), centre.imag() + radius * std::sin(a)});
        }
    } else if (c.Kind == CharacteristicKind::Quadrilateral) {
        // The start square is far larger than any reach, so only the half-planes shape the result.
        const double big = 10.0 * (c.ResistiveReach + c.ReactiveReach) + 1.0;
        const double cotangent = 1.0 / std::tan(c.Angle * kPi / 180.0);
        const double low = kQuadDirectionLow * kPi / 180.0, high = kQuadDirectionHigh * kPi / 180.0;
        // X <= Xr; R - X cot(angle) within +-Rr; left of the ray at -15 degrees, right of the one at 115.
        layout.Outline = ClipPolygon({{-big, -big}, {big, -big}, {big, big}, {-big, big}},
                                     {{0.0, 1.0, c.ReactiveReach},
                                      {1.0, -cotangent, c.ResistiveReach},
                                      {-1.0, cotangent, c.ResistiveReach},
                                      {std::sin(low), -std::cos(low), 0.0},
                                      {-std::sin(high), std::cos(high), 0.0}});
    }
    // Repeats the first point so the outline is a closed polyline, as the header promises. An
    // empty outline stays empty.
    if (!layout.Outline.empty()) layout.Outline.push_back(layout.Outline.front());
    layout.Markers = Markers(plan, test);
    // Relies on Markers returning exactly one marker per shot, in shot order.
    for (std::size_t k = 0; k < plan.Shots.size(); ++k)
        layout.Markers[k].At = {plan.Shots[k].Impedance.real(), plan.Shots[k].Impedance.imag()};

    // The range starts at 0 on both axes, so the origin is always in view.
    double rMin = 0.0, rMax = 0.0, xMin = 0.0, xMax = 0.0;
    const auto include = [&](const PlanePoint& p) {
        if (!std::isfinite(p.X) || !std::isfinite(p.Y)) return;
        rMin = std::min(rMin, p.X), rMax = std::max(rMax, p.X), xMin = std::min(xMin, p.Y), xMax = std::max(xMax, p.Y);
    };
    for (const PlanePoint& p : layout.Outline) include(p);
    for (const ShotMarker& m : layout.Markers) include(m.At);
    // One span serves both axes so the grid is square. The 1e-3 floor keeps the grid step positive
    // when every point sits at the origin.
    const double span = std::max({rMax - rMin, xMax - xMin, 1e-3});
    // For example, span 24 gives 24 / 8 = 3, NiceCeiling gives 5, and the margin is max(1.92, 2.5)
    // = 2.5.
    layout.GridStep = NiceCeiling(span / 8.0);
    const double margin = std::max(0.08 * span, layout.GridStep / 2.0);
    // Bounds snap outward to grid lines. With rMin -2, step 5 and margin 2.5: floor(-4.5 / 5) =
    // -1, so RMin = -5.
    layout.RMin = std::floor((rMin - margin) / layout.GridStep) * layout.GridStep;
    layout.RMax = std::ceil((rMax + margin) / layout.GridStep) * layout.GridStep;
    layout.XMin = std::floor((xMin - margin) / layout.GridStep) * layout.GridStep;
    layout.XMax = std::ceil((xMax + margin) / layout.GridStep) * layout.GridStep;
    return layout;
}

PlaneFrame FitPlane(const ImpedancePlaneLayout& layout, double left, double top, double width, double height) {
    PlaneFrame frame;
    const double rSpan = layout.RMax - layout.RMin, xSpan = layout.XMax - layout.XMin;
    // The smaller ratio makes both spans fit at one scale. The 1e-9 floor keeps the scale
    // positive.
    frame.Scale = std::max(1e-9, std::min(width / rSpan, height / xSpan));
    // The unused width or height is split evenly on both sides to centre the plane.
    frame.Left = left + (width - rSpan * frame.Scale) / 2.0;
    frame.Top = top + (height - xSpan * frame.Scale) / 2.0;
    frame.RMin = layout.RMin;
    frame.XMax = layout.XMax;
    return frame;
}

PlanePoint PlaneToPixel(const PlaneFrame& frame, PlanePoint ohms) {
    // X is flipped: XMax maps to Top, and smaller reactances lie further down.
    return {frame.Left + (ohms.X - frame.RMin) * frame.Scale, frame.Top + (frame.XMax - ohms.Y) * frame.Scale};
}

double LogFraction(double value, double min, double max) {
    // The negated comparisons also reject NaN arguments.
    if (!(value > 0.0) || !(min > 0.0) || !(max > min)) return 0.0;
    return (std::log10(value) - std::log10(min)) / (std::log10(max) - std::log10(min));
}

std::vector<double> Decades(double min, double max) {
    std::vector<double> decades;
    if (!(min > 0.0) || !(max >= min)) return decades;
    // Multiplies by ten from the decade at or below min, up to max with a small tolerance, and
    // stops at 40 entries. Decades(0.03, 5) gives 0.01, 0.1 and 1.
    for (double d = FloorDecade(min); d <= max * (1.0 + 1e-9) && decades.size() < 40; d *= 10.0) decades.push_back(d);
    return decades;
}

TimeCurrentLayout LayoutTimeCurrent(const ShotPlan& plan, const RTA_Test* test) {
    TimeCurrentLayout layout;
    const CurveSetting& curve = plan.Element.Curve;
    layout.PickupCurrent = curve.PickupCurrent;
    // Multiples reach at least 20, and 20% beyond the largest shot multiple.
    double largest = 20.0;
    for (const Shot& shot : plan.Shots) largest = std::max(largest, shot.Multiple * 1.2);
    // A definite-time curve is also drawn below pickup, from 0.5 of it.
    const double smallest = curve.Kind == CurveKind::DefiniteTime ? 0.5 : 1.0;
    constexpr int kPoints = 200;
    double tLow = HUGE_VAL, tHigh = 0.0;
    for (int k = 0; k <= kPoints; ++k) {
        // 201 samples, spaced geometrically so they are even on the log axis. From 1 to 20, sample
        // 100 sits at about 4.47.
        const double m = smallest * std::pow(largest / smallest, static_cast<double>(k) / kPoints);
        const auto t = OperateTimeSeconds(curve, m * curve.PickupCurrent);
        // Multiples where the curve gives no positive time are left out, so Curve, Lower and Upper
        // stay the same length.
        if (!t || !(*t > 0.0)) continue;
        InputExpectation band;
        band.ExpectedSeconds = *t;
        band.TolerancePercent = plan.Element.TolerancePercent;
        band.ToleranceSeconds = plan.Element.ToleranceSeconds;
        const double allowed = band.AllowedDeviationSeconds();
        layout.Curve.push_back({m, *t});
        // The lower edge is kept at 1% of the curve or above, so it stays positive on the log
        // axis.
        layout.Lower.push_back({m, std::max(*t - allowed, *t * 0.01)});
        layout.Upper.push_back({m, *t + allowed});
        tLow = std::min(tLow, layout.Lower.back().Y);
        tHigh = std::max(tHigh, layout.Upper.back().Y);
    }
    layout.Markers = Markers(plan, test);
    for (std::size_t k = 0; k < plan.Shots.size(); ++k) {
        ShotMarker& marker = layout.Markers[k];
        const Shot& shot = plan.Shots[k];
        const auto expected = OperateTimeSeconds(curve, shot.Multiple * curve.PickupCurrent);
        // The measured time comes first, then the curve's time. With neither, Y is 0, and the
        // marker is moved to the top edge further down.
        const std::optional<double> seconds = marker.MeasuredSeconds ? marker.MeasuredSeconds : expected;
        marker.At = {shot.Multiple, seconds.value_or(0.0)};
        if (seconds && *seconds > 0.0) tLow = std::min(tLow, *seconds), tHigh = std::max(tHigh, *seconds);
    }
    // With no positive time anywhere, the time axis defaults to 0.1 to 10 s.
    if (!(tHigh > 0.0)) tLow = 0.1, tHigh = 10.0;
    // The lowest positive shot multiple widens the axis below the curve's start.
    layout.MMin = FloorDecade(std::min(smallest, [&] {
        double m = smallest;
        for (const Shot& shot : plan.Shots)
            if (shot.Multiple > 0.0) m = std::min(m, shot.Multiple);
        return m;
    }()));
    layout.MMax = CeilDecade(largest);
    layout.TMin = FloorDecade(tLow);
    // The 1% headroom moves a maximum on an exact decade up to the next one: 10 s gives TMax 100.
    layout.TMax = CeilDecade(tHigh * 1.01);
    // Guarantees at least one decade on the time axis.
    if (layout.TMax <= layout.TMin) layout.TMax = layout.TMin * 10.0;
    // A shot that did not operate (or must not) is drawn on the top edge.
    for (ShotMarker& marker : layout.Markers)
        if (!(marker.At.Y > 0.0)) marker.At.Y = layout.TMax;
    return layout;
}

}  // namespace kov::plot
