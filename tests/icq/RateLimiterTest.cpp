#include "icq/RateLimiter.h"

#include "support/LogCapture.h"
#include "support/PacketHex.h"
#include "support/WaitUntil.h"
#include "wire/PacketBuffer.h"
#include "wire/ProtocolConstants.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace parrox::test {
namespace {

using Clock = TRateLimiter::Clock;
using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr uint32_t SnacUnlisted = SnacId(FamilyServerList, 0x0004);

TRateClass ClassicClass(uint16_t id = 1, uint32_t current = 6000)
{
    TRateClass c;
    c.Id = id;
    c.WindowSize = 80;
    c.ClearLevel = 2500;
    c.AlertLevel = 2000;
    c.LimitLevel = 1500;
    c.DisconnectLevel = 800;
    c.CurrentLevel = current;
    c.MaxLevel = 6000;
    return c;
}

// A class that lets nothing go for 400 s: level 0 and an alert level of 5000.
TRateClass ShutClass(uint16_t id)
{
    TRateClass c = ClassicClass(id, 0);
    c.AlertLevel = 5000;
    return c;
}

// A SNAC frame whose last byte tells the frames apart.
std::string Frame(uint32_t snac, char tag)
{
    std::string frame = BytesOf("2A 02 00 00 00 0B");
    frame += BytesOf("00 00 00 00 00 00 00 00 00 00");
    frame[6] = static_cast<char>(FamilyOf(snac) >> 8);
    frame[7] = static_cast<char>(FamilyOf(snac));
    frame[8] = static_cast<char>(SubTypeOf(snac) >> 8);
    frame[9] = static_cast<char>(SubTypeOf(snac));
    return frame + tag;
}

// A keeper over a clock that only the test moves; every frame it lets go is recorded by its tag.
class RateLimiterTest : public ::testing::Test {
protected:
    RateLimiterTest()
    {
        Keeper.OnRelease = [this](std::string& frame) { Released += frame.back(); };
    }

    void Start(std::vector<TRateClass> classes, std::vector<TRateMember> members = {})
    {
        TRateInfo info;
        info.Classes = std::move(classes);
        info.Members = std::move(members);
        Keeper.Start(info);
    }
    void Advance(milliseconds time)
    {
        Now += time;
        Keeper.ReleaseDue();
    }
    milliseconds UntilDue() const
    {
        return std::chrono::duration_cast<milliseconds>(*Keeper.NextDue() - Now);
    }

    Clock::time_point Now{seconds(1000)};
    TRateLimiter Keeper{[this] { return Now; }};
    std::string Released;
};

struct LevelCase {
    const char* Name;
    uint32_t Window;
    uint32_t Current;
    uint32_t Max;
    int64_t Elapsed;  // milliseconds between the start and the one SNAC
    uint32_t Expected;
};

class RateLevel : public RateLimiterTest, public ::testing::WithParamInterface<LevelCase> {};

// The server's integer arithmetic: ((window - 1) x level + elapsed) / window, rounded down, capped
// at the maximum. The alert level is 0 here, so the SNAC goes at once.
TEST_P(RateLevel, FollowsTheServersArithmetic)
{
    TRateClass c = ClassicClass(1, GetParam().Current);
    c.WindowSize = GetParam().Window;
    c.MaxLevel = GetParam().Max;
    c.AlertLevel = 0;
    Start({c});
    Now += milliseconds(GetParam().Elapsed);
    Keeper.Send(Frame(SnacSendMessage, 'a'));
    EXPECT_EQ(Released, "a");
    EXPECT_EQ(Keeper.Level(1), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    HandComputed, RateLevel,
    ::testing::Values(
        LevelCase{"FullAtOnce", 80, 6000, 6000, 0, 5925},                 // 79 x 6000 / 80
        LevelCase{"AtAlertAfterItsOwnWorth", 80, 2000, 6000, 2000, 2000},  // (158000 + 2000) / 80
        LevelCase{"AtAlertAtOnce", 80, 2000, 6000, 0, 1975},               // 158000 / 80
        LevelCase{"RoundsDown", 80, 1234, 6000, 57, 1219},                 // 97543 / 80 = 1219.3
        LevelCase{"SmallWindow", 3, 100, 6000, 1, 67},                     // 201 / 3
        LevelCase{"CappedAtTheMaximum", 80, 5990, 6000, 10000, 6000},      // 483210 / 80 = 6040
        LevelCase{"CurrentAboveMaximumStartsAtIt", 80, 9000, 6000, 0, 5925},
        LevelCase{"WindowOfOneIsTheElapsedTime", 1, 5000, 6000, 1500, 1500},
        LevelCase{"WindowOfZeroCountsAsOne", 0, 5000, 6000, 1500, 1500},
        // (2^32 - 2) x (2^32 - 1) + 1000 does not fit 32 bits; / (2^32 - 1) gives 2^32 - 2.
        LevelCase{"LargestValues", 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 1000, 0xFFFFFFFE}),
    [](const auto& info) { return std::string(info.param.Name); });

// From the maximum 86 SNACs go at once (the level falls 6000, 5925, 5850, ... 2007); the 87th would
// leave 1982, so it waits until 80 x 2001 - 79 x 2007 = 1527 ms have passed, and leaves 2001.
TEST_F(RateLimiterTest, ABurstGoesUntilTheAlertLevelThenWaitsTheExactTime)
{
    Start({ClassicClass()});
    for (int i = 0; i < 90; ++i)
        Keeper.Send(Frame(SnacSendMessage, 'x'));
    EXPECT_EQ(Released.size(), 86u);
    EXPECT_EQ(Keeper.Level(1), 2007u);
    EXPECT_EQ(Keeper.Waiting(), 4u);
    EXPECT_EQ(UntilDue(), milliseconds(1527));
    EXPECT_TRUE(Keeper.TimerActive());
    Advance(milliseconds(1526));
    EXPECT_EQ(Released.size(), 86u);
    Advance(milliseconds(1));
    EXPECT_EQ(Released.size(), 87u);
    EXPECT_EQ(Keeper.Level(1), 2001u);
    // At the alert level each SNAC is worth its own level in milliseconds: 80 x 2001 - 79 x 2001.
    EXPECT_EQ(UntilDue(), milliseconds(2001));
}

TEST_F(RateLimiterTest, EachClassCountsItsOwnSnacsAndUnlistedOnesCountInTheDefaultClass)
{
    Start({ClassicClass(1), ShutClass(2)}, {{SnacSendMessage, 1}, {SnacInfoRequest, 2}});
    Keeper.Send(Frame(SnacInfoRequest, 'i'));
    Keeper.Send(Frame(SnacSendMessage, 'm'));
    Keeper.Send(Frame(SnacUnlisted, 'u'));
    EXPECT_EQ(Released, "mu");
    EXPECT_EQ(Keeper.Level(1), 5850u);
    EXPECT_EQ(Keeper.Level(2), 0u);
    EXPECT_EQ(Keeper.Waiting(), 1u);
}

TEST_F(RateLimiterTest, WithoutClassOneTheFirstClassIsTheDefault)
{
    Start({ShutClass(3), ClassicClass(4)}, {{SnacSendMessage, 4}});
    Keeper.Send(Frame(SnacUnlisted, 'u'));
    Keeper.Send(Frame(SnacSendMessage, 'm'));
    EXPECT_EQ(Released, "m");
    EXPECT_EQ(Keeper.Waiting(), 1u);
}

TEST_F(RateLimiterTest, ANewerFrameToAContactReplacesTheOneThatWaitsAndSaysSo)
{
    LogCapture log("parrox.icq=true");
    Start({ShutClass(1)});
    Keeper.Send(Frame(SnacSendMessage, 'a'), 1001);
    Keeper.Send(Frame(SnacMessageAck, 'k'), 1001);  // another SNAC to the same contact: both wait
    Keeper.Send(Frame(SnacSendMessage, 'b'), 1001);
    Keeper.Send(Frame(SnacSendMessage, 'c'), 1002);
    EXPECT_EQ(Keeper.Waiting(), 3u);
    EXPECT_EQ(Keeper.Dropped(), 1u);
    EXPECT_TRUE(log.Has(QtWarningMsg, "SNAC (0x04, 0x06) to 1001 dropped: a newer one to the same contact replaces it"));
    Keeper.Start(TRateInfo{});  // limits lifted: what waits goes, in its order
    EXPECT_EQ(Released, "bkc");
}

// The class stays shut for 400 s; a reply is given up after 60, a frame for no contact never.
TEST_F(RateLimiterTest, AFrameForAContactIsDroppedAfterWaitingTheTimeout)
{
    LogCapture log("parrox.icq=true");
    Start({ShutClass(1)});
    Keeper.Send(Frame(SnacSendMessage, 'r'), 1001);
    Keeper.Send(Frame(SnacInfoRequest, 'q'));
    EXPECT_EQ(UntilDue(), TRateLimiter::ContactTimeout);
    Advance(TRateLimiter::ContactTimeout - milliseconds(1));
    EXPECT_EQ(Keeper.Waiting(), 2u);
    Advance(milliseconds(1));
    EXPECT_EQ(Keeper.Waiting(), 1u);
    EXPECT_EQ(Keeper.Dropped(), 1u);
    EXPECT_TRUE(log.Has(QtWarningMsg, "SNAC (0x04, 0x06) to 1001 dropped: it waited too long for its rate class"));
    EXPECT_EQ(UntilDue(), milliseconds(400080 - 60000));  // 80 x 5001, from the start
    Advance(UntilDue());
    EXPECT_EQ(Released, "q");
    EXPECT_FALSE(Keeper.TimerActive());
}

// Two contacts were answered at once; while the class recovers both ask again and a newcomer asks:
// the newcomer goes first, then the others in the order they were last served.
TEST_F(RateLimiterTest, TheContactServedLongestAgoGoesFirst)
{
    Start({ClassicClass(1, 2060)});  // 2060 -> 2034 -> 2008: two at once, the third would leave 1982
    Keeper.Send(Frame(SnacSendMessage, '1'), 1001);
    Now += milliseconds(1);
    Keeper.Send(Frame(SnacSendMessage, '2'), 1002);
    Keeper.Send(Frame(SnacSendMessage, 'B'), 1002);
    Keeper.Send(Frame(SnacSendMessage, 'A'), 1001);
    Keeper.Send(Frame(SnacSendMessage, 'N'), 1003);
    EXPECT_EQ(Released, "12");
    for (int i = 0; i < 3; ++i)
        Advance(UntilDue());
    EXPECT_EQ(Released, "12NAB");
}

TEST_F(RateLimiterTest, FramesForNoContactKeepTheirOrderAheadOfTheContactsFrames)
{
    Start({ClassicClass(1, 2000)});
    Keeper.Send(Frame(SnacSendMessage, 'r'), 1001);
    Keeper.Send(Frame(SnacInfoRequest, 'x'));
    Keeper.Send(Frame(SnacInfoRequest, 'y'));
    for (int i = 0; i < 3; ++i)
        Advance(UntilDue());
    EXPECT_EQ(Released, "xyr");
}

TEST_F(RateLimiterTest, TheQueueIsBounded)
{
    LogCapture log("parrox.icq=true");
    Start({ShutClass(1)});
    for (std::size_t i = 0; i < TRateLimiter::MaxWaiting; ++i)
        Keeper.Send(Frame(SnacInfoRequest, 'q'));
    Keeper.Send(Frame(SnacSendMessage, 'r'), 1001);
    EXPECT_EQ(Keeper.Waiting(), TRateLimiter::MaxWaiting);
    EXPECT_EQ(Keeper.Dropped(), 1u);
    EXPECT_TRUE(log.Has(QtWarningMsg, "SNAC (0x04, 0x06) to 1001 dropped: too many SNACs wait for their rate class"));
}

TEST_F(RateLimiterTest, ANoticeTakesNewParametersAndNeverRaisesTheLevel)
{
    Start({ClassicClass(1, 2100), ClassicClass(2)});
    TRateClass lower = ClassicClass(1, 1900);
    Keeper.Change(lower);
    EXPECT_EQ(Keeper.Level(1), 1900u);
    Keeper.Change(ClassicClass(1, 6000));
    EXPECT_EQ(Keeper.Level(1), 1900u);
    TRateClass relaxed = ClassicClass(1, 6000);
    relaxed.AlertLevel = 1000;  // now 1900 x 79 / 80 = 1876 is above the alert level
    Keeper.Change(relaxed);
    Keeper.Send(Frame(SnacSendMessage, 'm'));
    EXPECT_EQ(Released, "m");
    EXPECT_EQ(Keeper.Level(1), 1876u);
    Keeper.Change(ShutClass(9));  // never announced: ignored
    EXPECT_FALSE(Keeper.Level(9));
}

TEST_F(RateLimiterTest, StopDropsWhatWaitsAndLiftsTheLimits)
{
    LogCapture log("parrox.icq=true");
    Start({ShutClass(1)});
    Keeper.Send(Frame(SnacSendMessage, 'a'), 1001);
    Keeper.Send(Frame(SnacInfoRequest, 'b'));
    Keeper.Stop();
    EXPECT_FALSE(Keeper.Active());
    EXPECT_FALSE(Keeper.TimerActive());
    EXPECT_EQ(Keeper.Dropped(), 2u);
    EXPECT_TRUE(log.Has(QtWarningMsg, "2 SNACs that waited for their rate class are dropped: the session ended"));
    Keeper.Send(Frame(SnacSendMessage, 'c'), 1001);
    EXPECT_EQ(Released, "c");
}

TEST_F(RateLimiterTest, ASessionThatEndsOnAReleasedFrameLeavesNothingBehind)
{
    Start({ClassicClass(1, 2000)});
    for (char tag : std::string("abc"))
        Keeper.Send(Frame(SnacSendMessage, tag), 1000 + tag);
    Keeper.OnRelease = [this](std::string& frame) {
        Released += frame.back();
        Keeper.Stop();
    };
    Advance(UntilDue());
    EXPECT_EQ(Released, "a");
    EXPECT_EQ(Keeper.Waiting(), 0u);
    EXPECT_FALSE(Keeper.TimerActive());
}

TEST(RateLimiterTimer, ReleasesAWaitingFrameOnItsOwnAndThenSleeps)
{
    TRateLimiter keeper;
    std::vector<Clock::time_point> sent;
    keeper.OnRelease = [&](std::string&) { sent.push_back(Clock::now()); };
    TRateInfo info;
    info.Classes = {ClassicClass(1, 0)};
    info.Classes[0].WindowSize = 2;
    info.Classes[0].AlertLevel = 20;  // each SNAC needs 2 x 21 - level ms after the one before
    info.Classes[0].MaxLevel = 30;
    const Clock::time_point started = Clock::now();
    keeper.Start(info);
    keeper.Send(Frame(SnacSendMessage, 'a'));
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE(keeper.TimerActive());
    ASSERT_TRUE(WaitUntil([&] { return !sent.empty(); }, seconds(5)));
    EXPECT_GE(sent[0] - started, milliseconds(42));
    EXPECT_FALSE(keeper.TimerActive());
}

}  // namespace
}  // namespace parrox::test
