/*
 * Runs whole client sessions through SOCKS4, SOCKS4a, SOCKS5, HTTPS CONNECT and HTTP tunnel
 * proxies, and through a tunnel gateway reached directly. A test first starts a proxy process, or
 * uses an in-process test server, then sets the client's proxy fields with UseProxy and, if
 * needed, UseCredentials. It then calls RunSession for a working session or RunRefusedSession for
 * a refused one. Each test also checks the proxy's own log, output or record for the service
 * server's address. The TunnelSessionTest cases drive the gateway's hooks to check pacing, queue
 * overflow, session close and hello answers the client must refuse.
 */
#include "SessionFixture.h"

#include "common/ICQLang.h"
#include "icq/ICQNet.h"
#include "support/PacketHex.h"
#include "support/ProxyProcess.h"
#include "support/Socks4aTestServer.h"
#include "support/TestProxies.h"
#include "support/TunnelTestGateway.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace parrox::test {
namespace {

constexpr const char* ProxyUser = "bob";
// A password unlikely to occur by chance, so that searching the dumped frames and the log for it
// is meaningful.
constexpr const char* ProxyPassword = "pw-7Xq2";

// Sessions through real proxies, each started here on a free port with a configuration of its
// own: every one signs on, runs the set-up, takes a message and answers it through the proxy,
// and the proxy's own record shows that it carried the traffic.
class ProxySessionTest : public SessionFixture {
protected:
    void UseProxy(TProxyType type, uint16_t port, bool resolve = true)
    {
        Client.ProxyType = type;
        Client.ProxyHost = "127.0.0.1";
        Client.ProxyPort = port;
        Client.ProxyResolve = resolve;
    }

    void UseCredentials(const std::string& password)
    {
        Client.ProxyAuth = true;
        Client.ProxyUserID = ProxyUser;
        Client.ProxyPass = password;
    }

    // An empty string from the starter means the proxy started. A failed ASSERT here returns only
    // from this helper, which is why callers wrap it in ASSERT_NO_FATAL_FAILURE.
    template <typename Starter, typename... Args>
    void Start(Starter start, ProxyProcess& proxy, Args&&... args)
    {
        const std::string failure = start(proxy, std::forward<Args>(args)...);
        ASSERT_EQ(failure, "") << "the proxy is needed for this test";
    }

    // Signs on, answers one message with "re: " and the text, and checks what the server got.
    void RunSession()
    {
        Client.OnMessageRecv = [this](TICQClient*, std::string msg, std::string uin) {
            Log.push_back("msg " + uin + " " + msg);
            // The reply is sent from inside the message event, to the UIN parsed from its text, so
            // the reply goes through the same proxied connection.
            Client.SendText(static_cast<uint32_t>(std::stoul(uin)), "re: " + msg);
        };
        SignOnAndWait();
        Server.SendChannel1Message(1001, "hello");
        ASSERT_TRUE(WaitFor([&] { return Server.TextMessageCount() == 1; }));
        EXPECT_EQ(Server.TextMessages()[0].UIN, 1001u);
        EXPECT_EQ(Server.TextMessages()[0].Text, "re: hello");
        EXPECT_TRUE(LogHas("msg 1001 hello"));
        // Neither the dumped frames nor any log entry may contain the proxy password.
        for (const std::string& frame : Dumped)
            EXPECT_EQ(frame.find(ProxyPassword), std::string::npos);
        for (const std::string& entry : Log)
            EXPECT_EQ(entry.find(ProxyPassword), std::string::npos);
    }

    // Signs on and waits for the failure; the error it reports comes first.
    void RunRefusedSession(const std::string& error)
    {
        Client.SignOn(0, false);
        ASSERT_TRUE(WaitFor([&] { return LogHas("failed"); }));
        // Exactly two events are expected, the error and then "failed", with nothing logged before
        // them.
        EXPECT_EQ(Events(), (std::vector<std::string>{error, "failed"}));
        for (const std::string& entry : Log)
            EXPECT_EQ(entry.find(ProxyPassword), std::string::npos);
    }

    // Dante's log puts a "." between host and port, while the other proxies use ":", so the
    // separator is a parameter.
    std::string ServiceTarget(const std::string& separator) const
    {
        return "127.0.0.1" + separator + std::to_string(Server.ServicePort());
    }

    void StartTinyproxyForServer(ProxyProcess& proxy, const std::string& extra)
    {
        // Tinyproxy is started with both the login and the service port of the test server, since
        // a session connects to both.
        Start(StartTinyproxy, proxy, std::vector<uint16_t>{Server.LoginPort(), Server.ServicePort()}, extra);
    }
};

TEST_F(ProxySessionTest, Socks4ThroughDante)
{
    ProxyProcess dante;
    ASSERT_NO_FATAL_FAILURE(Start(StartDante, dante));
    // Resolving is turned off here, while the SOCKS4a case below keeps the default.
    UseProxy(P_SOCKS4, dante.Port(), false);
    RunSession();
    EXPECT_NE(dante.ReadFile("danted.log").find(ServiceTarget(".")), std::string::npos) << dante.ReadFile("danted.log");
}

TEST_F(ProxySessionTest, Socks5WithoutAuthenticationThroughDante)
{
    ProxyProcess dante;
    ASSERT_NO_FATAL_FAILURE(Start(StartDante, dante));
    UseProxy(P_SOCKS5, dante.Port());
    RunSession();
    EXPECT_NE(dante.ReadFile("danted.log").find(ServiceTarget(".")), std::string::npos) << dante.ReadFile("danted.log");
}

TEST_F(ProxySessionTest, Socks4aThroughTheTestServer)
{
    Socks4aTestServer socks4a;
    UseProxy(P_SOCKS4, socks4a.Port());
    RunSession();
    // The test server records each target it granted. Both the login connection and the service
    // connection have to appear, in that order.
    EXPECT_EQ(socks4a.Granted(), (std::vector<std::string>{"127.0.0.1:" + std::to_string(Server.LoginPort()),
                                                            ServiceTarget(":")}));
}

TEST_F(ProxySessionTest, Socks5WithPasswordThroughMicrosocks)
{
    ProxyProcess microsocks;
    ASSERT_NO_FATAL_FAILURE(Start(StartMicrosocks, microsocks, ProxyUser, ProxyPassword));
    UseProxy(P_SOCKS5, microsocks.Port());
    UseCredentials(ProxyPassword);
    RunSession();
    EXPECT_NE(microsocks.Output().find("connected to " + ServiceTarget(":")), std::string::npos) << microsocks.Output();
}

TEST_F(ProxySessionTest, Socks5WrongPasswordIsReportedWithItsText)
{
    ProxyProcess microsocks;
    ASSERT_NO_FATAL_FAILURE(Start(StartMicrosocks, microsocks, ProxyUser, ProxyPassword));
    UseProxy(P_SOCKS5, microsocks.Port());
    UseCredentials("wrong");
    RunRefusedSession("error 3 " + ErrorText(LANG_EN, 17));
}

TEST_F(ProxySessionTest, HttpsConnectThroughTinyproxy)
{
    ProxyProcess tinyproxy;
    ASSERT_NO_FATAL_FAILURE(StartTinyproxyForServer(tinyproxy, ""));
    UseProxy(P_HTTPS, tinyproxy.Port());
    RunSession();
    EXPECT_NE(tinyproxy.ReadFile("tinyproxy.log").find("CONNECT " + ServiceTarget(":")), std::string::npos)
        << tinyproxy.ReadFile("tinyproxy.log");
}

TEST_F(ProxySessionTest, HttpsConnectWithBasicAuthorizationThroughTinyproxy)
{
    ProxyProcess tinyproxy;
    ASSERT_NO_FATAL_FAILURE(StartTinyproxyForServer(tinyproxy, std::string("BasicAuth ") + ProxyUser + " " + ProxyPassword + "\n"));
    UseProxy(P_HTTPS, tinyproxy.Port());
    UseCredentials(ProxyPassword);
    RunSession();
    EXPECT_NE(tinyproxy.ReadFile("tinyproxy.log").find("CONNECT " + ServiceTarget(":")), std::string::npos)
        << tinyproxy.ReadFile("tinyproxy.log");
}

// Tinyproxy asks for credentials with 407 and refuses wrong ones with 401.
TEST_F(ProxySessionTest, HttpsWithoutCredentialsFailsWithTheStatus)
{
    ProxyProcess tinyproxy;
    ASSERT_NO_FATAL_FAILURE(StartTinyproxyForServer(tinyproxy, std::string("BasicAuth ") + ProxyUser + " " + ProxyPassword + "\n"));
    UseProxy(P_HTTPS, tinyproxy.Port());
    // The HTTP status line is appended straight after the error text, in lower case.
    RunRefusedSession("error 0 " + ErrorText(LANG_EN, 19) + "407 proxy authentication required");
}

TEST_F(ProxySessionTest, HttpsWrongPasswordFailsWithTheStatus)
{
    ProxyProcess tinyproxy;
    ASSERT_NO_FATAL_FAILURE(StartTinyproxyForServer(tinyproxy, std::string("BasicAuth ") + ProxyUser + " " + ProxyPassword + "\n"));
    UseProxy(P_HTTPS, tinyproxy.Port());
    UseCredentials("wrong");
    RunRefusedSession("error 0 " + ErrorText(LANG_EN, 19) + "401 unauthorized");
}

TEST_F(ProxySessionTest, HttpsConnectThroughNcatAnsweringOk)
{
    ProxyProcess ncat;
    ASSERT_NO_FATAL_FAILURE(Start(StartNcat, ncat, ProxyUser, ProxyPassword));
    UseProxy(P_HTTPS, ncat.Port());
    UseCredentials(ProxyPassword);
    RunSession();
    // Ncat logs no connections; the server's connection is ncat's when it goes with ncat.
    ASSERT_GT(Server.OpenConnections(), 0);
    ncat.Stop();
    EXPECT_TRUE(WaitFor([&] { return Server.OpenConnections() == 0; }));
}

TEST_F(ProxySessionTest, HttpTunnelThroughTinyproxyToTheGateway)
{
    TunnelTestGateway gateway;
    ProxyProcess tinyproxy;
    ASSERT_NO_FATAL_FAILURE(StartTinyproxyForServer(tinyproxy, "Upstream http 127.0.0.1:" + std::to_string(gateway.Port()) + "\n"));
    UseProxy(P_HTTP, tinyproxy.Port());
    RunSession();
    // The HTTP gateway is reached only as tinyproxy's upstream, and tinyproxy's log has to show
    // the client's first hello request.
    EXPECT_EQ(gateway.Count("/hello"), 2);  // the login server's session, then the service server's
    EXPECT_GT(gateway.Count("/data"), 4);
    EXPECT_GT(gateway.Count("/monitor"), 2);
    EXPECT_NE(tinyproxy.ReadFile("tinyproxy.log").find("GET http://http.proxy.icq.com/hello"), std::string::npos)
        << tinyproxy.ReadFile("tinyproxy.log");
}

// The gateway reached directly, as the proxy that forwards everything to it would.
class TunnelSessionTest : public ProxySessionTest {
protected:
    // A fresh gateway for each test, constructed with the fixture and stopped with it.
    TunnelTestGateway gateway;
};

TEST_F(TunnelSessionTest, SessionRunsOverRequestsOfItsOwn)
{
    UseProxy(P_HTTP, gateway.Port());
    Client.ICQServerViaHTTP = "gateway.example";
    RunSession();
    const std::vector<std::string> lines = gateway.RequestLines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "GET http://gateway.example/hello HTTP/1.0");
    const auto has = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
    EXPECT_TRUE(has("GET http://127.0.0.1/monitor?sid=000012ab000000000000000000000001 HTTP/1.0"));
    // The data requests carry seq numbers that go up by one per request, starting at 1.
    EXPECT_TRUE(has("POST http://127.0.0.1/data?sid=000012ab000000000000000000000001&seq=1 HTTP/1.0"));
    EXPECT_TRUE(has("POST http://127.0.0.1/data?sid=000012ab000000000000000000000001&seq=2 HTTP/1.0"));
}

// The tunnel's monitor requests poll anyway: no keep-alive frames are added to them.
TEST_F(TunnelSessionTest, SessionSendsNoKeepAliveFrames)
{
    UseProxy(P_HTTP, gateway.Port());
    // With a one-second interval, the 2.5 seconds of idling would give room for at least two
    // keep-alives if the client sent any.
    Client.KeepAliveSeconds = 1;
    SignOnAndWait();
    Idle(std::chrono::milliseconds(2500));
    for (const RecordedFrame& frame : Server.Frames())
        EXPECT_NE(frame.Channel, 5) << HexOf(frame.Bytes);
    EXPECT_TRUE(Client.IsLoggedIn());
}

TEST_F(TunnelSessionTest, GatewayThatTakesNoMoreDataEndsTheSessionOnceTheQueueIsFull)
{
    // Within rate classes the same contact's messages would wait one at a time, never filling the queue.
    Server.SetRates(OscarRates::None);
    UseProxy(P_HTTP, gateway.Port());
    SignOnAndWait();
    Log.clear();
    gateway.StallDataRequests();
    const std::string text(4000, 'x');
    // A limit of 256 MiB, so the loop ends even if the client never fails.
    const std::size_t giveUpAfter = 256 * 1024 * 1024;
    for (std::size_t queued = 0; !LogHas("failed") && queued < giveUpAfter; queued += text.size()) {
        Client.SendText(4242, text);
        // Lets the event loop run about once per MiB queued. At queued = 1,052,000 the remainder
        // is 3,424, which is below 4000, so a pause happens right after each MiB boundary is
        // crossed.
        if (queued % (1024 * 1024) < text.size())
            Idle(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(WaitFor([&] { return LogHas("failed"); }));
    // The overflow has to be reported as the ERR_SOCKET error followed by "failed", and the client
    // must be logged out.
    EXPECT_EQ(Events(), (std::vector<std::string>{"error " + std::to_string(ERR_SOCKET) + " " + ErrorText(LANG_EN, 10),
                                                  "failed"}));
    EXPECT_FALSE(Client.IsLoggedIn());
}

TEST_F(TunnelSessionTest, CloseRecordEndsTheSessionWithoutAnotherMonitorRequest)
{
    UseProxy(P_HTTP, gateway.Port());
    UseCredentials(ProxyPassword);
    SignOnAndWait();
    Log.clear();
    Server.DropConnections();
    ASSERT_TRUE(WaitFor([&] { return LogHas("failed"); }));
    EXPECT_EQ(Events(), (std::vector<std::string>{"error 3 " + ErrorText(LANG_EN, 2), "failed"}));
    // The monitor count after the failure must not grow during the next 300 ms.
    const int monitors = gateway.Count("/monitor");
    Idle(std::chrono::milliseconds(300));
    EXPECT_EQ(gateway.Count("/monitor"), monitors);
}

// A gateway that cannot hold a session ends the attempt at once with the proxy's text; nothing of
// its answer reaches a later request, and it is not asked again.
TEST_F(TunnelSessionTest, HelloAnswerWithoutAValidSessionEndsTheAttempt)
{
    const struct {
        const char* name;
        std::string body;
    } cases[] = {
        {"no record", ""},
        {"record of another type", TunnelTestGateway::RecordOf(9, "garbage")},
        {"session start too short", TunnelTestGateway::RecordOf(2, std::string(4, '\0'))},
        {"host with a line break", TunnelTestGateway::SessionStartRecord(1, "gw\r\nX-Injected: 1", gateway.Port())},
        {"host with a blank", TunnelTestGateway::SessionStartRecord(1, "gw /x", gateway.Port())},
        {"empty host", TunnelTestGateway::SessionStartRecord(1, "", gateway.Port())},
    };
    UseProxy(P_HTTP, gateway.Port());
    // Log is cleared for each case, so each case's events are checked on their own. Each attempt
    // must add exactly one request line, the hello to the default gateway host, and nothing after
    // it.
    for (const auto& c : cases) {
        Log.clear();
        const std::size_t before = gateway.RequestLines().size();
        gateway.AnswerHelloWith(c.body);
        Client.SignOn(0, false);
        ASSERT_TRUE(WaitFor([&] { return LogHas("failed"); })) << c.name;
        EXPECT_EQ(Events(), (std::vector<std::string>{"error 3 " + ErrorText(LANG_EN, 2), "failed"})) << c.name;
        Idle(std::chrono::milliseconds(300));
        const std::vector<std::string> lines = gateway.RequestLines();
        ASSERT_EQ(lines.size(), before + 1) << c.name;
        EXPECT_EQ(lines.back(), "GET http://http.proxy.icq.com/hello HTTP/1.0") << c.name;
    }
}

// A gateway that answers every monitor request at once with nothing is asked again only after a
// pause, not as fast as it answers.
TEST_F(TunnelSessionTest, EmptyMonitorAnswersPaceTheNextRequest)
{
    UseProxy(P_HTTP, gateway.Port());
    gateway.AnswerMonitorsAtOnceWith("");
    Client.SignOn(0, false);
    ASSERT_TRUE(WaitFor([&] { return gateway.Count("/monitor") >= 1; }));
    // Idling for two and a half pauses leaves room for the first request plus one to three more.
    // The 2 to 4 bounds allow for timer jitter.
    Idle(TICQNet::EmptyAnswerPause * 5 / 2);
    EXPECT_GE(gateway.Count("/monitor"), 2);
    EXPECT_LE(gateway.Count("/monitor"), 4);
}

TEST_F(TunnelSessionTest, FramesSentBeforeTheGatewaySessionAreDiscarded)
{
    // TICQNet is used without a TICQClient, so raw frames can be sent before the gateway has
    // answered the hello.
    TICQNet net;
    net.Host = "127.0.0.1";
    net.Port = Server.LoginPort();
    net.GatewayHost = "gateway.example";
    net.ProxyType = P_HTTP;
    net.ProxyHost = "127.0.0.1";
    net.ProxyPort = gateway.Port();
    int hellos = 0;
    // Counts the channel-1 frames the network object hands up, adding 1 for true and 0 for false.
    net.OnFrame = [&hellos](const TFlapHeader& header, const uint8_t*) { hellos += header.Channel == 1; };
    net.OpenConnection();
    const std::string early = BytesOf("2A 05 00 01 00 01 | 0E");
    net.SendFrame(early.data(), early.size());
    ASSERT_TRUE(WaitFor([&] { return hellos == 1; }));
    const std::string late = BytesOf("2A 05 00 02 00 01 | 0F");
    net.SendFrame(late.data(), late.size());
    ASSERT_TRUE(WaitFor([&] { return !Server.Frames().empty(); }));
    // The extra wait gives a frame that was held back time to arrive, so the count of one below
    // also rules out the early frame.
    Idle(std::chrono::milliseconds(100));
    const std::vector<RecordedFrame> frames = Server.Frames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(HexOf(frames[0].Bytes), GoldenHex("2A 05 00 02 00 01 | 0F"));
}

}  // namespace
}  // namespace parrox::test
