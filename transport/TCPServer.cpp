#include "transport/TCPServer.h"

#include "common/ICQLang.h"
#include "transport/ListenPorts.h"
#include "transport/MainThreadCall.h"
#include "transport/ThreadReaper.h"
#include "transport/TransportLog.h"

#include <atomic>
#include <cerrno>
#include <fstream>
#include <system_error>
#include <utility>

#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {


// The longest queue of connections waiting for accept that the system allows: a burst of peers
// connecting at once is queued rather than left to retry their connects after a second.
int ListenBacklog()
{
    int most = 0;
    std::ifstream("/proc/sys/net/core/somaxconn") >> most;
    return most > 0 ? most : SOMAXCONN;
}

// Errors after which the listener is still sound: a connection that went away before it was
// taken, or a signal. Linux reports pending network errors of the new connection through accept.
bool Transient(int Error)
{
    switch (Error) {
    case EAGAIN:
    case EINTR:
    case ECONNABORTED:
    case EPROTO:
    case ENETDOWN:
    case ENOPROTOOPT:
    case EHOSTDOWN:
    case ENONET:
    case EHOSTUNREACH:
    case EOPNOTSUPP:
    case ENETUNREACH:
        return true;
    default:
        return false;
    }
}

}  // namespace

// What the accept thread shares with its server; the thread keeps it alive, so it never touches
// the server object, and the last of the two to let go closes the descriptors.
struct TTCPServer::Acceptor {
    ~Acceptor()
    {
        if (listener >= 0)
            ::close(listener);
        if (bell >= 0)
            ::close(bell);
    }

    void Run(const std::function<void(int)>& accepted, const std::function<void(int)>& failed);

    int listener = -1;
    int bell = -1;
    std::atomic<bool> stop{false};
    std::atomic<bool> finished{false};
    MainThreadCall delivery;
};

void TTCPServer::Acceptor::Run(const std::function<void(int)>& accepted, const std::function<void(int)>& failed)
{
    pollfd watched[2] = {{listener, POLLIN, 0}, {bell, POLLIN, 0}};
    while (!stop) {
        if (::poll(watched, 2, -1) < 0 && errno != EINTR) {
            const int error = errno;
            delivery.Run([&] { failed(error); });
            break;
        }
        if (stop)
            break;
        if ((watched[0].revents & (POLLIN | POLLERR | POLLHUP)) == 0)
            continue;
        const int handle = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (handle < 0) {
            const int error = errno;
            if (Transient(error)) {
                qCWarning(lcTransport, "a connection was lost before it was accepted: %s",
                          std::system_category().message(error).c_str());
                continue;
            }
            if (!stop)
                delivery.Run([&] { failed(error); });
            break;
        }
        // A handle the main thread never took (the server stopped meanwhile) is closed here.
        bool taken = false;
        delivery.Run([&] {
            taken = true;
            accepted(handle);
        });
        if (!taken) {
            qCDebug(lcTransport, "a connection accepted while the server stopped was closed");
            ::close(handle);
        }
    }
    finished = true;
}

TTCPServer::TTCPServer() = default;

TTCPServer::~TTCPServer()
{
    Stop();
}

bool TTCPServer::Listen()
{
    Stop();
    auto next = std::make_shared<Acceptor>();
    next->listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (next->listener < 0)
        return Fail(errno, ErrorTextNumber::BindFailed);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = ListenAddress();
    address.sin_port = htons(Port);
    if (::bind(next->listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return Fail(errno, ErrorTextNumber::BindFailed);
    if (::listen(next->listener, ListenBacklog()) != 0)
        return Fail(errno, ErrorTextNumber::ListenFailed);
    next->bell = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (next->bell < 0)
        return Fail(errno, ErrorTextNumber::ListenFailed);
    acceptor = next;
    qCDebug(lcTransport, "listening on port %u", unsigned{BoundPort()});
    thread = std::thread([shared = std::move(next), this] {
        shared->Run([this](int Handle) { Accepted(Handle); },
                    [this](int Code) {
                        Fail(Code, ErrorTextNumber::AcceptFailed);
                    });
    });
    return true;
}

void TTCPServer::Stop()
{
    if (!acceptor)
        return;
    acceptor->stop = true;
    acceptor->delivery.Cancel();
    eventfd_write(acceptor->bell, 1);
    // Inside our own callback the accept thread waits for us; it ends as soon as that returns.
    if (acceptor->delivery.Running())
        ThreadReaper::Adopt(std::move(thread), [shared = acceptor] { return shared->finished.load(); });
    else
        thread.join();
    acceptor.reset();
}

uint16_t TTCPServer::BoundPort() const
{
    if (!acceptor)
        return 0;
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (::getsockname(acceptor->listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return 0;
    return ntohs(address.sin_port);
}

void TTCPServer::DoError()
{
    Stop();
    if (!OnError)
        return;
    const auto handler = OnError;
    handler(this, ERR_SOCKET, ErrorText);
}

bool TTCPServer::Fail(int Code, int TextNumber)
{
    qCDebug(lcTransport, "listening server on port %u failed: %s", unsigned{Port}, std::system_category().message(Code).c_str());
    ErrorCode = static_cast<uint16_t>(Code);
    ErrorText = ::ErrorText(ErrorLanguage, TextNumber);
    DoError();
    return false;
}

void TTCPServer::Accepted(int Handle)
{
    if (!OnAcceptHandle) {
        qCWarning(lcTransport, "a connection accepted without an accept handler was closed");
        ::close(Handle);
        return;
    }
    const auto handler = OnAcceptHandle;
    handler(this, Handle);
}
