#include "transport/SocketWorker.h"

#include "transport/ResolveHost.h"

#include <cerrno>
#include <utility>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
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

void SocketWorker::Queue(const void* Bytes, std::size_t Count)
{
    {
        TNetBuffer::Guard guard(queue);
        queue.Append(Bytes, Count);
        drainNotified = false;
    }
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

void SocketWorker::Serve()
{
    for (;;) {
        const FlushResult flushed = Flush();
        if (flushed == FlushResult::Ended)
            return;
        const short wanted = POLLIN | (flushed == FlushResult::Blocked ? POLLOUT : 0);
        pollfd watched[2] = {{handle, wanted, 0}, {bell, POLLIN, 0}};
        if (::poll(watched, 2, -1) < 0 && errno != EINTR) {
            Deliver(SocketEvent{SocketEvent::Kind::ReceiveFailed, errno});
            return;
        }
        if (stop)
            return;
        if (watched[1].revents != 0)
            DrainBell();
        if ((watched[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0 && !Receive())
            return;
    }
}

// Sends queued chunks until the queue is empty or the socket takes no more. The first time the
// queue is found empty after a Send (or after connecting) the owner hears of it once. Sends and
// receives never block, even on an attached handle in blocking mode, so a stop is never kept
// waiting behind a full send buffer.
SocketWorker::FlushResult SocketWorker::Flush()
{
    uint8_t chunk[TNetBuffer::MaxChunk];
    for (;;) {
        std::size_t count = 0;
        bool notify = false;
        {
            TNetBuffer::Guard guard(queue);
            count = queue.Peek(chunk, sizeof chunk);
            if (count == 0) {
                notify = !drainNotified;
                drainNotified = true;
            }
        }
        if (count == 0) {
            const bool delivered = !notify || Deliver(SocketEvent{SocketEvent::Kind::Drained});
            return delivered ? FlushResult::Drained : FlushResult::Ended;
        }
        const ssize_t sent = ::send(handle, chunk, count, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0) {
            if (errno == EINTR)
                continue;
            if (Transient(errno))
                return FlushResult::Blocked;
            const auto failure = PeerGone(errno) ? SocketEvent::Kind::Closed : SocketEvent::Kind::SendFailed;
            Deliver(SocketEvent{failure, errno});
            return FlushResult::Ended;
        }
        TNetBuffer::Guard guard(queue);
        if (queue.Advance(static_cast<std::size_t>(sent)))
            queue.RemoveFirst();
    }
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
    return events.Run([this, &Event] { react(Event); }) && !stop;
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
