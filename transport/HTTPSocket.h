#pragma once

#include "transport/EventSocket.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

// One HTTP/1.0 request and its response, for the tunnel. The bare connection to the proxy is
// reported at once (the owner then writes its request); the response's body reaches the owner as
// one OnReceive once it is complete. Anything but "200 OK" fails with text 19 and the status;
// a response that does not fit the area fails with text 20.
class THTTPSocket : public TEventSocket {
public:
    static constexpr std::size_t ResponseCapacity = 65536;

    THTTPSocket();

protected:
    // The proxy reaches the gateway by the name in the request; nothing to look up here.
    std::string FirstHostToResolve() const override;
    std::string LogName() const override;
    void DoConnect() override;
    void DoReceive() override;

private:
    void Collect(const uint8_t* Bytes, uint32_t Count);
    // Judges a complete header; returns whether the body may follow.
    bool AcceptHeader();
    void Fail(int Number, const std::string& Detail = {});

    std::array<uint8_t, ResponseCapacity> response{};
    uint32_t count = 0;
    uint32_t expectedBody = 0;
    bool headerDone = false;
};

// The number after the first header line that begins with "Content-Length: " (exactly so);
// blanks before the digits are skipped, reading stops at the first other character, and a value
// above Limit gives Limit. No such line gives 0.
uint32_t HeaderContentLength(const uint8_t* Header, std::size_t Count, uint32_t Limit);
