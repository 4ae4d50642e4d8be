#include "transport/ThreadTimer.h"

#include "support/WaitUntil.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace std::chrono_literals;
using parrox::test::WaitUntil;

// Runs the event loop for a while, for tests that show that nothing happens.
void Idle(std::chrono::milliseconds time)
{
    WaitUntil([] { return false; }, time);
}

TEST(ThreadTimerTest, PeriodIsTenTimesTheTenthOfTheInterval)
{
    const struct {
        int32_t interval;
        std::chrono::milliseconds period;
    } cases[] = {{1000, 1000ms}, {1005, 1000ms}, {100, 100ms}, {19, 10ms}, {10, 10ms},
                 {9, 0ms},       {0, 0ms},       {-5, 0ms}};
    for (const auto& c : cases)
        EXPECT_EQ(TTHreadTimer::TickPeriod(c.interval), c.period) << c.interval;
}

TEST(ThreadTimerTest, StartsDisabledWithAHundredMilliseconds)
{
    TTHreadTimer timer;
    EXPECT_FALSE(timer.Enabled());
    EXPECT_EQ(timer.Interval(), 100);
}

TEST(ThreadTimerTest, TicksOnTheMainThreadWithTheTimerAsSender)
{
    TTHreadTimer timer;
    int ticks = 0;
    bool rightSender = true;
    timer.SetInterval(20);
    timer.SetOnTimer([&](TTHreadTimer* sender) {
        rightSender = rightSender && sender == &timer;
        ++ticks;
    });
    timer.SetEnabled(true);
    ASSERT_TRUE(WaitUntil([&] { return ticks >= 3; }));
    EXPECT_TRUE(rightSender);
}

TEST(ThreadTimerTest, BelowTenMillisecondsTicksFollowEachOther)
{
    TTHreadTimer timer;
    int ticks = 0;
    timer.SetInterval(5);
    timer.SetOnTimer([&](TTHreadTimer*) { ++ticks; });
    timer.SetEnabled(true);
    EXPECT_TRUE(WaitUntil([&] { return ticks >= 200; }));
}

TEST(ThreadTimerTest, DisabledTimerDeliversNothing)
{
    TTHreadTimer timer;
    int ticks = 0;
    timer.SetInterval(0);
    timer.SetOnTimer([&](TTHreadTimer*) { ++ticks; });
    timer.SetEnabled(true);
    ASSERT_TRUE(WaitUntil([&] { return ticks >= 1; }));
    timer.SetEnabled(false);
    const int seen = ticks;
    Idle(100ms);
    EXPECT_EQ(ticks, seen);
}

// Toggling far more often than the interval would starve the timer if each enabling restarted
// the countdown.
TEST(ThreadTimerTest, DisablingAndEnablingAgainKeepsTheCountdown)
{
    TTHreadTimer timer;
    int ticks = 0;
    timer.SetInterval(300);
    timer.SetOnTimer([&](TTHreadTimer*) { ++ticks; });
    timer.SetEnabled(true);
    QTimer toggle;
    QObject::connect(&toggle, &QTimer::timeout, [&] {
        timer.SetEnabled(false);
        timer.SetEnabled(true);
    });
    toggle.start(20);
    EXPECT_TRUE(WaitUntil([&] { return ticks >= 2; }));
}

TEST(ThreadTimerTest, TickWithoutHandlerDoesNothingAndAHandlerSetLaterGetsTicks)
{
    TTHreadTimer timer;
    timer.SetInterval(0);
    timer.SetEnabled(true);
    Idle(50ms);
    int ticks = 0;
    timer.SetOnTimer([&](TTHreadTimer*) { ++ticks; });
    EXPECT_TRUE(WaitUntil([&] { return ticks >= 1; }));
}

TEST(ThreadTimerTest, NoTickArrivesAfterTheDestructorReturned)
{
    int ticks = 0;
    auto timer = std::make_unique<TTHreadTimer>();
    timer->SetInterval(0);
    timer->SetOnTimer([&](TTHreadTimer*) { ++ticks; });
    timer->SetEnabled(true);
    ASSERT_TRUE(WaitUntil([&] { return ticks >= 10; }));
    timer.reset();
    const int seen = ticks;
    Idle(100ms);
    EXPECT_EQ(ticks, seen);
}

TEST(ThreadTimerTest, HandlerMayDestroyItsOwnTimer)
{
    int ticks = 0;
    auto timer = std::make_unique<TTHreadTimer>();
    timer->SetInterval(0);
    timer->SetOnTimer([&](TTHreadTimer*) {
        ++ticks;
        timer.reset();
    });
    timer->SetEnabled(true);
    ASSERT_TRUE(WaitUntil([&] { return timer == nullptr; }));
    Idle(50ms);
    EXPECT_EQ(ticks, 1);
}

TEST(ThreadTimerTest, DestroyingANeverEnabledOrPausedTimerReturns)
{
    TTHreadTimer never;
    auto paused = std::make_unique<TTHreadTimer>();
    paused->SetEnabled(true);
    paused->SetEnabled(false);
    paused.reset();
    SUCCEED();
}

}  // namespace
