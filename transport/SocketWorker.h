#pragma once

#include "transport/MainThreadCall.h"
#include "transport/NetBuffer.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// What a socket's worker thread observed; handed to the socket on the main thread.
struct SocketEvent {
    enum class Kind { ResolveFailed, ConnectFailed, Connected, Received, Closed, ReceiveFailed, SendFailed, Drained };

    Kind What;
    int ErrorCode = 0;
    uint32_t Address = 0;       // Connected: the peer's address, network byte order
    uint32_t FirstAddress = 0;  // Connected: the result of the first lookup, when one was asked for
    const uint8_t* Data = nullptr;  // Received: valid only while the event is handled
    uint32_t Length = 0;
};

// How the worker reaches its peer; copied from the socket when the thread starts.
struct SocketPlan {
    bool Outgoing = false;
    std::string Host;
    uint16_t Port = 0;
    std::string FirstHost;  // looked up before connecting when not empty
};

// The part of a socket that its worker thread uses: the connection's handle, the wake-up
// descriptor, the send queue and the delivery of events. The socket object and its thread share
// it, so the thread never touches the socket object itself and outlives it safely when it must.
// The worker sleeps in poll() until data arrive, queued data can leave, or a stop is asked.
//
// What a reaction queues (a reply to what just arrived) is written out on the main thread as soon
// as the reaction returns, while the worker still waits, and the drained reaction that follows
// runs in the same hand-over: a reply costs no extra wake-up of the worker and no second trip to
// the main thread. Only one side writes at a time: the main thread only inside a delivery, the
// worker only outside one.
class SocketWorker {
public:
    using Reaction = std::function<void(const SocketEvent&)>;

    // Main thread. React is called on the main thread for every event, while the worker waits.
    explicit SocketWorker(Reaction React);
    // Closes the connection's handle and the wake-up descriptor.
    ~SocketWorker();
    SocketWorker(const SocketWorker&) = delete;
    SocketWorker& operator=(const SocketWorker&) = delete;

    // Main thread, once, before the thread starts: takes over Handle. Returns 0 or an error code.
    int Prepare(int Handle);
    // The thread's body: connects when the plan says so, then serves the connection until it
    // ends or a stop is asked.
    void Run(const SocketPlan& Plan);

    // Main thread: queues bytes for sending and wakes the worker.
    void Queue(const void* Bytes, std::size_t Count);
    // Any thread: no event is delivered any more and the worker ends at once (a host lookup in
    // progress is the one thing it cannot interrupt), after sending what is already queued as far
    // as the connection takes it without waiting.
    void Stop();

    // Main thread: an event of this worker is being handled right now.
    bool InsideDelivery() const;
    // The worker is inside a host lookup, which may take long to return.
    bool LookingUp() const;
    bool Finished() const;

private:
    enum class FlushResult { Drained, Blocked, Ended };
    enum class WriteResult { Drained, Blocked, Failed };

    bool ConnectOut(const SocketPlan& Plan, SocketEvent& Connected);
    int ConnectTo(uint32_t Address, uint16_t Port);
    void Serve();
    bool FlushOwed();
    bool ReportOwedFailure();
    FlushResult Flush();
    WriteResult WriteQueued(bool& DrainDue, int& Error);
    void FinishReaction();
    bool Receive();
    bool Deliver(const SocketEvent& Event);
    void Ring();
    void DrainBell();

    const Reaction react;
    MainThreadCall events;
    TNetBuffer queue;
    bool drainNotified = false;  // guarded by the queue's lock
    int failedWrite = 0;         // a write of FinishReaction that failed, for the worker to report
    bool overflowed = false;     // more was queued than MaxQueued; guarded by the queue's lock
    int handle = -1;
    int bell = -1;
    std::atomic<bool> stop{false};
    std::atomic<bool> lookingUp{false};
    std::atomic<bool> finished{false};
};
