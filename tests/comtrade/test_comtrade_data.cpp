// Loading a record's .dat file and its line index.

#include <gtest/gtest.h>

#include "comtrade/ComtradeReader.h"
#include "model/Text.h"

using namespace kov;

namespace {

// The name has no extension. The rows below expect the reader to find the .dat whatever its letter
// case.
std::string Record(const std::string& name) { return std::string(KOV_SOURCE_DIR) + "/tests/fixtures/comtrade/" + name; }

// Only FileName is set; every other ChannelSetting field keeps its default.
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
    // Each text must split into the same lines as SplitLines, whatever mix of \r, \n and \r\n ends
    // them.
    for (const char* text : texts) {
        ComtradeLines lines;
        lines.Assign(text);
        const std::vector<std::string> expected = SplitLines(text);
        ASSERT_EQ(lines.Count(), expected.size()) << testing::PrintToString(text);
        for (std::size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(lines.Line(i), expected[i]) << testing::PrintToString(text) << " line " << i;
        // Asking for the line one past the last gives an empty view instead of failing.
        EXPECT_EQ(lines.Line(expected.size()), "");
        std::string_view beyond;
        lines.IndexFields(4);
        // A line index equal to the count is past the end, so Field reports false and leaves no
        // field.
        EXPECT_FALSE(lines.Field(expected.size(), 1, beyond));
        for (std::size_t i = 0; i < expected.size(); ++i) {
            // The expected fields start with one empty string, and each comma opens another. So ""
            // gives one empty field and ",," gives three.
            std::vector<std::string> fields(1);
            for (char c : expected[i]) {
                if (c == ',') {
                    fields.emplace_back();
                } else {
                    fields.back() += c;
                }
            }
            // k is 1-based and runs one past the last field, so the miss is checked too. For
            // "3,4,5,6", k = 5 must return false.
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

// The columns a compile reads hold, line for line, what WriteSampleBlocks reads from a field of the
// text's lines, whatever piece of the text the line ends of the loader's buffer cut it at.
TEST(ComtradeData, ColumnsMatchTheFieldsOfTheLines) {
    const char* const texts[] = {
        "", "\r\n", "a", "a\r\n", "a\nb", "a\rb\r\nc\n", "\n\n", "\r\r\n", "a\n\rb", "1,0,5\r\n2,0,0\n3,0,-5\r4,0,1",
        "x\r", "\n\r\n\r", "1,2\r\n3,4,5,6\r\n,,\r\n7", "a,b,c\nd\n\ne,\r,f,g,h\r", ",\n,,,\n",
        // Numbers in every form the field reader knows or refuses.
        "1,0,12,-34,+56\r\n2,0, 7 ,x1F,$a\r\n3,0,-2147483648,2147483647,2147483648\r\n4,0,0000000012,-,+\r\n"
        "5,0,123456789,1234567890,-999999999\r\n6,0,1.5,1e3,0x10\r\n7,0,\t-8\t,--1,\r\n8,0,-2147483648",
        "1,0,-2147483648\r2,0,-2147483648\r\n3,0,-214748364\n",
    };
    // The list holds a duplicate 2, a negative and a zero. The check below expects the columns to
    // keep only channels 1 to 4, once each.
    const std::vector<int> channels = {1, 2, 3, 4, -1, 0, 2};
    for (const char* text : texts) {
        ComtradeLines lines;
        lines.Assign(text);
        // Each piece size ends the loader's buffer at different places in the text. The columns
        // must come out the same for all of them.
        for (std::size_t piece : {0, 1, 2, 3, 5, 7, 16}) {
            ComtradeColumns columns;
            columns.Assign(text, channels, piece);
            const std::string where = testing::PrintToString(text) + " piece " + std::to_string(piece);
            ASSERT_EQ(columns.Count(), lines.Count()) << where;
            EXPECT_EQ(columns.Channels(), (std::vector<int>{1, 2, 3, 4})) << where;
            // The loops run to Count inclusive and over channels 0 to 5, so lines and channels
            // outside what was read must give nullopt.
            for (std::size_t i = 0; i <= lines.Count(); ++i) {
                for (int channel = 0; channel <= 5; ++channel) {
                    std::optional<std::int32_t> expected;
                    std::string_view field;
                    // Channel c is field c + 2, after the sample number and the time. In "1,0,5",
                    // channel 1 is field 3, value 5. ReadInteger sets the expected value, so
                    // refused forms must give nullopt in the columns too.
                    if (i < lines.Count() && channel >= 1 && channel <= 4 &&
                        lines.Field(i, static_cast<std::size_t>(channel) + 2, field))
                        expected = ReadInteger(field);
                    EXPECT_EQ(columns.Value(channel, i), expected) << where << " line " << i << " channel " << channel;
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
        // Filling the lines with "stale" first checks that every load, failing ones included,
        // replaces what was there. The count after an error is 0.
        lines.Assign("stale\n");
        EXPECT_EQ(ReadComtradeData(Setting(row.path), lines), row.expected) << row.path;
        EXPECT_EQ(lines.Count(), row.lines) << row.path;
    }
    ComtradeLines lines;
    ASSERT_EQ(ReadComtradeData(Setting(Record("good")), lines), 0);
    EXPECT_EQ(lines.Line(0), "1,0,0,1,10");
    EXPECT_EQ(lines.Line(9), "10,9000,-5,10,100");

    for (const Row& row : rows) {
        ComtradeColumns columns;
        columns.Assign("stale\n", {1});
        EXPECT_EQ(ReadComtradeData(Setting(row.path), {1, 3}, columns), row.expected) << row.path;
        EXPECT_EQ(columns.Count(), row.lines) << row.path;
    }
    ComtradeColumns columns;
    // The channels are asked as {3, 1} but read back by number. The first line "1,0,0,1,10" gives
    // channel 1 = 0 (field 3) and channel 3 = 10 (field 5).
    ASSERT_EQ(ReadComtradeData(Setting(Record("good")), {3, 1}, columns), 0);
    EXPECT_EQ(columns.Value(1, 0), 0);
    EXPECT_EQ(columns.Value(3, 0), 10);
    EXPECT_EQ(columns.Value(1, 9), -5);
    EXPECT_EQ(columns.Value(3, 9), 100);
    // The line holds channel 2, but it was not asked for, so no value is kept.
    EXPECT_EQ(columns.Value(2, 9), std::nullopt);  // not read
}

TEST(ComtradeData, CacheLoadsARecordOnce) {
    ComtradeDataCache cache;
    const ComtradeColumns* first = nullptr;
    const ComtradeColumns* again = nullptr;
    ChannelSetting setting = Setting(Record("good"));
    setting.ComtradeChannel = 1;
    // The load reads the channels passed in together with setting.ComtradeChannel.
    ASSERT_EQ(cache.Load(setting, {1, 2}, first), 0);
    ASSERT_EQ(cache.Load(setting, {2}, again), 0);
    // Asking again for channels already held returns the same columns object, so the record is not
    // read twice.
    EXPECT_EQ(first, again);
    EXPECT_EQ(again->Count(), 10u);
    EXPECT_EQ(again->Channels(), (std::vector<int>{1, 2}));
    // A channel not read yet reads the record again, keeping the channels it had.
    setting.ComtradeChannel = 3;
    // Channel 3 is not held, so the record is read again. The columns become the union {1, 2, 3}.
    ASSERT_EQ(cache.Load(setting, {}, again), 0);
    EXPECT_EQ(again->Channels(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(again->Value(3, 9), 100);
    const ComtradeColumns* missing = first;
    // A failed load sets the out pointer to null even though it held the earlier columns.
    EXPECT_EQ(cache.Load(Setting(Record("missing")), {1}, missing), msg::Err28);
    EXPECT_EQ(missing, nullptr);
    // A different record gets columns of its own holding only the channel asked for.
    ASSERT_EQ(cache.Load(Setting(Record("MixedCase")), {1}, again), 0);
    EXPECT_EQ(again->Count(), 10u);
    EXPECT_EQ(again->Channels(), (std::vector<int>{1}));
}
