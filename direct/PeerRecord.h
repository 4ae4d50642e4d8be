#pragma once

#include <chrono>
#include <cstdint>

class TicqBaseDC;

// What the service announced about one contact's direct connections, and the connection bound to
// it. A connection whose peer has not identified itself yet has a provisional record (UIN 0).
struct TPeerRecord {
    uint32_t UIN = 0;
    uint32_t PeerCookie = 0;
    uint32_t ExternalIP = 0;  // network byte order
    uint32_t InternalIP = 0;  // network byte order
    uint16_t Port = 0;
    bool Connected = false;  // the peer handshake on Connection has finished
    std::chrono::steady_clock::time_point LastActivity;
    TicqBaseDC* Connection = nullptr;
};
