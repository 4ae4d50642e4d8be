#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace parrox::test {

// A TCP peer for socket tests on 127.0.0.1, on a port of the system's choosing. Its own thread
// accepts connections and records what each sends; tests send, close or reset the connections
// from the main thread while they spin the Qt loop with WaitUntil.
class LoopbackPeer {
public:
    // Listens at once. Backlog is the listen() backlog.
    explicit LoopbackPeer(int Backlog = 8);
    // Closes every connection and the listening socket, and joins the thread.
    ~LoopbackPeer();
    LoopbackPeer(const LoopbackPeer&) = delete;
    LoopbackPeer& operator=(const LoopbackPeer&) = delete;

    uint16_t Port() const { return port; }

    // Connections accepted so far.
    std::size_t Accepted() const;
    // Every byte connection Index sent so far, in order.
    std::string Received(std::size_t Index = 0) const;
    // Whether connection Index has been closed by the other side.
    bool PeerClosed(std::size_t Index = 0) const;

    // Writes all of Bytes to connection Index (blocking until the kernel has taken them).
    void Send(const std::string& Bytes, std::size_t Index = 0);
    // Orderly close (FIN) of connection Index.
    void Close(std::size_t Index = 0);
    // Abortive close (RST) of connection Index.
    void Reset(std::size_t Index = 0);
    // While paused the peer neither accepts nor reads, so the other side's sends back up.
    void SetPaused(bool Paused);

private:
    struct Connection {
        int handle = -1;
        std::string received;
        bool peerClosed = false;
    };

    void Serve();
    void RunOnServeThread(std::function<void()> Command);
    void AcceptOne();
    void ReadFrom(Connection& From);
    int HandleOf(std::size_t Index) const;

    int listener = -1;
    int bell = -1;
    uint16_t port = 0;
    mutable std::mutex mutex;
    std::vector<Connection> connections;
    std::vector<std::function<void()>> commands;
    bool paused = false;
    bool stopping = false;
    std::thread serveThread;
};

// A socket listening on 127.0.0.1 with a free port, which goes into `port`; -1 when that fails.
int ListenOnLoopback(int backlog, uint16_t& port);

// A loopback port on which nothing listens, so connecting to it is refused.
uint16_t RefusingPort();

}  // namespace parrox::test
