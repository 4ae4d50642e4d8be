/*
 * Tests the channel 1 message builder and the helpers around messages: the random low cookie half,
 * parsing contact lists, pulling text from between tags and converting Unix time. BuildTextMessage
 * is checked byte for byte, including an empty text, bytes passed through unchanged and a text too
 * long for the buffer. The parsers are table-driven over well-formed and broken inputs.
 */
#include "icq/MessagePackets.h"

#include "support/PacketHex.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using parrox::test::BytesOf;
using parrox::test::GoldenHex;
using parrox::test::HexOf;

TEST(BuildTextMessageTest, WritesTheChannelOneMessageFrame)
{
    TPacketBuffer buffer;
    uint16_t sequence = 0x1234;
    // The second and third arguments form the eight-byte cookie, first value then second; the UIN
    // 123456 goes out as six digits behind a one-byte count.
    BuildTextMessage(buffer, 0, 0x00ABCDEF, sequence, "hi", 123456);
    EXPECT_EQ(HexOf(buffer), GoldenHex("2A 02 12 34 00 32 | 00 04 00 06 00 00 00 00 00 00 | 00 00 00 00 00 AB CD EF | "
                                       "00 01 | 06 31 32 33 34 35 36 | 00 02 00 0F 05 01 00 01 01 01 01 00 06 "
                                       "00 00 00 00 68 69 | 00 06 00 00"));
    EXPECT_EQ(sequence, 0x1235);
}

TEST(BuildTextMessageTest, EmptyTextKeepsCharacterSetFields)
{
    TPacketBuffer buffer;
    uint16_t sequence = 0xFFFF;
    // The sequence 0xFFFF is written as is and then wraps to 0.
    BuildTextMessage(buffer, 0x01020304, 7, sequence, "", 4000000000u);
    EXPECT_EQ(HexOf(buffer), GoldenHex("2A 02 FF FF 00 34 | 00 04 00 06 00 00 00 00 00 00 | 01 02 03 04 00 00 00 07 | "
                                       "00 01 | 0A 34 30 30 30 30 30 30 30 30 30 | 00 02 00 0D 05 01 00 01 01 "
                                       "01 01 00 04 00 00 00 00 | 00 06 00 00"));
    EXPECT_EQ(sequence, 0);
}

TEST(BuildTextMessageTest, SendsWindows1251BytesUnchanged)
{
    TPacketBuffer buffer;
    uint16_t sequence = 1;
    BuildTextMessage(buffer, 0, 1, sequence, "\xEF\xF0\xE8\xE2\xE5\xF2", 1);
    // The six text bytes are copied without any character-set conversion.
    EXPECT_EQ(HexOf(buffer), GoldenHex("2A 02 00 01 00 31 | 00 04 00 06 00 00 00 00 00 00 | 00 00 00 00 00 00 00 01 | "
                                       "00 01 | 01 31 | 00 02 00 13 05 01 00 01 01 01 01 00 0A 00 00 00 00 "
                                       "EF F0 E8 E2 E5 F2 | 00 06 00 00"));
}

// The record is 8192 bytes: an over-long text is shortened so every declared length still
// matches the bytes that follow and the offline-storage TLV stays at the end.
TEST(BuildTextMessageTest, OverlongTextIsCutToAWellFormedFrame)
{
    TPacketBuffer buffer;
    uint16_t sequence = 0;
    BuildTextMessage(buffer, 0, 0, sequence, std::string(9000, 'x'), 123456);
    ASSERT_EQ(buffer.Pos, PacketCapacity);
    const std::string frame(reinterpret_cast<const char*>(buffer.Data), buffer.Pos);
    // FLAP header 6, SNAC header 10, cookie 8, channel 2 and the one-byte-counted six-digit UIN 7
    // give 33 bytes before the message TLV.
    const size_t block = 6 + 10 + 8 + 2 + 7;
    // After the TLV header, 5 + 4 + 4 fixed bytes and the closing 4-byte TLV, 8192 leaves 8138
    // text bytes.
    const int textLength = PacketCapacity - int(block) - 4 - 5 - 4 - 4 - 4;
    // The FLAP length 1F FA is 8186, the 8192-byte record minus its six-byte header.
    EXPECT_EQ(HexOf(frame.substr(4, 2)), HexOf(BytesOf("1F FA")));
    EXPECT_EQ(uint8_t(frame[block + 2]) << 8 | uint8_t(frame[block + 3]), 5 + 4 + 4 + textLength);
    EXPECT_EQ(uint8_t(frame[block + 11]) << 8 | uint8_t(frame[block + 12]), 4 + textLength);
    // The last text byte is followed directly by the empty TLV 6.
    EXPECT_EQ(HexOf(frame.substr(frame.size() - 5)), GoldenHex("78 | 00 06 00 00"));
}

TEST(MessageCookieTest, LowHalfStaysBelowTheLimitAndVaries)
{
    std::set<uint32_t> seen;
    for (int i = 0; i < 1000; ++i) {
        const uint32_t cookie = NewMessageCookieLow();
        // Every value drawn must stay at or below MaxMessageCookieLow.
        EXPECT_LE(cookie, MaxMessageCookieLow);
        seen.insert(cookie);
    }
    // More than 990 distinct values out of 1000 draws shows the values vary.
    EXPECT_GT(seen.size(), 990u);
}

struct ContactsCase {
    std::string body;
    std::vector<std::string> contacts;
};

class ParseContactsBodyTest : public ::testing::TestWithParam<ContactsCase> {};

TEST_P(ParseContactsBodyTest, AppendsCompletePairs)
{
    std::vector<std::string> contacts{"kept"};
    // Parsed contacts are appended as "uin=name", so an entry already in the vector must stay
    // first.
    ParseContactsBody(GetParam().body, contacts);
    std::vector<std::string> expected{"kept"};
    expected.insert(expected.end(), GetParam().contacts.begin(), GetParam().contacts.end());
    EXPECT_EQ(contacts, expected);
}

// Fields end with 0xFE and a count field comes before the pairs. A pair with an empty UIN or name
// is skipped, a last field without its terminator gives no pair, and text with no separators or
// only a count gives none.
INSTANTIATE_TEST_SUITE_P(Cases, ParseContactsBodyTest, ::testing::Values(
    ContactsCase{"2\xFE" "1001\xFE" "Ann\xFE" "1002\xFE" "Bob\xFE", {"1001=Ann", "1002=Bob"}},
    ContactsCase{"2\xFE" "1001\xFE\xFE" "1002\xFE" "Bob\xFE", {"1002=Bob"}},
    ContactsCase{"1\xFE\xFE" "Ann\xFE", {}},
    ContactsCase{"1\xFE" "1001\xFE" "Ann", {}},
    ContactsCase{"1001 Ann", {}},
    ContactsCase{"1\xFE", {}},
    ContactsCase{"", {}}));

struct TagCase {
    const char* name;
    const char* text;
    const char* expected;
};

class ExtractTagTextTest : public ::testing::TestWithParam<TagCase> {};

TEST_P(ExtractTagTextTest, TakesTheTextBetweenTheTags)
{
    EXPECT_EQ(ExtractTagText(GetParam().name, GetParam().text), GetParam().expected);
}

// Tags are matched case-sensitively, the first closing tag ends the text, and a missing tag or a
// closing tag before the opening one gives an empty result.
INSTANTIATE_TEST_SUITE_P(Cases, ExtractTagTextTest, ::testing::Values(
    TagCase{"text", "<sms><text>abc</text></sms>", "abc"},
    TagCase{"source", "<source>ICQ</source><sender>+1</sender>", "ICQ"},
    TagCase{"text", "<text></text>", ""},
    TagCase{"text", "<text>abc", ""},
    TagCase{"text", "abc</text>", ""},
    TagCase{"text", "</text>x<text>abc</text>", ""},
    TagCase{"text", "<text>a</text>b</text>", "a"},
    TagCase{"time", "<TIME>x</TIME>", ""}));

TEST(UnixTimeToDateTimeTest, CountsDaysFromTheEpochDay)
{
    // One day is 86400 seconds from 25569 at time 0, so half a day adds 0.5 and negative times
    // fall below it.
    EXPECT_DOUBLE_EQ(UnixTimeToDateTime(0), 25569.0);
    EXPECT_DOUBLE_EQ(UnixTimeToDateTime(86400), 25570.0);
    EXPECT_DOUBLE_EQ(UnixTimeToDateTime(43200), 25569.5);
    EXPECT_DOUBLE_EQ(UnixTimeToDateTime(-86400), 25568.0);
}

}  // namespace
