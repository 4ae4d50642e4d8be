/*
 * Paces outgoing frames against the server's rate classes. Send hands a frame straight to
 * OnRelease while no classes exist; otherwise it queues the frame and either arms the timer or
 * calls ReleaseDue. ReleaseDue, which the timer, Start and Change also run, drops contact frames
 * that waited too long, releases one frame at a time from whichever class allows it, and re-arms
 * the timer for NextDue. Each ClassState keeps its level and the time of its last SNAC; Served and
 * ServedOrder record when each contact was last served, which NextOf consults.
 */
#include "icq/RateLimiter.h"

#include "icq/IcqLog.h"
#include "wire/PacketBuffer.h"
#include "wire/ProtocolConstants.h"

#include <algorithm>
#include <climits>
#include <limits>
#include <utility>

namespace {

using Clock = TRateLimiter::Clock;
using std::chrono::milliseconds;

// About 35 years: a hostile window or level cannot push a moment past the clock's range.
constexpr uint64_t LongestWait = uint64_t{1} << 40;

// Bytes 6 to 9 are taken as the SNAC's family and subtype, read big-endian into one id; a frame
// too short for both headers counts as SNAC 0.
uint32_t SnacOfFrame(const std::string& Frame)
{
    if (Frame.size() < static_cast<std::size_t>(FlapHeaderSize + SnacHeaderSize))
        return 0;
    const auto Byte = [&](std::size_t At) { return static_cast<uint32_t>(static_cast<uint8_t>(Frame[At])); };
    return Byte(6) << 24 | Byte(7) << 16 | Byte(8) << 8 | Byte(9);
}

uint64_t Window(const TRateClass& Class)
{
    // A window of 0 is taken as 1, so nothing below divides by zero and w - 1 never wraps.
    return std::max<uint64_t>(Class.WindowSize, 1);
}

}  // namespace

// (w - 1) x level fits 64 bits, and a sum that would not is far above any maximum.
uint32_t TRateLimiter::ClassState::LevelAt(Clock::time_point When) const
{
    // A moment before Last counts as 0 ms. Example: window 10, level 4000 and 500 ms elapsed give
    // (9 x 4000 + 500) / 10 = 3650, then capped at MaxLevel.
    const uint64_t Elapsed = static_cast<uint64_t>(std::max<int64_t>(
        std::chrono::duration_cast<milliseconds>(When - Last).count(), 0));
    const uint64_t Kept = (Window(Params) - 1) * Level;
    if (Elapsed > std::numeric_limits<uint64_t>::max() - Kept)
        return Params.MaxLevel;
    return static_cast<uint32_t>(std::min<uint64_t>((Kept + Elapsed) / Window(Params), Params.MaxLevel));
}

bool TRateLimiter::ClassState::AllowsAt(Clock::time_point When) const
{
    const uint32_t After = LevelAt(When);
    // The second test lets a class whose maximum is not above its alert level still send once it
    // is full.
    return After > Params.AlertLevel || After >= Params.MaxLevel;
}

// The level after a SNAC is floor(((w - 1) x L + t) / w): above the alert level once
// (w - 1) x L + t >= w x (alert + 1), at the maximum once it is >= w x max.
Clock::time_point TRateLimiter::ClassState::AllowedFrom() const
{
    // Example: window 10, level 3000, alert 3500, max 6000: Needed = min(35010, 60000) = 35010 and
    // Kept = 27000, so the class opens 8010 ms after Last, where LevelAt gives 35010 / 10 = 3501.
    const uint64_t Kept = (Window(Params) - 1) * Level;
    const uint64_t Needed =
        std::min(Window(Params) * (uint64_t{Params.AlertLevel} + 1), Window(Params) * Params.MaxLevel);
    const uint64_t Wait = Needed > Kept ? std::min(Needed - Kept, LongestWait) : 0;
    return Last + milliseconds(Wait);
}

TRateLimiter::TRateLimiter(std::function<Clock::time_point()> Now) : Now(std::move(Now))
{
    Timer.setSingleShot(true);
    Timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&Timer, &QTimer::timeout, [this] { ReleaseDue(); });
}

void TRateLimiter::Start(const TRateInfo& Info)
{
    const Clock::time_point Started = Now();
    Classes.clear();
    Members.clear();
    for (const TRateClass& Class : Info.Classes)
        Classes[Class.Id] = ClassState{Class, std::min(Class.CurrentLevel, Class.MaxLevel), Started};
    for (const TRateMember& Member : Info.Members)
        Members[Member.Snac] = Member.ClassId;
    // DefaultRateClass when it is announced or when nothing is, else the lowest announced id,
    // since Classes is ordered.
    DefaultClass = Classes.count(DefaultRateClass) || Classes.empty() ? DefaultRateClass : Classes.begin()->first;
    // With no classes this releases all that waits; otherwise what waits is sorted out under the
    // new classes and the timer re-armed.
    ReleaseDue();
}

void TRateLimiter::Change(const TRateClass& Class)
{
    const auto Known = Classes.find(Class.Id);
    if (Known == Classes.end()) {
        qCDebug(lcIcq, "rate change of class %u, which the server never announced, ignored", unsigned{Class.Id});
        return;
    }
    ClassState& State = Known->second;
    State.Params = Class;
    State.Level = std::min({State.Level, Class.CurrentLevel, Class.MaxLevel});
    ReleaseDue();
}

void TRateLimiter::Stop()
{
    if (!Queue.empty())
        qCWarning(lcIcq, "%zu SNACs that waited for their rate class are dropped: the session ended", Queue.size());
    DropCount += Queue.size();
    Queue.clear();
    Classes.clear();
    Members.clear();
    Served.clear();
    ServedOrder.clear();
    Timer.stop();
}

void TRateLimiter::Send(std::string Frame, uint32_t Contact)
{
    if (!Active()) {
        if (OnRelease)
            OnRelease(Frame);
        return;
    }
    const uint32_t Snac = SnacOfFrame(Frame);
    const Clock::time_point Sent = Now();
    const auto Same = std::find_if(Queue.begin(), Queue.end(), [&](const WaitingFrame& Waiting) {
        // Frames for no contact are never merged; a contact's frames merge only when their SNAC
        // ids match.
        return Contact != 0 && Waiting.Contact == Contact && Waiting.Snac == Snac;
    });
    if (Same != Queue.end()) {
        // The replaced frame counts as a drop; the newer one takes its place in the queue and
        // restarts its wait.
        Drop(*Same, "a newer one to the same contact replaces it");
        Same->Frame = std::move(Frame);
        Same->Since = Sent;
    } else if (Queue.size() >= MaxWaiting) {
        Drop(WaitingFrame{std::move(Frame), Snac, Contact, Sent}, "too many SNACs wait for their rate class");
        return;
    } else {
        Queue.push_back(WaitingFrame{std::move(Frame), Snac, Contact, Sent});
    }
    // A frame whose class is shut only needs the timer to cover it: under a flood, what waits is
    // not searched again for every frame that joins it.
    const ClassState& State = Classes.at(ClassIdOf(Snac));
    // While Active, ClassIdOf always names an announced class, so the lookup finds one.
    if (!State.AllowsAt(Sent)) {
        Clock::time_point Due = State.AllowedFrom();
        // A contact's frame may be dropped before its class opens, so the timer must also wake at
        // its timeout.
        if (Contact != 0)
            Due = std::min(Due, Sent + ContactTimeout);
        if (!Timer.isActive() || Due < ScheduledFor)
            Schedule(Due, Sent);
        return;
    }
    // The class allows a SNAC now, yet an earlier frame of it may be the one to go, so NextOf
    // inside ReleaseDue decides.
    ReleaseDue();
}

void TRateLimiter::ReleaseDue()
{
    if (!Active())
        return ReleaseAll();
    const Clock::time_point Due = Now();
    DropExpired(Due);
    // Each release may end the session and with it every class, so the search starts afresh.
    for (bool Released = true; Released;) {
        Released = false;
        // Each pass restarts at the lowest class id, so a lower class sends all it may before a
        // higher one sends again.
        for (auto& [Id, State] : Classes) {
            const Entry Next = NextOf(Id);
            // Releases at one Due keep lowering the level: with window 10 and no time between
            // them, 4000 becomes 3600, then 3240, until the class shuts.
            if (Next != Queue.end() && State.AllowsAt(Due)) {
                Release(Next, State, Due);
                Released = true;
                break;
            }
        }
    }
    // The wait is measured from the moment checked, not from a fresh reading of the clock.
    Reschedule(Due);
}

std::optional<Clock::time_point> TRateLimiter::NextDue() const
{
    std::optional<Clock::time_point> Due;
    if (!Active())
        return Due;
    const auto Earlier = [&](Clock::time_point When) { Due = Due ? std::min(*Due, When) : When; };
    for (const WaitingFrame& Waiting : Queue) {
        const ClassState& State = Classes.at(ClassIdOf(Waiting.Snac));
        Earlier(State.AllowedFrom());
        if (Waiting.Contact != 0)
            Earlier(Waiting.Since + ContactTimeout);
    }
    return Due;
}

std::optional<uint32_t> TRateLimiter::Level(uint16_t ClassId) const
{
    const auto Known = Classes.find(ClassId);
    if (Known == Classes.end())
        return std::nullopt;
    return Known->second.Level;
}

uint16_t TRateLimiter::ClassIdOf(uint32_t Snac) const
{
    const auto Member = Members.find(Snac);
    if (Member != Members.end() && Classes.count(Member->second))
        return Member->second;
    return Classes.count(DefaultClass) ? DefaultClass : Classes.begin()->first;
}

TRateLimiter::Entry TRateLimiter::NextOf(uint16_t ClassId)
{
    Entry Best = Queue.end();
    for (Entry Candidate = Queue.begin(); Candidate != Queue.end(); ++Candidate) {
        if (ClassIdOf(Candidate->Snac) != ClassId)
            continue;
        if (Candidate->Contact == 0)
            return Candidate;
        // Strict less-than keeps the earlier queued frame on a tie; a contact never served counts
        // as served at time_point::min, so it goes first.
        if (Best == Queue.end() || LastServed(Candidate->Contact) < LastServed(Best->Contact))
            Best = Candidate;
    }
    return Best;
}

Clock::time_point TRateLimiter::LastServed(uint32_t Contact) const
{
    const auto Known = Served.find(Contact);
    return Known == Served.end() ? Clock::time_point::min() : Known->second;
}

// The record of who was served stays within ContactTimeout and MaxWaiting entries: older ones are
// as good as never served.
void TRateLimiter::MarkServed(uint32_t Contact, Clock::time_point When)
{
    Served[Contact] = When;
    ServedOrder.emplace_back(When, Contact);
    while (ServedOrder.size() > MaxWaiting || When - ServedOrder.front().first >= ContactTimeout) {
        const auto [Time, Forgotten] = ServedOrder.front();
        ServedOrder.pop_front();
        const auto Known = Served.find(Forgotten);
        // Only an entry still matching the map is erased: a contact served again since keeps its
        // newer time.
        if (Known != Served.end() && Known->second == Time)
            Served.erase(Known);
    }
}

// The frame leaves the queue before it is handed on, so a session that ends on it finds a
// consistent queue.
void TRateLimiter::Release(Entry Frame, ClassState& Class, Clock::time_point When)
{
    // LevelAt reads the old Last, so Last moves only after the level is taken.
    Class.Level = Class.LevelAt(When);
    Class.Last = When;
    if (Frame->Contact != 0)
        MarkServed(Frame->Contact, When);
    std::string Bytes = std::move(Frame->Frame);
    Queue.erase(Frame);
    if (OnRelease)
        OnRelease(Bytes);
}

void TRateLimiter::ReleaseAll()
{
    Timer.stop();
    // Each frame leaves the queue before OnRelease, so a handler that sends or stops meets a queue
    // without it.
    while (!Queue.empty()) {
        std::string Bytes = std::move(Queue.front().Frame);
        Queue.pop_front();
        if (OnRelease)
            OnRelease(Bytes);
    }
}

void TRateLimiter::DropExpired(Clock::time_point When)
{
    for (Entry Waiting = Queue.begin(); Waiting != Queue.end();) {
        // Only contacts' frames expire; a frame for no contact waits as long as its class needs.
        if (Waiting->Contact != 0 && When - Waiting->Since >= ContactTimeout) {
            Drop(*Waiting, "it waited too long for its rate class");
            Waiting = Queue.erase(Waiting);
        } else {
            ++Waiting;
        }
    }
}

void TRateLimiter::Drop(const WaitingFrame& Frame, const char* Why)
{
    ++DropCount;
    if (Frame.Contact == 0)
        qCWarning(lcIcq, "SNAC (0x%02X, 0x%02X) dropped: %s", FamilyOf(Frame.Snac), SubTypeOf(Frame.Snac), Why);
    else
        qCWarning(lcIcq, "SNAC (0x%02X, 0x%02X) to %u dropped: %s", FamilyOf(Frame.Snac), SubTypeOf(Frame.Snac),
                  Frame.Contact, Why);
}

void TRateLimiter::Reschedule(Clock::time_point When)
{
    const std::optional<Clock::time_point> Due = NextDue();
    if (Due)
        Schedule(*Due, When);
    else
        Timer.stop();
}

void TRateLimiter::Schedule(Clock::time_point Due, Clock::time_point When)
{
    ScheduledFor = Due;
    // Rounded up: a timer that fired a millisecond early would find nothing allowed yet.
    const auto Wait = std::chrono::ceil<milliseconds>(std::max(Due - When, Clock::duration::zero()));
    // A wait beyond INT_MAX ms is capped; the timer then fires early, finds nothing allowed and
    // Reschedule arms it again.
    Timer.start(static_cast<int>(std::min<int64_t>(Wait.count(), INT_MAX)));
}
