/*
 * Tests the peer scrambling routines, which work in place on everything after a packet's leading
 * command byte. Each test scrambles a buffer with ScramblePeerBytes and then either compares it
 * with golden bytes or checks whether UnscramblePeerBytes accepts it and restores the plain bytes.
 * The cases cover one known packet, a sweep of lengths and random values, altered and cut-short
 * packets, and a packet too short to scramble.
 */
#include "direct/PeerScramble.h"

#include "support/PacketHex.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using parrox::test::BytesOf;
using parrox::test::GoldenHex;
using parrox::test::HexOf;

const char* const PlainAck =
    "02 | 00 00 00 00 | DA 07 | 0E 00 | 34 12 | 00 00 00 00 00 00 00 00 00 00 00 00 | 01 00 | 00 00 | 00 00 |"
    " 01 00 00 | 00 00 00 00 | FF FF FF 00";

// Skips the command byte, which is never scrambled; for that reason every caller passes the packet
// size minus one.
uint8_t* AfterCommand(std::string& packet)
{
    return reinterpret_cast<uint8_t*>(packet.data()) + 1;
}

// Worked out by hand from the key table: checked byte M = 10 + 1000 mod 29 = 24, X2 = 300 mod 220 = 80,
// check word C2F18A85, key = K × 39 + check = 8365F85D; the words at 0, 4 and 8 (offsets below
// (39 + 3) div 4 = 10) are xored with key + T[0], key + T[4], key + T[8], then the check word is stored.
TEST(PeerScrambleTest, KnownPacketMatchesTheHandScrambledBytes)
{
    std::string packet = BytesOf(PlainAck);
    ScramblePeerBytes(AfterCommand(packet), packet.size() - 1, 1000, 300);
    EXPECT_EQ(HexOf(packet),
              GoldenHex("02 | 85 8A F1 C2 | 64 FF | 6B 83 | F8 EA | 65 83 00 00 00 00 00 00 00 00 00 00 | 01 00 |"
                        " 00 00 | 00 00 | 01 00 00 | 00 00 00 00 | FF FF FF 00"));
    ASSERT_TRUE(UnscramblePeerBytes(AfterCommand(packet), packet.size() - 1));
    // Only bytes from offset 5 on are compared, because the four bytes after the command now hold
    // the check word and are not put back.
    EXPECT_EQ(HexOf(packet.substr(5)), HexOf(BytesOf(PlainAck).substr(5)));
}

TEST(PeerScrambleTest, EveryLengthFromTwelveRoundTripsAndVerifies)
{
    // count is the length after the command byte, so whole packets run from 12 to 1101 bytes.
    for (uint32_t count = 11; count <= 1100; ++count) {
        std::string original(count + 1, '\0');
        // The filler starts at index 5 and leaves the four check-word bytes zero, since the final
        // comparison skips them anyway.
        for (uint32_t i = 5; i <= count; ++i)
            original[i] = static_cast<char>(i * 37 + count);
        // The second argument is derived from the first, so each count is tried with the pairs (0,
        // 0), (777, 259) and (65534, 21844).
        for (const uint32_t random : {0u, 777u, 65534u}) {
            std::string packet = original;
            ScramblePeerBytes(AfterCommand(packet), count, random, random / 3);
            ASSERT_TRUE(UnscramblePeerBytes(AfterCommand(packet), count)) << count << " " << random;
            ASSERT_EQ(packet.substr(5), original.substr(5)) << count;
        }
    }
}

TEST(PeerScrambleTest, AlteredOrShortPacketsDoNotVerify)
{
    std::string packet = BytesOf(PlainAck);
    ScramblePeerBytes(AfterCommand(packet), packet.size() - 1, 1000, 300);
    std::string altered = packet;
    altered[25] ^= 0x01;  // the checked byte
    EXPECT_FALSE(UnscramblePeerBytes(AfterCommand(altered), altered.size() - 1));
    // Thirty bytes leave 29 after the command, which UnscramblePeerBytes must refuse even though
    // the bytes it sees are otherwise unchanged.
    std::string shortened = packet.substr(0, 30);
    EXPECT_FALSE(UnscramblePeerBytes(AfterCommand(shortened), shortened.size() - 1));
    std::string tiny = BytesOf("02 00 00 00 00 DA 07 0E 00 34 12");
    EXPECT_FALSE(UnscramblePeerBytes(AfterCommand(tiny), tiny.size() - 1));
}

TEST(PeerScrambleTest, TooShortToScrambleIsLeftAlone)
{
    std::string packet = BytesOf("02 01 02 03 04 05 06 07 08 09 0A");
    // Ten bytes after the command, one fewer than the shortest length the round-trip sweep uses.
    ScramblePeerBytes(AfterCommand(packet), packet.size() - 1);
    EXPECT_EQ(HexOf(packet), GoldenHex("02 01 02 03 04 05 06 07 08 09 0A"));
}

}  // namespace
