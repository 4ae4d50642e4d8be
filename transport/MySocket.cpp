#include "transport/MySocket.h"

#include "transport/EventSocket.h"

#include <utility>

namespace {

// The handler is called through a copy: it may destroy the wrapper, and with it the event member.
template <typename Handler, typename... Args>
void Raise(const Handler& handler, Args&&... args)
{
    if (!handler)
        return;
    Handler call = handler;
    call(std::forward<Args>(args)...);
}

}  // namespace

TMySocket::TMySocket() : inner(std::make_unique<TEventSocket>())
{
    inner->OnConnectError = [this](TEventSocket*) { Raise(OnConnectError, this); };
    inner->OnConnect = [this](TEventSocket*) { Raise(OnConnect, this); };
    inner->OnError = [this](TEventSocket*, TErrorType Type, std::string Text) { Raise(OnError, this, Type, Text); };
    inner->OnDataSent = [this](TEventSocket*) { Raise(OnDataSent, this); };
    // The inner socket has already disconnected itself when it reports the end of the connection.
    inner->OnDisconnect = [this](TEventSocket*) { Raise(OnDisconnect, this); };
    inner->OnReceive = [this](TEventSocket* Sender, const uint8_t* Buffer, uint32_t Length) {
        Raise(OnReceive, this, Handle != -1 ? Handle : Sender->Socket, Buffer, Length);
    };
}

TMySocket::~TMySocket() = default;

void TMySocket::Connect()
{
    if (inner->Connected)
        return;
    inner->DestHost = Host;
    inner->DestPort = Port;
    inner->Host = Host;
    inner->Port = Port;
    inner->Established = true;
    inner->Connect();
}

void TMySocket::Attach(int NewHandle)
{
    Handle = NewHandle;
    inner->Established = true;
    inner->Attach(NewHandle);
}

bool TMySocket::Connected() const
{
    return inner->Connected;
}

void TMySocket::Disconnect()
{
    if (inner->Connected)
        inner->Disconnect();
}

void TMySocket::Send(const void* Buffer, std::size_t Length)
{
    inner->Send(Buffer, Length);
}
