#include "transport/SocketWorker.h"

#include "transport/ResolveHost.h"

#include <cerrno>
#include <utility>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

bool Transient(int error)
{
    return error == EINTR || error == EAGAIN || error == EWOULDBLOCK;
}

// A connection the peer reset or aborted ends like an orderly close, whether a receive or a send
// finds out first.
bool PeerGone(int error)
{
    return error == ECONNRESET || error == ECONNABORTED || error == EPIPE;
}

}  // namespace

SocketWorker::SocketWorker(Reaction React) : react(std::move(React)) {}

SocketWorker::~SocketWorker()
{
    if (handle >= 0)
        ::close(handle);
    if (bell >= 0)
        ::close(bell);
}

// Frames go out as soon as they are queued: without this an acknowledgement followed by a reply
// would wait for the peer's delayed ACK. A handle that is not TCP simply refuses the option.
int SocketWorker::Prepare(int Handle)
{
    handle = Handle;
    const int noDelay = 1;
    ::setsockopt(handle, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
    bell = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    return bell < 0 ? errno : 0;
}

void SocketWorker::Run(const SocketPlan& Plan)
{
    SocketEvent connected{SocketEvent::Kind::Connected};
    const bool reached = Plan.Outgoing ? ConnectOut(Plan, connected) : true;
    if (reached && Deliver(connected))
        Serve();
    // What the owner queued before asking to stop still leaves, as far as the socket takes it
    // without waiting (no events any more): a sign-off sent just before leaving must arrive.
    if (reached && stop)
        Flush();
    ::shutdown(handle, SHUT_RDWR);
    finished = true;
}

// Inside a delivery of this worker the bytes leave when the reaction returns; the worker needs
// no wake-up for them. A peer that takes nothing more while bytes keep coming ends the connection
// instead of the queue growing without bound; nothing more is queued once it has overflowed.
void SocketWorker::Queue(const void* Bytes, std::size_t Count)
{
    bool overflowedNow = false;
    {
        TNetBuffer::Guard guard(queue);
        overflowedNow = !overflowed && queue.Overfull();
        overflowed = overflowed || overflowedNow;
        if (!overflowed)
            queue.Append(Bytes, Count);
        drainNotified = false;
    }
    // A worker waiting for the socket to take more must hear of the overflow even when it
    // happened inside a delivery.
    if (overflowedNow || !events.Running())
        Ring();
}

void SocketWorker::Stop()
{
    if (stop.exchange(true))
        return;
    events.Cancel();
    // The worker wakes at once, sends what is left and shuts the connection down. The handle
    // itself stays open until this object goes, so its number cannot be reused while the worker
    // may still poll it.
    Ring();
}

bool SocketWorker::InsideDelivery() const
{
    return events.Running();
}

bool SocketWorker::LookingUp() const
{
    return lookingUp;
}

bool SocketWorker::Finished() const
{
    return finished;
}

// Ordered against Stop: either Stop sees the lookup flag, or the worker sees the stop request.
bool SocketWorker::ConnectOut(const SocketPlan& Plan, SocketEvent& Connected)
{
    lookingUp = true;
    if (stop) {
        lookingUp = false;
        return false;
    }
    if (!Plan.FirstHost.empty())
        Connected.FirstAddress = ResolveHost(Plan.FirstHost);
    int error = 0;
    Connected.Address = ResolveHost(Plan.Host, &error);
    lookingUp = false;
    if (Connected.Address == NoAddress) {
        Deliver(SocketEvent{SocketEvent::Kind::ResolveFailed, error});
        return false;
    }
    error = ConnectTo(Connected.Address, Plan.Port);
    if (error != 0) {
        Deliver(SocketEvent{SocketEvent::Kind::ConnectFailed, error});
        return false;
    }
    return true;
}

// A non-blocking connect waited for beside the wake-up descriptor, so a stop ends it at once.
int SocketWorker::ConnectTo(uint32_t Address, uint16_t Port)
{
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(Port);
    peer.sin_addr.s_addr = Address;
    if (::connect(handle, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) == 0)
        return 0;
    if (errno != EINPROGRESS && errno != EINTR)
        return errno;
    for (;;) {
        pollfd watched[2] = {{handle, POLLOUT, 0}, {bell, POLLIN, 0}};
        if (::poll(watched, 2, -1) < 0 && errno != EINTR)
            return errno;
        if (stop)
            return ECANCELED;
        if (watched[1].revents != 0)
            DrainBell();
        if (watched[0].revents != 0)
            break;
    }
    int error = 0;
    socklen_t size = sizeof error;
    if (::getsockopt(handle, SOL_SOCKET, SO_ERROR, &error, &size) < 0)
        return errno;
    return error;
}

// What has arrived is taken first: the queue is written when nothing waits to be read, so a
// send queued after bytes arrived is reported only after those bytes have been passed on. The
// wait does not block while a write or a report is owed.
void SocketWorker::Serve()
{
    bool blocked = false;
    for (;;) {
        const short wanted = POLLIN | (blocked ? POLLOUT : 0);
        pollfd watched[2] = {{handle, wanted, 0}, {bell, POLLIN, 0}};
        if (::poll(watched, 2, !blocked && FlushOwed() ? 0 : -1) < 0 && errno != EINTR) {
            Deliver(SocketEvent{SocketEvent::Kind::ReceiveFailed, errno});
            return;
        }
        if (stop)
            return;
        if (watched[1].revents != 0)
            DrainBell();
        if (ReportOwedFailure())
            return;
        if ((watched[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0) {
            if (!Receive())
                return;
            continue;
        }
        const FlushResult flushed = Flush();
        if (flushed == FlushResult::Ended)
            return;
        blocked = flushed == FlushResult::Blocked;
    }
}

bool SocketWorker::FlushOwed()
{
    TNetBuffer::Guard guard(queue);
    return failedWrite != 0 || overflowed || !drainNotified || !queue.Empty();
}

// A write that failed on the main thread, or a queue that overflowed, ends the connection before
// anything more is read: a peer that keeps sending must not keep it open.
bool SocketWorker::ReportOwedFailure()
{
    int error = 0;
    {
        TNetBuffer::Guard guard(queue);
        error = std::exchange(failedWrite, 0);
        if (error == 0 && overflowed)
            error = ENOBUFS;
    }
    if (error == 0)
        return false;
    Deliver(SocketEvent{PeerGone(error) ? SocketEvent::Kind::Closed : SocketEvent::Kind::SendFailed, error});
    return true;
}

// Sends what is queued until the queue is empty or the socket takes no more. The first time the
// queue is found empty after a Send (or after connecting) the owner hears of it once.
SocketWorker::FlushResult SocketWorker::Flush()
{
    bool drainDue = false;
    int error = 0;
    const WriteResult written = WriteQueued(drainDue, error);
    if (written == WriteResult::Blocked)
        return FlushResult::Blocked;
    if (written == WriteResult::Failed) {
        Deliver(SocketEvent{PeerGone(error) ? SocketEvent::Kind::Closed : SocketEvent::Kind::SendFailed, error});
        return FlushResult::Ended;
    }
    const bool delivered = !drainDue || Deliver(SocketEvent{SocketEvent::Kind::Drained});
    return delivered ? FlushResult::Drained : FlushResult::Ended;
}

// Writes the queued chunks, many in one call, until the queue is empty (DrainDue: the drained
// reaction is owed) or the socket takes no more. Sends never block, even on an attached handle in
// blocking mode, so a stop is never kept waiting behind a full send buffer. The bytes are sent
// outside the lock: only the one side that writes removes chunks, and appending moves none.
SocketWorker::WriteResult SocketWorker::WriteQueued(bool& DrainDue, int& Error)
{
    constexpr std::size_t MaxParts = 64;
    for (;;) {
        iovec parts[MaxParts];
        msghdr message{};
        message.msg_iov = parts;
        {
            TNetBuffer::Guard guard(queue);
            message.msg_iovlen = queue.Gather(parts, MaxParts);
            if (message.msg_iovlen == 0) {
                DrainDue = !drainNotified;
                drainNotified = true;
                return WriteResult::Drained;
            }
        }
        const ssize_t sent = ::sendmsg(handle, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0) {
            if (errno == EINTR)
                continue;
            if (Transient(errno))
                return WriteResult::Blocked;
            Error = errno;
            return WriteResult::Failed;
        }
        TNetBuffer::Guard guard(queue);
        queue.Consume(static_cast<std::size_t>(sent));
    }
}

// Main thread, at the end of a delivered reaction while the worker waits. A failed write is left
// for the worker to report as its own event once this one is over.
void SocketWorker::FinishReaction()
{
    if (stop)
        return;
    bool drainDue = false;
    const WriteResult written = WriteQueued(drainDue, failedWrite);
    if (written == WriteResult::Drained && drainDue)
        react(SocketEvent{SocketEvent::Kind::Drained});
}

bool SocketWorker::Receive()
{
    uint8_t data[TNetBuffer::MaxChunk];
    const ssize_t count = ::recv(handle, data, sizeof data, MSG_DONTWAIT);
    if (count > 0) {
        SocketEvent received{SocketEvent::Kind::Received};
        received.Data = data;
        received.Length = static_cast<uint32_t>(count);
        return Deliver(received);
    }
    if (count < 0 && Transient(errno))
        return true;
    if (count == 0 || PeerGone(errno))
        Deliver(SocketEvent{SocketEvent::Kind::Closed});
    else
        Deliver(SocketEvent{SocketEvent::Kind::ReceiveFailed, errno});
    return false;
}

bool SocketWorker::Deliver(const SocketEvent& Event)
{
    if (stop)
        return false;
    return events.Run([this, &Event] {
        react(Event);
        FinishReaction();
    }) && !stop;
}

void SocketWorker::Ring()
{
    if (bell >= 0)
        eventfd_write(bell, 1);
}

void SocketWorker::DrainBell()
{
    eventfd_t rings = 0;
    eventfd_read(bell, &rings);
}
