// The virtual KTU's test execution on its virtual clock: operate times of the relay elements as the
// host will read them, debounce, terminate-on-sense, next-state selection and ramps.

#include <gtest/gtest.h>

#include <cmath>

#include "SimHarness.h"
#include "SimScript.h"

using namespace kov::sim;
using namespace kov::sim::testing;

namespace {

// Prefault 1 s at 1 unit on channel 1, then the fault set 2 with `fault` units on channel 1
// watching input 1 (O->C, ends the set on closing, `debounceMs`), at most 2 s.
std::string FaultScript(double fault, int debounceMs = 0)
{
    SetSpec prefault;
    prefault.Channel(1, 1.0).Next(2);
    SetSpec faultSet;
    faultSet.number = 2;
    faultSet.ticks = 20000;
    faultSet.Channel(1, fault).Input(1, 1, 2, debounceMs).Next(0);
    return ScriptText({prefault, faultSet});
}

constexpr long long Latency = 11;  // the KTU's input latency, which the host takes off again

}  // namespace

TEST(SimRunner, DefiniteTimeElementTripsAtItsDelayPlusDebounce)
{
    const auto model = Model("over input=1 channels=1 pickup=6 delay=100");
    for (int debounce : {0, 20, 255}) {
        const auto lines = RunScript(FaultScript(10.0, debounce), model);
        const auto sensed = LineStarting(lines, "S02I1T");
        ASSERT_TRUE(sensed) << debounce;
        const long long expected = 10000 + 1000 + Latency + debounce * 10;
        EXPECT_EQ(TickOf(*sensed), expected) << debounce;
        // Terminate on closing: the set ends at the same tick, and the test (next set 0) with it.
        const auto change = LineStarting(lines, "C02S00T");
        ASSERT_TRUE(change);
        EXPECT_EQ(TickOf(*change), expected);
        EXPECT_EQ(change->substr(15), "I01");
        EXPECT_EQ(lines.back(), "TC");
    }
}

TEST(SimRunner, ResultLinesHaveTheLayoutsTheHostParses)
{
    const auto lines = RunScript(FaultScript(10.0), Model("over input=1 channels=1 pickup=6 delay=100"));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "C01S02T00002710I00");
    EXPECT_EQ(lines[1], "S02I1T00002B03");
    EXPECT_EQ(lines[2], "C02S00T00002B03I01");
    EXPECT_EQ(lines[3], "TC");
}

TEST(SimRunner, BelowPickupTheSetRunsItsFullTime)
{
    const auto lines = RunScript(FaultScript(5.9), Model("over input=1 channels=1 pickup=6 delay=100"));
    EXPECT_FALSE(LineStarting(lines, "S02"));
    const auto change = LineStarting(lines, "C02S00T");
    ASSERT_TRUE(change);
    EXPECT_EQ(TickOf(*change), 30000);
}

TEST(SimRunner, MagnitudeExactlyAtPickupOperates)
{
    const auto lines = RunScript(FaultScript(6.0), Model("over input=1 channels=1 pickup=6 delay=100"));
    const auto sensed = LineStarting(lines, "S02I1T");
    ASSERT_TRUE(sensed);
    EXPECT_EQ(TickOf(*sensed), 10000 + 1000 + Latency);
}

TEST(SimRunner, IecStandardInverseFollowsItsCurve)
{
    struct Case {
        double current, pickup, tms;
    };
    for (const Case c : {Case{10, 5, 0.1}, Case{20, 5, 0.1}, Case{7.5, 5, 0.5}, Case{30, 5, 1.0}}) {
        const auto model = Model("iec input=1 channels=1 pickup=" + std::to_string(c.pickup) +
                                 " tms=" + std::to_string(c.tms) + " curve=SI");
        SetSpec fault;
        fault.ticks = 1000000;
        fault.Channel(1, c.current).Input(1, 1, 2).Next(0);
        const auto lines = RunScript(ScriptText({fault}), model);
        const double seconds = c.tms * 0.14 / (std::pow(c.current / c.pickup, 0.02) - 1);
        const auto sensed = LineStarting(lines, "S01I1T");
        ASSERT_TRUE(sensed) << c.current;
        // The element operates at the first tick its operate time has run out.
        EXPECT_NEAR(TickOf(*sensed) - Latency, std::ceil(seconds * 10000), 1) << c.current << " " << seconds;
    }
}

TEST(SimRunner, UnderElementOperatesAndIsBlockedOnADeadCircuit)
{
    const auto model = Model("under input=2 channels=5,6,7 pickup=50 delay=50 block=10");
    SetSpec low;
    low.Channel(5, 60).Channel(6, 40).Channel(7, 60).Input(2, 1, 2).Next(0);
    auto lines = RunScript(ScriptText({low}), model);
    auto sensed = LineStarting(lines, "S01I2T");
    ASSERT_TRUE(sensed);
    EXPECT_EQ(TickOf(*sensed), 500 + Latency);

    SetSpec dead;
    dead.Channel(1, 1).Input(2, 1, 2).Next(0);
    lines = RunScript(ScriptText({dead}), model);
    EXPECT_FALSE(LineStarting(lines, "S01I2"));
}

TEST(SimRunner, InputsOneToThreeChooseTheNextSet)
{
    // Outputs 1 to 3 loop back to inputs 1 to 3; set 1 closes the pattern, sets 2 to 9 end the test.
    const auto model = Model("loopback input=1 output=1\nloopback input=2 output=2\nloopback input=3 output=3");
    for (unsigned pattern = 0; pattern < 8; ++pattern) {
        SetSpec first;
        first.ticks = 1000;
        first.outputs = pattern;
        first.Channel(1, 1);
        for (int k = 0; k < 8; ++k)
            first.next[static_cast<std::size_t>(k)] = 2 + k;
        std::vector<SetSpec> sets{first};
        for (int n = 2; n <= 9; ++n) {
            SetSpec end;
            end.number = n;
            end.ticks = 10;
            end.Channel(1, 1).Next(0);
            sets.push_back(end);
        }
        const auto lines = RunScript(ScriptText(sets), model);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0], "C01S" + Hex(2 + pattern, 2) + "T000003E8I" + Hex(pattern, 2)) << pattern;
    }
}

TEST(SimRunner, DebounceFiltersAShortClosing)
{
    // Output 1 (looped back to input 1) closes for 5 ms in set 1 only. With 2 ms of debounce the
    // input operates in set 1, and is still closed when set 2 begins (the KTU sees the contact
    // open only 1.1 ms later), so set 2 reports it at its start.
    const auto model = Model("loopback input=1 output=1");
    for (const auto& [debounce, reported] : {std::pair{10, false}, std::pair{2, true}}) {
        SetSpec pulse;
        pulse.ticks = 50;
        pulse.outputs = 1;
        pulse.Channel(1, 1).Input(1, 1, 0, debounce).Next(2);
        SetSpec after;
        after.number = 2;
        after.ticks = 1000;
        after.Channel(1, 1).Input(1, 1, 0, debounce).Next(0);
        const auto lines = RunScript(ScriptText({pulse, after}), model);
        const auto sensed = LineStarting(lines, "S01I1T");
        EXPECT_EQ(sensed.has_value(), reported) << debounce;
        if (sensed) {
            EXPECT_EQ(TickOf(*sensed), Latency + debounce * 10);
        }
        const auto atStart = LineStarting(lines, "S02I1T");
        EXPECT_EQ(atStart.has_value(), reported) << debounce;
        if (atStart) {
            EXPECT_EQ(TickOf(*atStart), 50);
        }
    }
}

TEST(SimRunner, TerminateOnOpenEndsTheSetWhenTheContactOpens)
{
    const auto model = Model("loopback input=1 output=1");
    SetSpec closed;
    closed.ticks = 1000;
    closed.outputs = 1;
    closed.Channel(1, 1).Next(2);
    SetSpec opening;
    opening.number = 2;
    opening.ticks = 50000;
    opening.Channel(1, 1).Input(1, 2, 1, 3).Next(0);  // C->O, terminate on open, 3 ms
    const auto lines = RunScript(ScriptText({closed, opening}), model);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "C01S02T000003E8I01");
    EXPECT_EQ(TickOf(lines[1]), 1000 + Latency + 30);
    EXPECT_EQ(lines[2], "C02S00T" + Hex(1000 + 11 + 30, 8) + "I00");
}

TEST(SimRunner, TerminateFalseLetsTheSetRunOn)
{
    const auto model = Model("over input=1 channels=1 pickup=6 delay=100");
    SetSpec fault;
    fault.ticks = 5000;
    fault.Channel(1, 10).Input(1, 1, 0).Next(0);
    const auto lines = RunScript(ScriptText({fault}), model);
    ASSERT_TRUE(LineStarting(lines, "S01I1T000003F3"));
    EXPECT_EQ(TickOf(*LineStarting(lines, "C01S00")), 5000);
}

TEST(SimRunner, InputAlreadyOperatedIsReportedAtTheSetStart)
{
    // The host reads an operation within 1.3 ms of the set start as sensed at the start.
    const auto model = Model("loopback input=4 output=1");
    SetSpec first;
    first.ticks = 1000;
    first.outputs = 1;
    first.Channel(1, 1).Next(2);
    SetSpec second = first;
    second.number = 2;
    second.Input(4, 1, 0).Next(0);
    const auto lines = RunScript(ScriptText({first, second}), model);
    const auto sensed = LineStarting(lines, "S02I4T");
    ASSERT_TRUE(sensed);
    EXPECT_EQ(TickOf(*sensed), 1000);
}

TEST(SimRunner, ASetThatLeadsToItselfIsVisitedAgain)
{
    const auto model = Model("loopback input=1 output=1");
    SetSpec loop;
    loop.ticks = 100;
    loop.outputs = 1;
    loop.Channel(1, 1).Input(1, 1, 0).Next(1);
    KtuTest test;
    ASSERT_EQ(Load(ScriptText({loop}), test), 0);
    RelayModel m = model;
    TestRunner runner(test, m);
    runner.Start();
    runner.AdvanceTo(250);
    const auto lines = runner.TakeLines();
    const std::vector<std::string> expected = {"S01I1T0000000B", "C01S01T00000064I01", "S01I1T00000064",
                                               "C01S01T000000C8I01", "S01I1T000000C8"};
    EXPECT_EQ(lines, expected);
    EXPECT_TRUE(runner.Running());
}

TEST(SimRunner, MagnitudeRampReachesPickupWhenTheRampSaysSo)
{
    // 1 unit rising 2 units per second: 6 units after 2.5 s of generated cycles. The KTU steps the
    // ramp per cycle it generates, 1 / (60 x 1165 x 2.384e-7) Hz, a little above 60 Hz.
    const auto model = Model("over input=1 channels=1 pickup=6 delay=0");
    SetSpec ramp;
    ramp.ticks = 100000;
    ramp.Channel(1, 1).Ramp(1, 2).Input(1, 1, 2).Next(0);
    const auto lines = RunScript(ScriptText({ramp}), model);
    const auto sensed = LineStarting(lines, "S01I1T");
    ASSERT_TRUE(sensed);
    const double generated = 1 / (60 * 1165 * ClockPeriod);
    EXPECT_NEAR(TickOf(*sensed) - Latency, 2.5 * 60 / generated * 10000, 2);
}

TEST(SimRunner, FrequencyRampFollowsTheSamplePeriodIncrement)
{
    // 60 Hz falling: the period grows by RI/256 clock counts per sample, so the squared period
    // grows linearly in time; an under-frequency element at 59.5 Hz sees the crossing.
    const auto model = Model("underfreq input=1 pickup=59.5 delay=0");
    SetSpec ramp;
    ramp.ticks = 200000;
    ramp.rampIncrement = 1;
    ramp.Channel(1, 1).Input(1, 1, 2).Next(0);
    const auto lines = RunScript(ScriptText({ramp}), model);
    const auto sensed = LineStarting(lines, "S01I1T");
    ASSERT_TRUE(sensed);
    const double p0 = 1165 * ClockPeriod, slope = 1 / 256.0 * ClockPeriod, p = 1 / (60 * 59.5);
    const double seconds = (p * p - p0 * p0) / (2 * slope);
    EXPECT_NEAR(TickOf(*sensed) - Latency, seconds * 10000, 2);
}

TEST(SimRunner, MhoElementSeesThePhaseAnglesOfTheChannels)
{
    // A phase A to ground fault of 1.5 ohm at 75 degrees inside a 2 ohm zone with 20 ms delay;
    // the same magnitudes with the current in phase with the voltage stay outside.
    const auto model = Model("mho input=1 voltage=5 current=1 reach=2 angle=75 delay=20 minimum=0.5");
    for (const auto& [currentAngle, trips] : {std::pair{-75.0, true}, std::pair{0.0, false}}) {
        SetSpec fault;
        fault.ticks = 5000;
        fault.Channel(1, 10).Phase(1, currentAngle).Channel(5, 15).Input(1, 1, 2).Next(0);
        const auto lines = RunScript(ScriptText({fault}), model);
        const auto sensed = LineStarting(lines, "S01I1T");
        EXPECT_EQ(sensed.has_value(), trips) << currentAngle;
        if (sensed) {
            EXPECT_EQ(TickOf(*sensed), 200 + Latency);
        }
    }
}
