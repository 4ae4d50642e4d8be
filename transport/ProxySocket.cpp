#include "transport/ProxySocket.h"

// A socket without a destination (a plain connection) has nothing to look up.
std::string TProxySocket::FirstHostToResolve() const
{
    return ProxyResolve ? std::string() : DestHost;
}

void TProxySocket::FirstHostResolved(uint32_t FoundAddress)
{
    if (!FirstHostToResolve().empty())
        DestAddress = FoundAddress;
}
