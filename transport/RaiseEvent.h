#pragma once

#include <utility>

// Calls an event handler if one is assigned, through a copy: the handler may destroy the object
// that holds the event member.
template <typename Handler, typename... Args>
void RaiseEvent(const Handler& handler, Args&&... args)
{
    if (!handler)
        return;
    Handler call = handler;
    call(std::forward<Args>(args)...);
}
