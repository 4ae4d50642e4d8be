/*
 * Wraps a TServerSocket so that each accepted handle becomes an attached TMySocket handed to
 * OnAccept, and the server's errors are forwarded to OnError.
 */
#include "transport/SrvSocket.h"

#include "transport/MySocket.h"
#include "transport/TCPServer.h"
#include "transport/TransportLog.h"

#include <utility>

#include <unistd.h>

TSrvSocket::TSrvSocket() : server(std::make_unique<TServerSocket>())
{
    server->OnAcceptHandle = [this](TTCPServer*, int Handle) { Accept(Handle); };
    server->OnError = [this](TTCPServer* Sender, TErrorType Type, std::string Text) {
        // Handlers are called through a copy, so a handler that reassigns or clears its own member
        // stays valid while it runs.
        if (!OnError)
            return;
        const auto handler = OnError;
        handler(Sender, Type, Text);
    };
}

TSrvSocket::~TSrvSocket() = default;

void TSrvSocket::Listen(uint16_t NewPort)
{
    server->Port = NewPort;
    Port = NewPort;
    // Listening mirrors the server's result, and Port keeps the requested value even when it is 0.
    Listening = server->Listen();
}

void TSrvSocket::Stop()
{
    server->Stop();
    Listening = false;
}

uint16_t TSrvSocket::BoundPort() const
{
    return server->BoundPort();
}

void TSrvSocket::Accept(int Handle)
{
    if (!OnAccept) {
        qCWarning(lcTransport, "a connection accepted without an accept handler was closed");
        ::close(Handle);
        return;
    }
    auto socket = std::make_unique<TMySocket>();
    socket->Attach(Handle);
    const auto handler = OnAccept;
    handler(this, std::move(socket));
}
