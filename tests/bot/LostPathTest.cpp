#include "bot/Reconnector.h"
#include "bot/Responder.h"

#include "common/TextCodec.h"
#include "icq/ICQClient.h"
#include "support/LossyNamespace.h"
#include "support/OscarTestServer.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace parrox::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr uint32_t Uin = 123456;

double Seconds(Clock::duration time)
{
    return std::chrono::duration<double>(time).count();
}

// The bot's client and reconnector, and the test server, on the loopback of a namespace of the
// test's own whose packets the test loses. The client has the bot's settings but with the
// keep-alive and the connection's limits shortened to seconds, and answers every message with
// "re: " and the text.
class LostPath : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string unavailable = LossyNamespace::Unavailable();
        if (!unavailable.empty())
            GTEST_SKIP() << unavailable;
        space = std::make_unique<LossyNamespace>();
        ASSERT_EQ(space->Failure(), "");
        server = std::make_unique<OscarTestServer>();
        server->AcceptAccount(Uin, "secret");

        client = std::make_unique<TICQClient>();
        client->SetErrorLanguage(LANG_RU);
        client->ConvertToPlaintext = true;
        client->ConnectionTimeout = 0;
        client->KeepAliveSeconds = 2;
        client->DeadPeerSeconds = 4;
        client->ICQServer = "127.0.0.1";
        client->ICQPort = server->LoginPort();
        client->UIN = Uin;
        client->Password = "secret";
        client->DisableDirectConnections = true;
        client->OnMessageRecv = [this](TICQClient*, std::string msg, std::string uin) {
            client->SendText(static_cast<uint32_t>(std::stoul(uin)), "re: " + msg);
        };
        client->OnConnectionFailed = [this](TICQClient*, TSessionEnd) { ++failures; };
        reconnector = std::make_unique<Reconnector>(
            *client, [this](const std::string& line) { log.push_back(AnsiToUtf8(line)); }, [] {});
        client->SignOn(0, false);
        ASSERT_TRUE(WaitUntil([&] { return server->ClientReadyCount() == 1; }));
        Answers("hello");
    }
    void TearDown() override
    {
        reconnector.reset();
        client.reset();
        server.reset();
        space.reset();
    }

    // A message from a user is answered through the server.
    void Answers(const std::string& text)
    {
        const int before = server->TextMessageCount();
        server->SendChannel1Message(1001, text);
        ASSERT_TRUE(WaitUntil([&] { return server->TextMessageCount() == before + 1; }));
        EXPECT_EQ(server->TextMessages().back().Text, "re: " + text);
    }

    // Delivers the packets again and waits for the next sign-on; returns how long it took.
    Clock::duration SignOnAfterThePathReturns(std::chrono::seconds allowed)
    {
        EXPECT_TRUE(space->DeliverPackets());
        const Clock::time_point returned = Clock::now();
        EXPECT_TRUE(WaitUntil([&] { return server->ClientReadyCount() == 2; }, allowed));
        return Clock::now() - returned;
    }

    std::unique_ptr<LossyNamespace> space;
    std::unique_ptr<OscarTestServer> server;
    std::unique_ptr<TICQClient> client;
    std::unique_ptr<Reconnector> reconnector;
    std::vector<std::string> log;
    int failures = 0;
};

// The server forgets the session while the packets are lost, so its reset never arrives. Once the
// path returns, the next keep-alive frame meets a server that knows no such connection.
TEST_F(LostPath, SessionDroppedWhileItsPacketsAreLostIsNoticedOnceThePathReturns)
{
    // Every acknowledgement is through first: a send still unacknowledged would meet the reset
    // without any keep-alive.
    WaitUntil([] { return false; }, 1s);
    ASSERT_TRUE(space->LosePackets());
    server->ResetConnections();
    WaitUntil([] { return false; }, 1s);
    EXPECT_EQ(failures, 0);
    const Clock::duration signOn = SignOnAfterThePathReturns(30s);
    EXPECT_EQ(failures, 1);
    Answers("back?");
    std::printf("path returned; signed on again after %.1f s\n", Seconds(signOn));
    RecordProperty("SignOnAfterReturnMs",
                   static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(signOn).count()));
}

// While the path is gone the session ends by the connection's own limits, and the attempts to
// sign on again fail; once it returns, the next attempt signs on and the bot answers.
TEST_F(LostPath, OutageOfNinetySecondsEndsTheSessionAndTheBotSignsOnAgainAfterIt)
{
    constexpr auto Outage = 90s;
    ASSERT_TRUE(space->LosePackets());
    const Clock::time_point lost = Clock::now();
    ASSERT_TRUE(WaitUntil([&] { return failures == 1; }, 20s));
    const Clock::duration noticed = Clock::now() - lost;
    EXPECT_FALSE(client->IsLoggedIn());
    WaitUntil([] { return false; }, std::chrono::duration_cast<std::chrono::milliseconds>(lost + Outage - Clock::now()));
    EXPECT_GE(failures, 2);  // the session, and at least one attempt during the outage
    EXPECT_EQ(server->ClientReadyCount(), 1);
    const Clock::duration signOn = SignOnAfterThePathReturns(150s);
    Answers("back?");
    std::printf("session ended %.1f s into the outage; %d attempts failed; signed on again %.1f s after it\n",
                Seconds(noticed), failures - 1, Seconds(signOn));
    RecordProperty("SignOnAfterReturnMs",
                   static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(signOn).count()));
}

}  // namespace
}  // namespace parrox::test
