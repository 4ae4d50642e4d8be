#include "transport/SOCKSSocket.h"

void TSOCKSSocket::DoConnect()
{
    const bool handshake = !Established;
    TEventSocket::DoConnect();
    if (handshake)
        StartHandshake();
}

void TSOCKSSocket::DoReceive()
{
    if (Established)
        TEventSocket::DoReceive();
    else
        FeedHandshake(RecvData, RecvLength);
}

void TSOCKSSocket::FailHandshake(int Number)
{
    SetError(0, Number);
    DoConnectError();
}

void TSOCKSSocket::CollectReplyByte(uint8_t Byte)
{
    if (ReplyCount < Reply.size())
        Reply[ReplyCount] = Byte;
    ++ReplyCount;
}
