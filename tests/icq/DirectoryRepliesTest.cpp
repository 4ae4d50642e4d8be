/*
 * Tests how SNACs are sorted between the directory services and the session, and how directory
 * replies are decoded. Each case loads golden hex into a TPacketBuffer and reads the SNAC header.
 * It then calls IsDirectoryReply, or DecodeDirectoryReply with an explicit SNAC length. Decoding
 * either yields a record variant or a DropReason, and the Record is left empty when the reply is
 * dropped.
 */
#include "icq/DirectoryReplies.h"

#include "support/PacketHex.h"

#include <gtest/gtest.h>

#include <string>

namespace parrox::test {
namespace {

// One routing case: a test name, the SNAC as golden hex, and whether the directory services should
// take it.
struct RouteCase {
    const char* Name;
    const char* Snac;
    bool Directory;
};

class DirectoryRoute : public ::testing::TestWithParam<RouteCase> {};

// The client hands a SNAC to the directory services or to the session by this answer alone, so a
// stored message must never reach the directory and a contact-list answer never the session.
TEST_P(DirectoryRoute, PicksTheRepliesOfTheDirectoryServicesAndLeavesTheReadPosition)
{
    TPacketBuffer packet;
    LoadGolden(packet, GetParam().Snac);
    const TSnacHeader header = ReadSnacHeader(packet);
    EXPECT_EQ(IsDirectoryReply(header, packet), GetParam().Directory);
    // The check must read no further than the header, so the position stays at SnacHeaderSize for
    // the next reader.
    EXPECT_EQ(packet.Pos, SnacHeaderSize);
}

INSTANTIATE_TEST_SUITE_P(
    Snacs, DirectoryRoute,
    ::testing::Values(
        RouteCase{"ServerList", "00 13 00 06 80 00 00 00 00 00 | 00 06 00 01 00 02 00 03 | 00 | 00 00", true},
        RouteCase{"ListChange", "00 13 00 0E 80 00 00 00 00 00 | 00 06 00 01 00 02 00 03 | 00 00", true},
        RouteCase{"AuthRequest", "00 13 00 19 80 00 00 00 00 00", true},
        RouteCase{"AuthReply", "00 13 00 1B 80 00 00 00 00 00", true},
        RouteCase{"RegistrationRefused", "00 17 00 01 00 00 00 00 00 00", true},
        RouteCase{"NewUin", "00 17 00 05 00 00 00 00 00 00 | 00 01", true},
        RouteCase{"InformationReply",
                  "00 15 00 03 00 00 00 00 00 00 | 00 01 00 0B | 09 00 40 E2 01 00 DA 07 02 00 | 01 00 0A", true},
        RouteCase{"StoredMessage", "00 15 00 03 00 00 00 00 00 00 | 00 01 00 0A | 08 00 40 E2 01 00 41 00 02 00",
                  false},
        RouteCase{"StoredMessagesEnd",
                  "00 15 00 03 00 00 00 00 00 00 | 00 01 00 0B | 09 00 40 E2 01 00 42 00 02 00 | 00", false},
        RouteCase{"InformationReplyWithoutTlv1",
                  "00 15 00 03 00 00 00 00 00 00 | 00 02 00 0B | 09 00 40 E2 01 00 DA 07 02 00 | 01 00 0A", false},
        RouteCase{"AddedYou", "00 13 00 1C 80 00 00 00 00 00 | 00 06 00 01 00 02 00 05 | 04 31 30 30 31", false},
        RouteCase{"Message", "00 04 00 07 00 00 00 00 00 00", false}),
    [](const ::testing::TestParamInfo<RouteCase>& info) { return std::string(info.param.Name); });

// The length is the SNAC's data length as DecodeDirectoryReply sees it, cut to 16 bits; passing
// less than the buffer holds simulates a SNAC that ends early.
TDirectoryReply Decode(const std::string& snac, size_t length)
{
    TPacketBuffer packet;
    LoadGolden(packet, snac);
    const TSnacHeader header = ReadSnacHeader(packet);
    return DecodeDirectoryReply(header, packet, static_cast<uint16_t>(length));
}

constexpr const char* AboutReply =
    "00 15 00 03 00 00 00 00 00 00 | 00 01 00 10 | 0E 00 40 E2 01 00 DA 07 05 00 | "
    "E6 00 0A | 03 00 68 69 00";

TEST(DirectoryReplies, InformationReplyKeepsItsRequestSequence)
{
    // The full byte count of the golden reply is passed, so every field fits.
    const TDirectoryReply reply = Decode(AboutReply, BytesOf(AboutReply).size());
    ASSERT_EQ(reply.DropReason, nullptr);
    const auto* about = std::get_if<TAboutInfoRecord>(&reply.Record);
    ASSERT_NE(about, nullptr);
    // The sequence must come from the reply itself, so the reply can be matched to the request it
    // answers.
    EXPECT_EQ(about->Seq, 5);
    EXPECT_EQ(about->About, "hi");
}

TEST(DirectoryReplies, ReadNothingPastTheSnacsLength)
{
    // The record holds the whole reply, but the SNAC is said to end one byte early.
    const TDirectoryReply reply = Decode(AboutReply, BytesOf(AboutReply).size() - 1);
    EXPECT_STREQ(reply.DropReason, "a field runs past the SNAC's data");
    // A dropped reply leaves the record variant empty rather than half filled.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(reply.Record));
}

TEST(DirectoryReplies, SessionSnacIsNotTheirs)
{
    const std::string stored = "00 15 00 03 00 00 00 00 00 00 | 00 01 00 0B | 09 00 40 E2 01 00 42 00 02 00 | 00";
    // A stored message gets a reason of its own, different from the one for a SNAC outside the
    // directory families.
    EXPECT_STREQ(Decode(stored, BytesOf(stored).size()).DropReason, "an information reply of another type");
    const std::string message = "00 04 00 07 00 00 00 00 00 00";
    EXPECT_STREQ(Decode(message, BytesOf(message).size()).DropReason, "not a reply of the directory services");
}

}  // namespace
}  // namespace parrox::test
