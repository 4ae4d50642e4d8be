#pragma once

#include "transport/EventSocket.h"

#include <array>
#include <cstdint>

// The common part of the SOCKS handshakes: the handshake starts when the connection to the proxy
// stands and is fed every received block until it has finished; only then does the owner see the
// connection (OnConnect) and its bytes. A failed handshake ends as a failed connect, with its
// text in ErrorText.
class TSOCKSSocket : public TEventSocket {
protected:
    void DoConnect() override;
    void DoReceive() override;

    virtual void StartHandshake() = 0;
    // Feeds one block; stops at the end of the handshake, whether it succeeded or failed.
    virtual void FeedHandshake(const uint8_t* Bytes, uint32_t Count) = 0;

    // ErrorCode 0, the text Number, and the connect failure.
    void FailHandshake(int Number);
    // Stores one reply byte while it fits the area; the count goes on regardless, so that a
    // reply longer than the area is still measured, never written past it.
    void CollectReplyByte(uint8_t Byte);

    std::array<uint8_t, 256> Reply{};
    uint16_t ReplyCount = 0;
};
