// The simulator's relay model: its file format and each element's timing on the tick clock.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

#include "SimHarness.h"
#include "model/FaultCalculator.h"
#include "sim/RelayModel.h"

using namespace kov::sim;
using namespace kov::sim::testing;

namespace {

// Steps the model from tick 0 with constant quantities, jumping from event to event as the
// simulator does, and returns the first tick at which input's contact closes (-1 if never).
long long FirstClosing(RelayModel& model, const RelayQuantities& q, int input, long long limit = 100000000)
{
    // Starts the model at tick 0. Each step calls Evaluate and then Commit, and reads bit input-1
    // of the returned contacts.
    model.Reset(0);
    long long tick = 0;
    while (tick <= limit) {
        const auto contacts = model.Evaluate(tick, q);
        model.Commit();
        if ((contacts >> (input - 1)) & 1u)
            return tick;
        const auto next = model.NextEvent();
        if (next == RelayModel::Never)
            return -1;
        // Goes straight to the model's next event, but always at least one tick ahead, so an event
        // at or before the current tick cannot stop the loop from moving on.
        tick = std::max(tick + 1, static_cast<long long>(next));
    }
    return -1;
}

RelayQuantities Current(double amps, int channel = 1)
{
    RelayQuantities q;
    // Channels are numbered from 1, so channel 1 is array entry 0. Only that channel's magnitude
    // is set.
    q.magnitude[static_cast<std::size_t>(channel - 1)] = amps;
    q.frequency = 60;
    return q;
}

}  // namespace

TEST(SimRelay, FileErrorsNameTheLine)
{
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"over input=1 channels=1 pickup=6", "line 1: missing DELAY"},
        {"# comment\nover input=7 channels=1 pickup=6 delay=1", "line 2: input must be 1 to 6"},
        {"over input=1 channels=13 pickup=6 delay=1", "line 1: bad channel list 13"},
        {"over input=1 channels=1 pickup=0 delay=1", "line 1: pickup must be above 0"},
        {"over input=1 channels=1 pickup=x delay=1", "line 1: bad value for PICKUP: x"},
        {"iec input=1 channels=1 pickup=5 curve=XX", "line 1: curve must be SI, VI, EI or LTI"},
        {"loopback input=1 output=11", "line 1: output must be 1 to 10"},
        {"distance input=1", "line 1: unknown keyword distance"},
        {"over input=1 channels=1 pickup=6 delay=1 colour=red", "line 1: unknown setting COLOUR"},
        {"under input=1 channels=1 pickup=6 delay=1 dropout=0.9", "line 1: dropout of an under element must be 1 or more"},
        {"channel 1 scale=-2", "line 1: bad value for SCALE: -2"},
        {"channel 1", "line 1: missing SCALE"},
        {"nominal-frequency 5", "line 1: nominal frequency must lie between 10 and 800 Hz"},
        {"over input=1 channels=1 pickup=6 delay=1 contact=maybe", "line 1: contact must be no or nc"},
        {"mho input=1 voltage=5 current=13 reach=2", "line 1: voltage and current must be channels 1 to 12"},
        {"mho input=1 voltage=5 current=1", "line 1: missing REACH"},
        {"mho input=1 voltage=5-6 current=1-2 reach=2", "line 1: VOLTAGE must be one channel or three (A, B, C): 5-6"},
        {"mho input=1 voltage=5-7 current=1 reach=2", "line 1: voltage and current need as many channels"},
        {"mho input=1 voltage=5-7 current=1-3 reach=2 loops=A-X", "line 1: loops must be all, earth, phase or a list like A-N,B-C: A-X"},
        {"mho input=1 voltage=5-7 current=1-3 reach=2 k0=0.8@x", "line 1: bad value for K0: 0.8@x"},
        {"quad input=1 voltage=5-7 current=1-3 r=2", "line 1: missing X"},
        {"quad input=1 voltage=5 current=1 r=0 x=2", "line 1: r and x must be above 0"},
    };
    for (const Case& c : cases) {
        RelayModel model;
        std::string error;
        EXPECT_FALSE(RelayModel::Parse(c.text, model, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

TEST(SimRelay, DescribeReadsBackAsTheSameModel)
{
    const RelayModel every = Model(
        "over input=1 channels=1-3 pickup=5 delay=100 mode=all contact=nc\nunder input=2 channels=5 pickup=48 delay=1.5 block=3\n"
        "iec input=3 channels=1 pickup=5 tms=0.3 curve=EI\noverfreq input=4 pickup=61 delay=0\n"
        "underfreq input=4 pickup=59 delay=0 channels=5-7 block=10\nmho input=5 voltage=6 current=2 reach=3 angle=80 delay=15 minimum=1\n"
        "loopback input=6 output=10 delay=2");
    // Whatever Describe writes has to parse back to a model whose Describe gives the same text,
    // both for the default model and for one element of each of the seven kinds.
    for (const RelayModel& original : {RelayModel::Default(), every}) {
        RelayModel copy;
        std::string error;
        ASSERT_TRUE(RelayModel::Parse(original.Describe(), copy, error)) << error;
        EXPECT_EQ(copy.Describe(), original.Describe());
    }
    EXPECT_EQ(every.Elements().size(), 7u);

    const auto model = Model("channel 1-3 scale=10\nchannel 5,7 scale=2.5\nlatency 0\nnominal-frequency 50\n"
                             "iec input=3 channels=1-3 pickup=5 tms=0.2 curve=vi contact=nc");
    EXPECT_EQ(model.ChannelScale(2), 10);
    EXPECT_EQ(model.ChannelScale(4), 10);  // from the scripts' scale factors
    EXPECT_EQ(model.ChannelScale(7), 2.5);
    EXPECT_EQ(model.LatencyTicks(), 0);
    EXPECT_EQ(model.NominalFrequency(), 50);
    ASSERT_EQ(model.Elements().size(), 1u);
    // The range 1-3 is expanded into the three channels it covers.
    EXPECT_EQ(model.Elements()[0].channels, (std::vector<int>{1, 2, 3}));
    // "vi" is accepted in lower case and sets the VI constant k to 13.5.
    EXPECT_EQ(model.Elements()[0].curveK, 13.5);
    EXPECT_TRUE(model.Elements()[0].normallyClosed);
}

TEST(SimRelay, IecCurvesOperateAtTheirFormulaTime)
{
    struct Case {
        const char* curve;
        double k, alpha, ratio, tms;
    };
    const Case cases[] = {{"SI", 0.14, 0.02, 2, 0.1},  {"SI", 0.14, 0.02, 10, 1},  {"SI", 0.14, 0.02, 1.1, 0.05},
                          {"VI", 13.5, 1, 3, 0.3},     {"EI", 80, 2, 4, 0.5},      {"LTI", 120, 1, 2, 0.1}};
    for (const Case& c : cases) {
        auto model = Model(std::string("iec input=2 channels=1 pickup=5 curve=") + c.curve + " tms=" + std::to_string(c.tms));
        // Ticks last 0.1 ms. For SI at 2 times pickup with TMS 0.1, the time is 0.1 x 0.14 /
        // (2^0.02 - 1), about 1.003 s, or about 10030 ticks. The -1e-6 stops a result that is a
        // whole number from being rounded up by a floating-point error.
        const double seconds = c.tms * c.k / (std::pow(c.ratio, c.alpha) - 1);
        EXPECT_EQ(FirstClosing(model, Current(5 * c.ratio), 2), std::ceil(seconds * 10000 - 1e-6))
            << c.curve << " " << c.ratio;
    }
    auto model = Model("iec input=2 channels=1 pickup=5 tms=1");
    // At exactly the pickup, 1^alpha - 1 is zero and the formula time has no end, so no closing is
    // expected within 10^7 ticks.
    EXPECT_EQ(FirstClosing(model, Current(5.0), 2, 10000000), -1);  // at the setting it never operates
}

TEST(SimRelay, IecIntegratesAChangingCurrent)
{
    // Half the operate time at 2 x Is, then 4 x Is: the rest takes half of the 4 x Is time.
    auto model = Model("iec input=1 channels=1 pickup=5 tms=0.1");
    // Both times are in ticks and use the SI constants 0.14 and 0.02, which the test expects when
    // no curve is given: t2 is about 10029 and t4 about 4980.
    const double t2 = 0.1 * 0.14 / (std::pow(2, 0.02) - 1) * 10000, t4 = 0.1 * 0.14 / (std::pow(4, 0.02) - 1) * 10000;
    model.Reset(0);
    // Ticks 0 to half-1 run at 10 A, which is 2 times the 5 A pickup.
    const auto half = static_cast<long long>(std::llround(t2 / 2));
    for (long long tick = 0; tick < half; ++tick) {
        model.Evaluate(tick, Current(10));
        model.Commit();
    }
    long long tick = half;
    // From then on the current is 20 A, 4 times pickup, until bit 0 (input 1) closes.
    while (!(model.Evaluate(tick, Current(20)) & 1u)) {
        model.Commit();
        ++tick;
    }
    // The share still to run is 1 - (half-1)/t2, about one half, so the expected tick is about
    // 5015 + 2490, within 2 ticks.
    EXPECT_NEAR(static_cast<double>(tick), half + t4 * (1 - (half - 1) / t2), 2);
}

TEST(SimRelay, DefiniteTimeElementResetsBelowItsDropout)
{
    auto model = Model("over input=1 channels=1,2 pickup=6 delay=100");
    model.Reset(0);
    EXPECT_EQ(model.Evaluate(0, Current(7, 2)), 0);  // the larger of the two channels counts
    model.Commit();
    // A delay of 100 ms is 1000 ticks after pickup at tick 0.
    EXPECT_EQ(model.NextEvent(), 1000);
    EXPECT_EQ(model.Evaluate(500, Current(5.8, 2)), 0);  // 5.8 is above 0.95 x 6: still picked up
    model.Commit();
    EXPECT_EQ(model.Evaluate(1000, Current(5.8, 2)), 1);
    model.Commit();
    EXPECT_EQ(model.Evaluate(1001, Current(5.6, 2)), 0);  // below 5.7: reset, contact opens
    model.Commit();
    EXPECT_EQ(model.NextEvent(), RelayModel::Never);
    EXPECT_EQ(model.Evaluate(1002, Current(6, 1)), 0);  // timing starts again
    model.Commit();
    // Picked up again at tick 1002, so the delay runs out at 1002 + 1000.
    EXPECT_EQ(model.NextEvent(), 2002);
}

TEST(SimRelay, NormallyClosedContactOpensWhenTheElementOperates)
{
    auto model = Model("over input=5 channels=1 pickup=6 delay=10 contact=nc");
    model.Reset(0);
    // The nc contact on input 5 is bit 4, which is closed at rest.
    EXPECT_EQ(model.Contacts(), 0x10);
    EXPECT_EQ(model.Evaluate(0, Current(10)), 0x10);
    model.Commit();
    // The 10 ms delay is 100 ticks; once the element operates, its nc contact opens.
    EXPECT_EQ(model.Evaluate(100, Current(10)), 0);
}

TEST(SimRelay, FrequencyElementsNeedAVoltage)
{
    // The underfreq element is blocked while channel 5 is below 10 and has a 20 ms delay. The
    // overfreq element watches no channel and has no delay.
    auto model = Model("underfreq input=1 pickup=59.5 delay=20 channels=5 block=10\noverfreq input=2 pickup=60.5 delay=0");
    RelayQuantities q;
    q.frequency = 59;
    EXPECT_EQ(FirstClosing(model, q, 1, 100000), -1);  // channel 5 dead
    q.magnitude[4] = 60;
    // With 60 on channel 5, 59 Hz is under the 59.5 Hz setting and the contact closes after 200
    // ticks.
    EXPECT_EQ(FirstClosing(model, q, 1), 200);
    q.frequency = 61;
    EXPECT_EQ(FirstClosing(model, q, 2), 0);
    q.frequency = 0;  // nothing generated
    EXPECT_EQ(FirstClosing(model, q, 2, 100000), -1);
}

TEST(SimRelay, LoopbackFollowsItsOutput)
{
    auto model = Model("loopback input=4 output=10 delay=2.5");
    RelayQuantities q;
    // Bit 9 stands for output 10, the output the loopback follows; 2.5 ms is 25 ticks.
    q.outputs = 1u << 9;
    EXPECT_EQ(FirstClosing(model, q, 4), 25);
    // Only output 1 is on, so input 4 never closes.
    q.outputs = 1;
    EXPECT_EQ(FirstClosing(model, q, 4, 100000), -1);
}

TEST(SimRelay, MhoOperatesInsideItsCircle)
{
    // Reach 2 ohm at 75 degrees: the circle's centre is 1 ohm at 75 degrees, its radius 1 ohm.
    struct Case {
        double volts, voltAngle, amps, ampAngle;
        bool operates;
    };
    const Case cases[] = {
        {15, 0, 10, -75, true},    // 1.5 ohm on the line angle
        {19.9, 0, 10, -75, true},  // just inside the reach
        {21, 0, 10, -75, false},   // beyond it
        {15, 0, 10, 15, false},    // 1.5 ohm at -15 degrees: outside the circle
        {10, 30, 10, 0, true},     // 1 ohm at 30 degrees: 0.71 from the centre
        {0, 0, 10, 0, true},       // a close-in fault
        {15, 0, 0.4, -75, false},  // below the minimum current
    };
    for (const Case& c : cases) {
        auto model = Model("mho input=2 voltage=5 current=1 reach=2 angle=75 delay=20 minimum=0.5");
        RelayQuantities q;
        // Voltage goes on channel 5 (entry 4) and current on channel 1 (entry 0). Impedance is
        // voltage over current: 15 V at 0 degrees over 10 A at -75 degrees gives 1.5 ohm at +75
        // degrees.
        q.magnitude[4] = c.volts;
        q.phase[4] = c.voltAngle;
        q.magnitude[0] = c.amps;
        q.phase[0] = c.ampAngle;
        q.frequency = 60;
        // Operating cases close after the 20 ms delay, which is 200 ticks.
        EXPECT_EQ(FirstClosing(model, q, 2, 100000), c.operates ? 200 : -1) << c.volts << " " << c.ampAngle;
    }
}

namespace {

// The relay's quantities for a fault from the host's fault calculator: VA VB VC on 5-7, IA IB IC on 1-3.
RelayQuantities FaultQuantities(kov::FaultType type, std::complex<double> z, std::complex<double> k0)
{
    kov::FaultSetup setup;
    setup.Type = type;
    setup.Impedance = z;
    setup.K0 = k0;
    setup.TestCurrent = 5;
    kov::FaultResult result;
    // The fault calculator has to succeed, which it shows by returning an empty message.
    EXPECT_EQ(kov::CalculateFault(setup, result), "");
    RelayQuantities q;
    q.frequency = 60;
    for (std::size_t k = 0; k < 3; ++k) {
        // Phase voltages go on channels 5 to 7 (entries 4 to 6) and phase currents on channels 1
        // to 3 (entries 0 to 2), as magnitude and angle in degrees.
        q.magnitude[4 + k] = std::abs(result.Fault.V[k]);
        q.phase[4 + k] = kov::DegreesOf(result.Fault.V[k]);
        q.magnitude[k] = std::abs(result.Fault.I[k]);
        q.phase[k] = kov::DegreesOf(result.Fault.I[k]);
    }
    return q;
}

}  // namespace

TEST(SimRelay, ImpedanceElementsMeasureTheLoopsOfTheFault)
{
    // Zone reach 3 ohm at 75 degrees, k0 0.8 at -5 degrees; the quadrilateral reaches X 3 ohm. Every fault
    // type at 80 % of the reach operates after the delay, at 120 % stays quiet.
    const std::complex<double> k0 = std::polar(0.8, -5 * 3.14159265358979323846 / 180);
    // x=2.8978 is 3 x sin 75 degrees, the reactance of the 3 ohm reach at the line angle, so both
    // shapes have the same reach along the line.
    const char* elements[] = {"mho input=1 voltage=5-7 current=1-3 reach=3 angle=75 k0=0.8@-5 delay=20 minimum=0.5",
                              "quad input=1 voltage=5-7 current=1-3 r=2 x=2.8978 angle=75 k0=0.8@-5 delay=20 minimum=0.5"};
    for (const char* element : elements) {
        for (kov::FaultType type : kov::AllFaultTypes()) {
            for (const double fraction : {0.8, 1.2}) {
                auto model = Model(element);
                const auto z = std::polar(3 * fraction, 75 * 3.14159265358979323846 / 180);
                // Each fault type is placed at 2.4 ohm (80 %) and at 3.6 ohm (120 %) along 75
                // degrees. The first must close after 200 ticks and the second must not close
                // within 100000.
                EXPECT_EQ(FirstClosing(model, FaultQuantities(type, z, k0), 1, 100000), fraction < 1 ? 200 : -1)
                    << element << " " << kov::FaultTypeName(type) << " at " << fraction;
            }
        }
    }
    // The element compensates with its own k0: without it the A-N loop reads Z (1 + 0.8) and lies outside.
    auto uncompensated = Model("mho input=1 voltage=5-7 current=1-3 reach=3 angle=75 delay=20");
    // 2.7 ohm is 90 % of the reach, and 1.309 rad is 75 degrees.
    EXPECT_EQ(FirstClosing(uncompensated, FaultQuantities(kov::FaultType::AN, std::polar(2.7, 1.309), k0), 1, 100000), -1);
    // Only the loops it measures: an earth-loop element does not see a phase-phase fault.
    auto earthOnly = Model("mho input=1 voltage=5-7 current=1-3 reach=3 angle=75 loops=earth");
    EXPECT_EQ(FirstClosing(earthOnly, FaultQuantities(kov::FaultType::BC, std::polar(1.5, 1.309), 0.0), 1, 100000), -1);
    auto phaseBc = Model("mho input=1 voltage=5-7 current=1-3 reach=3 angle=75 loops=C-B");
    // The loop may be written C-B. With no delay given, the element closes at tick 0.
    EXPECT_EQ(FirstClosing(phaseBc, FaultQuantities(kov::FaultType::BC, std::polar(1.5, 1.309), 0.0), 1, 100000), 0);
}

TEST(SimRelay, QuadrilateralAndOffsetMhoShapes)
{
    struct Case {
        const char* element;
        double r, x;
        bool operates;
    };
    const Case cases[] = {
        {"quad input=1 voltage=5 current=1 r=2 x=3 angle=75", 1.5, 1, true},    // R 1.23 along the line angle
        {"quad input=1 voltage=5 current=1 r=2 x=3 angle=75", 2.5, 1, false},   // R 2.23: beyond the resistive reach
        {"quad input=1 voltage=5 current=1 r=2 x=3 angle=75", 0.5, 3.1, false}, // above the reactance line
        {"quad input=1 voltage=5 current=1 r=2 x=3 angle=75", 1, -0.2, true},   // -11 degrees: inside the direction
        {"quad input=1 voltage=5 current=1 r=2 x=3 angle=75", 1, -0.5, false},  // -27 degrees: reverse
        {"quad input=1 voltage=5 current=1 r=2 x=3 angle=75", -0.5, 0.1, false},// 169 degrees: reverse
        {"mho input=1 voltage=5 current=1 reach=2 angle=90", 0, -0.2, false},   // behind a mho through the origin
        {"mho input=1 voltage=5 current=1 reach=2 offset=0.5 angle=90", 0, -0.4, true},
        {"mho input=1 voltage=5 current=1 reach=2 offset=0.5 angle=90", 0, -0.6, false},
        {"mho input=1 voltage=5 current=1 reach=2 offset=0.5 angle=90", 0, 1.9, true},
    };
    for (const Case& c : cases) {
        auto model = Model(c.element);
        RelayQuantities q;
        const std::complex<double> z{c.r, c.x};
        // Current is 10 A on channel 1 with its angle left at the default, and the voltage is |Z|
        // x 10 at Z's angle, so the element measures Z = r + jx.
        q.magnitude[4] = std::abs(z) * 10;
        q.phase[4] = std::arg(z) * 180 / 3.14159265358979323846;
        q.magnitude[0] = 10;
        q.frequency = 60;
        // None of these elements sets a delay, so an operating case closes at tick 0.
        EXPECT_EQ(FirstClosing(model, q, 1, 100000), c.operates ? 0 : -1) << c.element << " Z " << c.r << " " << c.x;
    }
    // The new settings read back from Describe.
    const RelayModel every = Model("mho input=1 voltage=5-7 current=1-3 reach=3 offset=0.4 angle=80 k0=0.8@-5 loops=A-N,B-C\n"
                                   "quad input=2 voltage=5 current=1 r=2 x=3 delay=10");
    RelayModel copy;
    std::string error;
    ASSERT_TRUE(RelayModel::Parse(every.Describe(), copy, error)) << error;
    EXPECT_EQ(copy.Describe(), every.Describe());
    // Listing the A-N and B-C loops gives the loop mask 0x11.
    EXPECT_EQ(every.Elements()[0].loops, 0x11u);
}
