// Where a relative record path is found: the current folder first, then the folder of the test that
// names the record.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "comtrade/ComtradeReader.h"

using namespace kov;
namespace fs = std::filesystem;

namespace {

const fs::path kFixtures = fs::path(KOV_SOURCE_DIR) / "tests/fixtures/comtrade";

// A test folder and a separate working folder below a fresh temporary folder; the process works in
// the working folder while the object lives.
class RecordPaths : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("kov-record-paths-" + std::to_string(::getpid()));
        tests_ = root_ / "tests";
        work_ = root_ / "work";
        fs::remove_all(root_);
        fs::create_directories(tests_ / "sub");
        fs::create_directories(work_);
        previous_ = fs::current_path();
        fs::current_path(work_);
    }
    void TearDown() override {
        fs::current_path(previous_);
        fs::remove_all(root_);
    }

    // A copy of fixture record `from` (both files) as `to` below folder.
    static void CopyRecord(const std::string& from, const fs::path& folder, const std::string& to) {
        for (const char* extension : {".cfg", ".dat"})
            fs::copy_file(kFixtures / (from + extension), folder / (to + extension));
    }

    fs::path root_, tests_, work_, previous_;
};

ChannelSetting Setting(const std::string& path) {
    ChannelSetting setting;
    setting.FileName = path;
    setting.ComtradeChannel = 1;
    setting.ScaleCorrection = 1.0;
    return setting;
}

}  // namespace

TEST_F(RecordPaths, RelativePathsTryTheCurrentFolderThenTheTestsFolder) {
    CopyRecord("good", tests_, "beside");
    CopyRecord("good", tests_ / "sub", "below");
    fs::copy_file(kFixtures / "MixedCase.Cfg", tests_ / "Spelled.Cfg");
    CopyRecord("good", work_, "both");
    CopyRecord("good", tests_, "both");
    CopyRecord("good", tests_, "only_in_tests");
    const std::string base = tests_.string();
    struct Row { std::string record; std::string folder; std::string expected; };
    const Row rows[] = {
        {"beside", base, (tests_ / "beside.cfg").string()},
        {"sub/below", base, (tests_ / "sub/below.cfg").string()},
        {"Spelled", base, (tests_ / "Spelled.Cfg").string()},  // any spelling of the extension there too
        {"both", base, "both.cfg"},                            // the current folder comes first
        {"beside", "", ""},                                    // without a test folder: the current folder only
        {"missing", base, ""},
        // An absolute path is taken as it stands.
        {(work_ / "only_in_tests").string(), base, ""},
        {"", base, ""},
    };
    for (const Row& row : rows)
        EXPECT_EQ(FindRecordFile(row.record, "CFG", row.folder), row.expected) << row.record << " in " << row.folder;
}

TEST_F(RecordPaths, ReadersFindTheRecordBesideTheTestAndKeepItsName) {
    CopyRecord("good", tests_, "beside");
    const std::string base = tests_.string();

    ChannelSetting setting = Setting("beside");
    EXPECT_EQ(ReadComtradeConfig(setting, 1.0), msg::Err28);
    ASSERT_EQ(ReadComtradeConfig(setting, 1.0, base), 0);
    EXPECT_EQ(setting.EndSample, 10);
    EXPECT_EQ(setting.FileName, "beside");

    ComtradeLines lines;
    EXPECT_EQ(ReadComtradeData(setting, lines), msg::Err28);
    ASSERT_EQ(ReadComtradeData(setting, lines, base), 0);
    EXPECT_EQ(lines.Count(), 10u);
}

TEST_F(RecordPaths, CacheTellsRecordsApartByTheFileFound) {
    // One name, two records: ten lines beside the test, three in the working folder.
    CopyRecord("good", tests_, "rec");
    fs::create_directories(work_ / "other");
    std::ofstream(work_ / "other" / "rec.dat", std::ios::binary) << "1,0,1\r\n2,1,1\r\n3,2,1\r\n";

    ComtradeDataCache cache;
    const ComtradeColumns* lines = nullptr;
    ASSERT_EQ(cache.Load(Setting("rec"), {1}, lines, tests_.string()), 0);
    EXPECT_EQ(lines->Count(), 10u);
    ASSERT_EQ(cache.Load(Setting("rec"), {1}, lines, (work_ / "other").string()), 0);
    EXPECT_EQ(lines->Count(), 3u);
    EXPECT_EQ(cache.Load(Setting("rec"), {1}, lines), msg::Err28);
    EXPECT_EQ(lines, nullptr);
}
