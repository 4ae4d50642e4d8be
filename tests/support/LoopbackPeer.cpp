/*
 * Runs a loopback TCP server on its own thread. Serve polls the listener, every open connection
 * and an eventfd "bell", and appends whatever arrives to the matching Connection under the mutex.
 * The main thread reads that state through locked accessors. Send and Close act on the socket
 * directly from the caller's thread. Reset and SetPaused instead run as commands on the serve
 * thread, so a descriptor is never closed while poll is watching it.
 */
#include "support/LoopbackPeer.h"

#include <cerrno>
#include <future>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace parrox::test {

LoopbackPeer::LoopbackPeer(int Backlog)
{
    // Binds with port 0 and writes the port the system chose into `port`.
    listener = ListenOnLoopback(Backlog, port);
    // Writing to the bell wakes the poll in Serve, so the thread sees new commands or the stop
    // flag.
    bell = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    // The thread starts last, after the listener and the bell exist.
    serveThread = std::thread([this] { Serve(); });
}

LoopbackPeer::~LoopbackPeer()
{
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    // Serve only checks `stopping` at the top of its loop, so the bell has to wake a poll that is
    // blocked.
    eventfd_write(bell, 1);
    serveThread.join();
    // After join no other thread uses `connections`, so closing the handles needs no lock.
    for (const Connection& connection : connections)
        if (connection.handle >= 0)
            ::close(connection.handle);
    ::close(listener);
    ::close(bell);
}

std::size_t LoopbackPeer::Accepted() const
{
    std::lock_guard lock(mutex);
    return connections.size();
}

std::string LoopbackPeer::Received(std::size_t Index) const
{
    std::lock_guard lock(mutex);
    // An index that has not been accepted yet gives an empty string rather than an error.
    return Index < connections.size() ? connections[Index].received : std::string();
}

bool LoopbackPeer::PeerClosed(std::size_t Index) const
{
    std::lock_guard lock(mutex);
    return Index < connections.size() && connections[Index].peerClosed;
}

void LoopbackPeer::Send(const std::string& Bytes, std::size_t Index)
{
    // The handle is read under the lock, but the send runs without it. Accepted sockets are
    // blocking, so the call waits while the other side's receive buffer is full. An unknown index
    // or a handle already reset does nothing.
    const int handle = HandleOf(Index);
    std::size_t done = 0;
    while (handle >= 0 && done < Bytes.size()) {
        const ssize_t sent = ::send(handle, Bytes.data() + done, Bytes.size() - done, MSG_NOSIGNAL);
        // EINTR leads to a retry; any other error ends the send silently, leaving the rest unsent.
        if (sent < 0 && errno != EINTR)
            return;
        done += sent > 0 ? static_cast<std::size_t>(sent) : 0;
    }
}

void LoopbackPeer::Close(std::size_t Index)
{
    const int handle = HandleOf(Index);
    if (handle >= 0)
        ::shutdown(handle, SHUT_WR);
}

// Closing with a zero linger time makes the kernel answer with RST instead of FIN.
void LoopbackPeer::Reset(std::size_t Index)
{
    RunOnServeThread([this, Index] {
        std::lock_guard lock(mutex);
        if (Index >= connections.size() || connections[Index].handle < 0)
            return;
        const linger abort{1, 0};
        ::setsockopt(connections[Index].handle, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
        ::close(connections[Index].handle);
        // With the handle at -1, Serve no longer polls this connection and the destructor does not
        // close it again.
        connections[Index].handle = -1;
    });
}

void LoopbackPeer::SetPaused(bool Paused)
{
    RunOnServeThread([this, Paused] {
        std::lock_guard lock(mutex);
        paused = Paused;
    });
}

void LoopbackPeer::Serve()
{
    for (;;) {
        // The poll set is built afresh on every pass, so new, reset or closed connections are
        // picked up.
        std::vector<pollfd> watched{{bell, POLLIN, 0}};
        std::vector<std::function<void()>> pending;
        {
            std::lock_guard lock(mutex);
            if (stopping)
                return;
            // Commands are taken out under the lock but run after it is released, because each
            // command locks the mutex itself.
            pending.swap(commands);
            // While paused, only the bell is watched. Nothing is accepted or read, so the other
            // side's sends back up in the kernel buffers.
            if (!paused) {
                watched.push_back({listener, POLLIN, 0});
                for (const Connection& connection : connections)
                    if (connection.handle >= 0 && !connection.peerClosed)
                        watched.push_back({connection.handle, POLLIN, 0});
            }
        }
        for (auto& command : pending)
            command();
        // After running commands, the loop builds a new poll set instead of polling the old one. A
        // command may have closed a handle or changed `paused`.
        if (!pending.empty())
            continue;
        ::poll(watched.data(), watched.size(), -1);
        // The eventfd is drained so it does not stay readable and make poll return at once on
        // every later pass.
        if (watched[0].revents != 0) {
            eventfd_t rings = 0;
            eventfd_read(bell, &rings);
        }
        // Index 0 is the bell, so the sockets start at 1.
        for (std::size_t i = 1; i < watched.size(); ++i) {
            if (watched[i].revents == 0)
                continue;
            if (watched[i].fd == listener) {
                AcceptOne();
                continue;
            }
            std::lock_guard lock(mutex);
            // Connections are matched by descriptor, because the vector may have grown since the
            // poll set was built.
            for (Connection& connection : connections)
                if (connection.handle == watched[i].fd)
                    ReadFrom(connection);
        }
    }
}

void LoopbackPeer::RunOnServeThread(std::function<void()> Command)
{
    std::promise<void> done;
    std::future<void> finished = done.get_future();
    {
        std::lock_guard lock(mutex);
        // Capturing by reference is only valid because the caller blocks until set_value. A call
        // from the serve thread itself would wait forever, since that thread is the one that runs
        // the commands.
        commands.push_back([&Command, &done] {
            Command();
            done.set_value();
        });
    }
    eventfd_write(bell, 1);
    finished.wait();
}

void LoopbackPeer::AcceptOne()
{
    const int handle = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (handle < 0)
        return;
    std::lock_guard lock(mutex);
    // A connection's index is the order in which it was accepted, starting at 0.
    connections.push_back(Connection{handle, {}, false});
}

// Called with the lock held.
void LoopbackPeer::ReadFrom(Connection& From)
{
    char data[65536];
    // MSG_DONTWAIT keeps a spurious wake-up from blocking the thread. Each readable event takes at
    // most 64 KiB, and anything left is read on the next pass.
    const ssize_t count = ::recv(From.handle, data, sizeof data, MSG_DONTWAIT);
    if (count > 0)
        From.received.append(data, static_cast<std::size_t>(count));
    else if (count == 0 || (errno != EAGAIN && errno != EINTR))
        From.peerClosed = true;
}

int LoopbackPeer::HandleOf(std::size_t Index) const
{
    std::lock_guard lock(mutex);
    return Index < connections.size() ? connections[Index].handle : -1;
}

int ListenOnLoopback(int backlog, uint16_t& port)
{
    // Binding to port 0 lets the system pick a free port, and getsockname then reads which one it
    // chose.
    const int handle = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (handle < 0 || ::bind(handle, reinterpret_cast<sockaddr*>(&address), size) != 0
        || ::listen(handle, backlog) != 0
        || ::getsockname(handle, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        return -1;
    port = ntohs(address.sin_port);
    return handle;
}

uint16_t RefusingPort()
{
    uint16_t port = 0;
    // A port just freed by closing its listener, so connecting to it is refused unless something
    // else takes it.
    const int handle = ListenOnLoopback(1, port);
    ::close(handle);
    return port;
}

}  // namespace parrox::test
