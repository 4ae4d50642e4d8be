// Direct connections: how fast the peer packets are scrambled, how long a peer's message takes to
// become the bot's event next to the floor of a raw loopback ping-pong, and what holding the
// largest allowed number of strangers costs.

#include "BenchSupport.h"
#include "direct/DirectControl.h"
#include "direct/PeerScramble.h"
#include "icq/ICQClient.h"
#include "support/OscarTestServer.h"
#include "support/V8Peer.h"
#include "support/WaitUntil.h"
#include "transport/ListenPorts.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using parrox::test::OscarTestServer;
using parrox::test::V8Peer;
using parrox::test::WaitUntil;

// Rounds timed per latency benchmark, so p99 rests on 20 samples above it.
constexpr int Rounds = 2000;
const V8Peer::Identity Contact{1001, 0x11223344, 4000};

// Bytes are i × 31 truncated to eight bits, so the content is the same on every run; byte 9 is 279
// mod 256 = 23.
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
        // Scrambling works in place, so each pass scrambles the previous output; the cost per pass
        // does not depend on the content.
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
        // Unscrambling also works in place, so each pass starts from a fresh copy of the scrambled
        // bytes; the copy is timed with it.
        packet = scrambled;
        benchmark::DoNotOptimize(UnscramblePeerBytes(reinterpret_cast<uint8_t*>(packet.data()), packet.size()));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * packet.size());
}
BENCHMARK(BM_UnscramblePeerPacket)->Arg(64)->Arg(1024)->Arg(8191);

void ReportLatencies(benchmark::State& state, const std::vector<double>& microseconds)
{
    state.counters["p50_us"] = Percentile(microseconds, 0.50);
    state.counters["p99_us"] = Percentile(microseconds, 0.99);
}

// The floor of the figure below.
void BM_RawLoopbackPingPong(benchmark::State& state)
{
    RawPingPong raw;
    std::vector<double> latencies;
    for (auto _ : state) {
        // Only the last iteration's rounds are reported; with Iterations(1) that is the one run.
        latencies.clear();
        for (int i = 0; i < Rounds; ++i) {
            latencies.push_back(raw.Round());
        }
    }
    ReportLatencies(state, latencies);
}
BENCHMARK(BM_RawLoopbackPingPong)->Iterations(1)->Unit(benchmark::kMillisecond);

// From a connected peer sending a text message to the client raising OnMessageRecv for it.
void BM_PeerMessageToEvent(benchmark::State& state)
{
    OscarTestServer server;
    TICQClient client;
    PointAtServer(server, client);
    int received = 0;
    Clock::time_point raised;
    client.OnMessageRecv = [&](TICQClient*, std::string, std::string) {
        // The time is taken inside the handler, so the delay of WaitUntil noticing the count is
        // not part of the latency.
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
    // The cookie bytes are 0x11223344 low byte first, the same value the handshake passes below.
    const std::string cookie{0x44, 0x33, 0x22, 0x11};
    const std::string block = std::string("\x7F\x00\x00\x01\x00\x00\x0F\xA0\x04\x00\x08", 11) + cookie +
                              std::string(22, '\0');
    // A (3, 0x0B) notice for contact 1001, in the same shape as OnlineNoticeFrame in the
    // online-notice benchmark, gives the client the contact's direct-connection data before the
    // peer connects.
    server.SendSnac(3, 0x0B, 0,
                    std::string("\x04" "1001\x00\x00\x00\x02", 9) + std::string("\x00\x0C\x00\x25", 4) + block +
                        std::string("\x00\x0A\x00\x04\x7F\x00\x00\x01", 8));
    V8Peer peer(port);
    // A predicate that never holds turns WaitUntil into a fixed wait of 200 ms, so the client has
    // time to take the notice in before the handshake.
    WaitUntil([] { return false; }, std::chrono::milliseconds(200));
    if (!peer.Handshake({Contact.Uin, 0x11223344, Contact.Port}, BenchUin)) {
        state.SkipWithError("handshake failed");
        return;
    }
    const std::string message = V8Peer::Message(2030, 1, 1, "hello");
    std::vector<double> latencies;
    for (auto _ : state) {
        for (int i = 0; i < Rounds; ++i) {
            // The count before sending tells this message's event apart from earlier ones.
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

// A manager holding as many strangers as it allows: what they add in memory and threads, and the
// CPU time of the whole process over 10 idle seconds.
void BM_IdleUnidentifiedConnections(benchmark::State& state)
{
    SetListenAddress(htonl(INADDR_LOOPBACK));
    // Set before the manager is made, so it binds on loopback with this range.
    SetPortRange(1, 0);
    TDirectControl manager(BenchUin);
    const long rssBefore = StatusField("self", "VmRSS:");
    const long threadsBefore = StatusField("self", "Threads:");
    std::vector<std::unique_ptr<V8Peer>> strangers;
    for (std::size_t i = 0; i < TicqDCM::MaxUnidentified; ++i) {
        strangers.push_back(std::make_unique<V8Peer>(manager.BoundPort()));
        // Each stranger must be counted as held before the next connects, so a failure names the
        // connection that was not kept.
        if (!WaitUntil([&] { return manager.UnidentifiedCount() == i + 1; })) {
            state.SkipWithError("connection not held");
            return;
        }
    }
    double used = 0;
    for (auto _ : state) {
        used = IdleCpuSeconds(std::chrono::seconds(10));
    }
    state.counters["cpu_ms_per_10s"] = used * 1000;
    // VmRSS is in kilobytes, so the difference is the memory added by the held connections.
    state.counters["rss_kb_added"] = StatusField("self", "VmRSS:") - rssBefore;
    state.counters["threads_added"] = StatusField("self", "Threads:") - threadsBefore;
}
BENCHMARK(BM_IdleUnidentifiedConnections)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
