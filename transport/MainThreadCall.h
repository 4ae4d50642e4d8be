#pragma once

#include <functional>
#include <memory>
#include <mutex>

// Carries calls from one worker thread into the Qt main thread and blocks the worker until each
// has run there; a call made on the main thread runs at once. Cancel releases a worker that waits
// and turns every later call into a no-op, so a stopping socket never stays blocked in a delivery.
// When the application object goes away, waiting calls are released the same way.
class MainThreadCall {
public:
    // Must be constructed on the main thread while the application object exists.
    MainThreadCall();
    ~MainThreadCall();
    MainThreadCall(const MainThreadCall&) = delete;
    MainThreadCall& operator=(const MainThreadCall&) = delete;

    // Returns whether the call ran; false when it was cancelled or no main loop can run it.
    bool Run(std::function<void()> Call);
    // Any thread. A call already running on the main thread still finishes, and Run waits for it.
    void Cancel();
    // Main thread: a call of this object is running right now (its handler is on the stack).
    bool Running() const;

    struct Pending;

private:
    mutable std::mutex mutex;
    bool cancelled = false;
    std::shared_ptr<Pending> pending;
};
