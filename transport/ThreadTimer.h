#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

// A periodic tick on the main thread, driven by a small trigger thread that sleeps on a condition
// variable and hands each tick over like a socket event (MainThreadCall). The thread starts at the
// first enabling; disabling pauses its countdown and enabling again resumes it where it stood.
// The first tick comes one period after enabling; a period is 10 × (Interval div 10) ms plus the
// time the handler takes. All members are used on the main thread only.
//
// Once the destructor has returned no tick is delivered. The destructor may run inside the
// timer's own tick: the trigger thread, which waits for that tick, is then joined elsewhere.
class TTHreadTimer {
public:
    TTHreadTimer();
    ~TTHreadTimer();
    TTHreadTimer(const TTHreadTimer&) = delete;
    TTHreadTimer& operator=(const TTHreadTimer&) = delete;

    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    int32_t Interval() const { return FInterval; }
    // Takes effect from the next period on.
    void SetInterval(int32_t Milliseconds);
    void SetOnTimer(std::function<void(TTHreadTimer* Sender)> Handler);

    // The period an interval gives; below 10 ms (or negative) ticks follow each other at once.
    static std::chrono::milliseconds TickPeriod(int32_t Interval);

    struct Trigger;

private:
    void Tick();

    std::shared_ptr<Trigger> trigger;
    std::thread thread;
    bool FEnabled = false;
    int32_t FInterval = 100;
    std::function<void(TTHreadTimer*)> OnTimer;
};
