/*
 * Tests Event, which holds one assignable handler and any number of listeners. Each listener is
 * added by Listen and stays only while its EventSubscription lives and is not reset. Raising calls
 * the handler, then the listeners in the order they were added. Further tests cover changes made
 * during a raise, a handler that replaces itself or destroys the event, and a subscription that
 * outlives its event.
 */
#include "common/Event.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Calls = std::vector<std::string>;

TEST(Event, CallsTheHandlerThenTheListenersInTheOrderTheyWereAdded)
{
    Event<void(int)> event;
    Calls calls;
    EXPECT_FALSE(event);
    const EventSubscription first = event.Listen([&](int n) { calls.push_back("first " + std::to_string(n)); });
    event = [&](int n) { calls.push_back("handler " + std::to_string(n)); };
    const EventSubscription second = event.Listen([&](int n) { calls.push_back("second " + std::to_string(n)); });
    EXPECT_TRUE(event);
    event(7);
    EXPECT_EQ(calls, (Calls{"handler 7", "first 7", "second 7"}));
}

TEST(Event, AnEndedSubscriptionIsNotCalledAndAnEmptyHandlerIsSkipped)
{
    Event<void()> event;
    Calls calls;
    EventSubscription subscription = event.Listen([&] { calls.push_back("listener"); });
    event = [&] { calls.push_back("handler"); };
    // Assigning nullptr empties the handler, and raising then skips it without failing.
    event = nullptr;
    subscription.Reset();
    EXPECT_FALSE(event);
    event();
    EXPECT_TRUE(calls.empty());
}

TEST(Event, MovedSubscriptionKeepsItsListenerUntilItGoes)
{
    Event<void()> event;
    int calls = 0;
    EventSubscription kept;
    {
        EventSubscription made = event.Listen([&] { ++calls; });
        // Moving hands the listener over; the emptied subscription going out of scope does not end
        // it.
        kept = std::move(made);
    }
    event();
    EXPECT_EQ(calls, 1);
    // Assigning an empty subscription ends the listener that kept held.
    kept = EventSubscription();
    event();
    EXPECT_EQ(calls, 1);
}

// What a handler does while the event is raised: a listener it adds hears only the next raise, a
// listener whose subscription it ends is not called any more.
TEST(Event, ListenersAddedOrEndedDuringARaiseTakeEffectAtOnceForEndsAndNextTimeForAdds)
{
    Event<void()> event;
    Calls calls;
    EventSubscription late;
    EventSubscription doomed;
    event = [&] {
        calls.push_back("handler");
        // The guard adds late once. It is added during the first raise, so it is first heard on
        // the second.
        if (!late)
            late = event.Listen([&] { calls.push_back("late"); });
        // The handler runs before the listeners, so doomed is ended before its turn, even in the
        // first raise.
        doomed.Reset();
    };
    doomed = event.Listen([&] { calls.push_back("doomed"); });
    event();
    EXPECT_EQ(calls, (Calls{"handler"}));
    event();
    EXPECT_EQ(calls, (Calls{"handler", "handler", "late"}));
}

TEST(Event, AHandlerMayReplaceItselfOrDestroyTheEvent)
{
    auto event = std::make_unique<Event<void(std::string)>>();
    Calls calls;
    *event = [&](std::string text) {
        *event = [&](std::string) { calls.push_back("replacement"); };
        calls.push_back("original " + text);
    };
    (*event)("a");
    (*event)("b");
    EXPECT_EQ(calls, (Calls{"original a", "replacement"}));

    const EventSubscription after = event->Listen([&](std::string text) { calls.push_back("after " + text); });
    *event = [&](std::string) { event.reset(); };
    (*event)("c");
    EXPECT_EQ(calls, (Calls{"original a", "replacement", "after c"}));
}

TEST(Event, ASubscriptionMayOutliveItsEvent)
{
    EventSubscription subscription;
    {
        Event<void()> event;
        subscription = event.Listen([] {});
    }
    // Resetting after the event is gone must not fail, so reaching SUCCEED is the whole check.
    subscription.Reset();
    SUCCEED();
}

}  // namespace
