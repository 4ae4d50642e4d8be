#include "transport/EventSocket.h"

#include <utility>

namespace {

// The handler is called through a copy: it may destroy the socket, and with it the event member.
template <typename Handler, typename... Args>
void Raise(const Handler& handler, Args&&... args)
{
    if (!handler)
        return;
    Handler call = handler;
    call(std::forward<Args>(args)...);
}

}  // namespace

TEventSocket::~TEventSocket()
{
    *alive = false;
}

void TEventSocket::FinishHandshake(const uint8_t* Rest, uint32_t Count)
{
    Established = true;
    const std::shared_ptr<bool> stillAlive = alive;
    DoConnect();
    if (!*stillAlive || Count == 0)
        return;
    RecvData = Rest;
    RecvLength = Count;
    TEventSocket::DoReceive();
}

void TEventSocket::DoError()
{
    TProxySocket::DoError();
    Raise(OnError, this, ERR_SOCKET, ErrorText);
}

void TEventSocket::DoConnect()
{
    TProxySocket::DoConnect();
    if (Established || ConnectReportedAtOnce)
        Raise(OnConnect, this);
}

void TEventSocket::DoConnectError()
{
    TProxySocket::DoConnectError();
    Raise(OnConnectError, this);
}

void TEventSocket::DoDisconnect()
{
    TProxySocket::DoDisconnect();
    Raise(OnDisconnect, this);
}

void TEventSocket::DoReceive()
{
    TProxySocket::DoReceive();
    if (Established)
        Raise(OnReceive, this, RecvData, RecvLength);
}

void TEventSocket::DoDataSent()
{
    TProxySocket::DoDataSent();
    Raise(OnDataSent, this);
}
