#include "transport/EventSocket.h"

#include "transport/RaiseEvent.h"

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
    RaiseEvent(OnError, this, ERR_SOCKET, ErrorText);
}

void TEventSocket::DoConnect()
{
    TProxySocket::DoConnect();
    if (Established || ConnectReportedAtOnce)
        RaiseEvent(OnConnect, this);
}

void TEventSocket::DoConnectError()
{
    TProxySocket::DoConnectError();
    RaiseEvent(OnConnectError, this);
}

void TEventSocket::DoDisconnect()
{
    TProxySocket::DoDisconnect();
    RaiseEvent(OnDisconnect, this);
}

void TEventSocket::DoReceive()
{
    TProxySocket::DoReceive();
    if (Established)
        RaiseEvent(OnReceive, this, RecvData, RecvLength);
}

void TEventSocket::DoDataSent()
{
    TProxySocket::DoDataSent();
    RaiseEvent(OnDataSent, this);
}
