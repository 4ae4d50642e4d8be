#pragma once

#include <QTimer>


#include <cstdint>
#include <functional>

// A periodic timer that ticks on the main thread. It runs while it is enabled, its interval is not
// zero and a tick handler is set; changing any of the three restarts it from a full interval.
class TMyTimer {
public:
    TMyTimer();
    virtual ~TMyTimer();
    TMyTimer(const TMyTimer&) = delete;
    TMyTimer& operator=(const TMyTimer&) = delete;

    bool Enabled() const { return FEnabled; }
    uint32_t Interval() const { return FInterval; }
    void SetEnabled(bool Value);
    void SetInterval(uint32_t Milliseconds);
    void SetOnTimer(std::function<void(TMyTimer*)> Handler);

protected:
    virtual void Tick();

private:
    void UpdateTimer();
    void HandleTimeout();

    QTimer SystemTimer;
    uint32_t FInterval = 1000;
    bool FEnabled = true;
    std::function<void(TMyTimer*)> OnTimer;
};
