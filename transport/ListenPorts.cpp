/*
 * Holds the port range and the listen address in atomics that any thread may read or set, and
 * chooses ports and this machine's address from them. FindFreePort probes the range with one
 * unbound TCP socket. LocalAddress asks the system for the address of the host name.
 */
#include "transport/ListenPorts.h"

#include "transport/ResolveHost.h"

#include <atomic>

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

std::atomic<uint16_t> SharedFirst{3000};
std::atomic<uint16_t> SharedLast{50000};
std::atomic<uint32_t> SharedAddress{INADDR_ANY};

bool CanBind(int Probe, uint16_t Port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // SharedAddress is already in network byte order; only the port needs htons.
    address.sin_addr.s_addr = SharedAddress;
    address.sin_port = htons(Port);
    return ::bind(Probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

}  // namespace

uint16_t PortRangeFirst()
{
    return SharedFirst;
}

uint16_t PortRangeLast()
{
    return SharedLast;
}

void SetPortRange(uint16_t First, uint16_t Last)
{
    SharedFirst = First;
    SharedLast = Last;
}

uint32_t ListenAddress()
{
    return SharedAddress;
}

void SetListenAddress(uint32_t Address)
{
    SharedAddress = Address;
}

// A socket that failed to bind stays usable for the next try, so one probe serves the whole range.
uint16_t FindFreePort()
{
    // The values are widened to 32 bits so that a range ending at 65535 stops: a 16-bit port would
    // wrap to 0 after 65535 and the loop would never end. Each value is read once, so a concurrent
    // SetPortRange cannot change the bounds during the search.
    const uint32_t first = SharedFirst;
    const uint32_t last = SharedLast;
    if (last < first)
        return 0;
    // A probe that cannot be created makes the search give 0, just as a range with no free port
    // does.
    const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (probe < 0)
        return 0;
    uint16_t found = 0;
    for (uint32_t port = first; port <= last && found == 0; ++port) {
        if (CanBind(probe, static_cast<uint16_t>(port)))
            found = static_cast<uint16_t>(port);
    }
    ::close(probe);
    return found;
}

uint32_t LocalAddress()
{
    char name[1024] = {};
    // The buffer starts zeroed and one byte is held back, so the name stays terminated even when
    // gethostname truncates it.
    if (::gethostname(name, sizeof name - 1) != 0)
        return NoAddress;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(name, nullptr, &hints, &found) != 0)
        return NoAddress;
    uint32_t last = NoAddress;
    for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next)
        last = reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr.s_addr;
    ::freeaddrinfo(found);
    return last;
}
