// Sample blocks: the codes, the doubled flow-control bytes, block cutting, and failures.

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "comtrade/ComtradeReader.h"
#include "model/Text.h"

using namespace kov;

namespace {

using Bytes = std::vector<unsigned char>;

// Builds a Comtrade setting that plays samples start..end, counted from 1. The raw integer becomes
// (v × multiplier + offset) / correction. Channel n is read from comma field n + 2, after the
// sample number and the time stamp, so channel 1 is the third field.
ChannelSetting Setting(int start, int end, double multiplier = 1.0, double offset = 0.0, double correction = 1.0,
                       int channel = 1) {
    ChannelSetting setting;
    setting.Kind = ChannelKind::Comtrade;
    setting.ComtradeChannel = channel;
    setting.StartSample = start;
    setting.EndSample = end;
    setting.Multiplier = multiplier;
    setting.Offset = offset;
    setting.ScaleCorrection = correction;
    return setting;
}

// Each value becomes the line "n,time,value" with n counted from 1 and the time in steps of 1000,
// ended by CRLF, so the value is channel 1; {"5","10"} gives "1,0,5\r\n2,1000,10\r\n".
ComtradeLines Lines(const std::vector<std::string>& values) {
    std::string text;
    for (std::size_t i = 0; i < values.size(); ++i)
        text += std::to_string(i + 1) + "," + std::to_string(i * 1000) + "," + values[i] + "\r\n";
    ComtradeLines lines;
    lines.Assign(text);
    return lines;
}

// The blocks from the text's lines; the same record read into columns (as a compile reads it) must
// give the same bytes, status and failing line.
Bytes Write(const ChannelSetting& setting, const ComtradeLines& lines, double scale, Status& status,
            int channelNumber = 1, std::size_t* failedLine = nullptr) {
    std::ostringstream out(std::ios::binary);
    status = WriteSampleBlocks(setting, lines, channelNumber, scale, out, failedLine);
    const std::string bytes = out.str();

    // The lines are joined back with CRLF so the columns reader parses the same text; only the
    // setting's channel is loaded.
    std::string text;
    for (std::size_t i = 0; i < lines.Count(); ++i) text.append(lines.Line(i)).append("\r\n");
    ComtradeColumns columns;
    columns.Assign(text, {setting.ComtradeChannel});
    std::ostringstream fromColumns(std::ios::binary);
    std::size_t columnsFailedLine = 0;
    EXPECT_EQ(WriteSampleBlocks(setting, columns, channelNumber, scale, fromColumns, &columnsFailedLine), status);
    EXPECT_EQ(fromColumns.str(), bytes);
    // The failing line is compared only when the caller passed a place for it.
    if (failedLine) {
        EXPECT_EQ(columnsFailedLine, *failedLine);
    }
    return Bytes(bytes.begin(), bytes.end());
}

// Every block is its header text, then its data bytes, then the same four fixed tail bytes.
Bytes Block(const std::string& header, const Bytes& data) {
    Bytes block(header.begin(), header.end());
    block.insert(block.end(), data.begin(), data.end());
    block.insert(block.end(), {0x80, 0x00, 0x51, 0x0A});
    return block;
}

// The blocks as the algorithm states them, field by field with the text helpers; the writer must give
// the same bytes.
Bytes ReferenceBlocks(const ChannelSetting& setting, const ComtradeLines& lines, int channelNumber, double scale) {
    Bytes all, block;
    int count = 0;
    // Start 0 is taken as the first line, like start 1; lines are indexed from 0, so sample s is
    // line s - 1.
    const long long first = setting.StartSample == 0 ? 0 : setting.StartSample - 1;
    const long long last = setting.EndSample - 1;
    std::vector<std::string> fields;
    for (long long s = first; s <= last; ++s) {
        SplitFields(lines.Line(static_cast<std::size_t>(s)), ',', fields);
        const int v = *ReadInteger(fields.at(static_cast<std::size_t>(setting.ComtradeChannel) + 1));
        // With a = 1, b = 0, correction 1 and scale 1, v = 5 gives 5 / 5 × 32767 = 32767, full
        // scale; v = 10 gives 65534 and is clipped back to 32767.
        double y = (v * setting.Multiplier + setting.Offset) / setting.ScaleCorrection / scale / 5 * 32767;
        if (y > 32767) y = 32767;
        if (y < -32767) y = -32767;
        // The code is the negated, truncated y as a 16-bit two's complement, high byte first: y =
        // 32767 gives 0x8001, and y = -4587.38 truncates to -4587, giving 0x11EB.
        const auto code = static_cast<std::uint16_t>(-static_cast<int>(std::trunc(y)));
        for (unsigned char byte : {static_cast<unsigned char>(code >> 8), static_cast<unsigned char>(code & 0xFF)}) {
            block.push_back(byte);
            // A data byte equal to one of the flow-control bytes 0x11 and 0x13 is written twice.
            if (byte == 0x11 || byte == 0x13) block.push_back(byte);
        }
        ++count;
        // A block closes after 4095 samples, the most its three hex digits can count (FFF), or at
        // the last sample; the count then starts again.
        if (count == 4095 || s == last) {
            char header[32];
            // The header is "CH", the channel as one hex digit (12 gives C), then the count as
            // three zero-padded hex digits; channel 1 with 4 samples gives "CH1004".
            std::snprintf(header, sizeof header, "CH%X%03X", channelNumber, count);
            const Bytes full = Block(header, block);
            all.insert(all.end(), full.begin(), full.end());
            block.clear();
            count = 0;
        }
    }
    return all;
}

}  // namespace

TEST(SampleBlocks, CodesOfTheWorkedExample) {
    // a = 1, b = 0, scale 1, correction 1: 5 is full scale (code -32767), 10 clips to it, 0 is 0.
    Status status = -1;
    // Worked codes: 5 and 10 give 0x8001, 0 gives 0x0000, and -5 gives y = -32767, code 0x7FFF.
    const Bytes bytes = Write(Setting(1, 4), Lines({"5", "10", "0", "-5"}), 1.0, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(bytes, Block("CH1004", {0x80, 0x01, 0x80, 0x01, 0x00, 0x00, 0x7F, 0xFF}));
}

TEST(SampleBlocks, FlowControlBytesAreDoubled) {
    struct Row { const char* value; double correction; double scale; Bytes data; };
    // In the second row, -1 / 1.4991 / 5 × 32767 ≈ -4371.6 truncates to -4371, code 0x1113, so
    // both bytes are doubled; 0xE667 has no byte to double.
    const Row rows[] = {
        {"-7", 10.0, 1.0, {0x11, 0x11, 0xEB}},          // y = -4587.38, code 0x11EB
        {"-1", 1.0, 1.4991, {0x11, 0x11, 0x13, 0x13}},  // y = -4371.6, code 0x1113
        {"1", 1.0, 1.0, {0xE6, 0x67}},                // y = 6553.4, code -6553
    };
    for (const Row& row : rows) {
        Status status = -1;
        EXPECT_EQ(Write(Setting(1, 1, 1.0, 0.0, row.correction), Lines({row.value}), row.scale, status),
                  Block("CH1001", row.data))
            << row.value;
        EXPECT_EQ(status, 0);
    }
}

TEST(SampleBlocks, ChannelTwelveIsWrittenAsC) {
    Status status = -1;
    const Bytes bytes = Write(Setting(1, 1), Lines({"0"}), 1.0, status, 12);
    EXPECT_EQ(bytes, Block("CHC001", {0x00, 0x00}));
}

TEST(SampleBlocks, SamplesAreCutIntoBlocksOf4095) {
    std::vector<std::string> values;
    for (int i = 1; i <= 5000; ++i) values.push_back(std::to_string(i % 5));
    const ComtradeLines lines = Lines(values);
    struct Row { int start, end; std::vector<std::string> headers; };
    // For 100..5000 there are 4901 samples: a full block of 4095, then 806 = 0x326. For 5..4 the
    // start lies past the end, so nothing is written and the status is still 0.
    const Row rows[] = {
        {1, 4095, {"CH1FFF"}},
        {1, 4096, {"CH1FFF", "CH1001"}},
        {100, 5000, {"CH1FFF", "CH1326"}},  // samples 100..4194, then 4195..5000
        {0, 1, {"CH1001"}},                 // start 0 plays from the first line
        {3, 3, {"CH1001"}},
        {5, 4, {}},                          // nothing to play
    };
    for (const Row& row : rows) {
        const ChannelSetting setting = Setting(row.start, row.end, 1.0, 0.0, 1.0);
        Status status = -1;
        const Bytes bytes = Write(setting, lines, 1.0, status);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(bytes, ReferenceBlocks(setting, lines, 1, 1.0)) << row.start << ".." << row.end;
        std::vector<std::string> headers;
        // Headers are found by stepping over each block: 6 header bytes, two bytes per sample and
        // the 4 tail bytes.
        for (std::size_t at = 0; at + 6 <= bytes.size();) {
            headers.emplace_back(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at) + 6);
            const int count = std::stoi(headers.back().substr(3), nullptr, 16);
            at += 6 + 2 * static_cast<std::size_t>(count) + 4;  // values 0..4 have no doubled bytes
        }
        EXPECT_EQ(headers, row.headers) << row.start << ".." << row.end;
    }
}

TEST(SampleBlocks, FieldsAreReadAsIntegersAreReadEverywhere) {
    struct Row { const char* field; bool valid; };
    const Row rows[] = {
        {"5", true}, {" -3 ", true}, {"+2", true}, {"$10", true}, {"0x0A", true},
        {"-0", true}, {"007", true}, {"2147483647", true}, {"-2147483648", true},
        {"2147483648", false}, {"1.5", false}, {"", false}, {"-", false}, {"5 5", false},
        {"\t4\t", true},
    };
    // Accepted: signs, surrounding spaces or tabs, "$" and "0x" hex prefixes, leading zeros and
    // the full 32-bit range. Rejected: overflow, fractions, empty text, a lone sign and an inner
    // space.
    for (const Row& row : rows) {
        // Scale 32767: y = v / 5, so small values land on distinct codes.
        const ChannelSetting setting = Setting(1, 1);
        Status status = -1;
        std::size_t failedLine = 99;
        const Bytes bytes = Write(setting, Lines({row.field}), 32767.0, status, 1, &failedLine);
        if (!row.valid) {
            EXPECT_EQ(status, msg::Err50) << row.field;
            // The failing line is counted from 1, and a rejected field leaves the output empty.
            EXPECT_EQ(failedLine, 1u) << row.field;
            EXPECT_TRUE(bytes.empty()) << row.field;
            continue;
        }
        EXPECT_EQ(status, 0) << row.field;
        EXPECT_EQ(bytes, ReferenceBlocks(setting, Lines({row.field}), 1, 32767.0)) << row.field;
    }
}

TEST(SampleBlocks, FailuresWriteNothing) {
    const ComtradeLines lines = Lines({"1", "2", "3,4", "x", "5"});
    struct Row { ChannelSetting setting; int channelNumber; double scale; Status expected; std::size_t line; };
    const Row rows[] = {
        {Setting(1, 4), 1, 1.0, msg::Err50, 4},              // "x" is not an integer
        {Setting(1, 3, 1.0, 0.0, 1.0, 2), 1, 1.0, msg::Err50, 1},  // only line 3 has a fourth field
        {Setting(1, 6), 1, 1.0, msg::Err55, 6},              // the file ends after 5 lines
        {Setting(1, 2, 1.0, 0.0, 1.0, 0), 1, 1.0, msg::Err59, 0},
        {Setting(1, 2), 13, 1.0, msg::Err59, 0},
        {Setting(1, 2), 0, 1.0, msg::Err59, 0},
        {Setting(1, 2), 1, 0.0, msg::Err61, 0},
        {Setting(1, 2, 1.0, 0.0, 0.0), 1, 1.0, msg::Err61, 0},
    };
    for (const Row& row : rows) {
        Status status = -1;
        std::size_t failedLine = 99;
        const Bytes bytes = Write(row.setting, lines, row.scale, status, row.channelNumber, &failedLine);
        EXPECT_EQ(status, row.expected) << row.line;
        EXPECT_EQ(failedLine, row.line);
        EXPECT_TRUE(bytes.empty());
    }
}

TEST(SampleBlocks, DeliveredRecordsMatchTheAlgorithmOnEveryChannel) {
    for (const char* record : {"fault1000", "fault4000"}) {
        ChannelSetting setting;
        setting.FileName = std::string(KOV_SOURCE_DIR) + "/data/samples/" + record;
        setting.StartSample = 1;
        setting.ScaleCorrection = 1.0;
        ComtradeDataCache cache;
        for (int channel = 1; channel <= 7; ++channel) {
            // Channels 1..4 are played at scale 4 and 5..7 at scale 30; ReadComtradeConfig fills
            // EndSample, which must equal the data's line count.
            const double scale = channel <= 4 ? 4.0 : 30.0;
            setting.ComtradeChannel = channel;
            ASSERT_EQ(ReadComtradeConfig(setting, scale), 0) << record;
            ComtradeLines lines;
            ASSERT_EQ(ReadComtradeData(setting, lines), 0);
            ASSERT_EQ(lines.Count(), static_cast<std::size_t>(setting.EndSample));
            Status status = -1;
            const Bytes bytes = Write(setting, lines, scale, status, channel);
            EXPECT_EQ(status, 0);
            EXPECT_EQ(bytes, ReferenceBlocks(setting, lines, channel, scale)) << record << " channel " << channel;
            // A sample takes at most four bytes, when both its bytes are doubled; the 200 leaves
            // room for block headers and tails.
            EXPECT_LE(bytes.size(), 4 * lines.Count() + 200);
            // As the compile reads it: the file read once in pieces for all seven channels.
            const ComtradeColumns* columns = nullptr;
            // The cache is asked for all seven channels on each pass, and the writer must give the
            // same bytes from these columns as from the lines.
            ASSERT_EQ(cache.Load(setting, {1, 2, 3, 4, 5, 6, 7}, columns), 0);
            ASSERT_EQ(columns->Count(), lines.Count());
            std::ostringstream out(std::ios::binary);
            ASSERT_EQ(WriteSampleBlocks(setting, *columns, channel, scale, out), 0);
            EXPECT_EQ(out.str(), std::string(bytes.begin(), bytes.end())) << record << " channel " << channel;
        }
    }
}
