/*
 * Tests DecodeServerSnac as a pure function, without a client or a socket. A SNAC written as
 * spaced hex is loaded into a packet buffer, and its header is read. The rest is decoded into a
 * TServerSnac. That result holds a record variant, an optional acknowledgement with its AckFirst
 * ordering flag, and a drop reason string. Cases cover a plain message, rendezvous messages that
 * need acknowledging, a length limit shorter than the data, and SNACs the decoder rejects with a
 * stated reason.
 */
#include "icq/ServerMessageParser.h"

#include "support/PacketHex.h"

#include <gtest/gtest.h>

#include <string>

namespace parrox::test {
namespace {

// Decodes one SNAC given as golden hex, header included, without any client or socket.
TServerSnac Decode(const std::string& snac, bool convertToPlaintext = false)
{
    // The length passed is the byte count of the whole hex string, header included. ReadSnacHeader
    // runs first and leaves the buffer positioned after the header for the decoder.
    TPacketBuffer packet;
    LoadGolden(packet, snac);
    const TSnacHeader header = ReadSnacHeader(packet);
    return DecodeServerSnac(header, packet, static_cast<uint16_t>(BytesOf(snac).size()), convertToPlaintext);
}

// Shared by the first two tests. The second reuses these same bytes with a limit one byte short.
constexpr const char* PlainMessage = "00 04 00 07 00 00 00 00 00 00 | 11 11 11 11 22 22 22 22 | 00 01 | "
                                     "04 31 30 30 31 | 00 00 | 00 00 | 00 02 00 12 | 05 01 00 01 01 | "
                                     "01 01 00 09 00 00 00 00 68 65 6C 6C 6F";

TEST(ServerMessageDecoder, PlainMessageGivesItsTextAndSenderWithoutAcknowledgement)
{
    const TServerSnac decoded = Decode(PlainMessage);
    ASSERT_EQ(decoded.DropReason, nullptr);
    const auto* message = std::get_if<TMessageRecord>(&decoded.Record);
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->Msg, "hello");
    EXPECT_EQ(message->UIN, "1001");
    EXPECT_FALSE(decoded.Ack.has_value());
}

TEST(ServerMessageDecoder, ReadsNothingPastTheSnacsLength)
{
    const std::string whole = PlainMessage;
    TPacketBuffer packet;
    LoadGolden(packet, whole);
    const TSnacHeader header = ReadSnacHeader(packet);
    // The record holds the whole message, but the SNAC is said to end one byte early.
    const TServerSnac decoded =
        DecodeServerSnac(header, packet, static_cast<uint16_t>(BytesOf(whole).size() - 1), false);
    // The limit decides, not the buffer: every byte is present, yet the decoder reports a drop and
    // returns no record.
    EXPECT_STREQ(decoded.DropReason, "a field runs past the SNAC's data");
    EXPECT_TRUE(std::holds_alternative<std::monostate>(decoded.Record));
}

std::string Rendezvous(const std::string& typeAndFlags, const std::string& zText)
{
    // Only the type-and-flags pair and the text block vary. The rest is fixed, including the bytes
    // the acknowledgement must echo back as CookieAndChannel.
    return "00 04 00 07 00 00 00 00 00 00 | 12 34 56 78 9A BC 00 02 | 00 02 | 04 31 30 30 31 | 00 00 00 01 | "
           "00 05 00 60 | 00 00 | 12 34 56 78 9A BC 00 02 | 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 | "
           "27 11 00 40 | 1B 00 08 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 03 00 FF FE "
           "0E 00 FF FE 00 00 00 00 00 00 00 00 00 00 00 00 | " +
           typeAndFlags + " | 00 00 01 00 | " + zText;
}

TEST(ServerMessageDecoder, RendezvousTextAsksForItsAcknowledgementFirst)
{
    // A text message sets AckFirst, so its acknowledgement goes out before the event. The
    // extension head copied into the acknowledgement is 47 bytes long.
    const TServerSnac decoded = Decode(Rendezvous("01 00", "03 00 68 69 00"));
    ASSERT_TRUE(decoded.Ack.has_value());
    EXPECT_TRUE(decoded.AckFirst);
    EXPECT_EQ(HexOf(decoded.Ack->CookieAndChannel), GoldenHex("12 34 56 78 9A BC 00 02 00 02"));
    EXPECT_EQ(decoded.Ack->UIN, "1001");
    EXPECT_EQ(decoded.Ack->ExtensionHead.size(), 47u);
    EXPECT_EQ(decoded.Ack->Type, 1);
    ASSERT_TRUE(std::holds_alternative<TMessageRecord>(decoded.Record));
    EXPECT_EQ(std::get<TMessageRecord>(decoded.Record).Msg, "hi");
}

TEST(ServerMessageDecoder, AwayRequestAsksForItsAcknowledgementAfterTheEvent)
{
    // Here AckFirst is false and the record is an auto-message request. Type takes the first of
    // the two type bytes: 0xE8 from E8 03, as 1 came from 01 00 above.
    const TServerSnac decoded = Decode(Rendezvous("E8 03", "00 00"));
    ASSERT_TRUE(decoded.Ack.has_value());
    EXPECT_FALSE(decoded.AckFirst);
    EXPECT_EQ(decoded.Ack->Type, 0xE8);
    EXPECT_TRUE(std::holds_alternative<TAutoMsgRecord>(decoded.Record));
}

TEST(ServerMessageDecoder, EmptyRendezvousTextIsAcknowledgedWithoutEvent)
{
    // An empty text still gets its acknowledgement but yields no record and no drop reason, so a
    // missing record alone does not mean failure.
    const TServerSnac decoded = Decode(Rendezvous("01 00", "00 00"));
    EXPECT_TRUE(decoded.Ack.has_value());
    EXPECT_TRUE(std::holds_alternative<std::monostate>(decoded.Record));
    EXPECT_EQ(decoded.DropReason, nullptr);
}

// Why is compared by content with STREQ, so the decoder's reason texts must match exactly.
struct DroppedCase {
    const char* Name;
    const char* Snac;
    const char* Why;
};

class DroppedSnac : public ::testing::TestWithParam<DroppedCase> {};

TEST_P(DroppedSnac, SaysWhyItWasIgnored)
{
    // A dropped SNAC must produce neither a record nor an acknowledgement.
    const TServerSnac decoded = Decode(GetParam().Snac);
    EXPECT_STREQ(decoded.DropReason, GetParam().Why);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(decoded.Record));
    EXPECT_FALSE(decoded.Ack.has_value());
}

// The name generator reports each case by Name rather than by index. gtest requires those names to
// be unique and valid identifiers.
INSTANTIATE_TEST_SUITE_P(
    Snacs, DroppedSnac,
    ::testing::Values(
        DroppedCase{"Unknown", "00 04 00 99 00 00 00 00 00 00", "unknown SNAC"},
        DroppedCase{"UnknownChannel", "00 04 00 07 00 00 00 00 00 00 | 11 11 11 11 22 22 22 22 | 00 03",
                    "a message on an unknown channel"},
        DroppedCase{"OnlineNoticeWithoutTlvs", "00 03 00 0B 00 00 00 00 00 00 | 01 31 | 00 00 | 00 00",
                    "an online notice without TLVs"},
        DroppedCase{"AddedYouWithoutBlock", "00 13 00 1C 00 00 00 00 00 00 | 04 33 30 30 34",
                    "an added-you notice without its leading TLV block"},
        DroppedCase{"OfflineNoticeCut", "00 03 00 0C 00 00 00 00 00 00 | 09 32 30", "a field runs past the SNAC's data"},
        DroppedCase{"InfoReplyWithoutTlv1", "00 15 00 03 00 00 00 00 00 00 | 00 02 00 00",
                    "an information reply without TLV 1"}),
    [](const ::testing::TestParamInfo<DroppedCase>& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace parrox::test
