/*
 * Runs a handler at a fixed interval on a QTimer. Each setter stores its value and calls
 * UpdateTimer, which stops the system timer and starts it afresh only when all three conditions
 * hold. Each timeout reaches the overridable Tick through HandleTimeout.
 */
#include "icq/MyTimer.h"

#include <algorithm>
#include <climits>

TMyTimer::TMyTimer()
{
    QObject::connect(&SystemTimer, &QTimer::timeout, [this] { HandleTimeout(); });
}

TMyTimer::~TMyTimer()
{
    SetEnabled(false);
}

void TMyTimer::SetEnabled(bool Value)
{
    if (Value == FEnabled)
        return;
    FEnabled = Value;
    UpdateTimer();
}

void TMyTimer::SetInterval(uint32_t Milliseconds)
{
    if (Milliseconds == FInterval)
        return;
    FInterval = Milliseconds;
    UpdateTimer();
}

void TMyTimer::SetOnTimer(std::function<void(TMyTimer*)> Handler)
{
    OnTimer = std::move(Handler);
    UpdateTimer();
}

void TMyTimer::Tick()
{
    if (OnTimer)
        OnTimer(this);
}

void TMyTimer::UpdateTimer()
{
    SystemTimer.stop();
    // QTimer takes an int, so intervals above INT32_MAX are capped there.
    if (FInterval != 0 && FEnabled && OnTimer)
        SystemTimer.start(static_cast<int>(std::min<uint32_t>(FInterval, INT32_MAX)));
}

// A tick handler's failure must not end the event loop.
void TMyTimer::HandleTimeout()
{
    try {
        Tick();
    } catch (...) {
    }
}
