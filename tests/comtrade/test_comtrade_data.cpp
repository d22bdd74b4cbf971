// Loading a record's .dat file and its line index.

#include <gtest/gtest.h>

#include "comtrade/ComtradeReader.h"
#include "model/Text.h"

using namespace kov;

namespace {

std::string Record(const std::string& name) { return std::string(KOV_SOURCE_DIR) + "/tests/fixtures/comtrade/" + name; }

ChannelSetting Setting(const std::string& path) {
    ChannelSetting setting;
    setting.FileName = path;
    return setting;
}

}  // namespace

TEST(ComtradeData, LinesMatchTheTextSplitter) {
    const char* const texts[] = {
        "", "\r\n", "a", "a\r\n", "a\nb", "a\rb\r\nc\n", "\n\n", "\r\r\n", "a\n\rb", "1,0,5\r\n2,0,0\n3,0,-5\r4,0,1",
        "x\r", "\n\r\n\r",
        // Fields are indexed as wide as the first line while the lines are found: later lines that are
        // wider or narrower, empty fields and commas next to line ends.
        "1,2\r\n3,4,5,6\r\n,,\r\n7", "a,b,c\nd\n\ne,\r,f,g,h\r", ",\n,,,\n",
    };
    for (const char* text : texts) {
        ComtradeLines lines;
        lines.Assign(text);
        const std::vector<std::string> expected = SplitLines(text);
        ASSERT_EQ(lines.Count(), expected.size()) << testing::PrintToString(text);
        for (std::size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(lines.Line(i), expected[i]) << testing::PrintToString(text) << " line " << i;
        EXPECT_EQ(lines.Line(expected.size()), "");
        for (std::size_t i = 0; i < expected.size(); ++i) {
            std::vector<std::string> fields(1);
            for (char c : expected[i]) {
                if (c == ',') {
                    fields.emplace_back();
                } else {
                    fields.back() += c;
                }
            }
            for (std::size_t k = 1; k <= fields.size() + 1; ++k) {
                std::string_view field;
                const bool found = lines.Field(i, k, field);
                ASSERT_EQ(found, k <= fields.size()) << testing::PrintToString(text) << " line " << i << " field " << k;
                if (found) {
                    EXPECT_EQ(field, fields[k - 1]) << testing::PrintToString(text) << " line " << i;
                }
            }
        }
    }
}

TEST(ComtradeData, ReadsTheRecordsDataFile) {
    struct Row { std::string path; Status expected; std::size_t lines; };
    const Row rows[] = {
        {Record("good"), 0, 10},       // good.dat
        {Record("UPPER"), 0, 10},      // UPPER.DAT
        {Record("MixedCase"), 0, 10},  // MixedCase.Dat
        {Record("missing"), msg::Err28, 0},
        {Record(""), msg::Err28, 0},
        {"", msg::Err28, 0},
    };
    for (const Row& row : rows) {
        ComtradeLines lines;
        lines.Assign("stale\n");
        EXPECT_EQ(ReadComtradeData(Setting(row.path), lines), row.expected) << row.path;
        EXPECT_EQ(lines.Count(), row.lines) << row.path;
    }
    ComtradeLines lines;
    ASSERT_EQ(ReadComtradeData(Setting(Record("good")), lines), 0);
    EXPECT_EQ(lines.Line(0), "1,0,0,1,10");
    EXPECT_EQ(lines.Line(9), "10,9000,-5,10,100");
}

TEST(ComtradeData, CacheLoadsARecordOnce) {
    ComtradeDataCache cache;
    const ComtradeLines* first = nullptr;
    const ComtradeLines* again = nullptr;
    ASSERT_EQ(cache.Load(Setting(Record("good")), first), 0);
    ASSERT_EQ(cache.Load(Setting(Record("good")), again), 0);
    EXPECT_EQ(first, again);
    EXPECT_EQ(again->Count(), 10u);
    const ComtradeLines* missing = first;
    EXPECT_EQ(cache.Load(Setting(Record("missing")), missing), msg::Err28);
    EXPECT_EQ(missing, nullptr);
    ASSERT_EQ(cache.Load(Setting(Record("MixedCase")), again), 0);
    EXPECT_EQ(again->Count(), 10u);
}
