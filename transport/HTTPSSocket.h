#pragma once

#include "transport/EventSocket.h"

#include <array>
#include <cstdint>

// Reaches the destination through an HTTP proxy's CONNECT method. Any 2xx answer opens the
// tunnel, whatever its reason text; from then on the byte stream passes unchanged.
class THTTPSSocket : public TEventSocket {
public:
    static constexpr std::size_t HeaderCapacity = 8192;

protected:
    void DoConnect() override;
    void DoReceive() override;

private:
    void SendRequest();
    void FeedAnswer(const uint8_t* Bytes, uint32_t Count);
    // Text 19 with the lower-cased status text; the connection ends as an error.
    void FailWithStatus();

    std::array<uint8_t, HeaderCapacity> header{};
    uint16_t headerCount = 0;
};
