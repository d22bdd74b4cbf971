// Checking a record's .cfg file for one channel: one fixture per fault, and the values a good one gives.

#include <gtest/gtest.h>

#include "comtrade/ComtradeReader.h"

using namespace kov;

namespace {

// The name carries no extension. The rows for UPPER, lowercase and MixedCase show the .cfg is
// found whatever the case of its extension.
std::string Record(const std::string& name) { return std::string(KOV_SOURCE_DIR) + "/tests/fixtures/comtrade/" + name; }

// This fills in the defaults: channel 1, start sample 1, correction 1.0. The KTU scale is passed
// separately to ReadComtradeConfig.
ChannelSetting Setting(const std::string& record, int channel = 1, int start = 1, double correction = 1.0) {
    ChannelSetting setting;
    setting.Kind = ChannelKind::Comtrade;
    setting.FileName = Record(record);
    setting.ComtradeChannel = channel;
    setting.StartSample = start;
    setting.ScaleCorrection = correction;
    return setting;
}

}  // namespace

TEST(ComtradeConfig, FixturesGiveTheirStatus) {
    struct Row { const char* record; int channel; int start; double correction; double scale; Status expected; };
    // In the range rows the limit is 5 x scale x correction, so channel 3 passes at 1 x 20 and at
    // 2 x 10, both giving 20. Channel 2 reaches -4 and 5 against a limit of 5, and the limit
    // counts as inside. The start sample 10 fails because the last sample is 10. 0 passes and -1
    // fails. Sample rates are accepted from 100 to 4000.
    const Row rows[] = {
        {"good", 1, 1, 1.0, 1.0, 0},
        {"UPPER", 1, 1, 1.0, 1.0, 0},         // record.CFG
        {"lowercase", 1, 1, 1.0, 1.0, 0},     // record.cfg
        {"MixedCase", 1, 1, 1.0, 1.0, 0},     // record.Cfg
        {"missing", 1, 1, 1.0, 1.0, msg::Err28},
        {"digital_first", 3, 1, 1.0, 20.0, 0},
        {"ascii_lower_case", 1, 1, 1.0, 1.0, 0},
        // KTU range: a x min + b and a x max + b within 5 x scale x correction, the limit included.
        {"good", 1, 1, 1.0, 0.99, msg::Err61},
        {"good", 1, 1, 0.99, 1.0, msg::Err61},
        {"good", 1, 1, 1.0, 0.0, msg::Err61},
        {"good", 1, 1, 0.0, 1.0, msg::Err61},
        {"good", 2, 1, 1.0, 1.0, 0},           // 0.5 x -10 + 1 = -4, 0.5 x 8 + 1 = 5
        {"good", 3, 1, 1.0, 1.0, msg::Err61},
        {"good", 3, 1, 1.0, 20.0, 0},
        {"good", 3, 1, 2.0, 10.0, 0},
        // Start sample: below the last sample number (10), not negative.
        {"good", 1, 9, 1.0, 1.0, 0},
        {"good", 1, 10, 1.0, 1.0, msg::Err60},
        {"good", 1, 0, 1.0, 1.0, 0},
        {"good", 1, -1, 1.0, 1.0, msg::Err60},
        {"last_sample_zero", 1, 1, 1.0, 1.0, msg::Err60},
        // Only the record's analog channels can be played.
        {"good", 0, 1, 1.0, 1.0, msg::Err50},
        {"good", 4, 1, 1.0, 1.0, msg::Err50},
        {"digital_first", 4, 1, 1.0, 1.0, msg::Err50},
        {"channel_nine_fields", 1, 1, 1.0, 1.0, msg::Err50},
        {"channel_nine_fields", 2, 1, 1.0, 1.0, 0},
        {"channel_bad_multiplier", 1, 1, 1.0, 1.0, msg::Err50},
        {"line2_two_fields", 1, 1, 1.0, 1.0, msg::Err48},
        {"counts_without_letters", 1, 1, 1.0, 1.0, msg::Err53},
        {"counts_do_not_add_up", 1, 1, 1.0, 1.0, msg::Err53},
        {"counts_zero", 1, 1, 1.0, 1.0, msg::Err53},
        {"two_rates_ascii_for_one", 1, 1, 1.0, 1.0, msg::Err48},
        {"two_rates_ascii_for_two", 1, 1, 1.0, 1.0, msg::Err52},
        {"rate_99", 1, 1, 1.0, 1.0, msg::Err85},
        {"rate_100", 1, 1, 1.0, 1.0, 0},
        {"rate_4000", 1, 1, 1.0, 1.0, 0},
        {"rate_4001", 1, 1, 1.0, 1.0, msg::Err85},
        {"rate_not_integer", 1, 1, 1.0, 1.0, msg::Err85},
        {"rate_line_one_field", 1, 1, 1.0, 1.0, msg::Err49},
        {"truncated", 1, 1, 1.0, 1.0, msg::Err48},
        {"no_ascii", 1, 1, 1.0, 1.0, msg::Err54},
        {"no_ascii_bad_counts", 1, 1, 1.0, 1.0, msg::Err54},
        {"empty", 1, 1, 1.0, 1.0, msg::Err54},
        {"binary", 1, 1, 1.0, 1.0, msg::Err54},
    };
    for (const Row& row : rows) {
        ChannelSetting setting = Setting(row.record, row.channel, row.start, row.correction);
        // The message lists every field of the row so a failing row can be found.
        EXPECT_EQ(ReadComtradeConfig(setting, row.scale), row.expected)
            << row.record << " channel " << row.channel << " start " << row.start << " correction "
            << row.correction << " scale " << row.scale;
    }
}

TEST(ComtradeConfig, GoodRecordFillsTheSetting) {
    // Channel 2 gives the multiplier 0.5 and offset 1.0 used in its range row, three analog
    // channels, 1000 samples per second and last sample 10.
    ChannelSetting setting = Setting("good", 2);
    ASSERT_EQ(ReadComtradeConfig(setting, 1.0), 0);
    EXPECT_EQ(setting.AnalogCount, 3);
    EXPECT_EQ(setting.SampleRate, 1000.0);
    EXPECT_EQ(setting.EndSample, 10);
    EXPECT_EQ(setting.Multiplier, 0.5);
    EXPECT_EQ(setting.Offset, 1.0);
}

TEST(ComtradeConfig, DigitalCountFirstReadsTheSameCounts) {
    // The record gives its digital count before the analog one, yet the same counts come out.
    ChannelSetting setting = Setting("digital_first", 2);
    ASSERT_EQ(ReadComtradeConfig(setting, 1.0), 0);
    EXPECT_EQ(setting.AnalogCount, 3);
    EXPECT_EQ(setting.EndSample, 10);
}

TEST(ComtradeConfig, RateAndLastSampleAreKeptWhenTheyFail) {
    // 4001 is above the accepted 4000, but the rate and the last sample are still stored before
    // Err85 is returned.
    ChannelSetting setting = Setting("rate_4001");
    EXPECT_EQ(ReadComtradeConfig(setting, 1.0), msg::Err85);
    EXPECT_EQ(setting.SampleRate, 4001.0);
    EXPECT_EQ(setting.EndSample, 10);
}

TEST(ComtradeConfig, ScalingIsKeptWhenTheRangeFails) {
    // Channel 3 fails the range at scale 1, yet its multiplier of 1.0 is already filled in.
    ChannelSetting setting = Setting("good", 3);
    EXPECT_EQ(ReadComtradeConfig(setting, 1.0), msg::Err61);
    EXPECT_EQ(setting.Multiplier, 1.0);
}

TEST(ComtradeConfig, DeliveredSamplesSuitTheDeliveredScaleFactors) {
    // Currents: 1 A relays scale 4, 5 A relays scale 20; voltages scale 30.
    for (const char* record : {"fault1000", "fault4000"}) {
        for (int channel = 1; channel <= 7; ++channel) {
            for (double currentScale : {4.0, 20.0}) {
                ChannelSetting setting;
                setting.FileName = std::string(KOV_SOURCE_DIR) + "/data/samples/" + record;
                setting.ComtradeChannel = channel;
                setting.StartSample = 1;
                setting.ScaleCorrection = 1.0;
                // Channels 1 to 4 are currents and are tried at both current scales. Channels 5 to
                // 7 are voltages at scale 30. Kind is left at its default here.
                EXPECT_EQ(ReadComtradeConfig(setting, channel <= 4 ? currentScale : 30.0), 0)
                    << record << " channel " << channel;
                EXPECT_EQ(setting.AnalogCount, 7);
            }
        }
    }
}
