/*
 * Checks the text helpers from model/Text.h: field splitting with trimming, strict integer and
 * float reading that return an empty optional whenever they refuse a text, and line splitting.
 */
#include <gtest/gtest.h>

#include "model/Text.h"

using namespace kov;

TEST(Text, SplitFields) {
    std::vector<std::string> f;
    // An empty input still yields one empty field, so the count is the number of separators plus
    // one; fields come back trimmed, so " KOV-R10 " becomes "KOV-R10".
    EXPECT_EQ(SplitFields("", ',', f), 1);
    EXPECT_EQ(f[0], "");
    EXPECT_EQ(SplitFields(" KOV-R10 ,3", ',', f), 2);
    EXPECT_EQ(f[0], "KOV-R10");
    EXPECT_EQ(f[1], "3");
    // Separators at both ends give empty end fields: ",5.00,A," has three commas and so four
    // fields.
    EXPECT_EQ(SplitFields(",5.00,A,", ',', f), 4);
    EXPECT_EQ(f[0], "");
    EXPECT_EQ(f[3], "");
}

TEST(Text, ReadInteger) {
    struct Case { const char* text; std::optional<int> value; };
    // Hex is taken after "$", "0x" or "x" (lower-case x only), a sign may come before the prefix,
    // and anything outside the signed 32-bit range or with trailing characters is refused.
    const Case cases[] = {
        {"12", 12}, {"  -7 ", -7}, {"+3", 3}, {"$1F", 31}, {"0x10", 16}, {"x0A", 10},
        {"2147483647", 2147483647}, {"2147483648", std::nullopt}, {"", std::nullopt},
        {"1.5", std::nullopt}, {"12a", std::nullopt}, {"$", std::nullopt}, {"99999999999999999999", std::nullopt},
        {"0X10", std::nullopt}, {"+0x1f", 31}, {"-$A", -10}, {"$7FFFFFFF", 2147483647}, {"$FFFFFFFF", std::nullopt},
    };
    for (const auto& c : cases) {
        auto v = ReadInteger(c.text);
        EXPECT_EQ(v.has_value(), c.value.has_value()) << c.text;
        if (v && c.value) { EXPECT_EQ(*v, *c.value) << c.text; }
    }
}

TEST(Text, ReadFloat) {
    struct Case { const char* text; std::optional<double> value; };
    // Padded exponents are read; a comma decimal, a bare "1e", "nan", "inf" and overflow such as
    // 1e999 are all refused.
    const Case cases[] = {
        {"60", 60.0}, {" 6.00000000000000E+0001", 60.0}, {"-5.00000000000000E-0001", -0.5}, {"1e3", 1000.0},
        {"+0.25", 0.25}, {"", std::nullopt}, {"1,5", std::nullopt}, {"abc", std::nullopt}, {"1e", std::nullopt},
        {"nan", std::nullopt}, {"inf", std::nullopt}, {"1e999", std::nullopt},
    };
    for (const auto& c : cases) {
        auto v = ReadFloat(c.text);
        EXPECT_EQ(v.has_value(), c.value.has_value()) << c.text;
        if (v && c.value) { EXPECT_DOUBLE_EQ(*v, *c.value) << c.text; }
    }
}

TEST(Text, SplitLinesAcceptsEveryLineBreak) {
    // "\r\n", "\n" and a lone "\r" each end one line; a final break adds no empty line, but
    // "x\n\ny" keeps its empty middle line.
    auto lines = SplitLines("a\r\nb\nc\rd\r\n");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[3], "d");
    EXPECT_EQ(SplitLines("").size(), 0u);
    EXPECT_EQ(SplitLines("x\n\ny").size(), 3u);
}
