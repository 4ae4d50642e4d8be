/*
 * Tests Reconnector, which takes over a TICQClient's handlers and signs it on again after each end
 * of a session. It waits a doubling delay up to a cap before each attempt, logs each wait and
 * attempt, and stops for good when the login is refused. The fixture points a client at an
 * OscarTestServer that accepts one account and counts the client's own failure calls, the log
 * lines and the refusals. The tests end sessions from the server side with drops, disconnect
 * notices, a broken frame, a restart or canned login replies. Rebuild installs other backoff times
 * and records each wait and attempt.
 */
#include "bot/Reconnector.h"

#include "common/TextCodec.h"
#include "support/LogCapture.h"
#include "icq/ICQClient.h"
#include "support/OscarTestServer.h"
#include "support/PacketHex.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <memory>

namespace parrox::test {
namespace {

using namespace std::chrono_literals;

constexpr uint32_t Uin = 123456;

// A client on a test server, with a handler of its own in place before the reconnector wraps it.
class Reconnecting : public ::testing::Test {
protected:
    Reconnecting()
    {
        server->AcceptAccount(Uin, "secret");
        client.ICQServer = "127.0.0.1";
        client.ICQPort = server->LoginPort();
        client.UIN = Uin;
        client.Password = "secret";
        // Set before the reconnector is built so that it wraps this handler: failures still counts
        // each end of a session, three in the first test.
        client.OnConnectionFailed = [this](TICQClient*, TSessionEnd) { ++failures; };
        // Short waits of 50 ms and 400 ms keep the tests fast. Log lines are converted to UTF-8 so
        // the tests can compare them with the UTF-8 literals.
        reconnector = std::make_unique<Reconnector>(
            client, [this](const std::string& line) { log.push_back(AnsiToUtf8(line)); }, [this] { ++refusals; },
            ReconnectBackoff{50ms, 400ms});
    }

    int LinesStartingWith(const std::string& start) const
    {
        // rfind(start, 0) == 0 holds only when the line begins with start.
        return static_cast<int>(
            std::count_if(log.begin(), log.end(), [&](const std::string& line) { return line.rfind(start, 0) == 0; }));
    }
    void Idle(std::chrono::milliseconds time)
    {
        // The predicate never holds, so this waits the whole time.
        WaitUntil([] { return false; }, time);
    }
    // A reconnector on these times instead, whose waits and attempts the test hears.
    void Rebuild(ReconnectBackoff backoff)
    {
        // The old reconnector goes first, and its destruction puts the client's own handlers back,
        // as the set-up test shows, so the new one wraps those again.
        reconnector.reset();
        reconnector = std::make_unique<Reconnector>(
            client, [this](const std::string& line) { log.push_back(AnsiToUtf8(line)); }, [this] { ++refusals; },
            backoff);
        // The delay of each wait and the time of each attempt, for the timing checks in the
        // longest-wait test.
        waiting = reconnector->OnWaiting.Listen([this](std::chrono::milliseconds delay, int) {
            waits.push_back(delay);
        });
        attempting = reconnector->OnAttempt.Listen([this](int) { attempts.push_back(Clock::now()); });
    }

    // Held by pointer so that a test can stop the server and start another on the same port.
    std::unique_ptr<OscarTestServer> server = std::make_unique<OscarTestServer>();
    TICQClient client;
    std::vector<std::string> log;
    int failures = 0;
    int refusals = 0;
    // Declared after client, log and the counters, so it is destroyed before the things its
    // callbacks write to.
    std::unique_ptr<Reconnector> reconnector;
    using Clock = std::chrono::steady_clock;
    std::vector<std::chrono::milliseconds> waits;
    std::vector<Clock::time_point> attempts;
    EventSubscription waiting;
    EventSubscription attempting;
};

// PlainDelay(n) is 5 s doubled n−1 times: attempt 7 gives 320 s, and attempt 8 would give 640 s
// but is capped at 600 s. Attempt 1000 must still give the cap rather than an overflowed value.
TEST(ReconnectorDelay, DoublesFromFiveSecondsUpToTenMinutes)
{
    TICQClient client;
    // With no backoff given, the reconnector uses the defaults checked here.
    const Reconnector reconnector(client, [](const std::string&) {}, [] {});
    const std::vector<std::chrono::milliseconds> expected = {5s, 10s, 20s, 40s, 80s, 160s, 320s, 600s, 600s};
    for (int attempt = 1; attempt <= static_cast<int>(expected.size()); ++attempt) {
        EXPECT_EQ(reconnector.PlainDelay(attempt), expected[attempt - 1]) << attempt;
    }
    EXPECT_EQ(reconnector.PlainDelay(1000), 600s);
}

// While it lives, the reconnector sets the client's ConnectionTimeout so a login without an answer
// ends. Its destruction restores the handlers: the original failure handler counts again, and
// OnLogin, unset before, is unset again.
TEST(ReconnectorSetUp, GivesALoginWithoutAnAnswerAnEndAndPutsTheHandlersBack)
{
    TICQClient client;
    int failures = 0;
    client.OnConnectionFailed = [&](TICQClient*, TSessionEnd) { ++failures; };
    {
        const Reconnector reconnector(client, [](const std::string&) {}, [] {});
        EXPECT_EQ(client.ConnectionTimeout, Reconnector::LoginTimeoutSeconds);
    }
    ASSERT_TRUE(client.OnConnectionFailed);
    client.OnConnectionFailed(&client, END_CONNECTION_LOST);
    EXPECT_EQ(failures, 1);
    EXPECT_FALSE(client.OnLogin);
}

TEST_F(Reconnecting, SignsOnAgainAfterEveryEndOfASessionAndLogsEachAttempt)
{
    client.SignOn(0, false);
    ASSERT_TRUE(WaitUntil([&] { return server->ClientReadyCount() == 1; }));
    // Three different ends in turn: a dropped connection, a disconnect notice and a broken frame.
    // Each is followed by a new login.
    server->DropConnections();
    ASSERT_TRUE(WaitUntil([&] { return server->ClientReadyCount() == 2; }));
    server->SendDisconnectNotice(1, "Another client signed on");
    ASSERT_TRUE(WaitUntil([&] { return server->ClientReadyCount() == 3; }));
    server->SendRaw(BytesOf("2B 02 00 01 00 02 | 00 00"));
    ASSERT_TRUE(WaitUntil([&] { return server->ClientReadyCount() == 4 && client.IsLoggedIn(); }));

    // Each end gives one failure call and one first-attempt line, so the attempt count starts over
    // after every successful login.
    EXPECT_EQ(failures, 3);
    EXPECT_EQ(LinesStartingWith("Повторное подключение через 1 с (попытка 1)"), 3);
    EXPECT_EQ(LinesStartingWith("Подключение к серверу (попытка 1)"), 3);
    EXPECT_EQ(refusals, 0);
}

TEST_F(Reconnecting, SurvivesAServerRestart)
{
    client.SignOn(0, false);
    ASSERT_TRUE(WaitUntil([&] { return server->ClientReadyCount() == 1; }));
    const uint16_t port = server->LoginPort();
    // With the server stopped, connections fail. Waiting for the second attempt's line shows that
    // the first one failed and that another followed.
    server.reset();
    // Attempts against the stopped server are refused and wait longer each time.
    ASSERT_TRUE(WaitUntil([&] { return LinesStartingWith("Подключение к серверу (попытка 2)") == 1; }));
    // A new server on the same port lets a later attempt log in. Failed connections are not
    // refused logins, so refusals stays 0.
    server = std::make_unique<OscarTestServer>(port);
    server->AcceptAccount(Uin, "secret");
    ASSERT_TRUE(WaitUntil([&] { return server->ClientReadyCount() == 1 && client.IsLoggedIn(); }));
    EXPECT_GE(failures, 2);
    EXPECT_EQ(refusals, 0);
}

TEST_F(Reconnecting, RateLimitedLoginIsTriedAgain)
{
    // A canned login reply that the reconnector treats as worth retrying: at least three login
    // packets arrive and nothing counts as a refusal.
    server->SetLoginReply(BytesOf("00 01 00 02 31 31 | 00 08 00 02 00 18"));
    client.SignOn(0, false);
    ASSERT_TRUE(WaitUntil([&] { return server->LoginPackets() >= 3; }));
    EXPECT_EQ(refusals, 0);
    EXPECT_GE(LinesStartingWith("Подключение к серверу (попытка 2)"), 1);
}

TEST_F(Reconnecting, RefusedPasswordEndsTheRetries)
{
    // Two replies that each count as a refused login. The counters are reset because the fixture
    // is shared between both runs.
    for (const char* reply : {"00 01 00 02 31 31 | 00 08 00 02 00 05", "00 01 00 02 31 31 | 00 04 00 04 68 74 74 70"}) {
        SCOPED_TRACE(reply);
        refusals = 0;
        log.clear();
        server->SetLoginReply(BytesOf(reply));
        const int packetsBefore = server->LoginPackets();
        client.SignOn(0, false);
        ASSERT_TRUE(WaitUntil([&] { return refusals == 1; }));
        // 300 ms is far longer than the 50 ms first wait, so any retry would have reached the
        // server by then. The login count must grow by exactly one.
        Idle(300ms);
        EXPECT_EQ(refusals, 1);
        EXPECT_EQ(server->LoginPackets(), packetsBefore + 1);
        EXPECT_EQ(log, std::vector<std::string>{
                           "Сервер не принял номер или пароль : повторных подключений не будет !"});
    }
}

TEST_F(Reconnecting, TheBotLogNamesTheReasonAndTheDelayOfEachAttempt)
{
    // The logging rule switches on the debug messages that the checks below look for.
    const LogCapture capture("parrox.bot=true");
    client.SignOn(0, false);
    ASSERT_TRUE(WaitUntil([&] { return server->ClientReadyCount() == 1; }));
    server->SendDisconnectNotice(1, "Another client signed on");
    ASSERT_TRUE(WaitUntil([&] { return server->ClientReadyCount() == 2; }));
    server->SetLoginReply(BytesOf("00 01 00 02 31 31 | 00 08 00 02 00 05"));
    client.SignOn(0, false);
    ASSERT_TRUE(WaitUntil([&] { return refusals == 1; }));
    EXPECT_TRUE(capture.Has(QtDebugMsg, "session ended: signed on elsewhere - attempt 1 in ")) << capture.All();
    EXPECT_TRUE(capture.Has(QtDebugMsg, "session ended: login refused - no more attempts")) << capture.All();
}

// Two bots on one UIN must not throw each other off every few seconds: after the server says that
// another client signed on, each wait is the longest, and a login does not shorten the next one
// until a session has lasted; then the waits start from the first again.
TEST_F(Reconnecting, AfterASignOnElsewhereEveryWaitIsTheLongestUntilASessionHasLasted)
{
    // The third value is 1500 ms. A session must outlast it before the waits start from the first
    // again.
    Rebuild(ReconnectBackoff{50ms, 400ms, 1500ms});
    client.SignOn(0, false);
    ASSERT_TRUE(WaitUntil([&] { return server->ClientReadyCount() == 1; }));
    const Clock::time_point thrownOff = Clock::now();
    server->SendDisconnectNotice(1, "Another client signed on");
    ASSERT_TRUE(WaitUntil([&] { return server->ClientReadyCount() == 2 && client.IsLoggedIn(); }));
    // A short session after it, ended by an ordinary drop and by a broken frame: still the longest.
    for (const int ready : {3, 4}) {
        if (ready == 3) {
            server->DropConnections();
        } else {
            server->SendRaw(BytesOf("2B 02 00 01 00 02 | 00 00"));
        }
        ASSERT_TRUE(WaitUntil([&] { return server->ClientReadyCount() == ready && client.IsLoggedIn(); }));
    }
    // 1800 ms is longer than the 1500 ms, so the session counts as lasted and the next drop gets
    // an ordinary wait.
    Idle(1800ms);
    server->DropConnections();
    ASSERT_TRUE(WaitUntil([&] { return server->ClientReadyCount() == 5 && client.IsLoggedIn(); }));

    // One wait each for the notice, the drop, the broken frame and the last drop.
    ASSERT_EQ(waits.size(), 4u);
    EXPECT_EQ(waits[0], 400ms);
    EXPECT_EQ(waits[1], 400ms);
    EXPECT_EQ(waits[2], 400ms);
    EXPECT_LT(waits[3], 400ms) << "the session lasted: an ordinary wait again";
    ASSERT_EQ(attempts.size(), 4u);
    // No two attempts closer than the longest wait (a timer may fire a little early).
    EXPECT_GE(attempts[0] - thrownOff, 360ms);
    EXPECT_GE(attempts[1] - attempts[0], 360ms);
    EXPECT_GE(attempts[2] - attempts[1], 360ms);
    // All four waits, each 400 ms or shorter, log the same first-attempt line.
    EXPECT_EQ(LinesStartingWith("Повторное подключение через 1 с (попытка 1)"), 4);
    EXPECT_EQ(refusals, 0);
}

// Other reasons of the server's notice keep the ordinary waits.
TEST_F(Reconnecting, AnotherReasonOfTheServersNoticeKeepsTheOrdinaryWait)
{
    // The third value is ten minutes, so only the notice's reason can decide the wait. A wait
    // below 400 ms shows that reason 2 keeps the ordinary wait.
    Rebuild(ReconnectBackoff{50ms, 400ms, 10min});
    client.SignOn(0, false);
    ASSERT_TRUE(WaitUntil([&] { return server->ClientReadyCount() == 1; }));
    server->SendDisconnectNotice(2, "Bye");
    ASSERT_TRUE(WaitUntil([&] { return server->ClientReadyCount() == 2 && client.IsLoggedIn(); }));
    ASSERT_EQ(waits.size(), 1u);
    EXPECT_LT(waits[0], 400ms);
}

}  // namespace
}  // namespace parrox::test
