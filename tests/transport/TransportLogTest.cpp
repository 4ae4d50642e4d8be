#include "transport/TransportLog.h"

#include "transport/HTTPSSocket.h"
#include "transport/SOCKS5Socket.h"

#include "support/LogCapture.h"
#include "support/LoopbackPeer.h"
#include "support/PacketHex.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using parrox::test::BytesOf;
using parrox::test::HexOf;
using parrox::test::LogCapture;
using parrox::test::LoopbackPeer;
using parrox::test::WaitUntil;

TEST(TransportLog, IsSilentUntilTheRulesTurnItOn)
{
    EXPECT_FALSE(lcTransport().isDebugEnabled());
    EXPECT_FALSE(lcTransport().isWarningEnabled());
    LogCapture capture("parrox.transport=true");
    EXPECT_TRUE(lcTransport().isDebugEnabled());
    EXPECT_TRUE(lcTransport().isWarningEnabled());
}

TEST(TransportLog, BytesAreShownInHexUpToTheirLimit)
{
    const std::string few = BytesOf("05 01 00 FF");
    EXPECT_EQ(LoggedBytes(reinterpret_cast<const uint8_t*>(few.data()), few.size()), "05 01 00 FF");
    const std::string many(LoggedBytesShown + 10, '\x2A');
    std::string expected = "2A";
    for (std::size_t i = 1; i < LoggedBytesShown; ++i)
        expected += " 2A";
    EXPECT_EQ(LoggedBytes(reinterpret_cast<const uint8_t*>(many.data()), many.size()), expected + " ... (10 more)");
}

TEST(TransportLog, BasicCredentialsAreMaskedToTheLineEnd)
{
    const struct {
        std::string text;
        std::string masked;
    } cases[] = {
        {"Proxy-Authorization: Basic Ym9iOnB3\r\nhost: x\r\n", "Proxy-Authorization: Basic ********\r\nhost: x\r\n"},
        {"proxy-authorization: basic Ym9i\r\n", "proxy-authorization: basic ****\r\n"},
        {"a\r\nProxy-Authorization: Basic QQ==", "a\r\nProxy-Authorization: Basic ****"},
        {"no credentials here\r\n", "no credentials here\r\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MaskedProxyAuthorization(c.text), c.masked) << c.text;
}

// A handshake socket aimed at the proxy, for login.example:5190, with the password "hunter2".
void AimAtProxy(TProxySocket& socket, uint16_t proxyPort, const std::string& user)
{
    socket.Host = "127.0.0.1";
    socket.Port = proxyPort;
    socket.DestHost = "login.example";
    socket.DestPort = 5190;
    socket.ProxyResolve = true;
    socket.ProxyAuth = true;
    socket.ProxyUserID = user;
    socket.ProxyPass = "hunter2";
}

// The whole handshake in the log: connection, every byte both ways, and no password.
TEST(TransportLog, Socks5HandshakeIsLoggedWithThePasswordMasked)
{
    LogCapture capture("parrox.transport=true");
    LoopbackPeer proxy;
    TSOCKS5Socket socket;
    AimAtProxy(socket, proxy.Port(), "al");
    bool connected = false;
    socket.OnConnect = [&connected](TEventSocket*) { connected = true; };
    socket.Connect();
    ASSERT_TRUE(WaitUntil([&] { return proxy.Received().size() >= 3; }));
    proxy.Send(BytesOf("05 02"));
    ASSERT_TRUE(WaitUntil([&] { return proxy.Received().size() >= 3 + 12; }));
    proxy.Send(BytesOf("01 00"));
    ASSERT_TRUE(WaitUntil([&] { return proxy.Received().size() >= 15 + 20; }));
    proxy.Send(BytesOf("05 00 00 01 7F 00 00 01 14 46"));
    ASSERT_TRUE(WaitUntil([&] { return connected; }));
    const std::string log = capture.All();
    const std::string name = "127.0.0.1:" + std::to_string(proxy.Port()) + " (SOCKS5 proxy to login.example:5190)";
    EXPECT_NE(log.find(name + ": connection opened to 127.0.0.1"), std::string::npos) << log;
    EXPECT_NE(log.find(name + ": sent 3 bytes: 05 01 02"), std::string::npos) << log;
    EXPECT_NE(log.find(name + ": received 2 bytes: 05 02"), std::string::npos) << log;
    EXPECT_NE(log.find("01 02 61 6C 07 2A 2A 2A 2A 2A 2A 2A"), std::string::npos) << log;
    EXPECT_NE(log.find(name + ": the proxy opened the connection"), std::string::npos) << log;
    EXPECT_EQ(log.find(HexOf("hunter2")), std::string::npos) << log;
    EXPECT_EQ(log.find("hunter2"), std::string::npos) << log;
}

TEST(TransportLog, ConnectRequestIsLoggedWithoutTheBasicCredential)
{
    LogCapture capture("parrox.transport=true");
    LoopbackPeer proxy;
    THTTPSSocket socket;
    AimAtProxy(socket, proxy.Port(), "bob");
    socket.Connect();
    ASSERT_TRUE(WaitUntil([&] { return proxy.Received().find("\r\n\r\n") != std::string::npos; }));
    const std::string token = "Ym9iOmh1bnRlcjI=";  // bob:hunter2
    ASSERT_NE(proxy.Received().find(token), std::string::npos);
    const std::string log = capture.All();
    EXPECT_NE(log.find("(HTTPS proxy to login.example:5190): sent"), std::string::npos) << log;
    EXPECT_NE(log.find(HexOf("Proxy-Authorization: Basic ****************")), std::string::npos) << log;
    EXPECT_EQ(log.find(HexOf(token)), std::string::npos) << log;
}

TEST(TransportLog, RefusedConnectionIsLogged)
{
    LogCapture capture("parrox.transport=true");
    TEventSocket socket;
    socket.Host = "127.0.0.1";
    socket.Port = parrox::test::RefusingPort();
    socket.Established = true;
    bool failed = false;
    socket.OnConnectError = [&failed](TEventSocket*) { failed = true; };
    socket.Connect();
    ASSERT_TRUE(WaitUntil([&] { return failed; }));
    EXPECT_TRUE(capture.Has(QtDebugMsg, "127.0.0.1:" + std::to_string(socket.Port) + ": connection refused"))
        << capture.All();
}

}  // namespace
