// The front panel's fields for the KTU (channel and output codes, frequency limits, the fixed script)
// and the phasor diagram's geometry, without a window.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "model/RTA_Test.h"
#include "ui/frontpanel/PanelCodes.h"
#include "ui/frontpanel/PhasorGeometry.h"

namespace kov::panel {
namespace {

// Channels 1 to 3 labelled (currents, scale factor 20), 4 to 12 unused; one default state at 60 Hz.
RTA_Test ThreeChannelTest()
{
    // The relay name is the only field set besides the three channels; channels 4 to 12 keep the
    // configuration's defaults, and the tests below find them without a label.
    RelayConfiguration configuration;
    configuration.RelayName = "PANEL";
    for (int i = 0; i < 3; ++i)
        configuration.Channels[static_cast<std::size_t>(i)] = {"I" + std::to_string(i + 1), 20.0, "A"};
    RTA_Test test;
    test.ApplyConfiguration(configuration);
    // The frequency is set on state 1 after Reset, and every code at 44 samples per cycle below is
    // computed at this 60 Hz.
    test.Reset();
    test.State(1)->SetInitialFrequency(60.0);
    return test;
}

void SetChannel(RTA_Test& test, int channel, const char* magnitude, const char* angle)
{
    // The third field is always "0". ASSERT_EQ in this void helper returns only from the helper,
    // so a refused channel does not stop the calling test.
    ASSERT_EQ(test.State(1)->ParseChannel(std::to_string(channel), magnitude, "0", angle, test.Configuration()), 0);
}

TEST(FrontPanelCodes, ChannelCodesAtSixtyHertz)
{
    RTA_Test test = ThreeChannelTest();
    // A code is one hex digit for the channel, eight for the amplitude, four for the phase in
    // tenths of a degree, and two for ChannelCode's third argument (44 shows as 2C, 13 as 0D).
    struct Row {
        const char* magnitude;
        const char* angle;
        const char* code;
    };
    // Full scale of the field (the scale factor) is amplitude code 607381563; -90 degrees is 2700.
    const Row rows[] = {
        {"20", "0", "12433E83B00002C"},     {"20", "-90", "12433E83B0A8C2C"},  {"0", "0", "10000000000002C"},
        {"10", "359.99", "11219F41E0E0F2C"}, {"10", "360", "11219F41E00002C"}, {"10", "-0.05", "11219F41E00002C"},
        {"10", "-360", "11219F41E00002C"},   {"70.6", "120", "17FCBB65704B02C"},
    };
    // Magnitude 10 is half the scale factor and gives 1219F41E, half of 2433E83B rounded up. The
    // phase wraps into 0 to 3599 tenths: 359.99 truncates to 3599 (0E0F), 360 and -360 give 0, and
    // -0.05 is -0.5 tenths, which truncates to 0.
    for (const Row& row : rows) {
        SetChannel(test, 1, row.magnitude, row.angle);
        EXPECT_EQ(ChannelCode(test, 1, 44), row.code) << row.magnitude << " at " << row.angle;
    }
    // A channel without a label has no setting.
    EXPECT_EQ(ChannelCode(test, 4, 44), "400000000000004");
    // Channel 12 shows as the digit C. An unlabelled channel's code ends in 04 whatever the third
    // argument is.
    EXPECT_EQ(ChannelCode(test, 12, 44), "C00000000000004");
    // The command is AN01, then the code, then CR LF.
    EXPECT_EQ(ChannelCommand(test, 4, 44), "AN01400000000000004\r\n");
}

TEST(FrontPanelCodes, OutputPathCorrectionFollowsTheFrequency)
{
    RTA_Test test = ThreeChannelTest();
    SetChannel(test, 2, "20", "0");
    // 100 Hz: gain 0.995012, phase correction -2.85063 tenths of a degree.
    test.State(1)->SetInitialFrequency(100.0);
    // The amplitude is the magnitude divided by the gain, by the scale factor and by 3.535533907,
    // times 2147418112, rounded half up. The expected code ends in 0002 because trunc(0 + 2.85063)
    // is 2, and in 0D for 13 samples per cycle.
    const auto amplitude = static_cast<unsigned>(std::trunc(20 / 0.995012 / 20 / 3.535533907 * 2147418112.0 + 0.5));
    char expected[32];
    std::snprintf(expected, sizeof expected, "2%08X00020D", amplitude);
    EXPECT_EQ(ChannelCode(test, 2, 13), expected);
    SetChannel(test, 2, "20", "-0.1");
    EXPECT_EQ(ChannelCode(test, 2, 13).substr(9, 4), "0001");  // trunc(-1 + 2.85063)
    // 65 Hz lies half way between the rows of 60 and 70 Hz: the correction is -0.35761.
    test.State(1)->SetInitialFrequency(65.0);
    EXPECT_EQ(ChannelCode(test, 2, 13).substr(9, 4), "0000");  // trunc(-1 + 0.35761)
    SetChannel(test, 2, "20", "-0.2");
    EXPECT_EQ(ChannelCode(test, 2, 13).substr(9, 4), "0E0F");  // trunc(-2 + 0.35761) + 3600
}

TEST(FrontPanelCodes, OutputCodeHasABitPerClosedOutput)
{
    RTA_Test test = ThreeChannelTest();
    // With no output closed, all three hex digits are zero.
    EXPECT_EQ(OutputCode(test), "000");
    test.State(1)->SetOutput(1, 0);
    test.State(1)->SetOutput(10, 0);
    // Outputs 1 and 10 set bits 0 and 9: 0x001 | 0x200 gives 201.
    EXPECT_EQ(OutputCode(test), "201");
    EXPECT_EQ(OutputCommand(test), "NO01201\r\n");
    for (int n = 1; n <= 10; ++n)
        test.State(1)->SetOutput(n, 0);
    // Outputs 1 and 10 are set a second time and stay set, so SetOutput sets the output rather
    // than toggling it, and all ten bits give 3FF.
    EXPECT_EQ(OutputCode(test), "3FF");
}

TEST(FrontPanelCodes, FrequencyLimitsOfAStart)
{
    struct Row {
        double f, lower, upper;
        int samplesPerCycle, sampleTicks;
    };
    // The rows bear out lower = max(10, f/2) and upper = min(300, 1.5 f). For example, 15 Hz gives
    // 10 and 22.5, and 250 Hz gives 125 and 300.
    const Row rows[] = {
        {60, 30, 90, 44, 1589},  {250, 125, 300, 13, 1291}, {200, 100, 300, 13, 1613},
        {15, 10, 22.5, 177, 1580}, {300, 150, 300, 13, 1076},
        // Below 10.5 Hz the samples per cycle stop at the 255 that two hex digits hold.
        {10, 10, 15, 255, 1645},
    };
    for (const Row& row : rows) {
        const FrequencyLimits limits = StartingLimits(row.f);
        EXPECT_DOUBLE_EQ(limits.lower, row.lower) << row.f;
        EXPECT_DOUBLE_EQ(limits.upper, row.upper) << row.f;
        EXPECT_EQ(limits.samplesPerCycle, row.samplesPerCycle) << row.f;
        EXPECT_EQ(limits.sampleTicks, row.sampleTicks) << row.f;
    }
    // A stopped test gets the whole range from 10 to 300 Hz.
    const FrequencyLimits stopped = StoppedLimits();
    EXPECT_EQ(stopped.lower, 10);
    EXPECT_EQ(stopped.upper, 300);
    // The command is NR01, the frequency's code at 44 samples per cycle, then CR LF.
    EXPECT_EQ(FrequencyCommand(60, 44), "NR010635\r\n");
    EXPECT_EQ(FrequencyCommand(59.5, 44), "NR010642\r\n");
}

TEST(FrontPanelCodes, ScriptOfAStart)
{
    RTA_Test test = ThreeChannelTest();
    SetChannel(test, 1, "20", "0");
    SetChannel(test, 2, "20", "-90");
    SetChannel(test, 3, "0", "90");
    test.State(1)->SetOutput(2, 0);
    const FrequencyLimits limits = StartingLimits(60);
    // The script ends each line with a bare line feed. Each of the twelve AS lines is AS followed
    // by that channel's code; AS3 has zero amplitude and phase 0384 for 90 degrees. RS repeats the
    // 60 Hz code of FrequencyCommand, and OC002 is output 2's bit.
    const std::string expected =
        "NT\nFS01\nSN01\nTT77359400\n"
        "AS12433E83B00002C\nAS22433E83B0A8C2C\nAS30000000003842C\n"
        "AS400000000000004\nAS500000000000004\nAS600000000000004\nAS700000000000004\nAS800000000000004\n"
        "AS900000000000004\nASA00000000000004\nASB00000000000004\nASC00000000000004\n"
        "MC3\nRS0635\nRI0000\nOC002\n"
        "FI100\nIT100\nFI200\nIT200\nFI300\nIT300\nFI400\nIT400\nFI500\nIT500\nFI600\nIT600\n"
        "NS0101010101010101\n";
    EXPECT_EQ(PanelScriptText(test, limits.samplesPerCycle, limits.sampleTicks), expected);

    // Without any labelled channel the master channel is 1.
    RTA_Test empty;
    empty.Reset();
    EXPECT_NE(PanelScriptText(empty, 44, 1589).find("\nMC1\n"), std::string::npos);
}

TEST(PhasorGeometry, ScaleCeilings)
{
    // Zero, negative and NaN inputs give 1. Any other value gets the smallest of 1, 2, 2.5 and 5
    // times a power of ten that covers it (0.3 gives 0.5, 69.3 gives 100), and 5.0000000001, a
    // hair above a step, stays at 5.
    const std::vector<std::pair<double, double>> rows = {
        {0, 1},     {-3, 1},   {NAN, 1},   {0.3, 0.5}, {1, 1},       {1.2, 2},   {2.1, 2.5},
        {3, 5},     {7, 10},   {10, 10},   {69.3, 100}, {120, 200}, {0.001, 0.001}, {5.0000000001, 5},
    };
    for (const auto& [largest, ceiling] : rows)
        EXPECT_NEAR(ScaleCeiling(largest), ceiling, ceiling * 1e-12) << largest;
}

TEST(PhasorGeometry, VectorTips)
{
    // Screen y grows downward, so with radius 50 the angle 90 degrees moves the tip up from (100,
    // 80) to (100, 30).
    const Point centre{100, 80};
    struct Row {
        double magnitude, fullScale, degrees, x, y;
    };
    // The length is the radius times magnitude over full scale, capped at the rim (20 of 10 still
    // reaches x 150). It is zero when the full scale is 0. At -120 degrees, x is 100 - 25 and y is
    // 80 + 25√3.
    const Row rows[] = {
        {10, 10, 0, 150, 80},     {10, 10, 90, 100, 30},   {10, 10, -90, 100, 130}, {10, 10, 180, 50, 80},
        {5, 10, 0, 125, 80},      {5, 10, 360, 125, 80},   {20, 10, 0, 150, 80},   {10, 0, 0, 100, 80},
        {0, 10, 45, 100, 80},     {10, 10, -120, 75, 80 + 50 * std::sqrt(3.0) / 2},
    };
    for (const Row& row : rows) {
        const Point tip = PhasorTip(centre, 50, row.magnitude, row.fullScale, row.degrees);
        EXPECT_NEAR(tip.x, row.x, 1e-9) << row.magnitude << " " << row.degrees;
        EXPECT_NEAR(tip.y, row.y, 1e-9) << row.magnitude << " " << row.degrees;
    }
    EXPECT_NEAR(LabelRadius(0, 100), 30, 1e-12);
    EXPECT_NEAR(LabelRadius(100, 100), 108, 1e-12);
}

TEST(PhasorGeometry, CurrentsAndVoltagesHaveTheirOwnScales)
{
    EXPECT_EQ(QuantityOfUnit("A"), Quantity::Current);
    // A leading space does not stop " KA" from reading as a current.
    EXPECT_EQ(QuantityOfUnit(" KA"), Quantity::Current);
    EXPECT_EQ(QuantityOfUnit("V"), Quantity::Voltage);
    EXPECT_EQ(QuantityOfUnit("KV"), Quantity::Voltage);
    EXPECT_EQ(UnitFactor("KV"), 1000);
    EXPECT_EQ(UnitFactor("V"), 1);
    // Each entry is a quantity, a magnitude and a unit factor. The currents 5 and 0.8 × 1000 = 800
    // share the ceiling 1000, and the voltages 63.5 and -70 share 100.
    const PhasorScales scales = ScalesFor({{Quantity::Current, 5, 1}, {Quantity::Current, 0.8, 1000},
                                           {Quantity::Voltage, 63.5, 1}, {Quantity::Voltage, -70, 1}});
    EXPECT_EQ(scales.current, 1000);
    EXPECT_EQ(scales.voltage, 100);
    // With no entries, the current scale is 1, the same as ScaleCeiling gives for 0.
    EXPECT_EQ(ScalesFor({}).current, 1);
}

}  // namespace
}  // namespace kov::panel
