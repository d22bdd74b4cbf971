/*
 * Checks the message catalogue: how RTA_Exception::Show joins a message with its detail, that some
 * catalogue texts keep their exact wording and some ids have no text, how KtuErrorMessageId turns
 * a two-character code into an id, and how FormatMessage fills placeholders.
 */
#include <gtest/gtest.h>

#include "model/Messages.h"

using namespace kov;

TEST(Messages, ExceptionDisplayText) {
    struct Case { MessageId id; std::string detail; std::string shown; };
    // The detail follows the text after " : " and a final "." closes the line. An empty detail
    // adds only the "." (Err55). An id with no catalogue text, such as 20005, shows just ".".
    const Case cases[] = {
        {msg::Err28, "A.RTA", "ERR 28 - Unable to open file : A.RTA."},
        {msg::Err55, "", "ERR 55 - Unexpected end of file."},
        {msg::Err58, "A.RTA",
         "ERR 58 - Invalid channel unit designator.  A unit designator must be one of A, KA, V and KV. : A.RTA."},
        {20005, "", "."},
    };
    for (const auto& c : cases) EXPECT_EQ(RTA_Exception(c.id, c.detail).Show(), c.shown) << c.id;
}

TEST(Messages, CatalogueKeepsItsOddTexts) {
    EXPECT_EQ(LoadMessage(20028), "ERR 23 - Invalid input terminate on sense flag. ");
    EXPECT_EQ(LoadMessage(20029), "ERR 23 - Required next state does not exist");
    EXPECT_EQ(LoadMessage(20030), "ERR 23 - Invalid state run time unit which must be one of A, KA, V or KV");
    EXPECT_EQ(LoadMessage(20031), "ERR 23 - Invalid state run time which must be a float number");
    EXPECT_EQ(LoadMessage(20024),
              "ERR 19 - Magnitude increment too fast. The Magnitude  increment may not exceed 1/256th of full-scale per cycle");
    // Ids with no catalogue entry return an empty string rather than failing.
    for (MessageId missing : {20005, 20009, 20011, 20013, 20016, 20037, 20044, 20055, 20056, 10112, 10130})
        EXPECT_EQ(LoadMessage(missing), "") << missing;
}

TEST(Messages, KtuErrorCodes) {
    // The two characters are read as hex and added to 10100: "0A" is 10 and gives 10110, "F1" is
    // 241 and gives 10341. "00", non-hex text and the empty string all fall back to ComErr08.
    EXPECT_EQ(KtuErrorMessageId("0A"), 10110);
    EXPECT_EQ(KtuErrorMessageId("F1"), 10341);
    EXPECT_EQ(LoadMessage(KtuErrorMessageId("0C")), "");
    EXPECT_EQ(KtuErrorMessageId("00"), msg::ComErr08);
    EXPECT_EQ(KtuErrorMessageId("XY"), msg::ComErr08);
    EXPECT_EQ(KtuErrorMessageId(""), msg::ComErr08);
}

TEST(Messages, FormatFillsPlaceholders) {
    // A double argument is printed with two decimals, so 1.5 appears as "1.50".
    EXPECT_EQ(FormatMessage(20070, {1.5}),
              "ERR 61 - Invalid comtrade scale correction factor. It should be greater than 1.50.");
    EXPECT_EQ(FormatMessage(20091, {std::string("Channel"), 3LL, std::string("Input"), 2LL}),
              "ERR 80 - Duplicated labels. Channel  3 and Input 2 use the same label.");
    EXPECT_EQ(FormatMessage(20083, {std::string("KOV-R10")}), "ERR 74 - The configuration of relay KOV-R10 does not exist");
}
