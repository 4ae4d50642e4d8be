/*
 * Turns each TProxySocket reaction into the matching owner event, always after the base reaction
 * has run, so a handler that destroys the socket acts last.
 */
#include "transport/EventSocket.h"

#include "transport/RaiseEvent.h"

void TEventSocket::DoError()
{
    TProxySocket::DoError();
    RaiseEvent(OnError, this, ERR_SOCKET, ErrorText);
}

void TEventSocket::DoConnect()
{
    TProxySocket::DoConnect();
    // A proxy handshake keeps Established false, so the owner hears of the connection only once
    // the handshake sets it, unless ConnectReportedAtOnce asks for the bare connection.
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
    // Bytes received before Established belong to the handshake and are not passed to the owner.
    if (Established)
        RaiseEvent(OnReceive, this, RecvData, RecvLength);
}

void TEventSocket::DoDataSent()
{
    TProxySocket::DoDataSent();
    RaiseEvent(OnDataSent, this);
}
