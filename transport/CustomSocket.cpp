#include "transport/CustomSocket.h"

#include "common/ICQLang.h"
#include "transport/ResolveHost.h"
#include "transport/SocketWorker.h"
#include "transport/ThreadReaper.h"

#include <cerrno>
#include <system_error>

#include <sys/socket.h>
#include <unistd.h>

namespace {

enum SocketErrorText { SendFailedText = 10, ResolveFailedText = 11, ConnectFailedText = 12,
                       ReceiveFailedText = 13, CreateFailedText = 14 };

}  // namespace

TCustomSocket::TCustomSocket()
    : worker(std::make_shared<SocketWorker>([this](const SocketEvent& Event) { React(Event); }))
{
}

TCustomSocket::~TCustomSocket()
{
    Disconnect();
    ReleaseWorker();
}

void TCustomSocket::Connect()
{
    if (Active || started)
        return;
    started = true;
    Active = true;
    Outgoing = true;
    Connected = false;
    const int handle = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (handle < 0) {
        SetError(errno, CreateFailedText);
        DoError();
        return;
    }
    Socket = handle;
    StartWorker(handle);
}

void TCustomSocket::Attach(int Handle)
{
    if (Active)
        return;
    if (started) {
        ::close(Handle);
        return;
    }
    started = true;
    Active = true;
    Outgoing = false;
    Connected = false;
    Socket = Handle;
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
    worker->Queue(Buffer, Length);
}

void TCustomSocket::SendString(const std::string& Text)
{
    Send(Text.data(), Text.size());
}

std::string TCustomSocket::FirstHostToResolve() const
{
    return {};
}

void TCustomSocket::FirstHostResolved(uint32_t) {}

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
    ErrorCode = static_cast<uint16_t>(Code);
    ErrorNumber = Number;
    ErrorText = ::ErrorText(ErrorLanguage, Number);
}

// A handle whose worker cannot be prepared or started counts as a socket that could not be made.
void TCustomSocket::StartWorker(int Handle)
{
    int error = worker->Prepare(Handle);
    if (error == 0) {
        SocketPlan plan{Outgoing, Host, Port, FirstHostToResolve()};
        try {
            thread = std::thread([shared = worker, plan] { shared->Run(plan); });
        } catch (const std::system_error& failure) {
            error = failure.code().value();
        }
    }
    if (error != 0) {
        SetError(error, CreateFailedText);
        DoError();
    }
}

// Main thread, while the worker waits. Each case ends with the reaction: a handler behind it may
// destroy this object.
void TCustomSocket::React(const SocketEvent& Event)
{
    switch (Event.What) {
    case SocketEvent::Kind::ResolveFailed:
        Address = NoAddress;
        SetError(Event.ErrorCode, ResolveFailedText);
        DoError();
        break;
    case SocketEvent::Kind::ConnectFailed:
        SetError(Event.ErrorCode, ConnectFailedText);
        DoConnectError();
        break;
    case SocketEvent::Kind::Connected:
        if (Outgoing) {
            Address = Event.Address;
            FirstHostResolved(Event.FirstAddress);
        }
        Connected = true;
        DoConnect();
        break;
    case SocketEvent::Kind::Received:
        RecvData = Event.Data;
        RecvLength = Event.Length;
        DoReceive();
        break;
    case SocketEvent::Kind::Closed:
        DoDisconnect();
        break;
    case SocketEvent::Kind::ReceiveFailed:
        SetError(Event.ErrorCode, ReceiveFailedText);
        DoError();
        break;
    case SocketEvent::Kind::SendFailed:
        SetError(Event.ErrorCode, SendFailedText);
        DoError();
        break;
    case SocketEvent::Kind::Drained:
        DoDataSent();
        break;
    }
}

// A thread whose own event is destroying us, or one inside a host lookup, cannot be joined now
// without hanging; it has been told to stop and is handed to the reaper instead.
void TCustomSocket::ReleaseWorker()
{
    if (!thread.joinable())
        return;
    if (worker->InsideDelivery() || worker->LookingUp())
        ThreadReaper::Adopt(std::move(thread), [shared = worker] { return shared->Finished(); });
    else
        thread.join();
}
