// The session end to end over loopback: how fast a signed-on client answers, how many answers it
// gives per second, and what it costs while idle.

#include "icq/ICQClient.h"
#include "support/OscarTestServer.h"
#include "support/WaitUntil.h"

#include <benchmark/benchmark.h>

#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using parrox::test::OscarTestServer;

constexpr int Rounds = 2000;
constexpr uint32_t BotUin = 123456;

// A client signed on to the test server that answers every message with a fixed reply.
struct AnsweringBot {
    AnsweringBot()
    {
        QObject::connect(&Arrivals, &QSocketNotifier::activated, [this] { ForgetArrivals(); });
        Server.AcceptAccount(BotUin, "secret");
        Client.ICQServer = "127.0.0.1";
        Client.ICQPort = Server.LoginPort();
        Client.UIN = BotUin;
        Client.Password = "secret";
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

// The floor for the reply latency: one byte there and back between two threads over loopback.
class RawPingPong {
public:
    RawPingPong()
    {
        const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener, 1);
        socklen_t length = sizeof address;
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
        echo = std::thread([listener] {
            const int peer = ::accept(listener, nullptr, nullptr);
            ::close(listener);
            const int yes = 1;
            ::setsockopt(peer, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
            char byte = 0;
            while (::recv(peer, &byte, 1, 0) == 1)
                ::send(peer, &byte, 1, 0);
            ::close(peer);
        });
        client = ::socket(AF_INET, SOCK_STREAM, 0);
        ::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address);
        const int yes = 1;
        ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    }
    ~RawPingPong()
    {
        ::close(client);
        echo.join();
    }

    // Microseconds of one round.
    double Round()
    {
        char byte = 'p';
        const auto sent = Clock::now();
        ::send(client, &byte, 1, 0);
        ::recv(client, &byte, 1, 0);
        return std::chrono::duration<double, std::micro>(Clock::now() - sent).count();
    }

private:
    int client = -1;
    std::thread echo;
};

double Percentile(std::vector<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<size_t>(fraction * values.size()))];
}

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
