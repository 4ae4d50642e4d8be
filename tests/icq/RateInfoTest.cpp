/*
 * Tests the decoding of rate-class tables and rate-change notices from hex goldens. Decode and
 * DecodeChange turn each golden into bytes and hand them to the decoders. Each test then checks
 * the classes, the member SNACs and DropReason in the record that comes back. Both class layouts
 * are covered: one with a trailing four-byte time and one-byte state, and one without them. Any
 * input that fits neither layout must come back with a drop reason and no classes.
 */
#include "icq/RateInfo.h"

#include "support/PacketHex.h"
#include "wire/ProtocolConstants.h"

#include <gtest/gtest.h>

#include <string>

namespace parrox::test {
namespace {

// Class 1 with the classic values (window 80, clear 2500, alert 2000, limit 1500, disconnect 800,
// current 3433, maximum 6000), 16 ms since its last SNAC, state 0.
constexpr const char* ClassicClass =
    "00 01 | 00 00 00 50 | 00 00 09 C4 | 00 00 07 D0 | 00 00 05 DC | 00 00 03 20 | 00 00 0D 69 | 00 00 17 70 | "
    "00 00 00 10 | 00";
// The same class without the time and state, so it is 30 bytes instead of 35. The decoder must
// then report LastTime as 0.
constexpr const char* ClassicClassWithoutTime =
    "00 01 | 00 00 00 50 | 00 00 09 C4 | 00 00 07 D0 | 00 00 05 DC | 00 00 03 20 | 00 00 0D 69 | 00 00 17 70";
// Class 2: window 10, clear 3000, alert 2000, limit 1000, disconnect 500, current and maximum 4000.
constexpr const char* SecondClass =
    "00 02 | 00 00 00 0A | 00 00 0B B8 | 00 00 07 D0 | 00 00 03 E8 | 00 00 01 F4 | 00 00 0F A0 | 00 00 0F A0 | "
    "00 00 00 00 | 01";
constexpr const char* SecondClassWithoutTime =
    "00 02 | 00 00 00 0A | 00 00 0B B8 | 00 00 07 D0 | 00 00 03 E8 | 00 00 01 F4 | 00 00 0F A0 | 00 00 0F A0";
// A ten-byte SNAC header whose flag bytes are zero, so no leading block comes before the class
// count.
constexpr const char* RatesHeader = "00 01 00 07 00 00 00 00 00 00 | ";
// Class 1 holds the message SNAC and its acknowledgement, class 2 the information request.
constexpr const char* Members = "00 01 | 00 02 | 00 04 00 06 | 00 04 00 0B | 00 02 | 00 01 | 00 15 00 02";

// The bytes string outlives the call, so the decoder's pointer stays valid while it reads.
TRateInfo Decode(const std::string& golden)
{
    const std::string bytes = BytesOf(golden);
    return DecodeRateInfo(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

TRateChange DecodeChange(const std::string& golden)
{
    const std::string bytes = BytesOf(golden);
    return DecodeRateChange(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// lastTime is a parameter because the full layout carries 16 and the short layout leaves 0.
void ExpectClassicClass(const TRateClass& c, uint32_t lastTime)
{
    EXPECT_EQ(c.Id, 1);
    EXPECT_EQ(c.WindowSize, 80u);
    EXPECT_EQ(c.ClearLevel, 2500u);
    EXPECT_EQ(c.AlertLevel, 2000u);
    EXPECT_EQ(c.LimitLevel, 1500u);
    EXPECT_EQ(c.DisconnectLevel, 800u);
    EXPECT_EQ(c.CurrentLevel, 3433u);
    EXPECT_EQ(c.MaxLevel, 6000u);
    EXPECT_EQ(c.LastTime, lastTime);
    EXPECT_EQ(c.State, 0);
}

// The members come in listed order: two SNACs bound to class 1, then one bound to class 2.
void ExpectClassicMembers(const TRateInfo& info)
{
    ASSERT_EQ(info.Members.size(), 3u);
    EXPECT_EQ(info.Members[0].Snac, SnacSendMessage);
    EXPECT_EQ(info.Members[0].ClassId, 1);
    EXPECT_EQ(info.Members[1].Snac, SnacMessageAck);
    EXPECT_EQ(info.Members[1].ClassId, 1);
    EXPECT_EQ(info.Members[2].Snac, SnacInfoRequest);
    EXPECT_EQ(info.Members[2].ClassId, 2);
}

TEST(RateInfoDecoder, ReadsClassesWithTimeAndStateAndTheirMembers)
{
    const TRateInfo info =
        Decode(std::string(RatesHeader) + "00 02 | " + ClassicClass + " | " + SecondClass + " | " + Members);
    ASSERT_EQ(info.DropReason, nullptr);
    ASSERT_EQ(info.Classes.size(), 2u);
    ExpectClassicClass(info.Classes[0], 16);
    EXPECT_EQ(info.Classes[1].Id, 2);
    EXPECT_EQ(info.Classes[1].WindowSize, 10u);
    EXPECT_EQ(info.Classes[1].DisconnectLevel, 500u);
    EXPECT_EQ(info.Classes[1].MaxLevel, 4000u);
    EXPECT_EQ(info.Classes[1].State, 1);
    ExpectClassicMembers(info);
}

// With two 30-byte classes the member lists start 10 bytes earlier than in the full layout. The
// decoder must still find them and read the same members.
TEST(RateInfoDecoder, ReadsTheLayoutWithoutTimeAndState)
{
    const TRateInfo info = Decode(std::string(RatesHeader) + "00 02 | " + ClassicClassWithoutTime + " | " +
                                  SecondClassWithoutTime + " | " + Members);
    ASSERT_EQ(info.DropReason, nullptr);
    ASSERT_EQ(info.Classes.size(), 2u);
    ExpectClassicClass(info.Classes[0], 0);
    EXPECT_EQ(info.Classes[1].MaxLevel, 4000u);
    ExpectClassicMembers(info);
}

TEST(RateInfoDecoder, SkipsTheLeadingBlockThatTheFlagsAnnounce)
{
    // The set high flag bit announces a leading block: a length of 6, then six bytes that the
    // decoder skips before the class count.
    const TRateInfo info = Decode(std::string("00 01 00 07 80 00 00 00 00 00 | 00 06 | 00 01 00 02 00 03 | ") +
                                  "00 02 | " + ClassicClass + " | " + SecondClass + " | " + Members);
    ASSERT_EQ(info.DropReason, nullptr);
    ASSERT_EQ(info.Classes.size(), 2u);
    ExpectClassicMembers(info);
}

// A count of zero with nothing after it is a valid table, not a fault.
TEST(RateInfoDecoder, NoClassesIsNoLimit)
{
    const TRateInfo info = Decode(std::string(RatesHeader) + "00 00");
    EXPECT_EQ(info.DropReason, nullptr);
    EXPECT_TRUE(info.Classes.empty());
    EXPECT_TRUE(info.Members.empty());
}

struct BrokenRates {
    const char* Name;
    std::string Golden;
};

// Each parameter is one broken table, named after its fault so that a failure shows which rule
// broke.
class RateInfoDecoderDrops : public ::testing::TestWithParam<BrokenRates> {};

// Whatever the fault, the record holds no class at all: a half-read table would limit the wrong SNACs.
TEST_P(RateInfoDecoderDrops, WhatFitsNeitherLayout)
{
    const TRateInfo info = Decode(GetParam().Golden);
    EXPECT_NE(info.DropReason, nullptr);
    EXPECT_TRUE(info.Classes.empty());
    EXPECT_TRUE(info.Members.empty());
}

// The faults are: a cut class, three classes announced but two present, members for class 7, which
// was never announced, a member count of 3 with one SNAC, a stray byte after the lists, a leading
// block longer than what follows, and a 39-byte class that fits neither 30 nor 35.
INSTANTIATE_TEST_SUITE_P(
    Faults, RateInfoDecoderDrops,
    ::testing::Values(BrokenRates{"HeaderOnly", "00 01 00 07 00 00 00 00 00 00"},
                      BrokenRates{"ClassCutShort", std::string(RatesHeader) + "00 01 | 00 01 | 00 00 00 50 | 00 00"},
                      BrokenRates{"MoreClassesThanBytes", std::string(RatesHeader) + "00 03 | " + ClassicClass +
                                                              " | " + SecondClass + " | " + Members},
                      BrokenRates{"MembersOfAnUnannouncedClass", std::string(RatesHeader) + "00 01 | " + ClassicClass +
                                                                     " | 00 07 | 00 01 | 00 04 00 06"},
                      BrokenRates{"MemberListRunsPastTheEnd", std::string(RatesHeader) + "00 01 | " + ClassicClass +
                                                                  " | 00 01 | 00 03 | 00 04 00 06"},
                      BrokenRates{"BytesAfterTheLists", std::string(RatesHeader) + "00 01 | " + ClassicClass +
                                                            " | 00 01 | 00 01 | 00 04 00 06 | 00"},
                      BrokenRates{"LeadingBlockPastTheEnd", "00 01 00 07 80 00 00 00 00 00 | 00 40 | 00 01"},
                      BrokenRates{"AnExtraWordInEveryClass",
                                  std::string(RatesHeader) + "00 01 | 00 01 | 00 00 00 50 | 00 00 09 C4 | 00 00 07 D0 | "
                                                             "00 00 05 DC | 00 00 03 20 | 00 00 17 70 | 00 00 17 70 | "
                                                             "00 00 00 00 | 00 00 00 00 | 00 | 00 01 | 00 00"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(RateChangeDecoder, ReadsTheCodeAndTheClass)
{
    // The word before the class is the change code; here 2 must map to RateChangeWarning.
    const TRateChange change = DecodeChange(std::string("00 01 00 0A 00 00 00 00 00 00 | 00 02 | ") + ClassicClass);
    ASSERT_EQ(change.DropReason, nullptr);
    EXPECT_EQ(change.Code, RateChangeWarning);
    ExpectClassicClass(change.Class, 16);
}

TEST(RateChangeDecoder, ReadsAClassWithoutTimeAndState)
{
    // Code 4 must map to RateChangeClear, and the short layout must still yield the whole class.
    const TRateChange change =
        DecodeChange(std::string("00 01 00 0A 00 00 00 00 00 00 | 00 04 | ") + ClassicClassWithoutTime);
    ASSERT_EQ(change.DropReason, nullptr);
    EXPECT_EQ(change.Code, RateChangeClear);
    ExpectClassicClass(change.Class, 0);
}

TEST(RateChangeDecoder, DropsANoticeWithoutAWholeClass)
{
    // The three goldens are: only the header, a code with no class, and a class cut off after its
    // clear level.
    for (const char* golden : {"00 01 00 0A 00 00 00 00 00 00", "00 01 00 0A 00 00 00 00 00 00 | 00 03",
                               "00 01 00 0A 00 00 00 00 00 00 | 00 03 | 00 01 | 00 00 00 50 | 00 00 09 C4"}) {
        const TRateChange change = DecodeChange(golden);
        EXPECT_NE(change.DropReason, nullptr) << golden;
        // Id 0 shows that no part of a cut class is kept.
        EXPECT_EQ(change.Class.Id, 0) << golden;
    }
}

}  // namespace
}  // namespace parrox::test
