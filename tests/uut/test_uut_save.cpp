// Saving the database: the written form, the backup, and failures that must not cost the old file.

#include <gtest/gtest.h>

#include <filesystem>

#include "UutTestSupport.h"
#include "uut/RTA_UUT.h"

using namespace kov;
using kov::testing::ReadBytes;
using kov::testing::ScratchFolder;
using kov::testing::UutFixture;
using kov::testing::WriteBytes;

namespace {

// Only the first channel, labelled IA, carries the given scale. The other eleven channels are
// blank.
ChannelArray Channels(double scale) {
    ChannelArray channels{};
    for (auto& channel : channels) channel = {"", 0.0, "X"};
    channels[0] = {"IA", scale, "A"};
    return channels;
}

}  // namespace

TEST(UutSave, WritesTheFileFormat) {
    ScratchFolder folder;
    // Nothing exists at new.uut yet. The only entry is OTHER with type 0, so R1 gets type 1.
    auto uut = RTA_UUT::FromText("UUT\r\nOTHER ,0\r\nTYPE\r\nEND\r\n", folder.File("new.uut"));
    uut->AddRelay("R1", Channels(2.345));
    // Each relay line is "NAME ,type". The expected scale 2.345 is written with two decimals as
    // 2.35, and a blank channel is written as ",0.00,X". Each block holds 12 channel lines: IA
    // plus k = 2 to 12.
    std::string expected = "UUT\r\nOTHER ,0\r\nR1 ,1\r\nTYPE\r\n1\r\nIA,2.35,A\r\n";
    for (int k = 2; k <= 12; ++k) expected += ",0.00,X\r\n";
    expected += "END\r\n";
    EXPECT_EQ(uut->SaveText(), expected);
    ASSERT_TRUE(uut->Save());
    EXPECT_EQ(ReadBytes(folder.File("new.uut")), expected);
    // Saving over no existing file leaves no .bak behind.
    EXPECT_FALSE(std::filesystem::exists(folder.File("new.bak")));  // no old file, no backup

    RTA_UUT reloaded(folder.File("new.uut"));
    RelayConfiguration config;
    config.RelayName = "R1";
    ASSERT_TRUE(reloaded.LookupChannels(config));
    EXPECT_DOUBLE_EQ(config.Channels[0].ScaleFactor, 2.35);  // two decimals survive a save
    reloaded.Close();
    uut->Close();
}

TEST(UutSave, TheOldFileBecomesTheBackup) {
    ScratchFolder folder;
    const std::string path = folder.File("db.uut");
    const std::string original = ReadBytes(UutFixture("good.uut"));
    WriteBytes(path, original);
    WriteBytes(folder.File("db.bak"), "an older backup");
    {
        RTA_UUT uut(path);
        uut.AddRelay("NEW", Channels(20.0));
    }
    // The old database bytes replace the older backup, and no db.tmp is left behind.
    EXPECT_EQ(ReadBytes(folder.File("db.bak")), original);
    EXPECT_FALSE(std::filesystem::exists(folder.File("db.tmp")));
    RTA_UUT reloaded(path);
    EXPECT_TRUE(reloaded.HasRelay("NEW"));
    reloaded.Close();
}

TEST(UutSave, UnmodifiedDatabaseIsNotRewritten) {
    ScratchFolder folder;
    const std::string path = folder.File("db.uut");
    const std::string original = ReadBytes(UutFixture("good.uut"));  // has lines around the sections
    WriteBytes(path, original);
    { RTA_UUT uut(path); }
    EXPECT_EQ(ReadBytes(path), original);
    EXPECT_FALSE(std::filesystem::exists(folder.File("db.bak")));
}

TEST(UutSave, FailedSaveKeepsTheDatabaseAndItsBackup) {
    ScratchFolder folder;
    const std::string path = folder.File("db.uut");
    const std::string original = ReadBytes(UutFixture("good.uut"));
    WriteBytes(path, original);
    WriteBytes(folder.File("db.bak"), "the backup");
    // A folder where the temporary file must go: it cannot be created.
    std::filesystem::create_directory(folder.File("db.tmp"));

    std::vector<Status> reported;
    {
        RTA_UUT uut(path);
        uut.SetSaveFailureHandler([&](Status status) { reported.push_back(status); });
        uut.AddRelay("LOST", Channels(20.0));
        EXPECT_FALSE(uut.Save());
    }
    // Exactly one Err73 is reported once the scope ends. Both the database and its backup still
    // hold their old bytes.
    EXPECT_EQ(reported, std::vector<Status>{msg::Err73});
    EXPECT_EQ(ReadBytes(path), original);
    EXPECT_EQ(ReadBytes(folder.File("db.bak")), "the backup");
}

TEST(UutSave, FailedBackupKeepsTheDatabase) {
    ScratchFolder folder;
    const std::string path = folder.File("db.uut");
    const std::string original = ReadBytes(UutFixture("good.uut"));
    WriteBytes(path, original);
    // A non-empty folder in place of the backup cannot be removed or replaced.
    std::filesystem::create_directories(folder.File("db.bak") + "/inside");

    RTA_UUT uut(path);
    uut.AddRelay("LOST", Channels(20.0));
    EXPECT_EQ(uut.Close(), msg::Err73);
    EXPECT_EQ(ReadBytes(path), original);
}

TEST(UutSave, CloseReportsAndTheDestructorDoesNotRetry) {
    ScratchFolder folder;
    const std::string path = folder.File("db.uut");
    WriteBytes(path, ReadBytes(UutFixture("good.uut")));
    std::filesystem::create_directory(folder.File("db.tmp"));
    int reports = 0;
    {
        RTA_UUT uut(path);
        uut.SetSaveFailureHandler([&](Status) { ++reports; });
        uut.DeleteRelay("KOV-F51");
        // Close returns the failure directly and does not call the handler. A second Close reports
        // nothing more, and destruction makes no further attempt, so reports stays 0.
        EXPECT_EQ(uut.Close(), msg::Err73);
        EXPECT_EQ(uut.Close(), 0);  // already closed
    }
    EXPECT_EQ(reports, 0);
}

TEST(UutSave, SavesTheFileAgainWhenItVanished) {
    ScratchFolder folder;
    const std::string path = folder.File("db.uut");
    WriteBytes(path, ReadBytes(UutFixture("good.uut")));
    RTA_UUT uut(path);
    // The file is removed after loading. Close still writes the database again, and with no old
    // file there is no backup.
    std::filesystem::remove(path);
    uut.AddRelay("NEW", Channels(20.0));
    EXPECT_EQ(uut.Close(), 0);
    EXPECT_FALSE(std::filesystem::exists(folder.File("db.bak")));
    RTA_UUT reloaded(path);
    EXPECT_TRUE(reloaded.HasRelay("NEW"));
    reloaded.Close();
}

TEST(UutSave, ADatabaseNamedLikeItsBackupOrTemporaryFileSurvives) {
    // A database named db.bak or db.tmp shares its name with the backup or temporary file the
    // tests above show for db.uut. After saving, both the old relay KOV-F51 and the new relay must
    // still reload.
    for (const char* name : {"db.bak", "db.tmp"}) {
        ScratchFolder folder;
        const std::string path = folder.File(name);
        WriteBytes(path, ReadBytes(UutFixture("good.uut")));
        {
            RTA_UUT uut(path);
            uut.AddRelay("NEW", Channels(20.0));
            EXPECT_EQ(uut.Close(), 0) << name;
        }
        RTA_UUT reloaded(path);
        EXPECT_TRUE(reloaded.HasRelay("NEW")) << name;
        EXPECT_TRUE(reloaded.HasRelay("KOV-F51")) << name;
        reloaded.Close();
    }
}
