// The session end to end over loopback: how fast a signed-on client answers, how many answers it
// gives per second, and what it costs while idle.

#include "BenchSupport.h"
#include "icq/ICQClient.h"
#include "support/OscarTestServer.h"
#include "support/WaitUntil.h"

#include <benchmark/benchmark.h>

#include <QSocketNotifier>

#include <sys/eventfd.h>

#include <chrono>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using parrox::test::OscarTestServer;

constexpr int Rounds = 2000;

// A client signed on to the test server that answers every message with a fixed reply.
struct AnsweringBot {
    AnsweringBot()
    {
        QObject::connect(&Arrivals, &QSocketNotifier::activated, [this] { ForgetArrivals(); });
        // The engine's own speed: a server that announces no rate classes lets every reply go at once.
        Server.SetRates(parrox::test::OscarRates::None);
        PointAtServer(Server, Client);
        Client.OnMessageRecv = [](TICQClient* sender, std::string, std::string uin) {
            sender->SendText(static_cast<uint32_t>(std::stoul(uin)), "reply");
        };
        Client.SignOn(0, false);
        SignedOn = parrox::test::WaitUntil([&] { return Client.IsLoggedIn() && Server.ClientReadyCount() == 1; },
                                           std::chrono::seconds(30));
    }

    // Serves the client in the main loop, asleep between events, until the server has counted
    // Replies answers; false after 30 s without them. The server's count, which takes its lock, is
    // read only once something has arrived, so the waiting does not hold the server up.
    bool WaitForReplies(int Replies)
    {
        const int seen = ArrivalsSeen;
        return parrox::test::WaitUntil(
            [&] { return ArrivalsSeen != seen && Server.TextMessageCount() >= Replies; }, std::chrono::seconds(30));
    }

    void ForgetArrivals()
    {
        eventfd_t count = 0;
        if (eventfd_read(Server.ArrivalDescriptor(), &count) == 0)
            ++ArrivalsSeen;
    }

    OscarTestServer Server;
    // Wakes the main loop as soon as the server has something from the client.
    QSocketNotifier Arrivals{Server.ArrivalDescriptor(), QSocketNotifier::Read};
    int ArrivalsSeen = 0;
    TICQClient Client;
    bool SignedOn = false;
};

// From the server writing a message to the bot's reply arriving at the server, one at a time,
// against a raw ping-pong measured in turns with it, so that both see the same load of the machine.
void BM_ReplyLatency(benchmark::State& state)
{
    AnsweringBot bot;
    if (!bot.SignedOn) {
        state.SkipWithError("sign-on failed");
        return;
    }
    RawPingPong raw;
    std::vector<double> latencies;
    std::vector<double> rawLatencies;
    for (auto _ : state) {
        for (int i = 0; i < Rounds; ++i) {
            rawLatencies.push_back(raw.Round());
            bot.ForgetArrivals();
            bot.Server.SendChannel1Message(1000 + i, "hello");
            if (!bot.WaitForReplies(1)) {
                state.SkipWithError("no reply");
                return;
            }
            const auto arrived = bot.Server.TextMessages().back().Arrived;
            latencies.push_back(std::chrono::duration<double, std::micro>(arrived - bot.Server.LastSent()).count());
            bot.Server.ClearRecord();
        }
    }
    const double p50 = Percentile(latencies, 0.50);
    const double p99 = Percentile(latencies, 0.99);
    const double rawP50 = Percentile(rawLatencies, 0.50);
    const double rawP99 = Percentile(rawLatencies, 0.99);
    state.counters["p50_us"] = p50;
    state.counters["p99_us"] = p99;
    state.counters["raw_p50_us"] = rawP50;
    state.counters["raw_p99_us"] = rawP99;
    state.counters["p50_x_raw"] = p50 / rawP50;
    state.counters["p99_x_raw"] = p99 / rawP99;
}
BENCHMARK(BM_ReplyLatency)->Iterations(1)->Unit(benchmark::kMillisecond);

// The server sends a burst as fast as it can; answered messages per second, from the first
// message handed to the server to the last reply arriving there.
void BM_AnsweredMessagesPerSecond(benchmark::State& state)
{
    constexpr int Burst = 20000;
    AnsweringBot bot;
    if (!bot.SignedOn) {
        state.SkipWithError("sign-on failed");
        return;
    }
    double seconds = 0;
    for (auto _ : state) {
        bot.Server.ClearRecord();
        const auto start = Clock::now();
        bot.Server.SendChannel1Burst(1000, "hello", Burst);
        if (!bot.WaitForReplies(Burst)) {
            state.SkipWithError("replies missing");
            return;
        }
        seconds = std::chrono::duration<double>(bot.Server.TextMessages().back().Arrived - start).count();
    }
    state.counters["answered_per_s"] = Burst / seconds;
}
BENCHMARK(BM_AnsweredMessagesPerSecond)->Iterations(1)->Unit(benchmark::kMillisecond);

// CPU time of the whole process (client, its socket thread, the idle test server) over 10 idle seconds.
void BM_IdleSignedOnClient(benchmark::State& state)
{
    AnsweringBot bot;
    if (!bot.SignedOn) {
        state.SkipWithError("sign-on failed");
        return;
    }
    double used = 0;
    for (auto _ : state) {
        used = IdleCpuSeconds(std::chrono::seconds(10));
    }
    state.counters["cpu_ms_per_10s"] = used * 1000;
}
BENCHMARK(BM_IdleSignedOnClient)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
