#pragma once

#include "transport/HandshakeSocket.h"

#include <array>
#include <cstdint>

// The common part of the SOCKS handshakes: the area that collects the proxy's replies. A failed
// handshake ends as a failed connect, with its text in ErrorText.
class TSOCKSSocket : public THandshakeSocket {
protected:
    // ErrorCode 0, the text Number, and the connect failure.
    void FailHandshake(int Number);
    // Stores one reply byte while it fits the area; the count goes on regardless, so that a
    // reply longer than the area is still measured, never written past it.
    void CollectReplyByte(uint8_t Byte);

    std::array<uint8_t, 256> Reply{};
    uint16_t ReplyCount = 0;
};
