#pragma once

#include "transport/SOCKSSocket.h"

#include <cstddef>

// SOCKS version 4, and its 4a form when the proxy resolves the destination (ProxyResolve).
class TSOCKS4Socket : public TSOCKSSocket {
public:
    // The request area holds 256 bytes: 8 fixed, the user id and its 0 byte.
    static constexpr std::size_t MaxUserIdLength = 247;

protected:
    void StartHandshake() override;
    void FeedHandshake(const uint8_t* Bytes, uint32_t Count) override;
    const char* ProxyKind() const override { return "SOCKS4"; }
};
