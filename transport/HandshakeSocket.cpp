/*
 * Drives a proxy handshake on top of the plain socket. The first connect, to the proxy, starts the
 * handshake. Received blocks go to FeedHandshake until FinishHandshake sets Established and
 * replays the connect for the owner, or until RefuseHandshake ends the connection.
 */
#include "transport/HandshakeSocket.h"

#include "transport/TransportLog.h"

void THandshakeSocket::DoConnect()
{
    // Read before the base call: FinishHandshake calls DoConnect again after setting Established,
    // and the handshake must start only on the first connect.
    const bool handshake = !Established;
    TEventSocket::DoConnect();
    if (handshake)
        StartHandshake();
}

void THandshakeSocket::DoReceive()
{
    if (Established)
        TEventSocket::DoReceive();
    else
        FeedHandshake(RecvData, RecvLength);
}

std::string THandshakeSocket::LogName() const
{
    return TEventSocket::LogName() + " (" + ProxyKind() + " proxy to " + DestHost + ":" + std::to_string(DestPort) + ")";
}

void THandshakeSocket::FinishHandshake(const uint8_t* Rest, uint32_t Count)
{
    qCDebug(lcTransport, "%s: the proxy opened the connection", LogName().c_str());
    Established = true;
    // The owner's connect handler may destroy this socket; once that has happened, no member may
    // be touched.
    const std::weak_ptr<bool> stillAlive = Alive();
    DoConnect();
    if (stillAlive.expired() || Count == 0)
        return;
    RecvData = Rest;
    RecvLength = Count;
    TEventSocket::DoReceive();
}

void THandshakeSocket::RefuseHandshake(const std::string& Text, Refusal How)
{
    qCDebug(lcTransport, "%s: the proxy refused the connection", LogName().c_str());
    ErrorCode = 0;
    ErrorText = Text;
    if (How == Refusal::ConnectError)
        DoConnectError();
    else
        DoError();
}
