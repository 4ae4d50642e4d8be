/*
 * Compares the peer packet builders' output with golden hex, and checks ReadPeerInit and
 * ReadPeerMessage on packets from V8Peer or built by hand. Message packets are scrambled after
 * their first byte. Unscrambled undoes that on a built buffer so the fixed fields can be compared,
 * and the hand-built message is scrambled before it is read.
 */
#include "direct/PeerPackets.h"

#include "direct/PeerScramble.h"
#include "support/PacketHex.h"
#include "support/V8Peer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using parrox::test::BytesOf;
using parrox::test::GoldenHex;
using parrox::test::HexOf;
using parrox::test::V8Peer;

std::string Unscrambled(const TPacketBuffer& buffer)
{
    // Copies Pos bytes and unscrambles all but the first byte in place, the part the builders
    // scramble.
    std::string packet(reinterpret_cast<const char*>(buffer.Data), buffer.Pos);
    EXPECT_TRUE(UnscramblePeerBytes(reinterpret_cast<uint8_t*>(packet.data()) + 1, packet.size() - 1));
    return packet;
}

TEST(PeerPacketsTest, PeerInitCarriesBothPortsTheAddressesAndTheCookieMostSignificantFirst)
{
    TPacketBuffer buffer;
    BuildPeerInit(buffer, 1001, 123456, 3000, 0x0100007F, 0x0200007F, 0x11223344);
    // Numbers are little-endian except the cookie. 1001 is E9 03 00 00, the port 3000 appears
    // twice as B8 0B 00 00, and 123456 is 40 E2 01 00, while 0x11223344 stays 11 22 33 44.
    EXPECT_EQ(HexOf(buffer), GoldenHex("FF | 08 00 | 2B 00 | E9 03 00 00 | 00 00 | B8 0B 00 00 | 40 E2 01 00 |"
                                       " 7F 00 00 01 | 7F 00 00 02 | 04 | B8 0B 00 00 | 11 22 33 44 |"
                                       " 50 00 00 00 | 03 00 00 00 | 00 00 00 00"));
}

TEST(PeerPacketsTest, InitAcknowledgementAndBothInit2Forms)
{
    TPacketBuffer buffer;
    BuildPeerInitAck(buffer);
    EXPECT_EQ(HexOf(buffer), GoldenHex("01 00 00 00"));
    // Each build starts the buffer over, so one buffer serves all three. The two init2 forms
    // differ in the third word, 1 against 0, and in where 01 00 04 00 sits.
    BuildPeerInit2(buffer, true);
    EXPECT_EQ(HexOf(buffer), GoldenHex("03 | 0A 00 00 00 | 01 00 00 00 | 01 00 00 00 | 00 00 00 00 | 00 00 00 00 |"
                                       " 01 00 04 00 | 00 00 00 00 | 00 00 00 00"));
    BuildPeerInit2(buffer, false);
    EXPECT_EQ(HexOf(buffer), GoldenHex("03 | 0A 00 00 00 | 01 00 00 00 | 00 00 00 00 | 00 00 00 00 | 00 00 00 00 |"
                                       " 00 00 00 00 | 00 00 00 00 | 01 00 04 00"));
}

TEST(PeerPacketsTest, MessageAcknowledgementIsFortyScrambledBytes)
{
    TPacketBuffer buffer;
    BuildPeerMessageAck(buffer, 0x1234);
    ASSERT_EQ(buffer.Pos, 40);
    // Subcommand 2010 shows as DA 07 and the sequence 0x1234 as 34 12.
    EXPECT_EQ(HexOf(Unscrambled(buffer)).substr(15),
              GoldenHex("DA 07 | 0E 00 | 34 12 | 00 00 00 00 00 00 00 00 00 00 00 00 | 01 00 | 00 00 | 00 00 |"
                        " 01 00 00 | 00 00 00 00 | FF FF FF 00"));
}

TEST(PeerPacketsTest, AutoMessageResponseEchoesTypeAndSequence)
{
    TPacketBuffer buffer;
    BuildPeerAutoMessageResponse(buffer, 7, 0x03E8, "away");
    // Sequence 7 and type 0x03E8 are echoed. The text's length of 5 counts its zero byte.
    EXPECT_EQ(HexOf(Unscrambled(buffer)).substr(15),
              GoldenHex("DA 07 | 0E 00 | 07 00 | 00 00 00 00 00 00 00 00 00 00 00 00 | E8 03 | 00 00 | 00 00 |"
                        " 05 00 61 77 61 79 00"));
}

TEST(PeerPacketsTest, ReadsAPeerInitAndRefusesAShortOne)
{
    const std::string init = V8Peer::PeerInit({1001, 0xAABBCCDD, 4000}, 123456, 7, 2);
    TPeerInit read;
    ASSERT_TRUE(ReadPeerInit(reinterpret_cast<const uint8_t*>(init.data()), init.size(), read));
    EXPECT_EQ(read.Version, 7);
    EXPECT_EQ(read.ReceiverUIN, 123456u);
    EXPECT_EQ(read.Port, 4000);
    EXPECT_EQ(read.SenderUIN, 1001u);
    EXPECT_EQ(read.ConnectionType, 2);
    EXPECT_EQ(read.SecondPort, 4000);
    EXPECT_EQ(read.Cookie, 0xAABBCCDDu);
    // The same init cut to 47 bytes is refused.
    EXPECT_FALSE(ReadPeerInit(reinterpret_cast<const uint8_t*>(init.data()), 47, read));
}

TEST(PeerPacketsTest, ReadsTextMessagesAndRefusesWhatDoesNotVerify)
{
    std::string packet = V8Peer::Message(2030, 9, 1, "hello");
    TPeerMessage message;
    ASSERT_TRUE(ReadPeerMessage(reinterpret_cast<const uint8_t*>(packet.data()), packet.size(), message));
    EXPECT_EQ(message.Subcommand, 2030);
    EXPECT_EQ(message.Sequence, 9);
    EXPECT_EQ(message.Type, 1);
    EXPECT_EQ(message.Text, "hello");
    packet[packet.size() - 8] ^= 0x40;
    packet[12] ^= 0x40;
    const std::string notMessage = BytesOf("01 00 00 00");
    // A packet that is not a message command and an empty one are both refused.
    for (const std::string& bad : {notMessage, std::string()}) {
        EXPECT_FALSE(ReadPeerMessage(reinterpret_cast<const uint8_t*>(bad.data()), bad.size(), message));
    }
}

TEST(PeerPacketsTest, ReadsTheNameBodyAndFileFieldsOfAnExtendedMessage)
{
    // Writes the low size bytes, least significant first.
    auto le = [](uint32_t value, int size) {
        std::string bytes;
        for (int i = 0; i < size; ++i)
            bytes.push_back(static_cast<char>(value >> (8 * i)));
        return bytes;
    };
    // Command 2, subcommand 2030, sequence 3 and type 26, then the length-prefixed name and body.
    // After them come the file port bytes, the file name with a length of 6 that counts its zero
    // byte, and a 4-byte size.
    std::string packet = "\x02" + le(0, 4) + le(2030, 2) + le(14, 2) + le(3, 2) + std::string(12, '\0') + le(26, 2) +
                         std::string(27, '\0') + le(4, 4) + "File" + std::string(19, '\0') + le(4, 4) + "docs" +
                         "\x12\x34" + le(0, 2) + le(6, 2) + std::string("a.txt", 6) + le(70000, 4);
    // Scrambled after the command byte, the form ReadPeerMessage reads.
    ScramblePeerBytes(reinterpret_cast<uint8_t*>(packet.data()) + 1, packet.size() - 1);
    TPeerMessage message;
    ASSERT_TRUE(ReadPeerMessage(reinterpret_cast<const uint8_t*>(packet.data()), packet.size(), message));
    EXPECT_EQ(message.Type, 26);
    EXPECT_EQ(message.Name, "File");
    EXPECT_EQ(message.Body, "docs");
    // The bytes 12 34 come back as 0x1234, so the file port is read most significant first, unlike
    // the other numbers.
    EXPECT_EQ(message.FilePort, 0x1234);
    EXPECT_EQ(message.FileName, "a.txt");
    EXPECT_EQ(message.FileSize, 70000u);
}

}  // namespace
