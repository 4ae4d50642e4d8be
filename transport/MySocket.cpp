/*
 * Wraps one plain TEventSocket and forwards each of its events through RaiseEvent with the wrapper
 * as Sender. For an outgoing connection, the destination and the host to connect to are set to the
 * same Host:Port, since no proxy sits between them.
 */
#include "transport/MySocket.h"

#include "transport/EventSocket.h"
#include "transport/RaiseEvent.h"

TMySocket::TMySocket() : inner(std::make_unique<TEventSocket>())
{
    inner->OnConnectError = [this](TEventSocket*) { RaiseEvent(OnConnectError, this); };
    inner->OnConnect = [this](TEventSocket*) { RaiseEvent(OnConnect, this); };
    inner->OnError = [this](TEventSocket*, TErrorType Type, std::string Text) { RaiseEvent(OnError, this, Type, Text); };
    inner->OnDataSent = [this](TEventSocket*) { RaiseEvent(OnDataSent, this); };
    // The inner socket has already disconnected itself when it reports the end of the connection.
    inner->OnDisconnect = [this](TEventSocket*) { RaiseEvent(OnDisconnect, this); };
    inner->OnReceive = [this](TEventSocket* Sender, const uint8_t* Buffer, uint32_t Length) {
        // For an attached socket the handle given to Attach is reported; for an outgoing one, the
        // inner socket's own handle is.
        RaiseEvent(OnReceive, this, Handle != -1 ? Handle : Sender->Socket, Buffer, Length);
    };
}

TMySocket::~TMySocket() = default;

void TMySocket::Connect()
{
    // Calling Connect again while connected changes nothing, not even Host or Port.
    if (inner->Connected)
        return;
    inner->DestHost = Host;
    inner->DestPort = Port;
    inner->Host = Host;
    inner->Port = Port;
    // Set before connecting, so that received data is not held back for a handshake.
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
