/*
 * Checks the login and session-setup frame builders byte for byte against golden hex, plus the
 * password protection and the limits of oversized input. Each builder takes a packet buffer and a
 * FLAP sequence, writes one frame at the start of the buffer and advances the sequence by one.
 * Builders of information requests also take a counter that they write and then advance. Separate
 * tests cover the empty password, the proxy-dependent connection type byte and the lengths kept
 * true when data is cut to PacketCapacity.
 */
#include "icq/LoginPackets.h"

#include "support/PacketHex.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using parrox::test::BytesOf;
using parrox::test::GoldenHex;
using parrox::test::HexOf;

// The 51 bytes of login TLV 3, matching its declared length 0x33.
constexpr const char* ClientIdHex =
    "49 43 51 20 49 6E 63 2E 20 2D 20 50 72 6F 64 75 63 74 20 6F 66 20 49 43 51 20 28 54 4D 29 2E 32 "
    "30 30 31 62 2E 35 2E 31 35 2E 31 2E 33 36 33 34 2E 38 35";

// The 64 bytes of TLV 5 in the user-info frame, four entries of 16 bytes, matching its length
// 0x40.
constexpr const char* SentCapabilitiesHex =
    "09 46 13 44 4C 7F 11 D1 82 22 44 45 53 54 00 00  09 46 13 49 4C 7F 11 D1 82 22 44 45 53 54 00 00 "
    "97 B1 27 51 24 3C 43 34 AD 22 D6 AB F7 3F 14 92  2E 7A 64 75 FA DF 4D C8 88 6F EA 35 95 FD B6 DF";

struct BuilderCase {
    const char* name;
    // Each builder receives the buffer and the FLAP sequence, starting at 1.
    std::function<void(TPacketBuffer&, uint16_t&)> build;
    std::string golden;
};

class BuilderTest : public ::testing::TestWithParam<BuilderCase> {};

TEST_P(BuilderTest, BuildsTheFrameByteForByte)
{
    TPacketBuffer buffer;
    uint16_t flapSeq = 0x0001;
    GetParam().build(buffer, flapSeq);
    // HexOf covers the buffer up to its position, so extra bytes written past the golden frame
    // also fail.
    EXPECT_EQ(HexOf(buffer), GoldenHex(GetParam().golden));
    // Each builder writes exactly one frame, so the sequence goes from 1 to 2.
    EXPECT_EQ(flapSeq, 0x0002);
}

uint32_t Loopback()
{
    // The loopback address in network byte order; the status golden expects 7F 00 00 01 in the
    // address field.
    return htonl(INADDR_LOOPBACK);
}

// Worked values: the login UIN is sent as its decimal digits, and "abc" appears protected as 92 44
// E2, as in the password table cases. SetIdle writes 0x3C when away and 0 otherwise. List entries
// and the contact carry a one-byte length. In the information requests the UIN 123456 is
// little-endian 40 E2 01 00, the inner little-endian length is two less than the TLV length (0x0C
// gives 0A 00), and the request id is 00 01 00 02 only when the counter is 2.
INSTANTIATE_TEST_SUITE_P(Frames, BuilderTest, ::testing::Values(
    BuilderCase{"Login", [](auto& b, auto& s) { BuildLoginPacket(b, s, 123456, "abc"); },
                std::string("2A 01 00 01 00 7E | 00 00 00 01 | 00 01 00 06 31 32 33 34 35 36 | 00 02 00 03 92 44 E2 | "
                            "00 03 00 33 ") + ClientIdHex +
                    " | 00 16 00 02 01 0A | 00 17 00 02 00 05 | 00 18 00 02 00 0F | 00 19 00 02 00 01 | "
                    "00 1A 00 02 0E 32 | 00 14 00 04 00 00 00 55 | 00 0F 00 02 65 6E | 00 0E 00 02 75 73"},
    BuilderCase{"Cookie", [](auto& b, auto& s) { BuildCookiePacket(b, s, BytesOf("01 00 FF")); },
                "2A 01 00 01 00 0B | 00 00 00 01 | 00 06 00 03 01 00 FF"},
    BuilderCase{"Hello", BuildHelloPacket, "2A 01 00 01 00 04 | 00 00 00 01"},
    BuilderCase{"EmptySignOn", BuildEmptySignOnFrame, "2A 01 00 01 00 00"},
    BuilderCase{"SignOff", BuildSignOffFrame, "2A 04 00 01 00 00"},
    BuilderCase{"KeepAlive", BuildKeepAliveFrame, "2A 05 00 01 00 00"},
    BuilderCase{"FamilyVersions", BuildFamilyVersions,
                "2A 02 00 01 00 32 | 00 01 00 17 00 00 00 00 00 00 | 00 01 00 03 | 00 13 00 02 | 00 02 00 01 | "
                "00 03 00 01 | 00 15 00 01 | 00 04 00 01 | 00 06 00 01 | 00 09 00 01 | 00 0A 00 01 | 00 0B 00 01"},
    BuilderCase{"RateRequest", BuildRateRequest, "2A 02 00 01 00 0A | 00 01 00 06 00 00 00 00 00 00"},
    BuilderCase{"RateAck", BuildRateAck,
                "2A 02 00 01 00 14 | 00 01 00 08 00 00 00 00 00 00 | 00 01 00 02 00 03 00 04 00 05"},
    BuilderCase{"OwnInfoRequest", BuildOwnInfoRequest, "2A 02 00 01 00 0A | 00 01 00 0E 00 00 00 00 00 00"},
    BuilderCase{"LocationRights", BuildLocationRightsRequest, "2A 02 00 01 00 0A | 00 02 00 02 00 00 00 00 00 00"},
    BuilderCase{"BuddyRights", BuildBuddyRightsRequest, "2A 02 00 01 00 0A | 00 03 00 02 00 00 00 00 00 00"},
    BuilderCase{"MessageParamsRequest", BuildMessageParamsRequest,
                "2A 02 00 01 00 0A | 00 04 00 04 00 00 00 00 00 00"},
    BuilderCase{"PrivacyRights", BuildPrivacyRightsRequest, "2A 02 00 01 00 0A | 00 09 00 02 00 00 00 00 00 00"},
    BuilderCase{"SetMessageParams", BuildSetMessageParams,
                "2A 02 00 01 00 1A | 00 04 00 02 00 00 00 00 00 00 | 00 00 00 00 00 03 | 1F 40 | 03 E7 | 03 E7 | "
                "00 00 00 00"},
    BuilderCase{"SetUserInfo", BuildSetUserInfo,
                std::string("2A 02 00 01 00 4E | 00 02 00 04 00 00 00 00 00 00 | 00 05 00 40 ") + SentCapabilitiesHex},
    BuilderCase{"AddContact", [](auto& b, auto& s) { BuildAddContact(b, s, "123456"); },
                "2A 02 00 01 00 11 | 00 03 00 04 00 00 00 00 00 00 | 06 31 32 33 34 35 36"},
    BuilderCase{"VisibleList", [](auto& b, auto& s) { BuildVisibleList(b, s, {"1", "22"}); },
                "2A 02 00 01 00 0F | 00 09 00 05 00 00 00 00 00 00 | 01 31 | 02 32 32"},
    BuilderCase{"InvisibleListEmpty", [](auto& b, auto& s) { BuildInvisibleList(b, s, {}); },
                "2A 02 00 01 00 0A | 00 09 00 07 00 00 00 00 00 00"},
    BuilderCase{"SetIdleAway", [](auto& b, auto& s) { BuildSetIdle(b, s, true); },
                "2A 02 00 01 00 0E | 00 01 00 11 00 00 00 00 00 00 | 00 00 00 3C"},
    BuilderCase{"SetIdleActive", [](auto& b, auto& s) { BuildSetIdle(b, s, false); },
                "2A 02 00 01 00 0E | 00 01 00 11 00 00 00 00 00 00 | 00 00 00 00"},
    BuilderCase{"SetStatus",
                [](auto& b, auto& s) { BuildSetStatus(b, s, 0x00080001, Loopback(), P_NONE, 0x11223344, 0x1234); },
                "2A 02 00 01 00 41 | 00 01 00 1E 00 00 00 00 00 00 | 00 06 00 04 00 08 00 01 | 00 08 00 02 00 00 | "
                "00 0C 00 25 | 7F 00 00 01 | 00 00 12 34 | 04 | 00 08 | 11 22 33 44 | 00 00 00 50 | 00 00 00 03 | "
                "00 00 00 00 | 00 00 00 00 | 00 00 00 00 | 00 00"},
    BuilderCase{"ClientReady", BuildClientReady,
                "2A 02 00 01 00 5A | 00 01 00 02 00 00 00 00 00 00 | "
                "00 01 00 03 01 10 04 7B | 00 13 00 02 01 10 04 7B | 00 02 00 01 01 01 04 7B | "
                "00 03 00 01 01 10 04 7B | 00 15 00 01 01 10 04 7B | 00 04 00 01 01 10 04 7B | "
                "00 06 00 01 01 10 04 7B | 00 09 00 01 01 10 04 7B | 00 0A 00 01 01 10 04 7B | "
                "00 0B 00 01 01 10 04 7B"},
    BuilderCase{"InfoRequest",
                [](auto& b, auto& s) {
                    // The counter is written as 05 00 before it is advanced.
                    uint16_t metaSeq = 5;
                    BuildInfoRequest(b, s, 123456, 0x07D0, metaSeq, "\xAA\xBB", 2);
                },
                "2A 02 00 01 00 1A | 00 15 00 02 00 00 00 00 00 00 | 00 01 00 0C | "
                "0A 00 | 40 E2 01 00 | D0 07 | 05 00 | AA BB"},
    BuilderCase{"StoredMessagesRequest",
                [](auto& b, auto& s) {
                    // A counter of 2 makes the builder use the request id 00 01 00 02 in place of
                    // zeros.
                    uint16_t metaSeq = 2;
                    BuildStoredMessagesRequest(b, s, 123456, metaSeq);
                },
                "2A 02 00 01 00 18 | 00 15 00 02 00 00 00 01 00 02 | 00 01 00 0A | "
                "08 00 | 40 E2 01 00 | 3C 00 | 02 00"},
    BuilderCase{"DeleteOfflineMessages",
                [](auto& b, auto& s) {
                    uint16_t metaSeq = 2;
                    BuildDeleteOfflineMessages(b, s, 123456, metaSeq);
                },
                "2A 02 00 01 00 18 | 00 15 00 02 00 00 00 01 00 02 | 00 01 00 0A | "
                "08 00 | 40 E2 01 00 | 3E 00 | 02 00"},
    BuilderCase{"Registration", [](auto& b, auto& s) { BuildRegistrationRequest(b, s, "ab"); },
                "2A 02 00 01 00 43 | 00 17 00 04 00 00 00 00 00 00 | 00 01 00 35 | "
                "00 00 00 00 | 28 00 03 00 | 00 00 00 00 | 00 00 00 00 | 9E 27 00 00 | 9E 27 00 00 | "
                "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 | 03 00 61 62 00 | 9E 27 00 00 | 00 00 | 03 02"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LoginPacketTest, EmptyPasswordGivesAnEmptyTlv)
{
    TPacketBuffer buffer;
    uint16_t flapSeq = 0;
    // The ten-digit UIN adds four bytes and the empty password removes three, so the FLAP length
    // is 0x7E + 4 - 3 = 0x7F; the starting sequence 0 appears as 00 00.
    BuildLoginPacket(buffer, flapSeq, 4000000000u, "");
    EXPECT_TRUE(HexOf(buffer).starts_with(GoldenHex(
        "2A 01 00 00 00 7F | 00 00 00 01 | 00 01 00 0A 34 30 30 30 30 30 30 30 30 30 | 00 02 00 00 | 00 03 00 33")))
        << HexOf(buffer);
}

struct PasswordCase {
    std::string password;
    std::string protectedHex;
};

class ProtectPasswordTest : public ::testing::TestWithParam<PasswordCase> {};

// A 16-byte table is combined with the password by XOR, and the password keeps its length.
TEST_P(ProtectPasswordTest, CombinesWithTheTable)
{
    std::string password = GetParam().password;
    ProtectPassword(password);
    EXPECT_EQ(HexOf(password), GoldenHex(GetParam().protectedHex));
}

// Sixteen zero bytes give back the table itself, which repeats every 16 bytes: 'a' (0x61) with its
// first entry 0xF3 gives 0x92, and the 17th byte 'q' (0x71) gives 0x82 from that same entry.
INSTANTIATE_TEST_SUITE_P(Passwords, ProtectPasswordTest, ::testing::Values(
    PasswordCase{"", ""},
    PasswordCase{"abc", "92 44 E2"},
    PasswordCase{std::string(16, '\0'), "F3 26 81 C4 39 86 DB 92 71 A3 B9 E6 53 7A 95 7C"},
    PasswordCase{"abcdefghijklmnopqr", "92 44 E2 A0 5C E0 BC FA 18 C9 D2 8A 3E 14 FA 0C | 82 54"}));

struct ConnectionTypeCase {
    TProxyType proxyType;
    const char* typeByte;
};

class DirectConnectionBlockTest : public ::testing::TestWithParam<ConnectionTypeCase> {};

TEST_P(DirectConnectionBlockTest, KeepsItsLayoutForEveryProxyKind)
{
    TPacketBuffer buffer;
    uint16_t flapSeq = 0;
    // Zero status, address, cookie and port make the block start with a fixed pattern that can be
    // searched for whatever the proxy type.
    BuildSetStatus(buffer, flapSeq, 0, 0, GetParam().proxyType, 0, 0);
    const std::string hex = HexOf(buffer);
    const std::string blockStart = GoldenHex("00 0C 00 25 | 00 00 00 00 | 00 00 00 00");
    const std::size_t at = hex.find(blockStart);
    ASSERT_NE(at, std::string::npos);
    // The pattern ends after the port bytes; skipping one more character passes the space between
    // hex bytes, leaving the connection type byte.
    EXPECT_EQ(hex.substr(at + blockStart.size() + 1, 2), GetParam().typeByte);
    // FLAP header, SNAC header, the two small TLVs of 8 and 6 bytes, then the block's 4-byte
    // header and 37 bytes: 71 bytes for every proxy type.
    EXPECT_EQ(buffer.Pos, 6 + 10 + 8 + 6 + 4 + 37);
}

INSTANTIATE_TEST_SUITE_P(ProxyKinds, DirectConnectionBlockTest, ::testing::Values(
    ConnectionTypeCase{P_NONE, "04"}, ConnectionTypeCase{P_SOCKS4, "02"}, ConnectionTypeCase{P_SOCKS5, "02"},
    ConnectionTypeCase{P_HTTPS, "01"}, ConnectionTypeCase{P_HTTP, "01"}));

TEST(InfoRequestTest, AdvancesTheCounterAndUsesTheSpecialIdOnlyForTwo)
{
    TPacketBuffer buffer;
    uint16_t flapSeq = 0;
    uint16_t metaSeq = 2;
    // Each build starts the buffer afresh, so only the second frame, with FLAP sequence 1, remains
    // to compare.
    BuildDeleteOfflineMessages(buffer, flapSeq, 123456, metaSeq);
    EXPECT_EQ(metaSeq, 3);
    BuildDeleteOfflineMessages(buffer, flapSeq, 123456, metaSeq);
    EXPECT_EQ(metaSeq, 4);
    // The counter is written before it is advanced: 2 becomes 3, then 3 is written and becomes 4,
    // and with 3 the request id is all zeros.
    EXPECT_EQ(HexOf(buffer), GoldenHex("2A 02 00 01 00 18 | 00 15 00 02 00 00 00 00 00 00 | 00 01 00 0A | "
                                       "08 00 | 40 E2 01 00 | 3E 00 | 03 00"));
}

TEST(InfoRequestTest, OversizedDataKeepsEveryLengthTrue)
{
    const std::string data(9000, 'd');
    TPacketBuffer buffer;
    uint16_t flapSeq = 0;
    uint16_t metaSeq = 7;
    // Data longer than the buffer must be cut so that the frame ends exactly at PacketCapacity.
    BuildInfoRequest(buffer, flapSeq, 1, 0x0FA0, metaSeq, data.data(), data.size());
    ASSERT_EQ(buffer.Pos, PacketCapacity);
    TPacketBuffer frame;
    LoadPacket(frame, buffer.Data, buffer.Pos);
    // Offset 4 is the FLAP length, which counts everything after the FLAP header.
    frame.Pos = 4;
    EXPECT_EQ(ReadIntBE(frame, 2), uint32_t(PacketCapacity - FlapHeaderSize));
    // The TLV length follows the FLAP and SNAC headers and the TLV type; it counts the bytes after
    // offset 20, and the little-endian length read next counts those after offset 22.
    frame.Pos = FlapHeaderSize + SnacHeaderSize + 2;
    EXPECT_EQ(ReadIntBE(frame, 2), uint32_t(PacketCapacity - 20));
    EXPECT_EQ(ReadIntLE(frame, 2), uint32_t(PacketCapacity - 22));
}

TEST(RegistrationTest, OversizedPasswordKeepsTheBlockWhole)
{
    TPacketBuffer buffer;
    uint16_t flapSeq = 0;
    // A password longer than the buffer is shortened so the fixed trailing fields still fit.
    BuildRegistrationRequest(buffer, flapSeq, std::string(9000, 'p'));
    ASSERT_EQ(buffer.Pos, PacketCapacity);
    // The last nine bytes must be the password's terminating zero and the fields after it, as in
    // the Registration golden.
    EXPECT_EQ(HexOf(std::string(reinterpret_cast<char*>(buffer.Data + PacketCapacity - 9), 9)),
              GoldenHex("00 | 9E 27 00 00 | 00 00 | 03 02"));
}

}  // namespace
