#pragma once

#include "transport/CustomSocket.h"

#include <cstdint>
#include <string>

// A socket that may reach its destination through a proxy: the destination and the proxy's
// credentials for the handshakes built on it. Unless the proxy resolves the destination
// (ProxyResolve), the worker looks DestHost up before connecting to the proxy.
class TProxySocket : public TCustomSocket {
public:
    std::string DestHost;
    uint32_t DestAddress = 0;  // network byte order
    uint16_t DestPort = 0;
    std::string ProxyUserID;
    std::string ProxyPass;
    bool ProxyAuth = false;
    // The connection is usable by the owner: no handshake is wanted, or it has finished.
    bool Established = false;
    bool ProxyResolve = false;

protected:
    std::string FirstHostToResolve() const override;
    void FirstHostResolved(uint32_t FoundAddress) override;
};
