// The database operations the editors and the test model use.

#include <gtest/gtest.h>

#include <limits>

#include "UutTestSupport.h"
#include "uut/RTA_UUT.h"

using namespace kov;
using kov::testing::ScratchFolder;

namespace {

// Fills every slot with the blank channel ("", 0.0, "X") and gives only the first slot a label,
// scale and unit "A", so the tests can tell types apart by their first label alone.
ChannelArray Channels(const std::string& firstLabel, double scale = 20.0) {
    ChannelArray channels{};
    for (auto& channel : channels) channel = {"", 0.0, "X"};
    channels[0] = {firstLabel, scale, "A"};
    return channels;
}

// Relays A and B share type 1, C has type 6 (5 numbers skipped), D has type 2, OTHER has none.
const char* const kDatabase =
    "UUT\r\nA ,1\r\nB ,1\r\nC ,6\r\nD ,2\r\nOTHER ,0\r\nTYPE\r\n"
    "1\r\nIA,20.00,A\r\n,0,X\r\n,0,X\r\n,0,X\r\n,0,X\r\n,0,X\r\n,0,X\r\n,0,X\r\n,0,X\r\n,0,X\r\n,0,X\r\n,0,X\r\n"
    "6\r\nI6,20.00,A\r\n,0,X\r\n,0,X\r\n,0,X\r\n,0,X\r\n,0,X\r\n,0,X\r\n,0,X\r\n,0,X\r\n,0,X\r\n,0,X\r\n,0,X\r\n"
    "2\r\nI2,20.00,A\r\n,0,X\r\n,0,X\r\n,0,X\r\n,0,X\r\n,0,X\r\n,0,X\r\n,0,X\r\n,0,X\r\n,0,X\r\n,0,X\r\n,0,X\r\n"
    "END\r\n";

// The folder is declared before uut, so it is built first and destroyed last; the database saves
// to db.uut when it is destroyed, and the folder still exists at that point.
class UutOperations : public ::testing::Test {
protected:
    ScratchFolder folder;
    std::unique_ptr<RTA_UUT> uut = RTA_UUT::FromText(kDatabase, folder.File("db.uut"));

    std::string FirstLabel(const std::string& relay) {
        RelayConfiguration config;
        config.RelayName = relay;
        return uut->LookupChannels(config) ? config.Channels[0].Label : "<none>";
    }
};

}  // namespace

TEST_F(UutOperations, NamesAndLookups) {
    // The list starts with "stale" to show that each call replaces the list rather than appending
    // to it.
    std::vector<std::string> names{"stale"};
    EXPECT_TRUE(uut->AllRelayNames(names));
    EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "C", "D", "OTHER"}));
    // RelayNames leaves out the OTHER entry, while AllRelayNames keeps it.
    EXPECT_TRUE(uut->RelayNames(names));
    EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "C", "D"}));
    EXPECT_EQ(uut->RelayCount(), 5);
    // HasRelay ignores case. AddRelayLike and UpdateRelay, tested below, do not.
    EXPECT_TRUE(uut->HasRelay("other"));
    EXPECT_TRUE(uut->HasRelay("c"));
    EXPECT_FALSE(uut->HasRelay("E"));

    RelayConfiguration config;
    config.RelayName = "OTHER";
    config.Channels[0].Label = "untouched";
    EXPECT_FALSE(uut->LookupChannels(config));  // typeless entries are passed over
    EXPECT_EQ(config.Channels[0].Label, "untouched");
    EXPECT_EQ(FirstLabel("b"), "IA");
    EXPECT_FALSE(uut->Modified());
}

TEST_F(UutOperations, AddRelayTakesTheNextTypeNumberAndCutsTheName) {
    // Only types 1, 2 and 6 exist, but the highest is 6. The new relay takes 6 + 1 = 7, not the
    // free number 3.
    EXPECT_EQ(uut->HighestType(), 6);
    // The 29-character name is cut to its first 20 characters.
    EXPECT_TRUE(uut->AddRelay("A VERY LONG RELAY NAME INDEED", Channels("NEW")));
    EXPECT_TRUE(uut->Modified());
    EXPECT_EQ(uut->HighestType(), 7);
    EXPECT_EQ(uut->Types().back()->TypeNumber, 7);
    EXPECT_EQ(uut->Relays().back().Name, "A VERY LONG RELAY NA");
    EXPECT_EQ(FirstLabel("A VERY LONG RELAY NA"), "NEW");
}

TEST_F(UutOperations, AddRelayLikeSharesTheType) {
    // "a" does not match relay "A". The failed call leaves the database unmodified.
    EXPECT_FALSE(uut->AddRelayLike("E", "a"));  // exact names only
    EXPECT_FALSE(uut->Modified());
    EXPECT_TRUE(uut->AddRelayLike("E", "A"));
    EXPECT_EQ(uut->Relays().back().Type, uut->Relays()[0].Type);
    // Sharing a type adds no block, so there are still three types.
    EXPECT_EQ(uut->Types().size(), 3u);
    // Only OTHER may stand without a configuration: any other name would make the file unreadable.
    EXPECT_FALSE(uut->AddRelayLike("F", "OTHER"));
    // A second entry named OTHER in another case is accepted and copies the missing type.
    EXPECT_TRUE(uut->AddRelayLike("Other", "OTHER"));
    EXPECT_EQ(uut->Relays().back().Type, nullptr);
}

TEST_F(UutOperations, UpdateRelayChangesEverySharer) {
    // The change is made to type 1 itself, so A sees it through B. D keeps its own type 2.
    EXPECT_TRUE(uut->UpdateRelay("B", Channels("CHANGED")));
    EXPECT_EQ(FirstLabel("A"), "CHANGED");
    EXPECT_EQ(FirstLabel("D"), "I2");
    // OTHER has no type to update, and "b" fails because the name must match exactly.
    EXPECT_FALSE(uut->UpdateRelay("OTHER", Channels("X")));
    EXPECT_FALSE(uut->UpdateRelay("b", Channels("X")));
}

TEST_F(UutOperations, DeleteRelayDropsATypeOnlyWithItsLastUser) {
    EXPECT_FALSE(uut->DeleteRelay("E"));
    EXPECT_FALSE(uut->Modified());
    // A is gone, but type 1 stays because B still uses it.
    EXPECT_TRUE(uut->DeleteRelay("  A "));  // the name is trimmed
    EXPECT_EQ(uut->Types().size(), 3u);     // B still uses type 1
    EXPECT_TRUE(uut->DeleteRelay("B"));
    EXPECT_EQ(uut->Types().size(), 2u);
    // A type block begins with its number alone on a line, so this text appears only while type 1
    // is still written.
    EXPECT_EQ(uut->SaveText().find("\r\n1\r\n"), std::string::npos);  // type 1 is not written any more
    EXPECT_TRUE(uut->DeleteRelay("OTHER"));
    EXPECT_EQ(uut->RelayCount(), 2);
}

TEST_F(UutOperations, RelaysSharingListsTheOthersSorted) {
    uut->AddRelayLike("aa", "B");
    uut->AddRelayLike("Z", "B");
    std::vector<std::string> list{"stale"};
    EXPECT_TRUE(uut->RelaysSharing("B", list));
    // The order is A, aa, Z, which ignores case. Byte order would put Z before aa. B itself is not
    // listed.
    EXPECT_EQ(list, (std::vector<std::string>{"A", "aa", "Z"}));
    EXPECT_TRUE(uut->RelaysSharing("C", list));
    EXPECT_TRUE(list.empty());
    // This adds a second entry named OTHER. It and the first entry both have no type.
    uut->AddRelayLike("OTHER", "OTHER");
    EXPECT_TRUE(uut->RelaysSharing("OTHER", list));  // entries without a type share "none"
    EXPECT_TRUE(list.empty());                       // ... but the same name is left out
    EXPECT_FALSE(uut->RelaysSharing("E", list));
    EXPECT_TRUE(list.empty());
}

TEST_F(UutOperations, ChangesReachTheFileWhenTheDatabaseIsDestroyed) {
    uut->AddRelay("NEW", Channels("N1"));
    // Destroying the database writes the added relay and type 7 to db.uut.
    uut.reset();
    RTA_UUT reloaded(folder.File("db.uut"));
    EXPECT_TRUE(reloaded.HasRelay("NEW"));
    EXPECT_EQ(reloaded.HighestType(), 7);
}

TEST_F(UutOperations, NamesAndLabelsThatWouldBreakTheFileStillReload) {
    // Commas would split fields on reload. The reloaded names and labels show each comma written
    // as a space, so "ODD, NAME" becomes "ODD  NAME" with two spaces.
    uut->AddRelay("ODD, NAME", Channels("I,A"));
    // A NaN scale factor reloads as 0.0.
    uut->AddRelay("NO NUMBER", Channels("IA", std::numeric_limits<double>::quiet_NaN()));
    auto reloaded = RTA_UUT::FromText(uut->SaveText(), folder.File("other.uut"));
    EXPECT_TRUE(reloaded->HasRelay("ODD  NAME"));
    RelayConfiguration config;
    config.RelayName = "ODD  NAME";
    ASSERT_TRUE(reloaded->LookupChannels(config));
    EXPECT_EQ(config.Channels[0].Label, "I A");
    config.RelayName = "NO NUMBER";
    ASSERT_TRUE(reloaded->LookupChannels(config));
    EXPECT_EQ(config.Channels[0].ScaleFactor, 0.0);
    reloaded->Close();
    uut->Close();
}
