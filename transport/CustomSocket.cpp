/*
 * Runs one TCP connection per object: Connect opens a nonblocking socket (or Attach takes an
 * accepted handle), then StartWorker hands it to a SocketWorker on its own thread with a plan of
 * direction, host, port and a first host to resolve. The worker reports back through React, which
 * records addresses, received bytes and errors in the public fields and then calls the matching
 * virtual Do reaction that subclasses override. Bytes leave through Send or SendWithSecret, which
 * only log and queue them. Teardown runs Disconnect and then ReleaseWorker, which either joins the
 * thread or hands it to ThreadReaper.
 */
#include "transport/CustomSocket.h"

#include "common/ICQLang.h"
#include "transport/ResolveHost.h"
#include "transport/SocketWorker.h"
#include "transport/ThreadReaper.h"
#include "transport/TransportLog.h"

#include <algorithm>
#include <cerrno>
#include <system_error>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Address is in network byte order, as inet_ntop expects for AF_INET.
std::string AddressText(uint32_t Address)
{
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &Address, text, sizeof text);
    return text;
}

// Gives the "address:port" of an accepted connection's peer for the log, or a fixed phrase when
// getpeername fails.
std::string PeerOf(int Handle)
{
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (::getpeername(Handle, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return "an unknown peer";
    return AddressText(address.sin_addr.s_addr) + ":" + std::to_string(ntohs(address.sin_port));
}

std::string SystemText(int Code)
{
    return std::system_category().message(Code);
}

// An idle connection is probed from half the limit on, three times within the other half; the
// user time-out then ends it once the limit has passed without an answer, to probes and to sent
// bytes alike. Returns 0 or the error of the option that was refused.
int LimitDeadPeer(int Handle, std::chrono::seconds Limit)
{
    // Limit is clamped to 1 s through 24 h. For example, 60 s gives idle 30 s, interval (60 - 30)
    // / 3 = 10 s and a user time-out of 60000 ms. A limit of 1 s gives idle 1 and interval 1,
    // because both are kept at least 1.
    constexpr long long LongestLimit = 24 * 3600;
    const int seconds = static_cast<int>(std::clamp<long long>(Limit.count(), 1, LongestLimit));
    const int on = 1;
    const int idle = std::max(1, seconds / 2);
    const int probes = 3;
    const int interval = std::max(1, (seconds - idle) / probes);
    const unsigned int userTimeout = static_cast<unsigned int>(seconds) * 1000u;
    // The && chain stops at the first refused option, so errno still holds that option's error
    // when it is returned.
    const bool set = ::setsockopt(Handle, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on) == 0 &&
                     ::setsockopt(Handle, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle) == 0 &&
                     ::setsockopt(Handle, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval) == 0 &&
                     ::setsockopt(Handle, IPPROTO_TCP, TCP_KEEPCNT, &probes, sizeof probes) == 0 &&
                     ::setsockopt(Handle, IPPROTO_TCP, TCP_USER_TIMEOUT, &userTimeout, sizeof userTimeout) == 0;
    return set ? 0 : errno;
}

}  // namespace

// The worker calls back into React with this object, so the worker must be stopped before this
// object goes away; the destructor does that.
TCustomSocket::TCustomSocket()
    : worker(std::make_shared<SocketWorker>([this](const SocketEvent& Event) { React(Event); }))
{
}

TCustomSocket::~TCustomSocket()
{
    // Stopping comes before ReleaseWorker, so a join waits only for a worker that has already been
    // told to end.
    Disconnect();
    ReleaseWorker();
}

void TCustomSocket::Connect()
{
    if (Active || started)
        return;
    // started is set before the socket is made, so an object whose socket creation failed stays
    // spent and cannot try Connect again.
    started = true;
    Active = true;
    Outgoing = true;
    Connected = false;
    const int handle = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (handle < 0) {
        SetError(errno, ErrorTextNumber::SocketNotCreated);
        DoError();
        return;
    }
    Socket = handle;
    // Keep-alive limits apply only to outgoing connections made here and only when a positive
    // limit is set. A refusal is logged but does not stop the connect.
    if (DeadPeerLimit > std::chrono::seconds::zero()) {
        if (const int refused = LimitDeadPeer(handle, DeadPeerLimit))
            qCWarning(lcTransport, "%s: the limits for a dead peer were refused: %s", LogName().c_str(),
                      SystemText(refused).c_str());
    }
    StartWorker(handle);
}

void TCustomSocket::Attach(int Handle)
{
    if (Active)
        return;
    // An object that has already carried a connection owns the handle it was given, so it closes
    // that handle instead of leaking it.
    if (started) {
        qCWarning(lcTransport, "%s: a second connection handed to it was closed", LogName().c_str());
        ::close(Handle);
        return;
    }
    started = true;
    Active = true;
    Outgoing = false;
    Connected = false;
    Socket = Handle;
    // The peer is read now, while the handle is fresh, so that LogName can name the accepted
    // connection.
    peerName = PeerOf(Handle);
    StartWorker(Handle);
}

void TCustomSocket::Disconnect()
{
    worker->Stop();
    Socket = -1;
    Active = false;
}

void TCustomSocket::Send(const void* Buffer, std::size_t Length)
{
    if (Length == 0)
        return;
    // Masking and formatting cost a copy of the bytes, so they run only when debug logging is on.
    // The worker always gets the unmasked bytes.
    if (lcTransport().isDebugEnabled()) {
        const std::string shown = MaskedProxyAuthorization(std::string(static_cast<const char*>(Buffer), Length));
        qCDebug(lcTransport, "%s: sent %zu bytes: %s", LogName().c_str(), Length,
                LoggedBytes(reinterpret_cast<const uint8_t*>(shown.data()), shown.size()).c_str());
    }
    worker->Queue(Buffer, Length);
}

void TCustomSocket::SendWithSecret(const std::string& Bytes, std::size_t SecretFrom, std::size_t SecretCount)
{
    if (Bytes.empty())
        return;
    if (lcTransport().isDebugEnabled()) {
        std::string shown = Bytes;
        // std::min keeps the start inside the copy so that replace cannot throw; a count running
        // past the end replaces up to the end.
        shown.replace(std::min(SecretFrom, shown.size()), SecretCount, std::string(SecretCount, '*'));
        qCDebug(lcTransport, "%s: sent %zu bytes (the secret masked): %s", LogName().c_str(), Bytes.size(),
                LoggedBytes(reinterpret_cast<const uint8_t*>(shown.data()), shown.size()).c_str());
    }
    worker->Queue(Bytes.data(), Bytes.size());
}

void TCustomSocket::SendString(const std::string& Text)
{
    Send(Text.data(), Text.size());
}

// The base socket asks for no extra lookup; proxy subclasses return their destination host.
std::string TCustomSocket::FirstHostToResolve() const
{
    return {};
}

void TCustomSocket::FirstHostResolved(uint32_t) {}

std::string TCustomSocket::LogName() const
{
    // An accepted connection with a known peer reads as "connection from address:port". Every
    // other connection reads as "Host:Port".
    if (!Outgoing && !peerName.empty())
        return "connection from " + peerName;
    return Host + ":" + std::to_string(Port);
}

void TCustomSocket::DoError()
{
    Disconnect();
}

void TCustomSocket::DoConnect() {}

void TCustomSocket::DoConnectError()
{
    Disconnect();
}

void TCustomSocket::DoDisconnect()
{
    Disconnect();
}

void TCustomSocket::DoReceive() {}

void TCustomSocket::DoDataSent() {}

void TCustomSocket::SetError(int Code, int Number)
{
    // Only the low 16 bits of the system error code are kept in ErrorCode.
    ErrorCode = static_cast<uint16_t>(Code);
    ErrorNumber = Number;
    // ErrorText is looked up in ErrorLanguage at the time of the error, so later changes of
    // language do not rewrite it.
    ErrorText = ::ErrorText(ErrorLanguage, Number);
}

// A handle whose worker cannot be prepared or started counts as a socket that could not be made.
void TCustomSocket::StartWorker(int Handle)
{
    // Prepare and thread creation both report failure as an error number. std::thread throws
    // std::system_error when it cannot start, and its code takes the place of that number.
    int error = worker->Prepare(Handle);
    if (error == 0) {
        SocketPlan plan{Outgoing, Host, Port, FirstHostToResolve()};
        try {
            // The thread holds its own shared_ptr to the worker and a copy of the plan, so it can
            // outlive this object after being handed to the reaper.
            thread = std::thread([shared = worker, plan] { shared->Run(plan); });
        } catch (const std::system_error& failure) {
            error = failure.code().value();
        }
    }
    if (error != 0) {
        SetError(error, ErrorTextNumber::SocketNotCreated);
        DoError();
    }
}

// Main thread, while the worker waits. Each case ends with the reaction: a handler behind it may
// destroy this object.
void TCustomSocket::React(const SocketEvent& Event)
{
    if (lcTransport().isDebugEnabled())
        LogEvent(Event);
    switch (Event.What) {
    case SocketEvent::Kind::ResolveFailed:
        // A failed lookup leaves no address behind from an earlier attempt.
        Address = NoAddress;
        SetError(Event.ErrorCode, ErrorTextNumber::ResolveFailed);
        DoError();
        break;
    case SocketEvent::Kind::ConnectFailed:
        SetError(Event.ErrorCode, ErrorTextNumber::ConnectFailed);
        DoConnectError();
        break;
    case SocketEvent::Kind::Connected:
        // Only an outgoing connection has resolved anything, so only it records the address and
        // passes the first host's result on. FirstHostResolved runs before DoConnect, so a proxy
        // knows its destination by then.
        if (Outgoing) {
            Address = Event.Address;
            FirstHostResolved(Event.FirstAddress);
        }
        // Connected is set before the reaction so that handlers already see it true.
        Connected = true;
        DoConnect();
        break;
    case SocketEvent::Kind::Received:
        // The fields point into the worker's event data and are valid only until DoReceive
        // returns.
        RecvData = Event.Data;
        RecvLength = Event.Length;
        DoReceive();
        break;
    case SocketEvent::Kind::Closed:
        DoDisconnect();
        break;
    case SocketEvent::Kind::ReceiveFailed:
        SetError(Event.ErrorCode, ErrorTextNumber::ReceiveFailed);
        DoError();
        break;
    case SocketEvent::Kind::SendFailed:
        SetError(Event.ErrorCode, ErrorTextNumber::SendFailed);
        DoError();
        break;
    case SocketEvent::Kind::Drained:
        DoDataSent();
        break;
    }
}

void TCustomSocket::LogEvent(const SocketEvent& Event) const
{
    const std::string name = LogName();
    switch (Event.What) {
    case SocketEvent::Kind::ResolveFailed:
        qCDebug(lcTransport, "%s: refused, the host was not resolved: %s", name.c_str(), SystemText(Event.ErrorCode).c_str());
        break;
    case SocketEvent::Kind::ConnectFailed:
        qCDebug(lcTransport, "%s: connection refused: %s", name.c_str(), SystemText(Event.ErrorCode).c_str());
        break;
    case SocketEvent::Kind::Connected:
        if (Outgoing)
            qCDebug(lcTransport, "%s: connection opened to %s", name.c_str(), AddressText(Event.Address).c_str());
        else
            qCDebug(lcTransport, "%s: connection accepted", name.c_str());
        break;
    case SocketEvent::Kind::Received:
        qCDebug(lcTransport, "%s: received %u bytes: %s", name.c_str(), Event.Length,
                LoggedBytes(Event.Data, Event.Length).c_str());
        break;
    case SocketEvent::Kind::Closed:
        qCDebug(lcTransport, "%s: closed by the peer", name.c_str());
        break;
    case SocketEvent::Kind::ReceiveFailed:
        qCDebug(lcTransport, "%s: receive failed: %s", name.c_str(), SystemText(Event.ErrorCode).c_str());
        break;
    case SocketEvent::Kind::SendFailed:
        qCDebug(lcTransport, "%s: send failed: %s", name.c_str(), SystemText(Event.ErrorCode).c_str());
        break;
    // A drained queue is not logged; DoDataSent still runs for it.
    case SocketEvent::Kind::Drained:
        break;
    }
}

// A thread whose own event is destroying us, or one inside a host lookup, cannot be joined now
// without hanging; it has been told to stop and is handed to the reaper instead.
void TCustomSocket::ReleaseWorker()
{
    // Not joinable means no thread was ever started, or it was already joined or handed off.
    if (!thread.joinable())
        return;
    // The reaper is given a check on Finished so that it can join the thread once the worker
    // reports it is done.
    if (worker->InsideDelivery() || worker->LookingUp())
        ThreadReaper::Adopt(std::move(thread), [shared = worker] { return shared->Finished(); });
    else
        thread.join();
}
