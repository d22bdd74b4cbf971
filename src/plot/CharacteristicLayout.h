#pragma once
// Geometry of the shot views: the impedance plane (R-X) with a distance zone's outline and a marker
// per shot, and the time-current plane (log-log) with a curve, its tolerance band and a marker per
// shot. After a run each marker carries its verdict and measured time. Values are ohms, multiples of
// the pick-up and seconds; the painters map them into pixels through the frames below.

#include <optional>
#include <string>
#include <vector>

#include "model/Expectation.h"
#include "model/ShotTest.h"

namespace kov {
class RTA_Test;
}

namespace kov::plot {

struct PlanePoint {
    double X = 0.0;  // R in ohms, or the multiple of the pick-up
    double Y = 0.0;  // X in ohms, or seconds
};

struct ShotMarker {
    PlanePoint At;          // where the shot is drawn
    int Shot = 0;           // 1-based number in the list
    int State = 0;          // the fault state
    FaultType Type = FaultType::AN;
    bool MustOperate = false;
    VerdictKind Verdict = VerdictKind::NotAssessed;  // NotAssessed until the fault state has a result
    std::optional<double> MeasuredSeconds;
    bool Operated = false;  // the trip input operated in the run
};

struct ImpedancePlaneLayout {
    std::vector<PlanePoint> Outline;  // the zone, a closed polygon (last point = first)
    std::vector<ShotMarker> Markers;
    double RMin = -1.0, RMax = 1.0, XMin = -1.0, XMax = 1.0;  // the drawn area, ohms
    double GridStep = 1.0;                                     // ohms between grid lines
};

// The zone and shots of the plan; with the test, the fault states' verdicts of its last run.
ImpedancePlaneLayout LayoutImpedancePlane(const ShotPlan& plan, const RTA_Test* test = nullptr);

// The polygon left of the half-planes a x + b y <= c, clipped from the given polygon (Sutherland-Hodgman).
struct HalfPlane {
    double A = 0.0, B = 0.0, C = 0.0;
};
std::vector<PlanePoint> ClipPolygon(std::vector<PlanePoint> polygon, const std::vector<HalfPlane>& planes);

struct PlaneFrame {
    double Scale = 1.0;  // pixels per ohm, the same along R and X
    double Left = 0.0, Top = 0.0;  // pixel position of (RMin, XMax)
    double RMin = 0.0, XMax = 0.0;
};
// The plane fitted into the pixel rectangle with equal scales, centred.
PlaneFrame FitPlane(const ImpedancePlaneLayout& layout, double left, double top, double width, double height);
PlanePoint PlaneToPixel(const PlaneFrame& frame, PlanePoint ohms);  // y grows downwards

struct TimeCurrentLayout {
    std::vector<PlanePoint> Curve;  // (multiple, seconds), only where the element operates
    std::vector<PlanePoint> Lower, Upper;  // the tolerance band around the curve
    std::vector<ShotMarker> Markers;       // at the measured time, else the expected one; at the top when none
    double MMin = 1.0, MMax = 10.0;        // decades of multiples
    double TMin = 0.01, TMax = 100.0;      // decades of seconds
    double PickupCurrent = 1.0;
};

TimeCurrentLayout LayoutTimeCurrent(const ShotPlan& plan, const RTA_Test* test = nullptr);

// Where a value lies between min and max on a logarithmic axis, 0..1 (outside for values beyond);
// 0 for a value that is not positive.
double LogFraction(double value, double min, double max);
// The decades from min to max: 0.01, 0.1, 1, ...
std::vector<double> Decades(double min, double max);

}  // namespace kov::plot
