// Where the channel dialog's preview puts things, and how the dialog reads a record's .cfg lines.

#include <gtest/gtest.h>

#include <cmath>

#include "comtrade/ChannelDialogRules.h"
#include "comtrade/PlaybackPreview.h"

using namespace kov;

TEST(PlaybackPreview, SpanLoopAndClippingFollowStartStateTimeAndRange) {
    // 11 samples at 1000/s: 0 .. 10 ms; the values rise 0..10 with one spike of 50 at sample 3.
    std::vector<double> values;
    for (int n = 0; n < 11; ++n) values.push_back(n == 2 ? 50.0 : n);
    struct Row {
        int start;
        double stateSeconds, limit;
        double playEnd, loops;
        bool clipped;
    };
    const Row rows[] = {
        {1, 0.005, 20.0, 0.005, 0.5, true},     // plays 0..5 ms, the spike included
        {4, 0.005, 20.0, 0.008, 5.0 / 7.0, false},  // from 3 ms: the spike is not played
        {6, 0.020, 20.0, 0.010, 4.0, false},    // 5 ms left, 20 ms state: plays 4 times
        {11, 0.020, 20.0, 0.010, 0.0, false},   // the last sample: nothing plays, no loop count
        {1, 0.0, 0.0, 0.010, 0.0, false},       // unknown state time and range
        {-3, 0.001, 60.0, 0.001, 0.1, false},   // a start below 1 counts as the first sample
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.start);
        const PreviewGeometry g = ComputePreview(values, {1000.0, row.start, row.stateSeconds, row.limit});
        EXPECT_DOUBLE_EQ(g.recordSeconds, 0.010);
        EXPECT_NEAR(g.playEndSeconds, row.playEnd, 1e-12);
        if (std::isinf(row.loops)) EXPECT_TRUE(std::isinf(g.loops));
        else EXPECT_NEAR(g.loops, row.loops, 1e-12);
        EXPECT_EQ(g.clipped, row.clipped);
        EXPECT_EQ(g.startAtEnd, row.start >= 11);
        EXPECT_TRUE(std::isfinite(g.loops));
        // The value axis holds the samples and both limits.
        EXPECT_LE(g.valueLow, std::min(0.0, -row.limit));
        EXPECT_GE(g.valueHigh, std::max(50.0, row.limit));
    }
    EXPECT_EQ(ComputePreview({}, {1000.0, 1, 1.0, 1.0}).recordSeconds, 0.0);
}

TEST(PlaybackPreview, AxesTicksAndEnvelope) {
    const PreviewAxis down{-10.0, 10.0, 200.0, 0.0};  // values upwards, pixels downwards
    EXPECT_DOUBLE_EQ(down.ToPixel(10.0), 0.0);
    EXPECT_DOUBLE_EQ(down.ToPixel(0.0), 100.0);
    EXPECT_DOUBLE_EQ(down.ToValue(50.0), 5.0);
    const std::vector<double> ticks = PreviewTicks(0.0, 1.0, 6);
    ASSERT_EQ(ticks.size(), 6u);
    for (std::size_t i = 0; i < ticks.size(); ++i) EXPECT_NEAR(ticks[i], 0.2 * static_cast<double>(i), 1e-12);
    EXPECT_EQ(PreviewTicks(-13.0, 27.0, 5), (std::vector<double>{-10.0, 0.0, 10.0, 20.0}));
    EXPECT_TRUE(PreviewTicks(1.0, 1.0, 5).empty());
    // 8 samples over 4 columns: each column holds the extremes of its samples and of the sample
    // before it (columns: 0 5 | -2 7 | 1 1 | -9 3).
    const auto envelope = PreviewEnvelope({0, 5, -2, 7, 1, 1, -9, 3}, 1.0, 4);
    ASSERT_EQ(envelope.size(), 4u);
    EXPECT_EQ(envelope[0], std::make_pair(0.0, 5.0));
    EXPECT_EQ(envelope[1], std::make_pair(-2.0, 7.0));
    EXPECT_EQ(envelope[2], std::make_pair(1.0, 7.0));
    EXPECT_EQ(envelope[3], std::make_pair(-9.0, 3.0));
    // More columns than samples: gaps hold the value before, and the next sample's column joins it.
    const auto wide = PreviewEnvelope({1, 2}, 1.0, 5);
    EXPECT_EQ(wide[2], std::make_pair(1.0, 1.0));
    EXPECT_EQ(wide[4], std::make_pair(1.0, 2.0));
}

TEST(PlaybackPreview, StateTimeUnits) {
    EXPECT_DOUBLE_EQ(StateSeconds(250, "MSEC", 60), 0.25);
    EXPECT_DOUBLE_EQ(StateSeconds(2, "sec", 60), 2.0);
    EXPECT_DOUBLE_EQ(StateSeconds(1.5, "MIN", 60), 90.0);
    EXPECT_DOUBLE_EQ(StateSeconds(30, "CYC", 50), 0.6);
    EXPECT_EQ(StateSeconds(30, "CYC", 0), 0.0);
    EXPECT_EQ(StateSeconds(30, "", 60), 0.0);
}

namespace {

std::vector<std::string> Cfg(std::vector<std::string> lines) { return lines; }

const std::vector<std::string> kGood = {"S,R", "3,2A,1D", "1,IA,A,,A,0.01,0.5,0,-1000,1000",
                                        "2,VA,A,,kV,0.1,0,0,-2000,1500", "1,TRIP,0", "60", "1", "1000,11",
                                        "01/01/26,00:00:00.000000", "01/01/26,00:00:00.000000", "ASCII"};

}  // namespace

TEST(ChannelDialogRules, StructureOfAChosenRecord) {
    struct Row {
        const char* what;
        int line;  // 0-based line replaced
        const char* text;
        std::optional<int> rate;
    };
    const Row rows[] = {
        {"good", 0, "S,R", 1000},
        {"line 1 with a revision year", 0, "S,R,1999", std::nullopt},
        {"digital count first", 1, "3,1D,2A", std::nullopt},
        {"counts not integers", 1, "3,xA,1D", std::nullopt},
        {"analog line of 13 fields", 2, "1,IA,A,,A,0.01,0.5,0,-1000,1000,1,1,S", std::nullopt},
        // The dialog does not read the number of rates; the reader refuses it on OK (ERR 52).
        {"a rate count of 2", 6, "2", 1000},
        {"rate line of one field", 7, "1000", std::nullopt},
        {"rate not an integer", 7, "1000.5,11", std::nullopt},
        {"rate -1", 7, "-1,11", std::nullopt},
        {"time stamp of one field", 8, "01/01/26", std::nullopt},
        {"binary data", 10, "BINARY", std::nullopt},
        {"the digital line is not tested", 4, "anything at all", 1000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::vector<std::string> lines = kGood;
        lines[static_cast<std::size_t>(row.line)] = row.text;
        EXPECT_EQ(CheckChosenConfig(lines), row.rate);
    }
    EXPECT_EQ(CheckChosenConfig(Cfg({"ASCII", "S,R"})), std::nullopt);
    EXPECT_EQ(CheckChosenConfig({}), std::nullopt);
}

TEST(ChannelDialogRules, ListItemsRateLineAndLeastCorrection) {
    EXPECT_EQ(ChannelListItems(kGood), (std::vector<std::string>{"1 , IA , A, A", "2 , VA , A, kV"}));
    // The list ends at the first line that is not a 10-field channel line (the digital one here).
    std::vector<std::string> lines = kGood;
    lines[1] = "3,3A,0D";
    EXPECT_EQ(ChannelListItems(lines).size(), 2u);
    EXPECT_EQ(ItemChannelNumber("12 , IA , A, A"), 12);
    EXPECT_EQ(ItemChannelNumber("x , IA"), std::nullopt);
    EXPECT_EQ(ReadDialogRateLine(kGood).rate, 1000);
    EXPECT_EQ(ReadDialogRateLine(kGood).last, 11);

    // IA: max(0.01 x 1000 + 0.5, -(0.01 x -1000 + 0.5)) / (5 x 2) = 1.05.
    EXPECT_DOUBLE_EQ(*MinScaleCorrection(kGood, 1, 2.0), 1.05);
    // VA: max(150, 200) / 50 = 4: the negative side decides.
    EXPECT_DOUBLE_EQ(*MinScaleCorrection(kGood, 2, 10.0), 4.0);
    EXPECT_EQ(MinScaleCorrection(kGood, 1, 0.0), std::nullopt);
    EXPECT_EQ(MinScaleCorrection(kGood, 7, 2.0), std::nullopt);
    for (std::size_t field : {5u, 6u, 8u, 9u}) {
        std::vector<std::string> bad = kGood;
        std::vector<std::string> parts;
        std::string rebuilt;
        std::string line = bad[2];
        for (std::size_t i = 0, start = 0; i < 10; ++i) {
            const std::size_t comma = line.find(',', start);
            const std::string part = line.substr(start, comma - start);
            rebuilt += (i ? "," : "") + (i == field ? std::string("n/a") : part);
            start = comma + 1;
        }
        bad[2] = rebuilt;
        EXPECT_EQ(MinScaleCorrection(bad, 1, 2.0), std::nullopt) << rebuilt;
    }
}
