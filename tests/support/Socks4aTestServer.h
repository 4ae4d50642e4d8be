#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace parrox::test {

// A SOCKS4a proxy on 127.0.0.1 with a free port: it reads a request whose address is 0.0.0.x,
// resolves the host name that follows the user id itself, connects, grants, and relays both ways.
// Requests of any other form are refused with code 91. One thread per connection.
class Socks4aTestServer {
public:
    Socks4aTestServer();
    ~Socks4aTestServer();
    Socks4aTestServer(const Socks4aTestServer&) = delete;
    Socks4aTestServer& operator=(const Socks4aTestServer&) = delete;

    uint16_t Port() const { return port; }
    // "host:port" of every granted request, in order.
    std::vector<std::string> Granted() const;

private:
    void Accept();
    void Serve(int client);
    // Append one byte, or every byte through the next 0 byte, to Into; false when the
    // connection ends first.
    bool ReadByte(int handle, std::string& Into);
    bool ReadThroughZero(int handle, std::string& Into);
    void Relay(int client, int server);
    bool Wait(int handle);

    int listener = -1;
    int bell = -1;
    uint16_t port = 0;
    mutable std::mutex mutex;
    std::vector<std::string> granted;
    std::vector<std::thread> threads;
    std::thread acceptThread;
};

}  // namespace parrox::test
