#include "transport/ThreadTimer.h"

#include "transport/MainThreadCall.h"
#include "transport/ThreadReaper.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <utility>

// What the trigger thread shares with its timer; the thread holds it alive, so it never touches
// the timer object itself.
struct TTHreadTimer::Trigger {
    void Run(const std::function<void()>& tick);

    std::mutex mutex;
    std::condition_variable changed;
    bool enabled = false;
    bool stop = false;
    std::chrono::milliseconds period{100};
    MainThreadCall delivery;
    std::atomic<bool> finished{false};
};

void TTHreadTimer::Trigger::Run(const std::function<void()>& tick)
{
    using Clock = std::chrono::steady_clock;
    std::unique_lock lock(mutex);
    Clock::duration remaining = period;
    while (!stop) {
        if (!enabled) {
            changed.wait(lock, [this] { return stop || enabled; });
            continue;
        }
        const Clock::time_point due = Clock::now() + remaining;
        if (changed.wait_until(lock, due, [this] { return stop || !enabled; })) {
            // Paused: the countdown resumes from here when enabled again.
            remaining = std::max(Clock::duration::zero(), due - Clock::now());
            continue;
        }
        remaining = period;
        lock.unlock();
        delivery.Run(tick);
        lock.lock();
    }
    finished = true;
}

TTHreadTimer::TTHreadTimer() : trigger(std::make_shared<Trigger>()) {}

TTHreadTimer::~TTHreadTimer()
{
    {
        std::lock_guard lock(trigger->mutex);
        trigger->stop = true;
    }
    trigger->changed.notify_all();
    trigger->delivery.Cancel();
    if (!thread.joinable())
        return;
    // Inside our own tick the trigger thread waits for us; it ends as soon as the tick returns.
    if (trigger->delivery.Running())
        ThreadReaper::Adopt(std::move(thread), [shared = trigger] { return shared->finished.load(); });
    else
        thread.join();
}

void TTHreadTimer::SetEnabled(bool Value)
{
    if (Value == FEnabled)
        return;
    FEnabled = Value;
    {
        std::lock_guard lock(trigger->mutex);
        trigger->enabled = Value;
    }
    trigger->changed.notify_all();
    if (Value && !thread.joinable())
        thread = std::thread([shared = trigger, this] { shared->Run([this] { Tick(); }); });
}

void TTHreadTimer::SetInterval(int32_t Milliseconds)
{
    if (Milliseconds == FInterval)
        return;
    FInterval = Milliseconds;
    std::lock_guard lock(trigger->mutex);
    trigger->period = TickPeriod(Milliseconds);
}

void TTHreadTimer::SetOnTimer(std::function<void(TTHreadTimer*)> Handler)
{
    OnTimer = std::move(Handler);
}

std::chrono::milliseconds TTHreadTimer::TickPeriod(int32_t Interval)
{
    return std::chrono::milliseconds(Interval < 10 ? 0 : 10 * (Interval / 10));
}

// Main thread. A tick that was already on its way when the timer was disabled is not delivered.
// The handler is called through a copy: it may destroy the timer.
void TTHreadTimer::Tick()
{
    if (!FEnabled || !OnTimer)
        return;
    const auto handler = OnTimer;
    handler(this);
}
