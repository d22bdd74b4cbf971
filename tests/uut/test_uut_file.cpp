// Loading .uut files: one fixture per fault, and what a good file yields.

#include <gtest/gtest.h>

#include "UutTestSupport.h"
#include "model/Text.h"
#include "uut/RTA_UUT.h"

using namespace kov;
using kov::testing::UutFixture;

namespace {

// The status a load ends with: 0, or the identifier of the exception it raised.
Status LoadStatus(const std::string& path) {
    try {
        RTA_UUT uut(path);
        return 0;
    } catch (const RTA_Exception& error) {
        EXPECT_EQ(error.Detail(), path);
        return error.Id();
    }
}

}  // namespace

TEST(UutFile, FixturesLoadWithTheirStatus) {
    struct Row { const char* fixture; Status expected; };
    const Row rows[] = {
        {"good.uut", 0},
        {"good_lf.uut", 0},                     // LF line ends, lower-case keywords, no final line end
        {"only_end.uut", 0},                    // no type blocks; OTHER entries need none
        {"only_end_relay.uut", msg::Err43},     // ... but any other relay does
        {"other_undefined_type.uut", 0},        // OTHER in any case may name a missing type
        {"duplicates.uut", 0},
        {"no_type.uut", msg::Err40},
        {"empty.uut", msg::Err40},
        {"binary.uut", msg::Err40},
        {"type_before_uut.uut", msg::Err42},
        {"no_uut.uut", msg::Err42},
        {"uut_with_blanks.uut", msg::Err42},    // the keyword line must be "UUT" alone
        {"block_11_channels.uut", msg::Err41},  // END is read as channel 12
        {"block_10_channels.uut", msg::Err39},  // fewer than 13 lines left, and no END there
        {"no_end.uut", msg::Err39},
        {"bad_type_number.uut", msg::Err43},
        {"blank_type_number.uut", msg::Err43},
        {"bad_scale.uut", msg::Err44},
        {"channel_two_fields.uut", msg::Err41},
        {"blank_in_block.uut", msg::Err41},
        {"relay_three_fields.uut", msg::Err45},
        {"relay_blank_line.uut", msg::Err45},
        {"relay_bad_number.uut", msg::Err43},
        {"relay_undefined_type.uut", msg::Err43},
        {"does_not_exist.uut", msg::Err28},
    };
    for (const Row& row : rows) EXPECT_EQ(LoadStatus(UutFixture(row.fixture)), row.expected) << row.fixture;
}

TEST(UutFile, AFolderIsNotADatabase) {
    EXPECT_EQ(LoadStatus(std::string(KOV_SOURCE_DIR) + "/tests/fixtures/uut"), msg::Err28);
}

TEST(UutFile, FailedLoadShowsCatalogueTextAndPath) {
    const std::string path = UutFixture("no_type.uut");
    try {
        RTA_UUT uut(path);
        FAIL() << "loaded";
    } catch (const RTA_Exception& error) {
        EXPECT_EQ(error.Show(), "ERR 40 - Can not find TYPE keyword in the UUT file : " + path + ".");
    }
}

TEST(UutFile, GoodFileGivesRelaysTypesAndChannels) {
    RTA_UUT uut(UutFixture("good.uut"));
    EXPECT_EQ(uut.FilePath(), UutFixture("good.uut"));
    EXPECT_FALSE(uut.Modified());
    EXPECT_EQ(uut.RelayCount(), 4);
    EXPECT_EQ(uut.Types().size(), 2u);
    EXPECT_EQ(uut.HighestType(), 2);
    ASSERT_EQ(uut.Relays()[3].Name, "OTHER");
    EXPECT_EQ(uut.Relays()[3].Type, nullptr);
    EXPECT_EQ(uut.Relays()[0].Type, uut.Relays()[2].Type);  // KOV-R10 and KOV-F67 share type 1

    RelayConfiguration config;
    config.RelayName = "kov-f51";
    ASSERT_TRUE(uut.LookupChannels(config));
    EXPECT_EQ(config.Channels[3], (ChannelConfig{"IN", 20.0, "A"}));
    EXPECT_EQ(config.Channels[4], (ChannelConfig{"", 0.0, "X"}));
    config.RelayName = "KOV-R10";
    ASSERT_TRUE(uut.LookupChannels(config));
    EXPECT_EQ(config.Channels[6], (ChannelConfig{"VC", 30.0, "V"}));
}

TEST(UutFile, DuplicatesResolveToTheFirstAndLongNamesAreCut) {
    RTA_UUT uut(UutFixture("duplicates.uut"));
    RelayConfiguration config;
    config.RelayName = "TWIN";
    ASSERT_TRUE(uut.LookupChannels(config));
    EXPECT_EQ(config.Channels[0].Label, "FIRST");
    config.RelayName = "KOV-R10";  // type 3 is defined twice
    ASSERT_TRUE(uut.LookupChannels(config));
    EXPECT_EQ(config.Channels[0].Label, "THIRD-A");
    EXPECT_EQ(uut.Relays()[3].Name, "A NAME OF 25 CHARACT");
    EXPECT_EQ(uut.Types().size(), 5u);
    EXPECT_EQ(uut.HighestType(), 6);  // type 6 is used by no relay but still counts
}

TEST(UutFile, OtherMayNameAMissingTypeAndRaisesHighestType) {
    RTA_UUT uut(UutFixture("other_undefined_type.uut"));
    EXPECT_EQ(uut.Relays()[1].Name, "oThEr");
    EXPECT_EQ(uut.Relays()[1].Type, nullptr);
    EXPECT_EQ(uut.HighestType(), 7);
}

TEST(UutFile, DeliveredDatabasesLoadAndRoundTripByteForByte) {
    for (const char* name : {"zaviriz5.uut", "didarev1.uut"}) {
        const std::string path = std::string(KOV_SOURCE_DIR) + "/data/" + name;
        RTA_UUT uut(path);
        EXPECT_EQ(uut.SaveText(), kov::testing::ReadBytes(path)) << name;
        EXPECT_TRUE(uut.HasRelay("KOV-R10")) << name;
        EXPECT_TRUE(uut.HasRelay("OTHER")) << name;
        uut.Close();  // nothing changed: the delivered file is left alone
    }
}

TEST(UutFile, DeliveredScaleFactorsSuitANewStatesDefaults) {
    // A new state drives 67 V on voltage channels; a channel's limit is scale x 5 / sqrt 2.
    for (const char* name : {"zaviriz5.uut", "didarev1.uut"}) {
        RTA_UUT uut(std::string(KOV_SOURCE_DIR) + "/data/" + name);
        for (const auto& type : uut.Types()) {
            for (const ChannelConfig& channel : type->Channels) {
                if (channel.Label.empty()) continue;
                EXPECT_GE(channel.ScaleFactor, 1.0) << name << " " << channel.Label;
                EXPECT_LT(channel.ScaleFactor, 999999.999) << name << " " << channel.Label;
                EXPECT_TRUE(channel.Unit == "A" || channel.Unit == "V") << name;
                if (channel.Unit == "V") {
                    EXPECT_GE(channel.ScaleFactor * 3.535533907, 67.0) << name;
                }
            }
        }
        uut.Close();
    }
}
