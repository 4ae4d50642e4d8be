// Sign-on time and reply latency through each kind of proxy, next to a direct connection in the
// same run: the ratio to the direct figures is what a proxy costs. The proxies are the real ones
// of the tests, on loopback.

#include "BenchSupport.h"
#include "icq/ICQClient.h"
#include "support/OscarTestServer.h"
#include "support/Socks4aTestServer.h"
#include "support/TestProxies.h"
#include "support/TunnelTestGateway.h"
#include "support/WaitUntil.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace parrox::test;

// Each run signs on ten times and then sends 300 messages. With Iterations(1), the percentiles
// therefore rest on 10 sign-on samples and 300 reply samples, so the p99 figure is set by the
// slowest three or so replies.
constexpr int SignOns = 10;
constexpr int Replies = 300;

// A proxy of one kind, up for the whole benchmark; Configure points the client at it.
struct ProxyUnderTest {
    // Holds the external proxy program. It is created for every mode except Direct and Socks4aOwn.
    // For HttpTunnel it is the front proxy that forwards on to the gateway.
    std::unique_ptr<ProxyProcess> process;
    // Holds the in-process SOCKS4a server. It is set only for Socks4aOwn.
    std::unique_ptr<Socks4aTestServer> socks4a;
    // Holds the upstream that the HttpTunnel proxy forwards to. It is set only for HttpTunnel.
    std::unique_ptr<TunnelTestGateway> gateway;
    // Empty when the proxy came up. Otherwise it holds the text that the caller hands to
    // SkipWithError.
    std::string failure;
};

enum class Mode { Direct, Socks4Dante, Socks5Dante, Socks5Microsocks, Socks4aOwn, HttpsTinyproxy, HttpsNcat, HttpTunnel };

// Works in two passes. The first switch creates whatever listens and takes its port. The second
// sets the proxy type and starts the external program. The client's proxy fields are filled last.
ProxyUnderTest StartProxy(Mode mode, const OscarTestServer& server, TICQClient& client)
{
    ProxyUnderTest proxy;
    uint16_t port = 0;
    // Set before the switches, so every mode keeps it on except Socks4Dante, which turns it off
    // below.
    client.ProxyResolve = true;
    switch (mode) {
    case Mode::Direct:
        // Direct returns with all pointers null and an empty failure. The client's other proxy
        // fields are left as they were, so the session runs exactly like the proxied modes.
        return proxy;
    case Mode::Socks4aOwn:
        proxy.socks4a = std::make_unique<Socks4aTestServer>();
        client.ProxyType = P_SOCKS4;
        port = proxy.socks4a->Port();
        break;
    // Covers Dante, microsocks, tinyproxy, ncat and the tunnel. Each of these is fronted by a
    // ProxyProcess whose port the client is given.
    default:
        proxy.process = std::make_unique<ProxyProcess>();
        port = proxy.process->Port();
        break;
    }
    switch (mode) {
    case Mode::Socks4Dante:
    case Mode::Socks5Dante:
        client.ProxyType = mode == Mode::Socks4Dante ? P_SOCKS4 : P_SOCKS5;
        client.ProxyResolve = mode != Mode::Socks4Dante;
        proxy.failure = StartDante(*proxy.process);
        break;
    case Mode::Socks5Microsocks:
        client.ProxyType = P_SOCKS5;
        proxy.failure = StartMicrosocks(*proxy.process, "bob", "pw");
        break;
    case Mode::HttpsTinyproxy:
        client.ProxyType = P_HTTPS;
        proxy.failure = StartTinyproxy(*proxy.process, {server.LoginPort(), server.ServicePort()}, "");
        break;
    case Mode::HttpsNcat:
        client.ProxyType = P_HTTPS;
        proxy.failure = StartNcat(*proxy.process, "bob", "pw");
        break;
    case Mode::HttpTunnel:
        proxy.gateway = std::make_unique<TunnelTestGateway>();
        client.ProxyType = P_HTTP;
        proxy.failure = StartTinyproxy(*proxy.process, {},
                                       "Upstream http 127.0.0.1:" + std::to_string(proxy.gateway->Port()) + "\n");
        break;
    // Reached by Socks4aOwn, whose type was already set in the first switch and which has no
    // program to start.
    default:
        break;
    }
    client.ProxyHost = "127.0.0.1";
    client.ProxyPort = port;
    // The credentials are written in every mode, but they are sent only for microsocks and ncat.
    // Those two were started with the same "bob" and "pw".
    client.ProxyAuth = mode == Mode::Socks5Microsocks || mode == Mode::HttpsNcat;
    client.ProxyUserID = "bob";
    client.ProxyPass = "pw";
    return proxy;
}

// Median sign-on time over SignOns logins, then the reply latency of Replies messages.
void BM_ProxySession(benchmark::State& state, Mode mode)
{
    OscarTestServer server;
    // The proxies' own speed: a server that announces no rate classes lets every reply go at once.
    server.SetRates(parrox::test::OscarRates::None);
    TICQClient client;
    PointAtServer(server, client);
    // Every message is answered with "reply" to the sender. The sender's uin arrives as decimal
    // text and is turned into a number with stoul.
    client.OnMessageRecv = [](TICQClient* sender, std::string, std::string uin) {
        sender->SendText(static_cast<uint32_t>(std::stoul(uin)), "reply");
    };
    // Called after PointAtServer, so the proxy settings sit on top of the server address already
    // given to the client.
    const ProxyUnderTest proxy = StartProxy(mode, server, client);
    if (!proxy.failure.empty()) {
        state.SkipWithError(proxy.failure.c_str());
        return;
    }
    std::vector<double> signOns;
    std::vector<double> replies;
    for (auto _ : state) {
        for (int i = 0; i < SignOns; ++i) {
            // The server's count is taken before each login. The wait then needs a fresh
            // client-ready from this sign-on, not one left over from the previous of the ten.
            const int ready = server.ClientReadyCount();
            const auto start = Clock::now();
            client.SignOn(0, false);
            if (!WaitUntil([&] { return client.IsLoggedIn() && server.ClientReadyCount() > ready; })) {
                state.SkipWithError("sign-on failed");
                return;
            }
            signOns.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        }
        for (int i = 0; i < Replies; ++i) {
            const int answered = server.TextMessageCount();
            const auto sent = Clock::now();
            // Senders 1000 to 1299, so each message comes from its own uin.
            server.SendChannel1Message(1000 + i, "hello");
            if (!WaitUntil([&] { return server.TextMessageCount() > answered; })) {
                state.SkipWithError("no reply");
                return;
            }
            // Measured to the server's own arrival stamp, so the time WaitUntil takes to notice
            // the reply is not counted.
            replies.push_back(std::chrono::duration<double, std::micro>(server.TextMessages().back().Arrived - sent).count());
        }
    }
    state.counters["signon_ms"] = Percentile(signOns, 0.50);
    state.counters["reply_p50_us"] = Percentile(replies, 0.50);
    state.counters["reply_p99_us"] = Percentile(replies, 0.99);
}

// Direct is registered first. The proxied figures of the same run can then be divided by it.
BENCHMARK_CAPTURE(BM_ProxySession, Direct, Mode::Direct)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ProxySession, Socks4Dante, Mode::Socks4Dante)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ProxySession, Socks4aOwn, Mode::Socks4aOwn)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ProxySession, Socks5Dante, Mode::Socks5Dante)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ProxySession, Socks5Microsocks, Mode::Socks5Microsocks)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ProxySession, HttpsTinyproxy, Mode::HttpsTinyproxy)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ProxySession, HttpsNcat, Mode::HttpsNcat)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ProxySession, HttpTunnel, Mode::HttpTunnel)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
