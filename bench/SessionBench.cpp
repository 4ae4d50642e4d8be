// The session end to end over loopback: how fast a signed-on client answers, how many answers it
// gives per second, and what it costs while idle.

#include "LatencyFigures.h"
#include "icq/ICQClient.h"
#include "support/OscarTestServer.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <sys/resource.h>

#include <chrono>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using parrox::bench::ReportLatencies;
using parrox::test::OscarTestServer;

constexpr int Rounds = 2000;
constexpr uint32_t BotUin = 123456;

// Runs the event loop until `done` holds; the client's events arrive as posted calls.
template <typename Condition>
bool SpinUntil(Condition done, std::chrono::seconds timeout = std::chrono::seconds(30))
{
    const auto deadline = Clock::now() + timeout;
    while (!done()) {
        if (Clock::now() > deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 1);
    }
    return true;
}

// A client signed on to the test server that answers every message with a fixed reply.
struct AnsweringBot {
    AnsweringBot()
    {
        Server.AcceptAccount(BotUin, "secret");
        Client.ICQServer = "127.0.0.1";
        Client.ICQPort = Server.LoginPort();
        Client.UIN = BotUin;
        Client.Password = "secret";
        Client.OnMessageRecv = [](TICQClient* sender, std::string, std::string uin) {
            sender->SendText(static_cast<uint32_t>(std::stoul(uin)), "reply");
        };
        Client.SignOn(0, false);
        SignedOn = SpinUntil([&] { return Client.IsLoggedIn() && Server.ClientReadyCount() == 1; });
    }

    OscarTestServer Server;
    TICQClient Client;
    bool SignedOn = false;
};

// The floor for the reply latency.
void BM_RawLoopbackPingPong(benchmark::State& state)
{
    parrox::bench::RawLoopbackPingPong(state, Rounds);
}
BENCHMARK(BM_RawLoopbackPingPong)->Iterations(1)->Unit(benchmark::kMillisecond);

// From the server sending a message to the bot's reply arriving at the server, one at a time.
void BM_ReplyLatency(benchmark::State& state)
{
    AnsweringBot bot;
    if (!bot.SignedOn) {
        state.SkipWithError("sign-on failed");
        return;
    }
    std::vector<double> latencies;
    for (auto _ : state) {
        for (int i = 0; i < Rounds; ++i) {
            const int answered = bot.Server.TextMessageCount();
            const auto sent = Clock::now();
            bot.Server.SendChannel1Message(1000 + i, "hello");
            if (!SpinUntil([&] { return bot.Server.TextMessageCount() > answered; })) {
                state.SkipWithError("no reply");
                return;
            }
            const auto arrived = bot.Server.TextMessages().back().Arrived;
            latencies.push_back(std::chrono::duration<double, std::micro>(arrived - sent).count());
            if (i % 200 == 199)
                bot.Server.ClearRecord();
        }
    }
    ReportLatencies(state, latencies);
}
BENCHMARK(BM_ReplyLatency)->Iterations(1)->Unit(benchmark::kMillisecond);

// The server sends a burst as fast as it can; answered messages per second.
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
        for (int i = 0; i < Burst; ++i)
            bot.Server.SendChannel1Message(1000 + i % 100, "hello");
        if (!SpinUntil([&] { return bot.Server.TextMessageCount() == Burst; }, std::chrono::seconds(120))) {
            state.SkipWithError("replies missing");
            return;
        }
        seconds = std::chrono::duration<double>(Clock::now() - start).count();
    }
    state.counters["answered_per_s"] = Burst / seconds;
}
BENCHMARK(BM_AnsweredMessagesPerSecond)->Iterations(1)->Unit(benchmark::kMillisecond);

double CpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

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
        const double before = CpuSeconds();
        QEventLoop loop;
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
        used = CpuSeconds() - before;
    }
    state.counters["cpu_ms_per_10s"] = used * 1000;
}
BENCHMARK(BM_IdleSignedOnClient)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
