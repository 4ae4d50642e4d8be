/*
 * Runs a small SOCKS4a server. An accept thread starts one thread per client; each client thread
 * reads the 8-byte header, the user id and the host name, resolves the host and connects, records
 * the grant under the mutex, replies and relays until either side closes. One eventfd is polled
 * beside every blocking wait, so ringing it once stops every thread and lets the destructor join
 * them.
 */
#include "support/Socks4aTestServer.h"

#include "support/LoopbackPeer.h"
#include "transport/ResolveHost.h"

#include <cstring>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace parrox::test {

namespace {

// The standard SOCKS4 reply codes: 90 grants the request, 91 refuses it.
constexpr uint8_t GrantedCode = 90;
constexpr uint8_t RefusedCode = 91;

int ConnectTo(uint32_t address, uint16_t port)
{
    const int handle = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_addr.s_addr = address;
    target.sin_port = htons(port);
    if (::connect(handle, reinterpret_cast<sockaddr*>(&target), sizeof target) == 0)
        return handle;
    ::close(handle);
    return -1;
}

void SendAll(int handle, const char* bytes, std::size_t count)
{
    while (count > 0) {
        const ssize_t sent = ::send(handle, bytes, count, MSG_NOSIGNAL);
        if (sent <= 0)
            return;
        bytes += sent;
        count -= static_cast<std::size_t>(sent);
    }
}

void Answer(int client, uint8_t code)
{
    // The reply is eight bytes: a zero, the code, then six zero bytes in place of a port and an
    // address.
    const char reply[8] = {0, static_cast<char>(code), 0, 0, 0, 0, 0, 0};
    SendAll(client, reply, sizeof reply);
}

}  // namespace

Socks4aTestServer::Socks4aTestServer()
{
    listener = ListenOnLoopback(8, port);
    // Never read: once rung it stays readable, so every thread sees the stop.
    bell = ::eventfd(0, EFD_CLOEXEC);
    acceptThread = std::thread([this] { Accept(); });
}

Socks4aTestServer::~Socks4aTestServer()
{
    // Only the accept thread adds to threads, so joining it first keeps the vector unchanged while
    // the client threads are joined.
    eventfd_write(bell, 1);
    acceptThread.join();
    for (std::thread& thread : threads)
        thread.join();
    ::close(listener);
    ::close(bell);
}

std::vector<std::string> Socks4aTestServer::Granted() const
{
    std::lock_guard lock(mutex);
    return granted;
}

void Socks4aTestServer::Accept()
{
    while (Wait(listener)) {
        const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client >= 0)
            threads.emplace_back([this, client] { Serve(client); });
    }
}

void Socks4aTestServer::Serve(int client)
{
    std::string request;
    std::string userId;
    std::string host;
    // The fixed header is read one byte at a time: the port is in bytes 2 and 3, the address in
    // bytes 4 to 7.
    while (request.size() < 8 && ReadByte(client, request))
        ;
    // Only an address of the form 0.0.0.x with x not zero counts as SOCKS4a. For example 00 00 00
    // 01 qualifies, while 00 00 00 00 or an ordinary IPv4 address is refused.
    const bool named = request.size() == 8 && request[4] == 0 && request[5] == 0 && request[6] == 0 && request[7] != 0;
    if (named && ReadThroughZero(client, userId) && ReadThroughZero(client, host)) {
        // Drops the terminating zero that ReadThroughZero kept.
        host.pop_back();
        // The port is big-endian: bytes 1F 90 give 8080.
        const uint16_t destPort = static_cast<uint16_t>(static_cast<uint8_t>(request[2]) << 8 | static_cast<uint8_t>(request[3]));
        const uint32_t address = ResolveHost(host);
        // A host that does not resolve, or a target that refuses the connection, falls through to
        // the refusal below.
        const int server = address == NoAddress ? -1 : ConnectTo(address, destPort);
        if (server >= 0) {
            {
                std::lock_guard lock(mutex);
                // The grant is recorded before the reply is sent, so once a client sees code 90,
                // Granted() already lists it.
                granted.push_back(host + ":" + std::to_string(destPort));
            }
            Answer(client, GrantedCode);
            Relay(client, server);
            ::close(server);
            ::close(client);
            return;
        }
    }
    Answer(client, RefusedCode);
    ::close(client);
}

bool Socks4aTestServer::ReadByte(int handle, std::string& Into)
{
    char byte = 0;
    if (!Wait(handle) || ::recv(handle, &byte, 1, 0) != 1)
        return false;
    Into += byte;
    return true;
}

bool Socks4aTestServer::ReadThroughZero(int handle, std::string& Into)
{
    while (ReadByte(handle, Into))
        if (Into.back() == '\0')
            return true;
    return false;
}

void Socks4aTestServer::Relay(int client, int server)
{
    pollfd watched[3] = {{client, POLLIN, 0}, {server, POLLIN, 0}, {bell, POLLIN, 0}};
    char buffer[65536];
    for (;;) {
        // The bell is never reset, so every relay ends once it is rung.
        if (::poll(watched, 3, -1) < 0 || watched[2].revents)
            return;
        for (int i = 0; i < 2; ++i) {
            if (!watched[i].revents)
                continue;
            // A hang-up or error also sets revents, and recv then returns 0 or -1, which ends the
            // relay.
            const ssize_t count = ::recv(watched[i].fd, buffer, sizeof buffer, 0);
            if (count <= 0)
                return;
            // 1 - i picks the other socket: client data goes to the server and server data to the
            // client.
            SendAll(watched[1 - i].fd, buffer, static_cast<std::size_t>(count));
        }
    }
}

// Waits until Handle is readable; false once the server stops.
bool Socks4aTestServer::Wait(int handle)
{
    pollfd watched[2] = {{handle, POLLIN, 0}, {bell, POLLIN, 0}};
    // The bell wins even when the handle is readable as well.
    return ::poll(watched, 2, -1) > 0 && !watched[1].revents;
}

}  // namespace parrox::test
