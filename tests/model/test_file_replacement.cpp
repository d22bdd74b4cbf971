// Saving a file keeps what it was: its mode, its owner (where the user may give it) and a symbolic
// link pointing at it, for every writer of the core, and never leaves a temporary file behind.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "model/RTA_Test.h"
#include "model/TextFile.h"
#include "uut/RTA_UUT.h"

namespace kov {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class FileReplacementTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/kov-replace-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
        fs::create_directories(root_ / "a");
        fs::create_directories(root_ / "b");
        CurrentUut = std::make_unique<RTA_UUT>(std::string(KOV_SOURCE_DIR) + "/data/zaviriz5.uut");
    }
    void TearDown() override
    {
        CurrentUut.reset();
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    fs::path root_;
};

// Where the file the user names really is.
enum class Layout { File0600, LinkBeside, LinkToOtherFolder };

struct Writer {
    const char* name;
    const char* extension;
    // Replaces the file at path; true when it says it did.
    std::function<bool(const std::string& path)> save;
};

TEST_F(FileReplacementTest, EverySaveKeepsModeOwnerAndLinks)
{
    const std::string sample = std::string(KOV_SOURCE_DIR) + "/data/samples/overcurrent.rta";
    const std::string uut = std::string(KOV_SOURCE_DIR) + "/data/zaviriz5.uut";
    const Writer writers[] = {
        {"text", ".txt", [](const std::string& path) { return WriteFileReplacing(path, "new text\r\n"); }},
        {"test", ".rta",
         [&](const std::string& path) {
             RTA_Test test;
             return test.LoadFromFile(sample) == 0 && test.SaveToFile(path);
         }},
        {"results", ".rtr",
         [&](const std::string& path) {
             RTA_Test test;
             return test.LoadFromFile(sample) == 0 &&
                    test.ParseResults({"ET", "C01S02T00002710I00", "C02S00T00003A98I01", "TC"}) == 0 &&
                    test.SaveResults(path);
         }},
        {"script", ".rtp",
         [&](const std::string& path) {
             RTA_Test test;
             if (test.LoadFromFile(sample) != 0) return false;
             test.Compile(path);
             return true;
         }},
        {"relay database", ".uut",
         [&](const std::string& path) {
             RTA_UUT database(path);
             return database.Save();
         }},
    };
    const Layout layouts[] = {Layout::File0600, Layout::LinkBeside, Layout::LinkToOtherFolder};
    int made = 0;
    for (const Writer& writer : writers) {
        for (const Layout layout : layouts) {
            SCOPED_TRACE(std::string(writer.name) + " layout " + std::to_string(int(layout)));
            const fs::path folder = root_ / "a" / std::to_string(++made);
            const fs::path other = root_ / "b" / std::to_string(made);
            fs::create_directories(folder);
            fs::create_directories(other);
            const fs::path named = folder / (std::string("file") + writer.extension);
            const fs::path target = layout == Layout::File0600      ? named
                                    : layout == Layout::LinkBeside ? folder / (std::string("real") + writer.extension)
                                                                    : other / (std::string("real") + writer.extension);
            // The old content: a relay database must be one to be loaded.
            fs::copy_file(std::string(writer.extension) == ".uut" ? uut : sample, target);
            const mode_t mode = layout == Layout::File0600 ? 0600 : 0640;
            ASSERT_EQ(::chmod(target.c_str(), mode), 0);
            const bool asRoot = ::geteuid() == 0;
            if (asRoot) {
                ASSERT_EQ(::chown(target.c_str(), 65534, 65534), 0);
            }
            if (layout == Layout::LinkBeside)
                fs::create_symlink(target.filename(), named);
            else if (layout == Layout::LinkToOtherFolder)
                fs::create_symlink(target, named);
            struct stat before {};
            ASSERT_EQ(::stat(target.c_str(), &before), 0);

            ASSERT_TRUE(writer.save(named.string()));

            if (layout != Layout::File0600) {
                EXPECT_TRUE(fs::is_symlink(fs::symlink_status(named))) << "the link was replaced by a file";
                EXPECT_EQ(fs::read_symlink(named), layout == Layout::LinkBeside ? target.filename() : target);
            }
            // Replaced whole: a new file under the target's name.
            struct stat now {};
            ASSERT_EQ(::stat(target.c_str(), &now), 0);
            EXPECT_NE(now.st_ino, before.st_ino) << "the link's target was not written";
            EXPECT_EQ(now.st_mode & 07777, mode);
            if (asRoot) {
                EXPECT_EQ(now.st_uid, 65534u);
                EXPECT_EQ(now.st_gid, 65534u);
            }
            // Nothing else: no temporary file beside the name or the target (a relay database
            // keeps its backup copy beside the name it was opened by).
            for (const fs::path& place : {folder, other})
                for (const auto& entry : fs::directory_iterator(place)) {
                    const std::string name = entry.path().filename().string();
                    EXPECT_TRUE(entry.path() == named || entry.path() == target || name == "file.bak")
                        << "left behind: " << entry.path();
                }
        }
    }
}

TEST_F(FileReplacementTest, ANewFileGetsTheUmaskModeAndAFailedSaveLeavesTheOldOne)
{
    const mode_t previous = ::umask(027);
    const fs::path created = root_ / "a" / "new.txt";
    EXPECT_TRUE(WriteFileReplacing(created.string(), "text"));
    ::umask(previous);
    struct stat now {};
    ASSERT_EQ(::stat(created.c_str(), &now), 0);
    EXPECT_EQ(now.st_mode & 07777, 0640u);

    // A folder that is not there: nothing written, nothing left.
    EXPECT_FALSE(WriteFileReplacing((root_ / "missing" / "x.rta").string(), "text"));
    // A replacement never committed leaves the old file and no temporary one.
    {
        FileReplacement replacement(created.string());
        ASSERT_TRUE(replacement.Ok());
        std::ofstream(replacement.TemporaryPath()) << "half";
    }
    EXPECT_EQ(ReadAll(created), "text");
    EXPECT_EQ(std::distance(fs::directory_iterator(root_ / "a"), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace kov
