// What a broken tunnel gateway costs: the requests per second that the connection sends to a
// gateway that answers at once, with no session at all or with empty monitor answers.

#include "icq/ICQNet.h"
#include "support/TunnelTestGateway.h"
#include "support/WaitUntil.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

namespace {

using parrox::test::TunnelTestGateway;

constexpr auto Watched = std::chrono::seconds(3);

enum Fault { NoSession, EmptyMonitorAnswers };

void BM_RequestsToBrokenGateway(benchmark::State& state)
{
    TunnelTestGateway gateway;
    if (state.range(0) == NoSession)
        gateway.AnswerHelloWith(TunnelTestGateway::RecordOf(9, "garbage"));
    gateway.AnswerMonitorsAtOnceWith("");
    TICQNet net;
    net.Host = "127.0.0.1";
    net.Port = 5190;
    net.GatewayHost = "gateway.example";
    net.ProxyType = P_HTTP;
    net.ProxyHost = "127.0.0.1";
    net.ProxyPort = gateway.Port();
    int failures = 0;
    net.OnNetConnectError = [&failures](TICQNet*) { ++failures; };
    double perSecond = 0;
    for (auto _ : state) {
        net.OpenConnection();
        parrox::test::WaitUntil([] { return false; }, Watched);
        perSecond = gateway.RequestLines().size() / std::chrono::duration<double>(Watched).count();
        net.ReleaseSockets();
    }
    state.counters["requests_per_s"] = perSecond;
    state.counters["failed_attempts"] = failures;
}
BENCHMARK(BM_RequestsToBrokenGateway)
    ->ArgName("fault")
    ->Arg(NoSession)
    ->Arg(EmptyMonitorAnswers)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
