// The whole window bot under a flood of messages from one stranger: resident memory after each
// part of the flood (the logs keep only their newest lines, so it must level off) and how many
// messages per second the window answers.

#include "BenchSupport.h"
#include "app/BotWindows.h"
#include "app/MainForm.h"
#include "bot/BotSession.h"
#include "bot/CommandLine.h"
#include "support/OscarTestServer.h"
#include "support/WaitUntil.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <chrono>

namespace {

constexpr uint32_t Stranger = 222222;
constexpr int Messages = 1000000;
constexpr int Burst = 10000;

double ResidentMegabytes()
{
    return static_cast<double>(StatusField("self", "VmRSS:")) / 1024.0;
}

void BM_FloodMemory(benchmark::State& state)
{
    QTemporaryDir folder;
    parrox::test::OscarTestServer server;
    server.AcceptAccount(BenchUin, "secret");
    // The window's own speed: a server that announces no rate classes lets every reply go at once.
    server.SetRates(parrox::test::OscarRates::None);
    CommandLineOptions options;
    options.dataDir = folder.path().toStdString();
    options.server = ServerAddress{"127.0.0.1", server.LoginPort()};
    options.uin = BenchUin;
    options.password = "secret";
    BotSession session(options);
    BotWindows windows(session);
    windows.mainfrm->show();
    session.SignOn();
    if (!parrox::test::WaitUntil([&] { return server.ClientReadyCount() == 1; }, std::chrono::seconds(30))) {
        state.SkipWithError("the window did not sign on");
        return;
    }
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int sent = 0; sent < Messages; sent += Burst) {
            server.ClearRecord();  // the server's own record of the replies is not the bot's memory
            server.SendChannel1Burst(Stranger, "flood", Burst);
            if (!parrox::test::WaitUntil([&] { return server.TextMessageCount() >= Burst; },
                                         std::chrono::seconds(60))) {
                state.SkipWithError("the replies stopped");
                return;
            }
            if (sent + Burst == 20000) {
                state.counters["rss_MB_at_20k"] = ResidentMegabytes();
            } else if (sent + Burst == 200000) {
                state.counters["rss_MB_at_200k"] = ResidentMegabytes();
            }
        }
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.counters["rss_MB_at_1M"] = ResidentMegabytes();
        state.counters["messages_per_s"] = Messages / took.count();
    }
}
BENCHMARK(BM_FloodMemory)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
