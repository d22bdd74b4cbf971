// A test that plays COMTRADE records named relative to its own folder opens and compiles from any
// working folder; a record of the same name in the working folder still comes first, and the name
// is saved as it was written.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "test_compiler_support.h"
#include "uut/RTA_UUT.h"

using namespace kov;
using namespace kov::testing;
namespace fs = std::filesystem;

namespace {

class RecordFolder : public ::testing::Test {
protected:
    void SetUp() override {
        CurrentUut = std::make_unique<RTA_UUT>(std::string(KOV_SOURCE_DIR) + "/data/zaviriz5.uut");
        previous_ = fs::current_path();
    }
    void TearDown() override {
        fs::current_path(previous_);
        CurrentUut.reset();
    }

    // Saves t.rta into tests: channel 1 plays record "rec" beside it, channel 2 "records/rec2" below it.
    static std::string SaveTest(const TempFolder& tests) {
        const RelayConfiguration config = Configuration({{"IA", 1.0, "A"}, {"IB", 1.0, "A"}});
        RTA_Test test = MakeTest(config);
        RTA_State& state = *test.State(1);
        const std::string folder = tests.Path().string();
        EXPECT_EQ(state.ParseChannel("1", "-1", "rec", "1,1,1.0", config, folder), 0);
        EXPECT_EQ(state.ParseChannel("2", "-1", "records/rec2", "1,1,1.0", config, folder), 0);
        const std::string path = tests / "t.rta";
        EXPECT_TRUE(test.SaveToFile(path));
        return path;
    }

    // A copy of tests/rec as tests/records/rec2.
    static void CopyIntoRecords(const TempFolder& tests) {
        fs::create_directories(tests.Path() / "records");
        for (const char* extension : {".cfg", ".dat"})
            fs::copy_file(tests / (std::string("rec") + extension), tests.Path() / "records" / (std::string("rec2") + extension));
    }

    fs::path previous_;
};

}  // namespace

TEST_F(RecordFolder, TestOpensAndCompilesFromAnotherWorkingFolder) {
    TempFolder tests("kov-record-folder-tests");
    TempFolder work("kov-record-folder-work");
    WriteRecord(tests, "rec", 1000, {"1,0,1", "2,1,1", "3,2,1"});
    CopyIntoRecords(tests);
    const std::string path = SaveTest(tests);
    const std::string saved = ReadBytes(path);
    fs::current_path(work.Path());

    RTA_Test test;
    ASSERT_EQ(test.LoadFromFile(path), 0);
    EXPECT_EQ(test.State(1)->Channel(1)->FileName, "rec");
    EXPECT_EQ(test.State(1)->Channel(1)->EndSample, 3);
    EXPECT_EQ(test.State(1)->Channel(2)->FileName, "records/rec2");
    const std::string script = CompileToText(test);
    EXPECT_NE(script.find("CH1003"), std::string::npos);
    EXPECT_NE(script.find("CH2003"), std::string::npos);
    test.Compile(work / "out.rtp");
    EXPECT_EQ(ReadBytes(work / "out.rtp"), script);

    // The record names are written back as they were read.
    ASSERT_TRUE(test.SaveToFile(work / "again.rta"));
    EXPECT_EQ(ReadBytes(work / "again.rta"), saved);

    // From its text alone, without its folder, the test finds no record.
    RTA_Test bare;
    EXPECT_EQ(bare.LoadFromText(saved), msg::Err28);
    // A test found by a relative path looks beside that path.
    fs::current_path(tests.Path().parent_path());
    RTA_Test relative;
    EXPECT_EQ(relative.LoadFromFile(tests.Path().filename() / fs::path("t.rta")), 0);
    EXPECT_NE(CompileToText(relative).find("CH1003"), std::string::npos);
}

TEST_F(RecordFolder, RecordInTheWorkingFolderComesFirst) {
    TempFolder tests("kov-record-folder-tests");
    TempFolder work("kov-record-folder-work");
    WriteRecord(tests, "rec", 1000, {"1,0,1", "2,1,1", "3,2,1"});
    CopyIntoRecords(tests);
    const std::string path = SaveTest(tests);
    WriteRecord(work, "rec", 1000, {"1,0,1", "2,1,1", "3,2,1", "4,3,1", "5,4,1"});
    fs::current_path(work.Path());

    RTA_Test test;
    ASSERT_EQ(test.LoadFromFile(path), 0);
    EXPECT_EQ(test.State(1)->Channel(1)->EndSample, 5);
    const std::string script = CompileToText(test);
    EXPECT_NE(script.find("CH1005"), std::string::npos);
    EXPECT_EQ(script.find("CH1003"), std::string::npos);
    EXPECT_NE(script.find("CH2003"), std::string::npos);  // rec2 exists only beside the test

    // Neither here nor beside the test: the load fails as before.
    fs::remove(work / "rec.cfg");
    fs::remove(tests / "rec.cfg");
    RTA_Test missing;
    EXPECT_EQ(missing.LoadFromFile(path), msg::Err28);
}
