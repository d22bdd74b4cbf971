// The geometry behind the phasor diagram and the sequence timeline.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "model/RTA_Test.h"
#include "plot/PhasorLayout.h"
#include "plot/TimelineLayout.h"

using namespace kov;
using namespace kov::plot;

namespace {

// IA IB IC IN (20 A), VA VB VC (100 V, full scale 353.6 V), channel 8 "VS" in kV, 9..12 unlabelled.
RelayConfiguration Configuration() {
    RelayConfiguration config;
    config.RelayName = "KOV-R10";
    const char* labels[] = {"IA", "IB", "IC", "IN", "VA", "VB", "VC", "VS"};
    // Indices 0..7 fill channels 1..8. The nested conditionals give indices 0-3 a scale of 20 with
    // unit A, indices 4-6 a scale of 100 with unit V, and index 7 a scale of 1.0 with unit KV.
    for (int i = 0; i < 8; ++i)
        config.Channels[static_cast<std::size_t>(i)] = {labels[i], i < 4 ? 20.0 : (i < 7 ? 100.0 : 1.0),
                                                        i < 4 ? "A" : (i < 7 ? "V" : "KV")};
    // Input 1 is TRIP and input 2 is CLOSE. The path tests look these labels up by input number.
    config.InputLabels = {"TRIP", "CLOSE", "IN3", "IN4", "IN5", "IN6"};
    // Output 1 is BREAKER, which the output-bar test reads back as OutputLabels[0].
    config.OutputLabels = {"BREAKER", "ALARM", "OUT3", "OUT4", "OUT5", "OUT6", "OUT7", "OUT8", "OUT9", "OUT10"};
    return config;
}

// A test of count states, each with no channel settings, 60 Hz, the given maximum time.
RTA_Test MakeTest(int count, RunTime time = {10.0, "CYC"}) {
    RTA_Test test;
    test.ApplyConfiguration(Configuration());
    // The next lines dereference State(1), so a state 1 must exist once Reset has run.
    test.Reset();
    // Removing every channel setting from state 1 means only the channels a test sets with
    // SetChannel take part in a layout.
    for (int i = 1; i <= kChannelCount; ++i) test.State(1)->RemoveChannel(i);
    // The maximum time is set before state 1 is copied, so every appended state starts with the
    // same time. Tests then change single states.
    test.State(1)->SetMaxTime(time);
    while (test.StateCount() < count) test.AppendCopy(*test.State(1));
    return test;
}

void SetChannel(RTA_Test& test, int state, int channel, double magnitude, double phase, double ramp = 0.0) {
    ASSERT_EQ(test.State(state)->ParseChannel(std::to_string(channel), std::to_string(magnitude), std::to_string(ramp),
                                              std::to_string(phase), test.Configuration()),
              0)
        << "state " << state << " channel " << channel;
}

// State numbers are narrowed to uint8_t, so they must stay within 0..255. The tests pass 0 where a
// result has no previous or next state.
RTA_Result MakeResult(double time, int previous, int next) {
    RTA_Result r;
    r.Time = time;
    r.PreviousState = static_cast<std::uint8_t>(previous);
    r.NextState = static_cast<std::uint8_t>(next);
    return r;
}

}  // namespace

TEST(PlotScale, NiceCeilingTakesTheNextStepOfTheSeries) {
    // The cases fit a 1, 2, 2.5, 5, 10 series per decade. A value already on the series stays, as
    // 2.0 does; others round up: 2.2 to 2.5, 3.0 to 5.0, 63.5 to 100, 3e-9 to 5e-9. Zero,
    // negative, NaN and infinite input all give 1.
    const struct { double value, expected; } cases[] = {
        {0.0, 1.0}, {-3.0, 1.0}, {NAN, 1.0}, {INFINITY, 1.0}, {1.0, 1.0}, {1.01, 2.0}, {2.0, 2.0},
        {2.2, 2.5}, {3.0, 5.0}, {7.0, 10.0}, {10.0, 10.0}, {63.5, 100.0}, {0.3, 0.5}, {0.07, 0.1},
        {110.0, 200.0}, {240.0, 250.0}, {1e-9 * 3, 5e-9},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(NiceCeiling(c.value), c.expected) << c.value;
}

TEST(PlotScale, ScaleStepsDivideTheFullScaleEvenly) {
    // Each full scale is cut into four or five equal steps that end on the full scale and leave
    // out zero. 20 gives steps of 5, while 1.0, 2.5, 500 and 0.25 give five steps of a fifth. Zero
    // and negative full scales give no steps.
    const struct { double fullScale; std::vector<double> steps; } cases[] = {
        {1.0, {0.2, 0.4, 0.6, 0.8, 1.0}}, {20.0, {5, 10, 15, 20}}, {2.5, {0.5, 1.0, 1.5, 2.0, 2.5}},
        {500.0, {100, 200, 300, 400, 500}}, {0.25, {0.05, 0.1, 0.15, 0.2, 0.25}}, {0.0, {}}, {-1.0, {}},
    };
    for (const auto& c : cases) {
        const auto steps = ScaleSteps(c.fullScale);
        // Sizes are asserted first so the element loop never indexes past the shorter vector.
        // EXPECT_NEAR is needed because steps such as 0.25 / 5 are not exact in binary.
        ASSERT_EQ(steps.size(), c.steps.size()) << c.fullScale;
        for (std::size_t k = 0; k < steps.size(); ++k) EXPECT_NEAR(steps[k], c.steps[k], 1e-9) << c.fullScale;
    }
}

TEST(PlotScale, PhaseClassAndQuantityFromLabelAndUnit) {
    // Lower case counts (Va), and the first phase letter decides a line-to-line label (VAB is A).
    // Separators and L-numbers are read (I-B, IL3), and residual names include N, 0, G, RES and
    // Neutral. VS, IP, empty and blank labels fall to Other.
    const struct { const char* label; PhaseClass phase; } phases[] = {
        {"IA", PhaseClass::A}, {"VB", PhaseClass::B}, {"IC", PhaseClass::C}, {"Va", PhaseClass::A},
        {"VAB", PhaseClass::A}, {"I-B", PhaseClass::B}, {"IL3", PhaseClass::C}, {"A", PhaseClass::A},
        {"IN", PhaseClass::Residual}, {"VN", PhaseClass::Residual}, {"3I0", PhaseClass::Residual},
        {"3V0", PhaseClass::Residual}, {"I0", PhaseClass::Residual}, {"IG", PhaseClass::Residual},
        {"IRES", PhaseClass::Residual}, {"Neutral", PhaseClass::Residual}, {"VS", PhaseClass::Other},
        {"IP", PhaseClass::Other}, {"", PhaseClass::Other}, {"  ", PhaseClass::Other},
    };
    for (const auto& c : phases) EXPECT_EQ(PhaseClassOf(c.label), c.phase) << c.label;

    EXPECT_EQ(QuantityOf("IA", "V"), Quantity::Voltage);  // the unit decides
    EXPECT_EQ(QuantityOf("VA", "KA"), Quantity::Current);
    EXPECT_EQ(QuantityOf("VA", ""), Quantity::Voltage);   // without one, the label
    // "?" is not a known unit, so the label decides, and a label starting with U counts as a
    // voltage.
    EXPECT_EQ(QuantityOf("UA", "?"), Quantity::Voltage);
    EXPECT_EQ(QuantityOf("IA", ""), Quantity::Current);
}

TEST(PlotScale, MaxTimeInSecondsForEveryUnit) {
    // CYC divides by the state's frequency, so 10 cycles at 60 Hz is about 0.1667 s. MSEC divides
    // by 1000 and MIN multiplies by 60. An unknown unit such as HOUR, or a negative value, gives
    // 0. A frequency of 0 falls back to 60 Hz, so 6 cycles give 0.1 s.
    const struct { RunTime time; double frequency; double seconds; } cases[] = {
        {{10.0, "CYC"}, 60.0, 10.0 / 60.0}, {{10.0, "CYC"}, 50.0, 0.2}, {{250.0, "MSEC"}, 60.0, 0.25},
        {{2.5, "SEC"}, 60.0, 2.5}, {{1.5, "MIN"}, 60.0, 90.0}, {{3.0, "HOUR"}, 60.0, 0.0},
        {{-1.0, "SEC"}, 60.0, 0.0}, {{6.0, "CYC"}, 0.0, 0.1},  // no frequency: cycles at 60 Hz
    };
    for (const auto& c : cases) {
        // A bare state with no test or configuration is enough, since MaxTimeSeconds reads only
        // the state's time and initial frequency.
        RTA_State state;
        state.SetMaxTime(c.time);
        state.SetInitialFrequency(c.frequency);
        EXPECT_NEAR(MaxTimeSeconds(state), c.seconds, 1e-4) << c.time.Value << " " << c.time.Unit;
    }
}

TEST(PhasorLayout, VectorsOnSeparateScalesWithUnitsAndPhases) {
    RTA_Test test = MakeTest(1);
    SetChannel(test, 1, 1, 12.0, -30.0);
    SetChannel(test, 1, 2, 5.0, -150.0);
    SetChannel(test, 1, 4, 3.0, 180.0);
    SetChannel(test, 1, 5, 63.5, 0.0);
    SetChannel(test, 1, 6, 40.0, -120.0);
    const PhasorDiagram d = LayoutPhasors(test, *test.State(1));
    ASSERT_EQ(d.Vectors.size(), 5u);  // channels without a setting are left out

    EXPECT_TRUE(d.CurrentScale.Used);
    // Each full scale is NiceCeiling of the largest magnitude of its quantity, and a vector's
    // length is its magnitude over that full scale. Currents peak at 12 A, giving 20 A, so IA is
    // 12 / 20 = 0.6. Voltages peak at 63.5 V, giving 100 V, so VA is 0.635.
    EXPECT_DOUBLE_EQ(d.CurrentScale.FullScale, 20.0);
    EXPECT_EQ(d.CurrentScale.Unit, "A");
    EXPECT_DOUBLE_EQ(d.VoltageScale.FullScale, 100.0);
    EXPECT_EQ(d.VoltageScale.Unit, "V");

    const struct { int channel; PhaseClass phase; Quantity kind; double length, angle; } expected[] = {
        {1, PhaseClass::A, Quantity::Current, 0.6, -30.0},
        {2, PhaseClass::B, Quantity::Current, 0.25, -150.0},
        {4, PhaseClass::Residual, Quantity::Current, 0.15, 180.0},
        {5, PhaseClass::A, Quantity::Voltage, 0.635, 0.0},
        {6, PhaseClass::B, Quantity::Voltage, 0.4, -120.0},
    };
    // Vectors come out in channel order (1, 2, 4, 5, 6), so the n-th expectation matches the n-th
    // vector. Angles are kept in degrees as set, such as 180 and -150.
    for (std::size_t n = 0; n < std::size(expected); ++n) {
        const auto& v = d.Vectors[n];
        const auto& e = expected[n];
        EXPECT_EQ(v.Channel, e.channel);
        EXPECT_EQ(v.Phase, e.phase) << v.Label;
        EXPECT_EQ(v.Kind, e.kind) << v.Label;
        EXPECT_NEAR(v.Length, e.length, 1e-9) << v.Label;
        EXPECT_DOUBLE_EQ(v.AngleDegrees, e.angle) << v.Label;
        EXPECT_FALSE(v.Ramping);
        EXPECT_FALSE(v.Comtrade);
    }
}

TEST(PhasorLayout, MixedUnitsShareTheBaseUnitAndRampsWidenTheScale) {
    RTA_Test test = MakeTest(1, {2.0, "SEC"});
    SetChannel(test, 1, 5, 300.0, 0.0);       // 300 V
    SetChannel(test, 1, 8, 0.5, 90.0);        // 0.5 kV = 500 V
    SetChannel(test, 1, 1, 4.0, 0.0, 2.0);    // 4 A rising 2 A/s for 2 s: 8 A at the end
    SetChannel(test, 1, 2, 4.0, 0.0, -5.0);   // falls to 0, never below
    // Vectors are ordered by channel (1, 2, 5, 8), so index 2 is VA and index 3 is VS.
    const PhasorDiagram d = LayoutPhasors(test, *test.State(1));
    EXPECT_EQ(d.VoltageScale.Unit, "V");
    // The 0.5 kV of VS counts as 500 V beside VA's 300 V, so the voltage scale is NiceCeiling(500)
    // = 500 with unit V.
    EXPECT_DOUBLE_EQ(d.VoltageScale.FullScale, 500.0);
    EXPECT_NEAR(d.Vectors[3].Length, 1.0, 1e-9);   // VS: 500 V of 500
    EXPECT_NEAR(d.Vectors[2].Length, 0.6, 1e-9);   // VA: 300 V of 500
    // The largest current is IA's ramp end, 4 + 2 × 2 = 8 A, so the scale is NiceCeiling(8) = 10 A
    // rather than the configured 20 A. IA's length is 4 / 10 = 0.4 and its ramp end is 8 / 10 =
    // 0.8.
    EXPECT_DOUBLE_EQ(d.CurrentScale.FullScale, 10.0);
    EXPECT_TRUE(d.Vectors[0].Ramping);
    EXPECT_NEAR(d.Vectors[0].Length, 0.4, 1e-9);
    EXPECT_NEAR(d.Vectors[0].RampEndLength, 0.8, 1e-9);
    EXPECT_NEAR(d.Vectors[0].RampEndMagnitude, 8.0, 1e-9);  // in the channel's own unit
    EXPECT_NEAR(d.Vectors[3].Magnitude, 0.5, 1e-9);
    EXPECT_EQ(d.Vectors[3].Unit, "KV");
    EXPECT_TRUE(d.Vectors[1].Ramping);
    EXPECT_DOUBLE_EQ(d.Vectors[1].RampEndLength, 0.0);

    // Only kilovolt channels: the scale keeps their unit.
    RTA_Test kv = MakeTest(1);
    SetChannel(kv, 1, 8, 0.22, 0.0);
    const PhasorDiagram k = LayoutPhasors(kv, *kv.State(1));
    EXPECT_EQ(k.VoltageScale.Unit, "KV");
    // 0.22 kV rounds up to NiceCeiling(0.22) = 0.25. With no current channel set, the current
    // scale is marked unused.
    EXPECT_DOUBLE_EQ(k.VoltageScale.FullScale, 0.25);
    EXPECT_FALSE(k.CurrentScale.Used);
}

TEST(PhasorLayout, ComtradeChannelIsMarkedNotDrawn) {
    RTA_Test test = MakeTest(1);
    // A magnitude of -1 with a fixture path in the ramp argument sets channel 3 from a COMTRADE
    // recording under the source tree named by KOV_SOURCE_DIR. The parse must succeed for the
    // checks below to mean anything.
    ASSERT_EQ(test.State(1)->ParseChannel("3", "-1", std::string(KOV_SOURCE_DIR) + "/tests/fixtures/comtrade/UPPER",
                                          "1,1,1.0", test.Configuration()),
              0);
    SetChannel(test, 1, 1, 1.0, 0.0);
    const PhasorDiagram d = LayoutPhasors(test, *test.State(1));
    // Channel 1 comes first, so the recorded channel 3 is Vectors[1].
    ASSERT_EQ(d.Vectors.size(), 2u);
    EXPECT_TRUE(d.Vectors[1].Comtrade);
    EXPECT_EQ(d.Vectors[1].Channel, 3);
    EXPECT_DOUBLE_EQ(d.Vectors[1].Length, 0.0);
    // The recorded channel adds nothing to the scale: only IA's 1 A counts, giving a full scale of
    // 1.0. HitTestPhasor takes the diagram, the centre x and y, the radius and then the point, and
    // returns a channel number, or 0 for no hit.
    EXPECT_DOUBLE_EQ(d.CurrentScale.FullScale, 1.0);
    // The recorded channel is never what a click finds, even at the centre.
    EXPECT_EQ(HitTestPhasor(d, 100, 100, 80, 100, 100), 1);
}

TEST(PhasorLayout, HitTestFindsTheVectorUnderThePoint) {
    RTA_Test test = MakeTest(1);
    SetChannel(test, 1, 1, 20.0, 0.0);    // to the right, full radius
    SetChannel(test, 1, 2, 10.0, 90.0);   // straight up, half radius
    // With a 20 A full scale on an 80 px radius, IA's tip is at (180, 100). IC's tip at 85° is at
    // (100 + 80 cos 85°, 100 - 80 sin 85°), about (106.97, 20.30).
    SetChannel(test, 1, 3, 20.0, 85.0);   // nearly up, full radius
    const PhasorDiagram d = LayoutPhasors(test, *test.State(1));
    // PhasorTip takes the vector, the centre and the radius. IB is 10 of 20 A, so its tip sits 40
    // px straight above the centre.
    const Point tip = PhasorTip(d.Vectors[1], 100, 100, 80);
    EXPECT_NEAR(tip.X, 100.0, 1e-9);
    EXPECT_NEAR(tip.Y, 60.0, 1e-9);  // y grows downwards
    // The cases bound the pick distance: 2 px beside IA's shaft hits, while 10 px off it or 10 px
    // past its tip misses. At (100, 70) IB's shaft passes through the point, while IC's is about
    // 30 × sin 5° ≈ 2.6 px away, so the nearer vector wins.
    const struct { double x, y; int channel; } cases[] = {
        {180, 100, 1},   // IA's tip
        {140, 102, 1},   // beside IA's shaft
        {150, 110, 0},   // too far from every vector
        {190, 100, 0},   // beyond the tip
        {100, 70, 2},    // on IB, nearer than IC's shaft
        {106.9, 21, 3},  // IC's tip, above where IB ends
        {20, 100, 0},    // the empty left half
    };
    for (const auto& c : cases) EXPECT_EQ(HitTestPhasor(d, 100, 100, 80, c.x, c.y), c.channel) << c.x << "," << c.y;
}

TEST(TimelineLayout, StatesAsWideAsTheirTimeLongOnesCompressed) {
    RTA_Test test = MakeTest(5);
    test.State(1)->SetMaxTime({30.0, "CYC"});     // 0.5 s  -> 50 px
    test.State(2)->SetMaxTime({1.0, "MSEC"});     // 0.1 px -> the minimum 24 px
    test.State(3)->SetMaxTime({2.0, "MIN"});      // 120 s  -> compressed to 150 px
    test.State(4)->SetMaxTime({5.0, "SEC"});      // at the threshold: 500 px, not compressed
    test.State(5)->SetMaxTime({10.0, "HOUR"});    // unknown unit: 0 s, minimum width
    // The widths fit 100 px per second of maximum time, at least 24 px per state and states placed
    // end to end from x = 0. Only states longer than 5 s are compressed.
    const TimelineLayout t = LayoutTimeline(test);
    const struct { double x0, x1; bool compressed; } expected[] = {
        {0, 50, false}, {50, 74, false}, {74, 224, true}, {224, 724, false}, {724, 748, false}};
    ASSERT_EQ(t.States.size(), 5u);
    for (std::size_t n = 0; n < 5; ++n) {
        EXPECT_NEAR(t.States[n].X0, expected[n].x0, 1e-6) << n + 1;
        EXPECT_NEAR(t.States[n].X1, expected[n].x1, 1e-6) << n + 1;
        EXPECT_EQ(t.States[n].Compressed, expected[n].compressed) << n + 1;
    }
    EXPECT_NEAR(t.Width, 748, 1e-6);
    // XAt maps time linearly across a compressed state, so 60 of 120 s lands at 74 + 150 / 2 =
    // 149. A time past the state's end is held at its right edge, 224.
    EXPECT_NEAR(t.States[2].XAt(60.0), 149.0, 1e-6);  // half-way through a compressed state
    EXPECT_NEAR(t.States[2].XAt(500.0), 224.0, 1e-6);

    // Time axis: 0.5 s over 50 px wants 0.4 s for 40 px -> 0.5 s; the compressed 120 s over 150 px -> 50 s.
    const struct { int state; double spacing; std::vector<double> ticks; } axes[] = {
        {1, 40.0, {0.0, 0.5}}, {1, 10.0, {0.0, 0.1, 0.2, 0.3, 0.4, 0.5}}, {3, 40.0, {0.0, 50.0, 100.0}},
        {5, 40.0, {0.0}}};
    // TimeTicks takes the smallest tick spacing in pixels and turns it into seconds at the state's
    // own pixels per second. It rounds that with NiceCeiling and lists ticks from 0 up to the
    // state's duration. State 3 has 1.25 px/s, so 40 px is 32 s, rounded to 50 s, giving 0, 50 and
    // 100. A state of 0 s gets only 0.
    for (const auto& a : axes) {
        const auto ticks = t.States[static_cast<std::size_t>(a.state - 1)].TimeTicks(a.spacing);
        ASSERT_EQ(ticks.size(), a.ticks.size()) << a.state << " " << a.spacing;
        for (std::size_t k = 0; k < ticks.size(); ++k) EXPECT_NEAR(ticks[k], a.ticks[k], 1e-9);
    }

    // StateAt returns a 1-based state for x in [X0, X1) and 0 outside. So x = 50 belongs to state
    // 2, and x = 748, the full width, belongs to none.
    const struct { double x; int state; } hits[] = {{-1, 0}, {0, 1}, {49.9, 1}, {50, 2}, {747, 5}, {748, 0}};
    for (const auto& h : hits) EXPECT_EQ(t.StateAt(h.x), h.state) << h.x;

    TimelineOptions wide;
    wide.CompressAboveSeconds = 1000.0;
    // Raising the threshold to 1000 s leaves state 3 uncompressed at 120 s × 100 px = 12000 px.
    EXPECT_NEAR(LayoutTimeline(test, wide).States[2].X1 - 74.0, 12000.0, 1e-6);
}

TEST(TimelineLayout, MagnitudeTracksWithRampsFrequencyAndOutputs) {
    RTA_Test test = MakeTest(4, {1.0, "SEC"});
    SetChannel(test, 1, 1, 2.0, 0.0);
    SetChannel(test, 2, 1, 2.0, 0.0, 3.0);   // 2 A rising 3 A/s for 1 s
    SetChannel(test, 4, 1, 4.0, 0.0);        // state 3 has no setting: a gap
    ASSERT_EQ(test.State(2)->SetFrequencies("60", "58"), 0);
    test.State(1)->SetOutput(1, 0);
    test.State(2)->SetOutput(1, 0);
    test.State(4)->SetOutput(1, 0);
    test.State(3)->SetOutput(2, 0);
    for (int n = 1; n <= 4; ++n) test.State(n)->SetOutput(3, 1);

    const TimelineLayout t = LayoutTimeline(test);
    ASSERT_EQ(t.Channels.size(), 8u);  // every labelled channel, used or not
    const ChannelTrack& ia = t.Channels[0];
    EXPECT_EQ(ia.Label, "IA");
    // IA's full scale is NiceCeiling of its largest value, state 2's ramp end of 2 + 3 × 1 = 5 A.
    // Heights are value over full scale, so 2 A is 0.4, the ramp runs from 0.4 to 1.0, and 4 A is
    // 0.8.
    EXPECT_DOUBLE_EQ(ia.FullScale, 5.0);
    ASSERT_EQ(ia.Segments.size(), 3u);
    const struct { int state; double y0, y1; bool ramping; } segs[] = {
        {1, 0.4, 0.4, false}, {2, 0.4, 1.0, true}, {4, 0.8, 0.8, false}};
    for (std::size_t n = 0; n < 3; ++n) {
        EXPECT_EQ(ia.Segments[n].State, segs[n].state);
        EXPECT_NEAR(ia.Segments[n].Y0, segs[n].y0, 1e-9);
        EXPECT_NEAR(ia.Segments[n].Y1, segs[n].y1, 1e-9);
        EXPECT_EQ(ia.Segments[n].Ramping, segs[n].ramping);
    }
    // IB has no setting in any state, so its track has no segments.
    EXPECT_TRUE(t.Channels[1].Segments.empty());

    // The frequency axis spans the lowest to the highest frequency. State 2 ramps from 60 to 58
    // Hz, so its segment runs from the top, 1, to the bottom, 0.
    EXPECT_DOUBLE_EQ(t.Frequency.Low, 58.0);
    EXPECT_DOUBLE_EQ(t.Frequency.High, 60.0);
    EXPECT_DOUBLE_EQ(t.Frequency.Segments[1].Y0, 1.0);
    EXPECT_DOUBLE_EQ(t.Frequency.Segments[1].Y1, 0.0);

    // Each state is 1 s, or 100 px, wide, so states start at 0, 100, 200 and 300. Outputs set to 0
    // get bars and output 3, set to 1, gets none. Output 1 in states 1 and 2 merges into one bar
    // from 0 to 200, state 4 gets its own bar, and bars come out ordered by output.
    const struct { int output, first, last; double x0, x1; } bars[] = {{1, 1, 2, 0, 200}, {1, 4, 4, 300, 400}, {2, 3, 3, 200, 300}};
    ASSERT_EQ(t.OutputBars.size(), std::size(bars));
    for (std::size_t n = 0; n < std::size(bars); ++n) {
        EXPECT_EQ(t.OutputBars[n].Output, bars[n].output);
        EXPECT_EQ(t.OutputBars[n].FirstState, bars[n].first);
        EXPECT_EQ(t.OutputBars[n].LastState, bars[n].last);
        EXPECT_DOUBLE_EQ(t.OutputBars[n].X0, bars[n].x0);
        EXPECT_DOUBLE_EQ(t.OutputBars[n].X1, bars[n].x1);
    }
    EXPECT_EQ(t.OutputLabels[0], "BREAKER");
}

TEST(TimelineLayout, TracksOfOneQuantityAndUnitShareTheirFullScale) {
    RTA_Test test = MakeTest(2, {1.0, "SEC"});
    SetChannel(test, 1, 1, 2.0, 0.0);     // IA 2 A
    SetChannel(test, 2, 2, 8.0, 0.0);     // IB 8 A: the currents' scale is 10 A
    SetChannel(test, 1, 5, 50.0, 0.0);    // VA 50 V
    SetChannel(test, 2, 8, 0.2, 0.0);     // VS 0.2 kV: a scale of its own
    // Tracks share a full scale by quantity and unit. IA's 2 A and IB's 8 A give NiceCeiling(8) =
    // 10 A, hence heights 0.2 and 0.8, and VA's 50 V stays at 50. VS is kept in KV here, unlike on
    // the phasor scale, and gets a scale of 0.2 of its own.
    const TimelineLayout t = LayoutTimeline(test);
    const struct { const char* label; double fullScale; double y; } cases[] = {
        {"IA", 10.0, 0.2}, {"IB", 10.0, 0.8}, {"IC", 10.0, -1.0}, {"VA", 50.0, 1.0}, {"VS", 0.2, 1.0}};
    for (const auto& c : cases) {
        const auto track = std::find_if(t.Channels.begin(), t.Channels.end(),
                                        [&](const ChannelTrack& k) { return k.Label == c.label; });
        ASSERT_NE(track, t.Channels.end()) << c.label;
        EXPECT_DOUBLE_EQ(track->FullScale, c.fullScale) << c.label;
        // A negative y marks a track whose segments are not checked, such as the unused IC, which
        // still takes the shared current scale.
        if (c.y >= 0.0) {
            ASSERT_EQ(track->Segments.size(), 1u) << c.label;
            EXPECT_NEAR(track->Segments[0].Y0, c.y, 1e-9) << c.label;
        }
    }
}

TEST(TimelineLayout, SteadyFrequencyGetsAHertzEitherSide) {
    const TimelineLayout t = LayoutTimeline(MakeTest(2));
    // With every state at a steady 60 Hz, the axis is widened to 59..61 Hz so the line sits
    // halfway, at 0.5.
    EXPECT_DOUBLE_EQ(t.Frequency.Low, 59.0);
    EXPECT_DOUBLE_EQ(t.Frequency.High, 61.0);
    EXPECT_DOUBLE_EQ(t.Frequency.Segments[0].Y0, 0.5);
}

TEST(TimelineLayout, NextStateArrowsMergeRowsByTarget) {
    // The four cases fit n - 1 in three bits, most significant first, with C for a set bit: 5
    // gives 100, which is COO. Rows past 8 give an empty pattern.
    EXPECT_EQ(NextStatePattern(1), "OOO");
    EXPECT_EQ(NextStatePattern(2), "OOC");
    EXPECT_EQ(NextStatePattern(5), "COO");
    EXPECT_EQ(NextStatePattern(8), "CCC");
    EXPECT_EQ(NextStatePattern(9), "");

    RTA_Test test = MakeTest(3, {1.0, "SEC"});
    // SetNextState takes a row and a target state. Rows 2 and 4 of state 1 both lead to state 3,
    // so they merge into one arrow whose patterns are joined with a space.
    test.State(1)->SetNextState(1, 2);
    test.State(1)->SetNextState(2, 3);
    test.State(1)->SetNextState(4, 3);
    test.State(2)->SetNextState(1, 1);   // back to the start
    test.State(2)->SetNextState(3, 9);   // no such state: no arrow
    const TimelineLayout t = LayoutTimeline(test);
    // Each state is 100 px wide, and an arrow runs from its source's right edge to its target's
    // left edge. So 2 → 1 runs from 200 back to 0 and is backward, and the row to state 9 makes no
    // arrow.
    const struct { int from, to; const char* patterns; double x0, x1; bool backward; } arrows[] = {
        {1, 2, "OOO", 100, 100, false}, {1, 3, "OOC OCC", 100, 200, false}, {2, 1, "OOO", 200, 0, true}};
    ASSERT_EQ(t.Arrows.size(), std::size(arrows));
    for (std::size_t n = 0; n < std::size(arrows); ++n) {
        EXPECT_EQ(t.Arrows[n].From, arrows[n].from);
        EXPECT_EQ(t.Arrows[n].To, arrows[n].to);
        EXPECT_EQ(t.Arrows[n].Patterns, arrows[n].patterns);
        EXPECT_DOUBLE_EQ(t.Arrows[n].X0, arrows[n].x0);
        EXPECT_DOUBLE_EQ(t.Arrows[n].X1, arrows[n].x1);
        EXPECT_EQ(t.Arrows[n].Backward(), arrows[n].backward);
    }
}

TEST(TimelineLayout, ExecutedPathWithDurationsAndOperations) {
    // States 1, 3, 2 ran in that order; state 3 took 0.3 of its 0.5 s, and TRIP operated 250 ms in.
    RTA_Test test = MakeTest(3, {0.5, "SEC"});
    test.State(3)->SetMaxTime({30.0, "CYC"});
    // Result times are read in the state's own max-time unit. 18 in a CYC state at 60 Hz is 0.3 s,
    // while 0.5 and 0.9 in SEC states stay seconds.
    test.State(1)->SetResult(MakeResult(0.5, 0, 3));
    RTA_Result third = MakeResult(18.0, 1, 2);                                // 18 cycles = 0.3 s
    third.SetInput(1, ResultInput{250.0, ResultTimeText(250.0), "MSEC", false});
    third.SetInput(2, ResultInput{-1.0, ResultTimeText(-1.0), "MSEC", true});  // did not operate
    third.SetInput(3, ResultInput{0.0, ResultTimeText(0.0), "CYC", false});    // already operated
    test.State(3)->SetResult(third);
    test.State(2)->SetResult(MakeResult(0.9, 3, 0));                          // longer than its 0.5 s

    // The path follows NextState links from state 1: 1 → 3 → 2 → 0. Each step starts at its
    // state's left edge at 100 px/s, so state 3's 0.3 s spans 100 to 130. State 2's 0.9 s exceeds
    // its 0.5 s, so it is marked overran and held at its right edge, 100.
    const TimelineLayout t = LayoutTimeline(test);
    ASSERT_EQ(t.Path.size(), 3u);
    EXPECT_FALSE(t.PathLoops);
    const struct { int state; double seconds, x0, x1; bool overran; int next; } steps[] = {
        {1, 0.5, 0, 50, false, 3}, {3, 0.3, 100, 130, false, 2}, {2, 0.9, 50, 100, true, 0}};
    for (std::size_t n = 0; n < 3; ++n) {
        EXPECT_EQ(t.Path[n].State, steps[n].state);
        EXPECT_NEAR(t.Path[n].Seconds, steps[n].seconds, 1e-9);
        EXPECT_NEAR(t.Path[n].X0, steps[n].x0, 1e-9);
        EXPECT_NEAR(t.Path[n].X1, steps[n].x1, 1e-9);
        EXPECT_EQ(t.Path[n].Overran, steps[n].overran);
        EXPECT_EQ(t.Path[n].NextState, steps[n].next);
    }
    const auto& ops = t.Path[1].Operations;
    ASSERT_EQ(ops.size(), 2u);
    EXPECT_EQ(ops[0].Label, "TRIP");
    EXPECT_NEAR(ops[0].Seconds, 0.25, 1e-9);
    // TRIP at 250 ms lands at 100 + 0.25 × 100 = 125. CLOSE did not operate and is left out of
    // Operations.
    EXPECT_NEAR(ops[0].X, 125.0, 1e-9);
    EXPECT_FALSE(ops[0].AtStart);
    EXPECT_EQ(ops[1].Input, 3);
    // An operation time of 0 is flagged AtStart and sits on the state's left edge.
    EXPECT_TRUE(ops[1].AtStart);
    EXPECT_NEAR(ops[1].X, 100.0, 1e-9);
}

TEST(TimelineLayout, OperationsAndInputsThatDidNotOperateCarryTheirVerdicts) {
    // TRIP must operate at 250 ms +-10 ms, CLOSE must operate, IN3 must not operate, IN4 is not assessed.
    RTA_Test test = MakeTest(1, {0.5, "SEC"});
    auto expect = [&](int input, ExpectedOperation operation, double seconds = 0.0) {
        InputExpectation e;
        e.Operation = operation;
        e.ExpectedSeconds = seconds;
        e.ToleranceSeconds = 0.01;
        test.State(1)->SetExpectation(input, e);
    };
    // Each expectation uses a ±10 ms tolerance. Input 4 gets none and so is not assessed.
    expect(1, ExpectedOperation::MustOperate, 0.25);
    expect(2, ExpectedOperation::MustOperate, 0.1);
    expect(3, ExpectedOperation::MustNotOperate);
    // 255 ms is within 250 ± 10 ms and passes; 300 ms is outside and fails.
    const struct { double trip; VerdictKind verdict; } cases[] = {
        {255.0, VerdictKind::Pass}, {300.0, VerdictKind::Fail}};
    for (const auto& c : cases) {
        // The same test is reused, so each pass overwrites state 1's result before laying out
        // again.
        RTA_Result result = MakeResult(0.5, 0, 0);
        result.SetInput(1, ResultInput{c.trip, ResultTimeText(c.trip), "MSEC", false});
        result.SetInput(2, ResultInput{-1.0, ResultTimeText(-1.0), "MSEC", true});
        result.SetInput(3, ResultInput{-1.0, ResultTimeText(-1.0), "MSEC", true});
        result.SetInput(4, ResultInput{-1.0, ResultTimeText(-1.0), "MSEC", true});
        test.State(1)->SetResult(result);
        const TimelineLayout t = LayoutTimeline(test);
        ASSERT_EQ(t.Path.size(), 1u);
        // Only TRIP operated, so Operations holds one entry. Inputs that did not operate but carry
        // an expectation go to Verdicts instead.
        ASSERT_EQ(t.Path[0].Operations.size(), 1u);
        EXPECT_EQ(t.Path[0].Operations[0].Verdict, c.verdict) << c.trip;
        // CLOSE failed by not operating, IN3 passed by not operating; IN4 has no mark.
        ASSERT_EQ(t.Path[0].Verdicts.size(), 2u);
        EXPECT_EQ(t.Path[0].Verdicts[0].Input, 2);
        EXPECT_EQ(t.Path[0].Verdicts[0].Label, "CLOSE");
        EXPECT_EQ(t.Path[0].Verdicts[0].Verdict, VerdictKind::Fail);
        EXPECT_EQ(t.Path[0].Verdicts[1].Input, 3);
        EXPECT_EQ(t.Path[0].Verdicts[1].Verdict, VerdictKind::Pass);
    }
}

TEST(TimelineLayout, PathStopsAtALoopOrAMissingResult) {
    RTA_Test test = MakeTest(3, {1.0, "SEC"});
    RTA_Result r;
    r.Time = 1.0;
    // A looping test: 1 -> 2 -> 1; the last pass left state 1 with predecessor 2.
    r.PreviousState = 2; r.NextState = 2;
    test.State(1)->SetResult(r);
    r.PreviousState = 1; r.NextState = 1;
    test.State(2)->SetResult(r);
    // State 1 leads to 2 and state 2 back to 1, so the walk meets state 1 again, stops after two
    // steps and sets PathLoops.
    TimelineLayout t = LayoutTimeline(test);
    ASSERT_EQ(t.Path.size(), 2u);  // starts at the lowest state with a result
    EXPECT_EQ(t.Path[0].State, 1);
    EXPECT_TRUE(t.PathLoops);

    // A result names a following state that holds none: the path ends there.
    r.PreviousState = 0; r.NextState = 3;
    // State 1 now points to state 3, which has no result, and state 2's result is cleared.
    test.State(1)->SetResult(r);
    test.State(2)->ClearResult();
    t = LayoutTimeline(test);
    ASSERT_EQ(t.Path.size(), 1u);
    EXPECT_FALSE(t.PathLoops);

    // Without results there is no path; an empty test lays out empty.
    EXPECT_TRUE(LayoutTimeline(MakeTest(2)).Path.empty());
    // A default-constructed test has no states, so StateAt finds none even at x = 0.
    const TimelineLayout empty = LayoutTimeline(RTA_Test());
    EXPECT_TRUE(empty.States.empty());
    EXPECT_EQ(empty.StateAt(0), 0);
}
