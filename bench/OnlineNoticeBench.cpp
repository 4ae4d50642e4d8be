// A server (or anyone on its path) may announce any number of strangers online: how long a message
// that follows N online notices, each naming a new contact with its direct-connection data, waits
// for its reply while the bot takes the notices in.

#include "BenchSupport.h"
#include "icq/ICQClient.h"
#include "support/OscarTestServer.h"
#include "support/WaitUntil.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;
using parrox::test::OscarTestServer;
using parrox::test::WaitUntil;

constexpr int BatchSize = 10000;

void Put16(std::string& out, uint16_t value)
{
    out += static_cast<char>(value >> 8);
    out += static_cast<char>(value & 0xFF);
}

// SNAC (3, 0x0B) for Uin: connection kind 4 with a cookie (TLV 0x0C), then the external address
// (TLV 0x0A), so that each notice hands a contact to the direct-connection manager.
std::string OnlineNoticeFrame(uint32_t uin)
{
    const std::string number = std::to_string(uin);
    std::string snac = std::string("\x00\x03\x00\x0B\x00\x00\x00\x00\x00\x00", 10);
    snac += static_cast<char>(number.size());
    snac += number;
    snac += std::string("\x00\x00\x00\x02", 4);
    snac += std::string("\x00\x0C\x00\x25", 4);
    snac += std::string("\x7F\x00\x00\x01\x00\x00\x0F\xA0\x04\x00\x08\x44\x33\x22\x11", 15) + std::string(22, '\0');
    snac += std::string("\x00\x0A\x00\x04\x7F\x00\x00\x01", 8);
    std::string frame = "\x2A\x02";
    Put16(frame, 0);
    Put16(frame, static_cast<uint16_t>(snac.size()));
    return frame + snac;
}

void BM_ReplyAfterOnlineNotices(benchmark::State& state)
{
    const int notices = static_cast<int>(state.range(0));
    OscarTestServer server;
    TICQClient client;
    PointAtServer(server, client);
    client.OnMessageRecv = [](TICQClient* sender, std::string, std::string uin) {
        sender->SendText(static_cast<uint32_t>(std::stoul(uin)), "reply");
    };
    client.SignOn(0, false);
    if (!WaitUntil([&] { return client.IsLoggedIn() && server.ClientReadyCount() == 1; }, std::chrono::seconds(30))) {
        state.SkipWithError("sign-on failed");
        return;
    }
    double seconds = 0;
    for (auto _ : state) {
        for (int first = 0; first < notices; first += BatchSize) {
            std::string batch;
            for (int i = first; i < first + BatchSize && i < notices; ++i)
                batch += OnlineNoticeFrame(2000000 + static_cast<uint32_t>(i));
            server.SendRaw(batch);
        }
        const auto sent = Clock::now();
        server.SendChannel1Message(1000, "hello");
        if (!WaitUntil([&] { return server.TextMessageCount() >= 1; }, std::chrono::minutes(30))) {
            state.SkipWithError("no reply");
            return;
        }
        seconds = std::chrono::duration<double>(server.TextMessages().back().Arrived - sent).count();
    }
    state.counters["reply_delay_s"] = seconds;
}
BENCHMARK(BM_ReplyAfterOnlineNotices)->Arg(100000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
