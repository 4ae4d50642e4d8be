/*
 * Turns a host string into one IPv4 address in network byte order, parsing a dotted address before
 * asking the resolver.
 */
#include "transport/ResolveHost.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

uint32_t ResolveHost(const std::string& Host, int* ErrorCode)
{
    in_addr dotted{};
    if (inet_aton(Host.c_str(), &dotted) != 0)
        return dotted.s_addr;

    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int result = getaddrinfo(Host.c_str(), nullptr, &hints, &found);
    if (result != 0 || found == nullptr) {
        if (ErrorCode != nullptr)
            *ErrorCode = result;
        return NoAddress;
    }
    // Only the first result is used; the AF_INET hint makes its address a sockaddr_in.
    const uint32_t address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(found);
    return address;
}
