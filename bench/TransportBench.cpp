/*
 * Compares a TEventSocket's round trip on loopback with that of a plain blocking socket, and
 * measures the process's CPU time while a connected TEventSocket sits idle. Both round trips talk
 * to an EchoPeer thread, which answers each batch of frames with a single 64-byte frame.
 * ConnectedSocket connects in its constructor, running its QEventLoop until OnConnect quits it.
 * Each round trip then sends its frames and runs the same loop until OnReceive has counted a whole
 * answer.
 */
#include "transport/EventSocket.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <string>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr std::size_t FrameSize = 64;

// A loopback peer that answers every Expect bytes it reads with as many bytes of its own.
class EchoPeer {
public:
    // The zeroed port lets the kernel choose one, and getsockname reads it back, so port is valid
    // once the constructor returns. The thread starts last, after the socket is listening.
    explicit EchoPeer(std::size_t Expect) : expect(Expect)
    {
        listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        ::bind(listener, reinterpret_cast<sockaddr*>(&address), size);
        ::listen(listener, 4);
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
        port = ntohs(address.sin_port);
        thread = std::thread([this] { Serve(); });
    }
    // Shutting down the listener and the accepted socket makes a blocked accept or recv in Serve
    // return, so the join can finish. The descriptors are closed only after the join, once Serve
    // no longer uses them.
    ~EchoPeer()
    {
        ::shutdown(listener, SHUT_RDWR);
        if (client >= 0)
            ::shutdown(client, SHUT_RDWR);
        thread.join();
        ::close(listener);
        if (client >= 0)
            ::close(client);
    }

    uint16_t port = 0;

private:
    // Accepts a single connection. For each batch it reads exactly expect bytes and then sends
    // back FrameSize bytes, so with expect 128 one 64-byte answer follows both frames. It returns
    // on end of stream, on error or on a short send.
    void Serve()
    {
        client = ::accept(listener, nullptr, nullptr);
        std::string data(expect, '\0');
        for (;;) {
            std::size_t have = 0;
            while (have < expect) {
                const ssize_t count = ::recv(client, data.data() + have, expect - have, 0);
                if (count <= 0)
                    return;
                have += static_cast<std::size_t>(count);
            }
            if (::send(client, data.data(), FrameSize, MSG_NOSIGNAL) != static_cast<ssize_t>(FrameSize))
                return;
        }
    }

    std::size_t expect;
    int listener = -1;
    int client = -1;
    std::thread thread;
};

// Runs the main loop until Done holds, sleeping while nothing happens.
void RunUntil(const bool& Done, QEventLoop& Loop)
{
    // Checks first, so an event that has already come does not leave exec waiting for a quit that
    // nothing will send.
    if (!Done)
        Loop.exec();
}

struct ConnectedSocket {
    explicit ConnectedSocket(uint16_t port)
    {
        socket.Host = "127.0.0.1";
        socket.Port = port;
        socket.Established = true;
        socket.OnConnect = [this](TEventSocket*) {
            connected = true;
            loop.quit();
        };
        // The answer can come in pieces, so bytes are added up until at least 64 have arrived.
        socket.OnReceive = [this](TEventSocket*, const uint8_t*, uint32_t count) {
            received += count;
            answered = received >= FrameSize;
            if (answered)
                loop.quit();
        };
        socket.Connect();
        RunUntil(connected, loop);
    }

    QEventLoop loop;
    TEventSocket socket;
    bool connected = false;
    bool answered = false;
    std::size_t received = 0;
};

// One frame out, the peer's answer in, through the socket's worker and the main-thread delivery.
// FramesPerAnswer 2 is the acknowledgement-then-reply pattern of the session.
void BM_EventSocketRoundTrip(benchmark::State& state)
{
    const auto framesPerAnswer = static_cast<std::size_t>(state.range(0));
    EchoPeer peer(FrameSize * framesPerAnswer);
    ConnectedSocket client(peer.port);
    const std::string frame(FrameSize, 'x');
    for (auto _ : state) {
        // Both fields are reset before sending, so the previous answer cannot end this wait.
        client.answered = false;
        client.received = 0;
        for (std::size_t i = 0; i < framesPerAnswer; ++i)
            client.socket.SendString(frame);
        RunUntil(client.answered, client.loop);
    }
}
// Real time is used because the exchange runs across the socket's worker, the main loop and the
// peer's thread.
BENCHMARK(BM_EventSocketRoundTrip)->Arg(1)->Arg(2)->UseRealTime();

// The same exchange over a plain blocking socket: the floor that the figure above compares with.
void BM_RawRoundTrip(benchmark::State& state)
{
    const auto framesPerAnswer = static_cast<std::size_t>(state.range(0));
    EchoPeer peer(FrameSize * framesPerAnswer);
    const int handle = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(peer.port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::connect(handle, reinterpret_cast<sockaddr*>(&address), sizeof address);
    // As the engine's sockets do: two frames must not wait for the peer's delayed acknowledgement.
    const int noDelay = 1;
    ::setsockopt(handle, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
    std::string frame(FrameSize, 'x');
    for (auto _ : state) {
        for (std::size_t i = 0; i < framesPerAnswer; ++i)
            ::send(handle, frame.data(), FrameSize, MSG_NOSIGNAL);
        std::size_t have = 0;
        // Reads until the whole 64-byte answer is in. It stops early on end of stream or error.
        while (have < FrameSize) {
            const ssize_t count = ::recv(handle, frame.data() + have, FrameSize - have, 0);
            if (count <= 0)
                break;
            have += static_cast<std::size_t>(count);
        }
    }
    ::close(handle);
}
BENCHMARK(BM_RawRoundTrip)->Arg(1)->Arg(2)->UseRealTime();

// Adds user and system time for the whole process. For example, 1 s and 250000 µs give 1.25.
double ProcessCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// CPU time of the whole process while a connected socket and the main loop sit idle for 2 s.
void BM_IdleConnectedSocket(benchmark::State& state)
{
    EchoPeer peer(FrameSize);
    ConnectedSocket client(peer.port);
    for (auto _ : state) {
        const double before = ProcessCpuSeconds();
        QEventLoop idle;
        // The loop sleeps until the timer quits it after 2000 ms. The counter therefore shows only
        // the wakeups of the socket, the loop and the peer during that time, in milliseconds.
        QTimer::singleShot(2000, &idle, &QEventLoop::quit);
        idle.exec();
        state.counters["cpu_ms_per_2s"] = (ProcessCpuSeconds() - before) * 1000;
    }
}
BENCHMARK(BM_IdleConnectedSocket)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
