// Geometry of the shot views: the zone outlines against the assessment of points, the fitted
// impedance plane, and the log-log time-current plane.

#include <gtest/gtest.h>

#include <cmath>

#include "model/ShotTest.h"
#include "plot/CharacteristicLayout.h"

using namespace kov;
using namespace kov::plot;

namespace {

// a fills both Reach and ResistiveReach and b the ReactiveReach, so one helper builds both mho and
// quadrilateral zones.
Characteristic Zone(CharacteristicKind kind, double a, double b, double angle, double offset = 0.0) {
    Characteristic c;
    c.Kind = kind;
    c.Reach = a;
    c.Offset = offset;
    c.ResistiveReach = a;
    c.ReactiveReach = b;
    c.Angle = angle;
    c.OperateSeconds = 0.02;
    return c;
}

// Shoelace formula: half the absolute sum of cross products of consecutive vertices, wrapping back
// to the first. Either winding gives the same area, and an empty polygon gives 0.
double Area(const std::vector<PlanePoint>& polygon) {
    double twice = 0.0;
    for (std::size_t k = 0; k < polygon.size(); ++k) {
        const PlanePoint& p = polygon[k];
        const PlanePoint& q = polygon[(k + 1) % polygon.size()];
        twice += p.X * q.Y - q.X * p.Y;
    }
    return std::abs(twice) / 2.0;
}

// The rows show that a HalfPlane {a, b, c} keeps the points where a·x + b·y <= c, so {1, 0, 0.5}
// keeps x <= 0.5.
TEST(CharacteristicLayout, ClippingKeepsTheInsideOfEachHalfPlane) {
    const std::vector<PlanePoint> square{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const struct {
        std::vector<HalfPlane> planes;
        double area;
    } rows[] = {
        {{}, 1.0},
        {{{1, 0, 0.5}}, 0.5},            // x <= 0.5
        {{{1, 1, 1}}, 0.5},              // below the diagonal
        {{{1, 0, 0.5}, {0, 1, 0.5}}, 0.25},
        {{{1, 0, -1}}, 0.0},             // nothing left
        {{{-1, 0, 5}}, 1.0},             // everything kept
    };
    for (const auto& row : rows) EXPECT_NEAR(Area(ClipPolygon(square, row.planes)), row.area, 1e-12);
}

TEST(CharacteristicLayout, QuadrilateralCornersAreWhereTheSidesMeet) {
    // Line angle 90: the resistive sides are vertical at +-2; the -15 degree line meets R = 2 at X = -2 tan 15,
    // the 115 degree line meets the top X = 3 at R = 3 / tan 115 before the left side.
    ShotPlan plan;
    plan.Element = Zone(CharacteristicKind::Quadrilateral, 2, 3, 90);
    const auto outline = LayoutImpedancePlane(plan).Outline;
    const PlanePoint corners[] = {{0, 0}, {2, -2 * std::tan(15 * M_PI / 180)}, {2, 3}, {3 / std::tan(115 * M_PI / 180), 3}};
    ASSERT_EQ(outline.size(), 5u);  // four corners and the first again
    for (const PlanePoint& corner : corners) {
        bool found = false;
        // A corner counts as found if any outline point matches it within 1e-9 on both axes.
        for (const PlanePoint& p : outline) found = found || (std::abs(p.X - corner.X) < 1e-9 && std::abs(p.Y - corner.Y) < 1e-9);
        EXPECT_TRUE(found) << corner.X << " " << corner.Y;
    }
}

TEST(CharacteristicLayout, OutlinesAreTheBoundaryTheShotsAreJudgedBy) {
    const Characteristic zones[] = {Zone(CharacteristicKind::Mho, 3, 0, 75), Zone(CharacteristicKind::Mho, 5, 0, 60, 1),
                                    Zone(CharacteristicKind::Quadrilateral, 2, 3, 75),
                                    Zone(CharacteristicKind::Quadrilateral, 10, 4, 85)};
    for (const Characteristic& zone : zones) {
        ShotPlan plan;
        plan.Element = zone;
        const auto layout = LayoutImpedancePlane(plan);
        ASSERT_GT(layout.Outline.size(), 3u);
        // An interior point: the middle of the outline.
        PlanePoint middle;
        // The vertex average lies inside because these outlines are convex.
        for (const PlanePoint& p : layout.Outline) middle.X += p.X / layout.Outline.size(), middle.Y += p.Y / layout.Outline.size();
        for (const PlanePoint& p : layout.Outline) {
            // A millionth step toward the middle must test inside and a 1% step outward outside,
            // so each vertex lies on the boundary that InsideCharacteristic assesses.
            EXPECT_TRUE(InsideCharacteristic(zone, {p.X + (middle.X - p.X) * 1e-6, p.Y + (middle.Y - p.Y) * 1e-6}));
            EXPECT_FALSE(InsideCharacteristic(zone, {p.X + (p.X - middle.X) * 0.01, p.Y + (p.Y - middle.Y) * 0.01}))
                << p.X << " " << p.Y;
            // The plane limits hold the whole outline.
            EXPECT_TRUE(p.X >= layout.RMin && p.X <= layout.RMax && p.Y >= layout.XMin && p.Y <= layout.XMax);
        }
    }
}

TEST(CharacteristicLayout, ShotsAreMarkedWhereTheyLieWithTheirExpectation) {
    ShotPlan plan;
    plan.Element = Zone(CharacteristicKind::Mho, 3, 0, 75);
    // 2.4 ohms on the 75 degree line lies within the 3-ohm mho reach and 9 ohms beyond it. The
    // last field is the state number the marker carries.
    plan.Shots = {{FaultType::AN, Polar(2.4, 75), 0, 2}, {FaultType::BC, Polar(9, 75), 0, 5}};
    const auto layout = LayoutImpedancePlane(plan);
    ASSERT_EQ(layout.Markers.size(), 2u);
    EXPECT_TRUE(layout.Markers[0].MustOperate);
    EXPECT_FALSE(layout.Markers[1].MustOperate);
    EXPECT_EQ(layout.Markers[1].State, 5);
    // No test results exist yet, so no verdict is given.
    EXPECT_EQ(layout.Markers[0].Verdict, VerdictKind::NotAssessed);
    // The far shot widens the plane to hold it.
    EXPECT_GE(layout.XMax, 9 * std::sin(75 * M_PI / 180));
}

TEST(CharacteristicLayout, TheFittedPlaneKeepsOhmsSquare) {
    ImpedancePlaneLayout layout;
    layout.RMin = -1, layout.RMax = 3, layout.XMin = -1, layout.XMax = 1;  // 4 x 2 ohms
    const struct {
        double width, height, scale, left, top;
    } rows[] = {{400, 400, 100, 0, 100}, {400, 100, 50, 100, 0}, {800, 200, 100, 200, 0}};
    for (const auto& row : rows) {
        const PlaneFrame frame = FitPlane(layout, 0, 0, row.width, row.height);
        EXPECT_DOUBLE_EQ(frame.Scale, row.scale);
        const PlanePoint topLeft = PlaneToPixel(frame, {-1, 1});
        EXPECT_DOUBLE_EQ(topLeft.X, row.left);
        EXPECT_DOUBLE_EQ(topLeft.Y, row.top);
        const PlanePoint origin = PlaneToPixel(frame, {0, 0});
        EXPECT_DOUBLE_EQ(origin.X - topLeft.X, row.scale);   // one ohm right
        EXPECT_DOUBLE_EQ(origin.Y - topLeft.Y, row.scale);   // one ohm down
    }
}

TEST(CharacteristicLayout, LogAxes) {
    const struct {
        double value, min, max, fraction;
    } rows[] = {{1, 1, 100, 0}, {10, 1, 100, 0.5}, {100, 1, 100, 1}, {1000, 1, 100, 1.5}, {0, 1, 100, 0}, {-1, 1, 100, 0}};
    for (const auto& row : rows) EXPECT_NEAR(LogFraction(row.value, row.min, row.max), row.fraction, 1e-12) << row.value;
    // 0.01 to 10 spans the four decades 0.01, 0.1, 1 and 10; a zero lower end gives none.
    EXPECT_EQ(Decades(0.01, 10).size(), 4u);
    EXPECT_TRUE(Decades(0, 10).empty());
}

TEST(CharacteristicLayout, TimeCurrentCurveBandAndShots) {
    ShotPlan plan;
    plan.Element.Kind = CharacteristicKind::Curve;
    plan.Element.Curve.Kind = CurveKind::IecVeryInverse;
    plan.Element.Curve.PickupCurrent = 2;
    plan.Element.Curve.TimeMultiplier = 0.2;
    plan.Element.TolerancePercent = 5;
    plan.Element.ToleranceSeconds = 0.04;
    // The third shot field is the current as a multiple of pick-up: 2, 0.8 and 30 times.
    plan.Shots = {{FaultType::ABC, {}, 2.0, 2}, {FaultType::ABC, {}, 0.8, 5}, {FaultType::ABC, {}, 30.0, 8}};
    const auto layout = LayoutTimeCurrent(plan);
    ASSERT_FALSE(layout.Curve.empty());
    for (std::size_t k = 0; k < layout.Curve.size(); ++k) {
        const PlanePoint& p = layout.Curve[k];
        // Curve X is a multiple of pick-up, so the current passed is twice X for a 2 A pick-up.
        EXPECT_NEAR(p.Y, *OperateTimeSeconds(plan.Element.Curve, p.X * 2), 1e-12);
        EXPECT_LE(layout.Lower[k].Y, p.Y);
        // The upper band lies at least ToleranceSeconds (0.04 s) above the curve.
        EXPECT_GE(layout.Upper[k].Y, p.Y + 0.04 - 1e-12);
        EXPECT_TRUE(p.X >= layout.MMin && p.X <= layout.MMax && p.Y >= layout.TMin && p.Y <= layout.TMax);
    }
    // IEC very inverse at 2 x pick-up, TMS 0.2: 0.2 x 13.5 / (2 - 1) = 2.7 s.
    EXPECT_NEAR(layout.Markers[0].At.Y, 2.7, 1e-9);
    EXPECT_EQ(layout.Markers[1].At.Y, layout.TMax);  // below the pick-up: no time, drawn on the top edge
    // The axes widen to take in the 30x and 0.8x shots.
    EXPECT_GE(layout.MMax, 30.0);
    EXPECT_LE(layout.MMin, 0.8);
}

}  // namespace
