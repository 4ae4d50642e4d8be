/*
 * Checks two sets of wire constants: that NormalizeStatus folds raw 32-bit status words into a
 * single status value, and that the capability table yields the expected identifier bytes, lengths
 * and names. Status cases run as one parameterized suite, while the capability checks compare hex
 * text built from CapabilityBytes against GoldenHex strings.
 */
#include "wire/ProtocolConstants.h"

#include "support/PacketHex.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using parrox::test::GoldenHex;
using parrox::test::HexOf;

// One raw status word paired with the single status value that NormalizeStatus must return for it.
struct StatusCase {
    uint32_t status;
    uint32_t normalized;
};

class NormalizeStatusTest : public ::testing::TestWithParam<StatusCase> {};

TEST_P(NormalizeStatusTest, ReducesToOneStatusValue)
{
    EXPECT_EQ(NormalizeStatus(GetParam().status), GetParam().normalized);
}

// The cases pin down the edges: a zero high word with low bits 0x02 still reads as online, as do
// the birthday flag alone and 0xFFFF0000, while 0xFFFFFFFE gives occupied and only 0xFFFFFFFF
// gives offline.
INSTANTIATE_TEST_SUITE_P(Words, NormalizeStatusTest, ::testing::Values(
    StatusCase{0x00000000, StatusOnline},
    StatusCase{0x00080001, StatusAway},
    StatusCase{0x00000012, StatusOccupied},
    StatusCase{0x00000110, StatusOccupied},
    StatusCase{0x00000120, StatusInvisible},
    StatusCase{0x00000004, StatusNotAvailable},
    StatusCase{0x00000005, StatusNotAvailable},
    StatusCase{0x00000011, StatusOccupied},
    StatusCase{0x00000013, StatusDoNotDisturb},
    StatusCase{0x00000033, StatusDoNotDisturb},
    StatusCase{0x00000020, StatusFreeForChat},
    StatusCase{0x00000002, StatusOnline},
    StatusCase{StatusFlagBirthday, StatusOnline},
    StatusCase{0xFFFF0000, StatusOnline},
    StatusCase{0xFFFFFFFE, StatusOccupied},
    StatusCase{0xFFFFFFFF, StatusOffline}));

// Copies the capability bytes into a string so that HexOf can format them in the same layout
// GoldenHex produces.
std::string CapabilityHex(TCapability capability)
{
    const auto bytes = CapabilityBytes(capability);
    return HexOf(std::string(bytes.begin(), bytes.end()));
}

TEST(CapabilityTableTest, SentIdentifiersAreTheServiceOnes)
{
    EXPECT_EQ(CapabilityHex(CAP_AIM_ISICQ), GoldenHex("09 46 13 44 4C 7F 11 D1 82 22 44 45 53 54 00 00"));
    EXPECT_EQ(CapabilityHex(CAP_AIM_SERVERRELAY), GoldenHex("09 46 13 49 4C 7F 11 D1 82 22 44 45 53 54 00 00"));
    EXPECT_EQ(CapabilityHex(CAP_RTFMSGS), GoldenHex("97 B1 27 51 24 3C 43 34 AD 22 D6 AB F7 3F 14 92"));
    EXPECT_EQ(CapabilityHex(CAP_IS_2001), GoldenHex("2E 7A 64 75 FA DF 4D C8 88 6F EA 35 95 FD B6 DF"));
}

// Some signatures are shorter than 16 bytes, and CapabilityBytes must return them at their own
// length (12 or 15) rather than padded.
TEST(CapabilityTableTest, ShortSignaturesKeepTheirLength)
{
    EXPECT_EQ(CapabilityBytes(CAP_MICQ).size(), 12u);
    EXPECT_EQ(CapabilityBytes(CAP_SIM).size(), 15u);
    EXPECT_EQ(CapabilityBytes(CAP_SIMNEW).size(), 12u);
    // The table is indexed by the capability value, and Name holds the enumerator's own spelling.
    EXPECT_EQ(CapabilityTable[CAP_KXICQ].Name, "CAP_KXICQ");
    EXPECT_EQ(CapabilityTable[CAP_AIM_VOICE].Name, "CAP_AIM_VOICE");
}

}  // namespace
