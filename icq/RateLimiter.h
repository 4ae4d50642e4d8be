#pragma once

#include "icq/RateInfo.h"

#include <QTimer>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>

// Keeps the client within the server's rate classes, counting as the server counts: per class a
// level := ((window - 1) x level + milliseconds since the class's last SNAC) / window, capped at the
// maximum, on every SNAC of the class. A SNAC that no class lists counts in the default class. A
// frame goes out only when sending it now leaves its class above the alert level (or at its maximum,
// where waiting gains nothing); what must wait is queued and sent by one single-shot timer at the
// earliest moment its class allows, so nothing polls.
// Frames addressed to a contact (replies, acknowledgements) are bounded per contact: a newer frame
// of the same SNAC to the same contact replaces the one that waits, one that waited ContactTimeout
// is dropped, and the contact served longest ago goes first, so that a flood from some contacts
// never keeps a newcomer waiting behind it. Frames for no contact keep their order and go before
// the contacts' frames of their class. At most MaxWaiting frames wait; every drop is one warning in
// the parrox.icq log and counts in Dropped().
// Until Start, and after Stop, nothing is limited: every frame goes out as it comes. Main thread
// only; the clock is injectable, so a test drives time and calls ReleaseDue itself.
class TRateLimiter {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds ContactTimeout{60};
    static constexpr std::size_t MaxWaiting = 1000;

    explicit TRateLimiter(std::function<Clock::time_point()> Now = &Clock::now);
    TRateLimiter(const TRateLimiter&) = delete;
    TRateLimiter& operator=(const TRateLimiter&) = delete;

    // Receives every frame that goes out, in the order they go; it may end the session (Stop).
    std::function<void(std::string& Frame)> OnRelease;

    // The server's rate information: from now on every frame is kept within its classes, each
    // starting at its current level. Information without classes lifts every limit.
    void Start(const TRateInfo& Info);
    // A rate change notice: the class's new parameters. Its level falls to the server's when the
    // server counts lower, never rises by it: the server has not yet counted what is on its way.
    void Change(const TRateClass& Class);
    // The session ended: no limits from now on, and what waited is dropped.
    void Stop();
    bool Active() const { return !Classes.empty(); }

    // One whole SNAC frame; `Contact` is the UIN it is addressed to, 0 for none.
    void Send(std::string Frame, uint32_t Contact = 0);
    // Sends what may go now, drops what waited too long and sets the timer for the rest.
    void ReleaseDue();
    // When ReleaseDue next has work; none while nothing waits.
    std::optional<Clock::time_point> NextDue() const;

    // The class's level as of its last SNAC; none for a class the server did not announce.
    std::optional<uint32_t> Level(uint16_t ClassId) const;
    std::size_t Waiting() const { return Queue.size(); }
    uint64_t Dropped() const { return DropCount; }
    bool TimerActive() const { return Timer.isActive(); }

private:
    struct ClassState {
        TRateClass Params;
        uint32_t Level = 0;  // as of its last SNAC
        Clock::time_point Last;

        // The level a SNAC sent at When leaves.
        uint32_t LevelAt(Clock::time_point When) const;
        bool AllowsAt(Clock::time_point When) const;
        // The first moment that allows a SNAC.
        Clock::time_point AllowedFrom() const;
    };
    struct WaitingFrame {
        std::string Frame;
        uint32_t Snac = 0;
        uint32_t Contact = 0;
        Clock::time_point Since;
    };
    using Entry = std::list<WaitingFrame>::iterator;

    uint16_t ClassIdOf(uint32_t Snac) const;
    // The frame of the class that goes next, or Queue.end().
    Entry NextOf(uint16_t ClassId);
    Clock::time_point LastServed(uint32_t Contact) const;
    void MarkServed(uint32_t Contact, Clock::time_point Now);
    void Release(Entry Frame, ClassState& Class, Clock::time_point Now);
    void ReleaseAll();
    void DropExpired(Clock::time_point Now);
    void Drop(const WaitingFrame& Frame, const char* Why);
    // The timer for the next work, or for Due, from the moment When.
    void Reschedule(Clock::time_point When);
    void Schedule(Clock::time_point Due, Clock::time_point When);

    std::function<Clock::time_point()> Now;
    std::map<uint16_t, ClassState> Classes;
    std::unordered_map<uint32_t, uint16_t> Members;  // SnacId -> class
    uint16_t DefaultClass = 0;
    std::list<WaitingFrame> Queue;
    // When each contact was last sent a frame, forgotten after ContactTimeout; in the order sent.
    std::unordered_map<uint32_t, Clock::time_point> Served;
    std::deque<std::pair<Clock::time_point, uint32_t>> ServedOrder;
    uint64_t DropCount = 0;
    QTimer Timer;
    Clock::time_point ScheduledFor;  // while the timer runs
};
