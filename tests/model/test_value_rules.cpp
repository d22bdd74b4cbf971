/*
 * Checks the value rules used to read relay test states, where each parse returns a Status of 0 on
 * success or a numbered message code, and several validators store what they read even when they
 * refuse it. It then drives the RTA_State setters for frequencies, channels, inputs and outputs,
 * checking the code returned, what the state keeps and whether it is marked modified. The
 * ChannelParsing fixture gives channel 1 a 10 A scale and fixes both frequencies at 60 Hz with the
 * modified flag cleared. Each table case works on a fresh state or a copy, so no case sees
 * another's changes.
 */
#include <gtest/gtest.h>

#include "model/Messages.h"
#include "model/RTA_State.h"
#include "model/ValueRules.h"
#include "ModelFixtures.h"

using namespace kov;
using kov::testing_support::ModelFixture;

TEST(ValueRules, RunTimeBoundsAndUnits) {
    struct Case {
        const char* value;
        const char* unit;
        Status status;
    };
    // Each unit has its own range code: MSEC 20032, SEC 20033, MIN 20034, CYC 20035; 20030 is an
    // unknown or empty unit and 20031 an unreadable value. Units are trimmed and case-insensitive,
    // and "-1" SEC reads but fails the range.
    const Case cases[] = {
        {"0.5", "MSEC", 0},         {"0.495", "MSEC", 0},       {"209999999", "MSEC", 0},
        {"0.49", "MSEC", 20032},    {"210000000.01", "MSEC", 20032},
        {"0.01", "SEC", 0},         {"0.009", "SEC", 20033},    {"210000", "SEC", 0},
        {"210000.01", "SEC", 20033}, {"3500", "MIN", 0},        {"3500.01", "MIN", 20034},
        {"0.009", "MIN", 20034},    {"12600000", "CYC", 0},     {"12600000.01", "CYC", 20035},
        {"0.05", "CYC", 0},         {"0.049", "CYC", 20035},    {"60", "cyc", 0},
        {"60", " Sec ", 0},         {"60", "HOUR", 20030},      {"60", "", 20030},
        {"1,5", "SEC", 20031},      {"", "SEC", 20031},         {"-1", "SEC", 20033},
    };
    for (const Case& c : cases) {
        RunTime runTime;
        EXPECT_EQ(ParseRunTime(c.value, c.unit, runTime), c.status) << c.value << " " << c.unit;
    }
    RunTime runTime;
    // The value is trimmed and the stored unit is upper-cased.
    ASSERT_EQ(ParseRunTime(" 60 ", "cyc", runTime), 0);
    EXPECT_EQ(runTime.Unit, "CYC");
    EXPECT_EQ(runTime.Value, 60.0);
    // The value is delivered even when the range check refuses it; the unit is cut to 4 first.
    EXPECT_EQ(ParseRunTime("0.3", "msecond", runTime), 20032);
    EXPECT_EQ(runTime.Value, 0.3);
    EXPECT_EQ(runTime.Unit, "MSEC");
}

TEST(ValueRules, Validators) {
    std::int32_t n = -5;
    // State numbers run 0 to 255.
    EXPECT_TRUE(ValidStateNumber("255", n));
    EXPECT_FALSE(ValidStateNumber("256", n));
    EXPECT_EQ(n, 256);  // delivered although refused
    EXPECT_TRUE(ValidStateNumber(" 0 ", n));
    EXPECT_FALSE(ValidStateNumber("x", n));
    EXPECT_EQ(n, 0);
    // Channels run 1 to 12, inputs up to 6, outputs up to 10, and input delays 0 to 255.
    EXPECT_TRUE(ValidChannelNumber("12", n));
    EXPECT_FALSE(ValidChannelNumber("0", n));
    EXPECT_FALSE(ValidChannelNumber("13", n));
    EXPECT_TRUE(ValidInputNumber("6", n));
    EXPECT_FALSE(ValidInputNumber("7", n));
    EXPECT_TRUE(ValidOutputNumber("10", n));
    EXPECT_FALSE(ValidOutputNumber("11", n));
    EXPECT_TRUE(ValidInputDelay("255", n));
    EXPECT_FALSE(ValidInputDelay("256", n));
    EXPECT_FALSE(ValidInputDelay("-1", n));

    double x = 0;
    // Scale factors run from 1.0 up to just below 999999.999; phases from -360 to 360 inclusive.
    EXPECT_TRUE(ValidScaleFactor("1.0", x));
    EXPECT_FALSE(ValidScaleFactor("0.99", x));
    EXPECT_TRUE(ValidScaleFactor("999999.998", x));
    EXPECT_FALSE(ValidScaleFactor("999999.999", x));
    EXPECT_TRUE(ValidPhase("-360", x));
    EXPECT_TRUE(ValidPhase("360", x));
    EXPECT_FALSE(ValidPhase("360.01", x));
    // With full scale 10, 35.355 passes and 35.36 fails, so the limit lies between them; negative
    // magnitudes are refused.
    EXPECT_TRUE(ValidMagnitude("35.355", 10, x));
    EXPECT_FALSE(ValidMagnitude("35.36", 10, x));
    EXPECT_FALSE(ValidMagnitude("-0.01", 10, x));
    EXPECT_FALSE(ValidMagnitude("99999.9991", 1e6, x));  // the absolute cap applies before full scale
    // At full scale 10 and 60 Hz the ramp limit holds for either sign: 8.28 passes and 8.29 fails.
    EXPECT_TRUE(ValidRamp("8.28", 10, 60, x));
    EXPECT_TRUE(ValidRamp("-8.28", 10, 60, x));
    EXPECT_FALSE(ValidRamp("8.29", 10, 60, x));

    std::string unit;
    // Unit designators are trimmed and upper-cased before the check.
    EXPECT_TRUE(ValidUnitDesignator(" kv ", unit));
    EXPECT_EQ(unit, "KV");
    EXPECT_FALSE(ValidUnitDesignator("MA", unit));
    EXPECT_TRUE(ValidTimeUnit("msec", unit));
    EXPECT_EQ(unit, "MSEC");
    EXPECT_FALSE(ValidTimeUnit("HOUR", unit));

    std::uint8_t code = 9;
    // Leading blanks are allowed but a leading zero is not, and "3" is outside the function set.
    EXPECT_TRUE(ValidInputFunction(" 1", code));
    EXPECT_EQ(code, InputOpenToClose);
    EXPECT_FALSE(ValidInputFunction("3", code));
    EXPECT_FALSE(ValidInputFunction("01", code));
    // Terminate flags are single letters, read in either case.
    EXPECT_TRUE(ValidTerminateFlag("c", code));
    EXPECT_EQ(code, TerminateOnClose);
    EXPECT_TRUE(ValidTerminateFlag("O", code));
    EXPECT_EQ(code, TerminateOnOpen);
    EXPECT_FALSE(ValidTerminateFlag("X", code));
}

TEST(ValueRules, ChannelConfig) {
    ChannelConfig config{"OLD", 5.0, "A"};
    EXPECT_EQ(ParseChannelConfig("  ", "x", "x", config), 0);  // empty label: nothing read, nothing changed
    EXPECT_EQ(config.Label, "OLD");
    // A bad scale gives 20066 and a bad unit 20067, and neither failure changes the stored config.
    EXPECT_EQ(ParseChannelConfig("IA", "0.5", "A", config), 20066);
    EXPECT_EQ(ParseChannelConfig("IA", "10", "MA", config), 20067);
    EXPECT_EQ(config.Label, "OLD");
    // The label is cut to 20 characters: "A very long channel " is exactly 20.
    ASSERT_EQ(ParseChannelConfig(" A very long channel label ", "10", "kv", config), 0);
    EXPECT_EQ(config.Label, "A very long channel ");  // trimmed first, then cut: the blank at the cut stays
    EXPECT_EQ(config.ScaleFactor, 10.0);
    EXPECT_EQ(config.Unit, "KV");
}

TEST(ValueRules, TimeConversions) {
    // 125 ticks is 12.5 ms, so one tick is 0.1 ms; 25000 ticks is 2.5 s and 1200000 ticks 2 min.
    EXPECT_DOUBLE_EQ(TicksToUnit("MSEC", 125, 60), 12.5);
    EXPECT_DOUBLE_EQ(TicksToUnit("SEC", 25000, 60), 2.5);
    EXPECT_DOUBLE_EQ(TicksToUnit("MIN", 1200000, 60), 2.0);
    // Cycles scale with frequency: 10000 ticks is 1 s, which at 50 Hz is 50 cycles.
    EXPECT_DOUBLE_EQ(TicksToUnit("CYC", 10000, 50), 50.0);
    EXPECT_EQ(TicksToUnit("HOUR", 10000, 50), 0.0);
    EXPECT_EQ(RunTimeTicks({10, "CYC"}, 60), 1666);  // truncated toward zero
    // 0.5 ms is 5 ticks; in the line above, 10 cycles at 60 Hz is 1666.67 ticks before truncation.
    EXPECT_EQ(RunTimeTicks({0.5, "MSEC"}, 60), 5);
    // The largest SEC and MIN run times both come to 2.1e9 ticks.
    EXPECT_EQ(RunTimeTicks({210000, "SEC"}, 60), 2100000000);
    EXPECT_EQ(RunTimeTicks({3500, "MIN"}, 60), 2100000000);
    EXPECT_EQ(RunTimeTicks({12600000, "CYC"}, 10), 12600000000LL);  // beyond 32 bits at 10 Hz
    EXPECT_EQ(RunTimeTicks({60, "CYC"}, 0), 0);   // a bare state has no frequency
    // An empty unit gives 0 ticks.
    EXPECT_EQ(RunTimeTicks({60, ""}, 60), 0);
    EXPECT_GT(RunTimeTicks({1e300, "SEC"}, 60), 0);  // limited, not undefined
}

TEST(ValueRules, FixedText) {
    // Two decimals are the default; the second argument sets the count.
    EXPECT_EQ(FixedText(60), "60.00");
    EXPECT_EQ(FixedText(-30), "-30.00");
    EXPECT_EQ(FixedText(-0.0), "-0.00");  // as printf writes it
    EXPECT_EQ(FixedText(-0.001), "-0.00");
    // Just past the half-way point, the value rounds away from zero to -0.01.
    EXPECT_EQ(FixedText(-0.005001), "-0.01");
    EXPECT_EQ(FixedText(1, 4), "1.0000");
}

TEST(StateSetters, Frequencies) {
    struct Case {
        const char* initial;
        const char* final;
        Status status;
        double storedInitial, storedFinal;
    };
    // Initial frequency must read and lie in 10 to 300, or 20020. A blank or "0" final copies the
    // initial. At 60 Hz, 120 passes, 121 and 29.99 give 20018, and 301 or unreadable text give
    // 20019. A failure leaves both frequencies at 0.
    const Case cases[] = {
        {"60", "120", 0, 60, 120},  {"60", "121", 20018, 0, 0}, {"10", "0", 0, 10, 10},
        {"9.99", "", 20020, 0, 0},  {"300", "", 0, 300, 300},   {"300.01", "300", 20020, 0, 0},
        {"60", "x", 20019, 0, 0},   {"60", "301", 20019, 0, 0}, {"60", "29.99", 20018, 0, 0},
        {"x", "60", 20020, 0, 0},   {"60", "  ", 0, 60, 60},
    };
    for (const Case& c : cases) {
        RTA_State state;
        EXPECT_EQ(state.SetFrequencies(c.initial, c.final), c.status) << c.initial << " " << c.final;
        EXPECT_EQ(state.InitialFrequency(), c.storedInitial) << c.initial;
        EXPECT_EQ(state.FinalFrequency(), c.storedFinal) << c.initial;
        // The state is marked modified exactly when the setter succeeds.
        EXPECT_EQ(state.IsModified(), c.status == 0) << c.initial;
    }
    RTA_State state;
    ASSERT_EQ(state.SetFrequencies("50", "50"), 0);
    state.ClearModified();
    // "50.0" with a blank final gives the same 50/50 as stored, so it is no change and the flag
    // stays clear.
    EXPECT_EQ(state.SetFrequencies("50.0", ""), 0);
    EXPECT_FALSE(state.IsModified());
}

class ChannelParsing : public ::testing::Test {
protected:
    void SetUp() override {
        configuration.Channels[0] = {"IA", 10.0, "A"};
        // Channels[0] of the configuration serves channel number 1 in the parses below.
        state = RTA_State(configuration);
        ASSERT_EQ(state.SetFrequencies("60", "60"), 0);
        // Clearing here lets each test see only the modification its own parse causes.
        state.ClearModified();
    }
    RelayConfiguration configuration;
    RTA_State state;
};

TEST_F(ChannelParsing, PhasorChecksInOrder) {
    struct Case {
        const char *number, *magnitude, *ramp, *phase;
        Status status;
    };
    // Checks run in order: channel number (20006), magnitude (20021), ramp (20024), phase (20025);
    // when ramp and phase are both bad, the ramp code wins.
    const Case cases[] = {
        {"1", "35.355", "8.28", "-360", 0}, {"0", "1", "0", "0", 20006},   {"13", "1", "0", "0", 20006},
        {"1", "35.36", "0", "0", 20021},    {"1", "abc", "0", "0", 20021}, {"1", "1", "8.29", "0", 20024},
        {"1", "1", "0", "360.01", 20025},   {"1", "1", "x", "x", 20024},
    };
    for (const Case& c : cases) {
        // A copy, so every case starts from the fixture state.
        RTA_State s = state;
        EXPECT_EQ(s.ParseChannel(c.number, c.magnitude, c.ramp, c.phase, configuration), c.status) << c.magnitude;
    }
}

TEST_F(ChannelParsing, PhasorStoresAndZeroesOnFailure) {
    ASSERT_EQ(state.ParseChannel("1", "5", "1.5", "-30", configuration), 0);
    EXPECT_EQ(state.Channel(1)->Magnitude, 5.0);
    EXPECT_EQ(state.Channel(1)->Ramp, 1.5);
    EXPECT_EQ(state.Channel(1)->Phase, -30.0);
    EXPECT_TRUE(state.IsModified());
    state.ClearModified();
    // An existing setting is zeroed before the checks and stays zeroed when one fails.
    EXPECT_EQ(state.ParseChannel("1", "5", "1.5", "400", configuration), 20025);
    ASSERT_NE(state.Channel(1), nullptr);
    EXPECT_EQ(state.Channel(1)->Magnitude, 0.0);
    EXPECT_TRUE(state.IsModified());
    // Setting zero over non-zero values is a change.
    ASSERT_EQ(state.ParseChannel("1", "5", "0", "0", configuration), 0);
    state.ClearModified();
    ASSERT_EQ(state.ParseChannel("1", "0", "0", "0", configuration), 0);
    EXPECT_TRUE(state.IsModified());
    state.ClearModified();
    // Writing the same zeros again is no change.
    ASSERT_EQ(state.ParseChannel("1", "0", "0", "0", configuration), 0);
    EXPECT_FALSE(state.IsModified());
}

TEST_F(ChannelParsing, SettingCreatedByAFailedParseIsRemoved) {
    EXPECT_EQ(state.Channel(2), nullptr);
    EXPECT_EQ(state.ParseChannel("2", "1", "0", "0", configuration), 20021);  // channel 2 has no scale
    EXPECT_EQ(state.Channel(2), nullptr);
    // A magnitude of -1 selects COMTRADE playback, with the ramp field naming the record and the
    // phase field holding the description. "2,1" has too few fields and gives 20023.
    EXPECT_EQ(state.ParseChannel("2", "-1", "record", "2,1", configuration), 20023);
    EXPECT_EQ(state.Channel(2), nullptr);
    // An all-zero phasor needs no scale, so this setting is kept.
    EXPECT_EQ(state.ParseChannel("2", "0", "0", "0", configuration), 0);
    EXPECT_NE(state.Channel(2), nullptr);
}

TEST_F(ChannelParsing, ComtradePlayback) {
    const std::string record = ModelFixture("fault");
    struct Case {
        const char* description;
        Status status;
    };
    const Case cases[] = {
        {"1,1,1.0", 0}, {"2,1", 20023}, {"1,2,3,4", 20023}, {"x,1,1", 20068},
        {"1,x,1", 20069}, {"1,1,x", 20070}, {"1,600,1", 20069}, {"1,1,0", 20070},
    };
    for (const Case& c : cases) {
        RTA_State s = state;
        EXPECT_EQ(s.ParseChannel("1", "-1", record, c.description, configuration), c.status) << c.description;
        ASSERT_NE(s.Channel(1), nullptr);  // the setting existed before
        // Even a failed parse leaves an existing setting marked as Comtrade.
        EXPECT_EQ(s.Channel(1)->Kind, ChannelKind::Comtrade) << c.description;
    }
    // Blanks around the description fields are trimmed.
    ASSERT_EQ(state.ParseChannel("1", "-1", record, " 1 , 1 , 1.0 ", configuration), 0);
    const ChannelSetting& setting = *state.Channel(1);
    EXPECT_EQ(setting.FileName, record);
    EXPECT_EQ(setting.ComtradeChannel, 1);
    EXPECT_EQ(setting.StartSample, 1);
    // Sample rate, end sample and analog count are taken from the record itself.
    EXPECT_EQ(setting.SampleRate, 1000.0);
    EXPECT_EQ(setting.EndSample, 500);
    EXPECT_EQ(setting.AnalogCount, 2);
    EXPECT_DOUBLE_EQ(setting.Multiplier, 0.01);
    EXPECT_TRUE(state.HasComtradeChannel());

    RTA_State ramping = state;
    ASSERT_EQ(ramping.SetFrequencies("60", "70"), 0);
    // Playback is refused with 20022 while the frequency ramps from 60 to 70 Hz.
    EXPECT_EQ(ramping.ParseChannel("1", "-1", record, "1,1,1", configuration), 20022);
    // A record file that cannot be found gives 20036.
    EXPECT_EQ(state.ParseChannel("1", "-1", ModelFixture("missing"), "1,1,1", configuration), 20036);
}

TEST(StateSetters, Inputs) {
    struct Case {
        const char *number, *function, *delay, *unit, *terminate;
        Status status;
    };
    const Case cases[] = {
        {"1", "1", "255", "msec", "c", 0}, {"0", "1", "0", "SEC", "F", 20010}, {"7", "1", "0", "SEC", "F", 20010},
        {"1", "3", "0", "SEC", "F", 20012}, {"1", " 1", "256", "SEC", "F", 20026}, {"1", "1", "-1", "SEC", "F", 20026},
        {"1", "1", "0", "HOUR", "F", 20027}, {"1", "1", "0", "SEC", "X", 20028}, {"1", "2", "0", "SEC", "o", 0},
    };
    for (const Case& c : cases) {
        RTA_State state;
        EXPECT_EQ(state.ParseInput(c.number, c.function, c.delay, c.unit, c.terminate), c.status) << c.function;
        // A setting made for a failed parse does not stay.
        EXPECT_EQ(state.Input(1) != nullptr, c.status == 0) << c.function;
    }
    RTA_State state;
    ASSERT_EQ(state.ParseInput("1", "1", "255", "msec", "c"), 0);
    EXPECT_EQ(state.Input(1)->Function, InputOpenToClose);
    EXPECT_EQ(state.Input(1)->Delay, 255);
    EXPECT_EQ(state.Input(1)->ResultUnit, "MSEC");
    EXPECT_EQ(state.Input(1)->Terminate, TerminateOnClose);
    EXPECT_EQ(state.InputFunctionText(1), "O -> C");
    EXPECT_EQ(state.InputTerminateText(1), "C");
    // A refused value leaves an existing setting as it was.
    EXPECT_EQ(state.ParseInput("1", "2", "9", "SEC", "Z"), 20028);
    EXPECT_EQ(state.Input(1)->Function, InputOpenToClose);
    state.ClearModified();
    // The same values with different letter case are no change.
    EXPECT_EQ(state.ParseInput("1", "1", "255", "MSEC", "C"), 0);
    EXPECT_FALSE(state.IsModified());
}

TEST(StateSetters, Outputs) {
    struct Case {
        const char* mask;
        Status status;
        int closed;  // number of closed outputs afterwards
    };
    // The mask is hex, and a set bit closes its output: "001" closes one of the ten. Masks above
    // 3FF, non-hex, negative or empty give 20017 and leave all ten closed.
    const Case cases[] = {{"3FF", 0, 10}, {"0", 0, 0}, {"001", 0, 1}, {" 3fe ", 0, 9},
                          {"400", 20017, 10}, {"G", 20017, 10}, {"-1", 20017, 10}, {"", 20017, 10}};
    for (const Case& c : cases) {
        RTA_State state;  // a bare state: every output closed
        EXPECT_EQ(state.ParseOutputs(c.mask), c.status) << c.mask;
        int closed = 0;
        // Output returns 0 for a closed output.
        for (int i = 1; i <= 10; ++i) closed += state.Output(i) == 0;
        EXPECT_EQ(closed, c.closed) << c.mask;
    }
    RTA_State state;
    ASSERT_EQ(state.ParseOutputs("001"), 0);
    // Bit 0 is output 1.
    EXPECT_EQ(state.OutputText(1), "C");
    EXPECT_EQ(state.OutputText(2), "O");
    // Output 11 is beyond the ten and reads as open.
    EXPECT_EQ(state.OutputText(11), "O");
}
