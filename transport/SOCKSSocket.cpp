/*
 * Failures become connect errors with localized text, and reply bytes are gathered into a fixed
 * area.
 */
#include "transport/SOCKSSocket.h"

#include "common/ICQLang.h"

void TSOCKSSocket::FailHandshake(int Number)
{
    RefuseHandshake(::ErrorText(ErrorLanguage, Number), Refusal::ConnectError);
}

void TSOCKSSocket::CollectReplyByte(uint8_t Byte)
{
    if (ReplyCount < Reply.size())
        Reply[ReplyCount] = Byte;
    ++ReplyCount;
}
