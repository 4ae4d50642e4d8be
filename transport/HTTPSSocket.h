#pragma once

#include "transport/HandshakeSocket.h"

#include <array>
#include <cstdint>

// Reaches the destination through an HTTP proxy's CONNECT method. Any 2xx answer opens the
// tunnel, whatever its reason text; from then on the byte stream passes unchanged. A refusal
// ends the connection as an error: text 19 with the lower-cased status, or, for an answer header
// that does not end within HeaderCapacity bytes, a text of its own.
class THTTPSSocket : public THandshakeSocket {
public:
    static constexpr std::size_t HeaderCapacity = 8192;

protected:
    void StartHandshake() override;
    void FeedHandshake(const uint8_t* Bytes, uint32_t Count) override;
    const char* ProxyKind() const override { return "HTTPS"; }

private:
    // Text 19 with the lower-cased status text.
    void FailWithStatus();

    std::array<uint8_t, HeaderCapacity> header{};
    uint16_t headerCount = 0;
};
