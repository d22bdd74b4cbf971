// The protocol pieces that need no port: CRC, line assembly, replies, live fields.

#include "protocol/Crc16.h"
#include "protocol/KtuReplies.h"

#include <gtest/gtest.h>

#include <string>

using namespace kov;

// "123456789" is the usual check input for CRC variants, and 0x31C3 is the XMODEM result over it.
TEST(Crc16, CheckValueOfTheXModemVariant) {
    const std::string text = "123456789";
    EXPECT_EQ(Crc16Xmodem(reinterpret_cast<const unsigned char*>(text.data()), text.size()), 0x31C3);
}

TEST(LineAssembler, CarriageReturnEndsLinesAndLineFeedAndNulAreDropped) {
    LineAssembler lines;
    std::vector<std::string> complete;
    // The count of 17 takes in the literal's closing NUL as well, so two NUL bytes are fed and
    // both must be dropped.
    for (char c : std::string("ST00\r\nER\n08\r\r\0TC", 17))
        if (lines.Feed(c)) complete.push_back(lines.LastLine);
    // "ER\n08" joins to "ER08" because the LF is dropped; the second CR in a row ends an empty
    // line.
    EXPECT_EQ(complete, (std::vector<std::string>{"ST00", "ER08", ""}));
    EXPECT_EQ(lines.PartialLine, "TC");  // waits for its CR
    EXPECT_EQ(lines.LastLine, "");
}

TEST(KtuReplies, ErrorCodes) {
    const struct {
        const char* code;
        int id;
    } cases[] = {{"0A", 10110}, {"13", 10119}, {"0C", 10112}, {"05", 10105}, {"00", 10008},
                 {"XY", 10008}, {"", 10008},    {"0", 10008},   {"ff", 10355}};
    for (const auto& c : cases) EXPECT_EQ(ParseErrorCode(c.code), c.id) << c.code;
    EXPECT_EQ(LoadMessage(ParseErrorCode("0C")), "");  // no catalogue text
    EXPECT_EQ(CodeCharacters("ER05"), "05");
    EXPECT_EQ(CodeCharacters("ER"), "");
}

TEST(KtuReplies, StatusBitsZeroToTwoAreHardwareFailures) {
    const struct {
        const char* line;
        bool fails;
    } cases[] = {{"ST00", false}, {"ST08", false}, {"STF8", false}, {"ST01", true},
                 {"ST02", true},  {"ST04", true},  {"STZZ", true},  {"ST", true}};
    for (const auto& c : cases) EXPECT_EQ(StatusReportsFailure(c.line), c.fails) << c.line;
}

TEST(KtuReplies, FirmwareReply) {
    // The version is the first three digits after R: "R20105" gives 201.
    auto reply = ReadFirmwareReply("KTU R20105");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->Version, 201);
    EXPECT_EQ(reply->PanelText, "KTU Firmware: R20105");
    EXPECT_EQ(ReadFirmwareReply("R102")->Version, 102);
    // Non-digits after R, or too few digits, give no reply.
    EXPECT_FALSE(ReadFirmwareReply("RXYZ00"));
    EXPECT_FALSE(ReadFirmwareReply("R1"));
}

TEST(KtuReplies, LiveFieldsOfRunLines) {
    // The digits after S give the state number and the digits after T the time, read in hex:
    // 00002710 is 10000.
    EXPECT_EQ(LiveStateNumber("C01S02T00002710I01"), 2);
    EXPECT_EQ(LiveTestTime("C01S02T00002710I01"), 10000u);
    EXPECT_EQ(LiveInputMask("C01S02T00002710I21"), 0x21);
    EXPECT_EQ(LiveInputMask("C01S02T00002710IZZ"), 0);  // unreadable inputs count as none closed
    EXPECT_EQ(LiveInputMask("S01I"), 0);
    EXPECT_FALSE(LiveInputMask("S01T00001388"));  // no input field: indicators stay as they are
}

TEST(KtuReplies, TestTimeFormat) {
    // One count is 0.1 ms: 5000 gives 0.500 S, and 10000 gives 1.000 S, right-aligned.
    EXPECT_EQ(FormatTestTime(5000), "    0.500 S");
    EXPECT_EQ(FormatTestTime(0x00002710), "    1.000 S");
}
