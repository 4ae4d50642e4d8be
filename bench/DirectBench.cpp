// Direct connections: how fast the peer packets are scrambled, how long a peer's message takes to
// become the bot's event next to the floor of a raw loopback ping-pong, and what holding the
// largest allowed number of strangers costs.

#include "direct/DirectControl.h"
#include "direct/PeerScramble.h"
#include "icq/ICQClient.h"
#include "support/OscarTestServer.h"
#include "support/V8Peer.h"
#include "support/WaitUntil.h"
#include "transport/ListenPorts.h"

#include <benchmark/benchmark.h>

#include <QEventLoop>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using parrox::test::OscarTestServer;
using parrox::test::V8Peer;
using parrox::test::WaitUntil;

constexpr int Rounds = 2000;
constexpr uint32_t BotUin = 123456;
const V8Peer::Identity Contact{1001, 0x11223344, 4000};

std::string Packet(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(i * 31);
    return bytes;
}

void BM_ScramblePeerPacket(benchmark::State& state)
{
    std::string packet = Packet(state.range(0));
    for (auto _ : state) {
        ScramblePeerBytes(reinterpret_cast<uint8_t*>(packet.data()), packet.size(), 1234, 56);
        benchmark::DoNotOptimize(packet.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * packet.size());
}
BENCHMARK(BM_ScramblePeerPacket)->Arg(64)->Arg(1024)->Arg(8191);

void BM_UnscramblePeerPacket(benchmark::State& state)
{
    const std::string original = Packet(state.range(0));
    std::string scrambled = original;
    ScramblePeerBytes(reinterpret_cast<uint8_t*>(scrambled.data()), scrambled.size(), 1234, 56);
    std::string packet;
    for (auto _ : state) {
        packet = scrambled;
        benchmark::DoNotOptimize(UnscramblePeerBytes(reinterpret_cast<uint8_t*>(packet.data()), packet.size()));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * packet.size());
}
BENCHMARK(BM_UnscramblePeerPacket)->Arg(64)->Arg(1024)->Arg(8191);

void ReportLatencies(benchmark::State& state, std::vector<double> microseconds)
{
    std::sort(microseconds.begin(), microseconds.end());
    auto at = [&](double fraction) {
        return microseconds[std::min(microseconds.size() - 1, static_cast<size_t>(fraction * microseconds.size()))];
    };
    state.counters["p50_us"] = at(0.50);
    state.counters["p99_us"] = at(0.99);
}

// The floor of the figure below: one byte there and back between two threads over loopback.
void BM_RawLoopbackPingPong(benchmark::State& state)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener, 1);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    std::thread echo([listener] {
        const int peer = ::accept(listener, nullptr, nullptr);
        char byte = 0;
        while (::recv(peer, &byte, 1, 0) == 1)
            ::send(peer, &byte, 1, 0);
        ::close(peer);
    });
    const int client = ::socket(AF_INET, SOCK_STREAM, 0);
    ::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address);
    const int yes = 1;
    ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    std::vector<double> latencies;
    for (auto _ : state) {
        latencies.clear();
        for (int i = 0; i < Rounds; ++i) {
            char byte = 'p';
            const auto sent = Clock::now();
            ::send(client, &byte, 1, 0);
            ::recv(client, &byte, 1, 0);
            latencies.push_back(std::chrono::duration<double, std::micro>(Clock::now() - sent).count());
        }
    }
    ReportLatencies(state, latencies);
    ::close(client);
    echo.join();
    ::close(listener);
}
BENCHMARK(BM_RawLoopbackPingPong)->Iterations(1)->Unit(benchmark::kMillisecond);

// From a connected peer sending a text message to the client raising OnMessageRecv for it.
void BM_PeerMessageToEvent(benchmark::State& state)
{
    OscarTestServer server;
    server.AcceptAccount(BotUin, "secret");
    TICQClient client;
    client.ICQServer = "127.0.0.1";
    client.ICQPort = server.LoginPort();
    client.UIN = BotUin;
    client.Password = "secret";
    int received = 0;
    Clock::time_point raised;
    client.OnMessageRecv = [&](TICQClient*, std::string, std::string) {
        raised = Clock::now();
        ++received;
    };
    client.SignOn(0, false);
    uint16_t port = 0;
    if (!WaitUntil([&] {
            for (const auto& frame : server.ServiceSnacs()) {
                if (frame.IsSnac(1, 0x1E))
                    port = static_cast<uint8_t>(frame.SnacBody()[24]) << 8 | static_cast<uint8_t>(frame.SnacBody()[25]);
            }
            return client.IsLoggedIn() && port != 0;
        })) {
        state.SkipWithError("sign-on failed");
        return;
    }
    const std::string cookie{0x44, 0x33, 0x22, 0x11};
    const std::string block = std::string("\x7F\x00\x00\x01\x00\x00\x0F\xA0\x04\x00\x08", 11) + cookie +
                              std::string(22, '\0');
    server.SendSnac(3, 0x0B, 0,
                    std::string("\x04" "1001\x00\x00\x00\x02", 9) + std::string("\x00\x0C\x00\x25", 4) + block +
                        std::string("\x00\x0A\x00\x04\x7F\x00\x00\x01", 8));
    V8Peer peer(port);
    WaitUntil([] { return false; }, std::chrono::milliseconds(200));
    if (!peer.Handshake({Contact.Uin, 0x11223344, Contact.Port}, BotUin)) {
        state.SkipWithError("handshake failed");
        return;
    }
    const std::string message = V8Peer::Message(2030, 1, 1, "hello");
    std::vector<double> latencies;
    for (auto _ : state) {
        for (int i = 0; i < Rounds; ++i) {
            const int before = received;
            const auto sent = Clock::now();
            peer.Send(message);
            if (!WaitUntil([&] { return received > before; })) {
                state.SkipWithError("no event");
                return;
            }
            latencies.push_back(std::chrono::duration<double, std::micro>(raised - sent).count());
        }
    }
    ReportLatencies(state, latencies);
}
BENCHMARK(BM_PeerMessageToEvent)->Iterations(1)->Unit(benchmark::kMillisecond);

double CpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

long StatusField(const std::string& name)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(name, 0) == 0)
            return std::stol(line.substr(name.size()));
    }
    return 0;
}

// A manager holding as many strangers as it allows: what they add in memory and threads, and the
// CPU time of the whole process over 10 idle seconds.
void BM_IdleUnidentifiedConnections(benchmark::State& state)
{
    SetListenAddress(htonl(INADDR_LOOPBACK));
    SetPortRange(1, 0);
    TDirectControl manager(BotUin);
    const long rssBefore = StatusField("VmRSS:");
    const long threadsBefore = StatusField("Threads:");
    std::vector<std::unique_ptr<V8Peer>> strangers;
    for (std::size_t i = 0; i < TicqDCM::MaxUnidentified; ++i) {
        strangers.push_back(std::make_unique<V8Peer>(manager.BoundPort()));
        if (!WaitUntil([&] { return manager.UnidentifiedCount() == i + 1; })) {
            state.SkipWithError("connection not held");
            return;
        }
    }
    double used = 0;
    for (auto _ : state) {
        const double before = CpuSeconds();
        QEventLoop loop;
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
        used = CpuSeconds() - before;
    }
    state.counters["cpu_ms_per_10s"] = used * 1000;
    state.counters["rss_kb_added"] = StatusField("VmRSS:") - rssBefore;
    state.counters["threads_added"] = StatusField("Threads:") - threadsBefore;
}
BENCHMARK(BM_IdleUnidentifiedConnections)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
