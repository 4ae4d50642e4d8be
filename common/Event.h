#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

// An engine event: the one handler that its owner assigns (`client.OnLogin = ...`, as every event
// of the engine has), and any number of listeners that other parts of the program add on their
// own with `Listen`, each for as long as the subscription it returns lives. Raising the event
// calls the handler, then the listeners in the order they were added; an event with neither does
// nothing.
//
// Raising is safe against what a handler may do meanwhile: a listener added during the call first
// hears the next one, a listener whose subscription ends during the call is not called any more,
// and the event itself may be destroyed by one of them (the rest are still called).
class EventSubscription;

template <typename Signature>
class Event;

namespace event_detail {

struct ListenerBase {
    bool removed = false;
};

// What the event and its subscriptions share, so that either may go first.
struct ListenerList {
    std::vector<std::shared_ptr<ListenerBase>> listeners;
};

}  // namespace event_detail

// Ends its listener when it goes (or on Reset). Move-only; an empty one ends nothing.
class EventSubscription {
public:
    EventSubscription() = default;
    EventSubscription(std::weak_ptr<event_detail::ListenerList> list, std::weak_ptr<event_detail::ListenerBase> listener)
        : list_(std::move(list)), listener_(std::move(listener))
    {
    }
    EventSubscription(EventSubscription&& other) noexcept = default;
    EventSubscription& operator=(EventSubscription&& other) noexcept
    {
        if (this != &other) {
            Reset();
            list_ = std::move(other.list_);
            listener_ = std::move(other.listener_);
        }
        return *this;
    }
    EventSubscription(const EventSubscription&) = delete;
    EventSubscription& operator=(const EventSubscription&) = delete;
    ~EventSubscription() { Reset(); }

    // Whether it still holds a listener of a living event.
    explicit operator bool() const { return !listener_.expired() && !list_.expired(); }

    void Reset()
    {
        const std::shared_ptr<event_detail::ListenerBase> listener = listener_.lock();
        const std::shared_ptr<event_detail::ListenerList> list = list_.lock();
        list_.reset();
        listener_.reset();
        if (listener)
            listener->removed = true;
        if (listener && list)
            std::erase(list->listeners, listener);
    }

private:
    std::weak_ptr<event_detail::ListenerList> list_;
    std::weak_ptr<event_detail::ListenerBase> listener_;
};

template <typename... Args>
class Event<void(Args...)> {
public:
    using Handler = std::function<void(Args...)>;

    Event() = default;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    // Replaces the owner's handler; an empty one (nullptr) removes it. Listeners stay.
    Event& operator=(Handler handler)
    {
        handler_ = handler ? std::make_shared<const Handler>(std::move(handler)) : nullptr;
        return *this;
    }

    // Adds a listener, called after the handler and the listeners added before it.
    [[nodiscard]] EventSubscription Listen(Handler listener)
    {
        auto entry = std::make_shared<Listener>();
        entry->call = std::move(listener);
        list_->listeners.push_back(entry);
        return EventSubscription(list_, entry);
    }

    // Whether raising it would call anything.
    explicit operator bool() const { return handler_ || !list_->listeners.empty(); }

    void operator()(Args... arguments) const
    {
        // Copies, so that neither a handler that replaces itself nor one that destroys the event
        // pulls the ground from under the call in progress; the listeners are those of the moment
        // the raise began.
        const std::shared_ptr<const Handler> handler = handler_;
        std::vector<std::shared_ptr<event_detail::ListenerBase>> listeners;
        if (!list_->listeners.empty())
            listeners = list_->listeners;
        if (handler)
            (*handler)(arguments...);
        for (const auto& entry : listeners) {
            if (!entry->removed)
                static_cast<const Listener&>(*entry).call(arguments...);
        }
    }

private:
    struct Listener : event_detail::ListenerBase {
        Handler call;
    };

    std::shared_ptr<const Handler> handler_;
    std::shared_ptr<event_detail::ListenerList> list_ = std::make_shared<event_detail::ListenerList>();
};
