#include "transport/HTTPSSocket.h"
#include "transport/SOCKS4Socket.h"
#include "transport/SOCKS5Socket.h"

#include "common/ICQLang.h"
#include "support/LoopbackPeer.h"
#include "support/PacketHex.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using parrox::test::BytesOf;
using parrox::test::GoldenHex;
using parrox::test::HexOf;
using parrox::test::LoopbackPeer;
using parrox::test::WaitUntil;

// The events of one handshake socket, in order; received bytes are kept apart.
struct Events {
    std::vector<std::string> seen;
    std::string received;
    std::string receivedAtConnect;  // what had arrived when OnConnect came
};

template <typename Socket>
std::unique_ptr<Socket> ProxySocket(uint16_t proxyPort, Events& events)
{
    auto socket = std::make_unique<Socket>();
    socket->Host = "127.0.0.1";
    socket->Port = proxyPort;
    socket->DestHost = "login.example";
    socket->DestPort = 5190;
    socket->OnConnect = [&events](TEventSocket*) {
        events.seen.push_back("connect");
        events.receivedAtConnect = events.received;
    };
    socket->OnError = [&events](TEventSocket*, TErrorType, std::string text) { events.seen.push_back("error:" + text); };
    socket->OnConnectError = [&events](TEventSocket* sender) {
        events.seen.push_back("connect error:" + sender->ErrorText);
    };
    socket->OnDisconnect = [&events](TEventSocket*) { events.seen.push_back("disconnect"); };
    socket->OnReceive = [&events](TEventSocket*, const uint8_t* bytes, uint32_t count) {
        events.received.append(reinterpret_cast<const char*>(bytes), count);
    };
    return socket;
}

bool Received(LoopbackPeer& peer, std::size_t count)
{
    return WaitUntil([&] { return peer.Received().size() >= count; });
}

// ---- SOCKS4 ----

struct Socks4Case {
    const char* name;
    bool resolve;
    bool auth;
    const char* request;  // everything the proxy receives
};

class Socks4RequestTest : public ::testing::TestWithParam<Socks4Case> {};

TEST_P(Socks4RequestTest, SendsTheRequestForItsSettings)
{
    const Socks4Case& c = GetParam();
    LoopbackPeer proxy;
    Events events;
    auto socket = ProxySocket<TSOCKS4Socket>(proxy.Port(), events);
    socket->ProxyResolve = c.resolve;
    socket->DestHost = c.resolve ? "login.example" : "127.0.0.1";
    socket->ProxyAuth = c.auth;
    socket->ProxyUserID = "bob";
    socket->Connect();
    const std::string expected = BytesOf(c.request);
    ASSERT_TRUE(Received(proxy, expected.size()));
    EXPECT_EQ(HexOf(proxy.Received()), GoldenHex(c.request));
    EXPECT_TRUE(events.seen.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Forms, Socks4RequestTest,
    ::testing::Values(
        Socks4Case{"AddressWithoutUserId", false, false, "04 01 14 46 | 7F 00 00 01 | 00"},
        Socks4Case{"AddressWithUserId", false, true, "04 01 14 46 | 7F 00 00 01 | 62 6F 62 00"},
        Socks4Case{"NameForTheProxy", true, false,
                   "04 01 14 46 | 00 00 00 01 | 00 | 6C 6F 67 69 6E 2E 65 78 61 6D 70 6C 65 00"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Socks4Socket, SplitGrantedReplyConnectsAndPassesTheBytesAfterIt)
{
    LoopbackPeer proxy;
    Events events;
    auto socket = ProxySocket<TSOCKS4Socket>(proxy.Port(), events);
    socket->ProxyResolve = true;
    socket->Connect();
    ASSERT_TRUE(Received(proxy, 9));
    proxy.Send(BytesOf("00 5A 00 00"));
    WaitUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_TRUE(events.seen.empty());
    proxy.Send(BytesOf("00 00 00 00 2A 01"));
    ASSERT_TRUE(WaitUntil([&] { return events.received.size() == 2; }));
    EXPECT_EQ(events.seen, std::vector<std::string>{"connect"});
    EXPECT_EQ(events.receivedAtConnect, "");
    EXPECT_EQ(HexOf(events.received), GoldenHex("2A 01"));
    EXPECT_TRUE(socket->Established);
    proxy.Send("later");
    ASSERT_TRUE(WaitUntil([&] { return events.received.size() == 7; }));
    EXPECT_EQ(events.received.substr(2), "later");
}

TEST(Socks4Socket, RefusedRequestFailsTheConnectWithItsText)
{
    LoopbackPeer proxy;
    Events events;
    auto socket = ProxySocket<TSOCKS4Socket>(proxy.Port(), events);
    socket->ProxyResolve = true;
    socket->Connect();
    ASSERT_TRUE(Received(proxy, 9));
    proxy.Send(BytesOf("00 5B 00 00 00 00 00 00 2A"));
    ASSERT_TRUE(WaitUntil([&] { return !events.seen.empty(); }));
    EXPECT_EQ(events.seen, std::vector<std::string>{"connect error:" + ErrorText(LANG_EN, 15)});
    EXPECT_EQ(socket->ErrorCode, 0);
    EXPECT_EQ(events.received, "");
}

// ---- SOCKS5 ----

TEST(Socks5Socket, UserPasswordHandshakeWithNameConnectsAndPassesTheBytesAfterTheReply)
{
    LoopbackPeer proxy;
    Events events;
    auto socket = ProxySocket<TSOCKS5Socket>(proxy.Port(), events);
    socket->ProxyResolve = true;
    socket->ProxyAuth = true;
    socket->ProxyUserID = "al";
    socket->ProxyPass = "secret";
    socket->Connect();
    ASSERT_TRUE(Received(proxy, 3));
    EXPECT_EQ(HexOf(proxy.Received()), GoldenHex("05 01 02"));
    proxy.Send(BytesOf("05 02"));
    ASSERT_TRUE(Received(proxy, 3 + 11));
    EXPECT_EQ(HexOf(proxy.Received().substr(3)), GoldenHex("01 | 02 61 6C | 06 73 65 63 72 65 74"));
    proxy.Send(BytesOf("01 00"));
    ASSERT_TRUE(Received(proxy, 14 + 20));
    EXPECT_EQ(HexOf(proxy.Received().substr(14)),
              GoldenHex("05 01 00 03 | 0D 6C 6F 67 69 6E 2E 65 78 61 6D 70 6C 65 | 14 46"));
    proxy.Send(BytesOf("05 00 00 01 7F 00 00 01 14 46 | 2A 02"));
    ASSERT_TRUE(WaitUntil([&] { return events.received.size() == 2; }));
    EXPECT_EQ(events.seen, std::vector<std::string>{"connect"});
    EXPECT_EQ(HexOf(events.received), GoldenHex("2A 02"));
}

TEST(Socks5Socket, MethodZeroAfterOfferingAPasswordGoesStraightToTheConnectRequest)
{
    LoopbackPeer proxy;
    Events events;
    auto socket = ProxySocket<TSOCKS5Socket>(proxy.Port(), events);
    socket->DestHost = "127.0.0.1";
    socket->ProxyAuth = true;
    socket->ProxyUserID = "al";
    socket->Connect();
    ASSERT_TRUE(Received(proxy, 3));
    proxy.Send(BytesOf("05 00"));
    ASSERT_TRUE(Received(proxy, 3 + 10));
    EXPECT_EQ(HexOf(proxy.Received().substr(3)), GoldenHex("05 01 00 01 | 7F 00 00 01 | 14 46"));
}

// The reply is as long as its address type says; none of it reaches the owner.
struct Socks5ReplyCase {
    const char* name;
    const char* reply;
};

class Socks5ReplyTest : public ::testing::TestWithParam<Socks5ReplyCase> {};

TEST_P(Socks5ReplyTest, ReplyIsReadByItsAddressType)
{
    LoopbackPeer proxy;
    Events events;
    auto socket = ProxySocket<TSOCKS5Socket>(proxy.Port(), events);
    socket->ProxyResolve = true;
    socket->Connect();
    ASSERT_TRUE(Received(proxy, 3));
    proxy.Send(BytesOf("05 00"));
    ASSERT_TRUE(Received(proxy, 3 + 20));
    proxy.Send(BytesOf(GetParam().reply) + BytesOf("2A 02 00 01"));
    ASSERT_TRUE(WaitUntil([&] { return events.received.size() >= 4; }));
    EXPECT_EQ(events.seen, std::vector<std::string>{"connect"});
    EXPECT_EQ(HexOf(events.received), GoldenHex("2A 02 00 01"));
}

INSTANTIATE_TEST_SUITE_P(
    AddressTypes, Socks5ReplyTest,
    ::testing::Values(Socks5ReplyCase{"IPv4", "05 00 00 01 | 0A 00 00 01 | 04 38"},
                      Socks5ReplyCase{"Domain", "05 00 00 03 | 05 70 72 6F 78 79 | 04 38"},
                      Socks5ReplyCase{"IPv6", "05 00 00 04 | 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01 | 04 38"}),
    [](const auto& info) { return std::string(info.param.name); });

struct Socks5FailureCase {
    const char* name;
    std::vector<const char*> answers;  // one per stage
    int text;
};

class Socks5FailureTest : public ::testing::TestWithParam<Socks5FailureCase> {};

TEST_P(Socks5FailureTest, RefusalFailsTheConnectWithTheStagesText)
{
    const Socks5FailureCase& c = GetParam();
    LoopbackPeer proxy;
    Events events;
    auto socket = ProxySocket<TSOCKS5Socket>(proxy.Port(), events);
    socket->ProxyResolve = true;
    socket->ProxyAuth = true;
    socket->ProxyUserID = "al";
    socket->ProxyPass = "pw";
    socket->Connect();
    const std::size_t requestSizes[] = {3, 3 + 7, 3 + 7 + 20};
    for (std::size_t i = 0; i < c.answers.size(); ++i) {
        ASSERT_TRUE(Received(proxy, requestSizes[i]));
        proxy.Send(BytesOf(c.answers[i]));
    }
    ASSERT_TRUE(WaitUntil([&] { return !events.seen.empty(); }));
    EXPECT_EQ(events.seen, std::vector<std::string>{"connect error:" + ErrorText(LANG_EN, c.text)});
    EXPECT_EQ(events.received, "");
}

INSTANTIATE_TEST_SUITE_P(
    Stages, Socks5FailureTest,
    ::testing::Values(Socks5FailureCase{"NoAcceptableMethod", {"05 FF"}, 16},
                      Socks5FailureCase{"MethodReplyOfAnotherVersion", {"04 02"}, 16},
                      Socks5FailureCase{"MethodReplyOfAnotherVersionWithoutAuthentication", {"00 00"}, 16},
                      Socks5FailureCase{"AuthenticationRefused", {"05 02", "01 01"}, 17},
                      Socks5FailureCase{"ConnectRefused", {"05 02", "01 00", "05 05 00 01 00 00 00 00 00 00"}, 18},
                      Socks5FailureCase{"WrongVersion", {"05 02", "01 00", "04 00 00 01 00 00 00 00 00 00"}, 18},
                      Socks5FailureCase{"UnknownAddressType", {"05 02", "01 00", "05 00 00 09"}, 18}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Values too long for the request areas: refused before anything is sent ----

struct OverlongCase {
    const char* name;
    bool socks5;
    std::size_t host, user, password;
    int text;
};

class OverlongValueTest : public ::testing::TestWithParam<OverlongCase> {};

TEST_P(OverlongValueTest, FailsWithItsTextBeforeSendingAnything)
{
    const OverlongCase& c = GetParam();
    LoopbackPeer proxy;
    Events events;
    std::unique_ptr<TEventSocket> socket;
    if (c.socks5)
        socket = ProxySocket<TSOCKS5Socket>(proxy.Port(), events);
    else
        socket = ProxySocket<TSOCKS4Socket>(proxy.Port(), events);
    socket->ProxyResolve = true;
    socket->ProxyAuth = true;
    socket->DestHost = std::string(c.host, 'h');
    socket->ProxyUserID = std::string(c.user, 'u');
    socket->ProxyPass = std::string(c.password, 'p');
    socket->Connect();
    ASSERT_TRUE(WaitUntil([&] { return !events.seen.empty(); }));
    EXPECT_EQ(events.seen, std::vector<std::string>{"connect error:" + ErrorText(LANG_EN, c.text)});
    ASSERT_TRUE(WaitUntil([&] { return proxy.PeerClosed(); }));
    EXPECT_EQ(proxy.Received(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Areas, OverlongValueTest,
    ::testing::Values(OverlongCase{"Socks4UserId", false, 10, 248, 0, 15},
                      OverlongCase{"Socks5Host", true, 250, 1, 1, 18},
                      OverlongCase{"Socks5UserName", true, 10, 256, 0, 17},
                      OverlongCase{"Socks5Password", true, 10, 0, 256, 17},
                      OverlongCase{"Socks5Together", true, 10, 127, 127, 17}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OverlongValue, LongestValuesThatFitAreSent)
{
    LoopbackPeer proxy;
    Events events;
    auto socket = ProxySocket<TSOCKS4Socket>(proxy.Port(), events);
    socket->ProxyAuth = true;
    socket->DestHost = "127.0.0.1";
    socket->ProxyUserID = std::string(TSOCKS4Socket::MaxUserIdLength, 'u');
    socket->Connect();
    ASSERT_TRUE(Received(proxy, 256));
    EXPECT_EQ(proxy.Received().size(), 256u);
}

TEST(OverlongValue, Socks5CredentialsAreCheckedWhenTheProxyAsksForThemUnoffered)
{
    LoopbackPeer proxy;
    Events events;
    auto socket = ProxySocket<TSOCKS5Socket>(proxy.Port(), events);
    socket->ProxyResolve = true;
    socket->ProxyUserID = std::string(200, 'u');
    socket->ProxyPass = std::string(54, 'p');
    socket->Connect();
    ASSERT_TRUE(Received(proxy, 3));
    proxy.Send(BytesOf("05 02"));
    ASSERT_TRUE(WaitUntil([&] { return !events.seen.empty(); }));
    EXPECT_EQ(events.seen, std::vector<std::string>{"connect error:" + ErrorText(LANG_EN, 17)});
    EXPECT_EQ(proxy.Received().size(), 3u);
}

// ---- HTTPS CONNECT ----

TEST(HTTPSSocket, RequestNamesTheAddressAndCarriesBasicAuthorization)
{
    LoopbackPeer proxy;
    Events events;
    auto socket = ProxySocket<THTTPSSocket>(proxy.Port(), events);
    socket->DestHost = "127.0.0.1";
    socket->ProxyAuth = true;
    socket->ProxyUserID = "Aladdin";
    socket->ProxyPass = "open sesame";
    socket->Connect();
    const std::string expected =
        "CONNECT 127.0.0.1:5190 HTTP/1.0\r\n"
        "User-Agent: Mozilla/4.08 [en] (WinNT; U ;Nav)\r\n"
        "Proxy-Authorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==\r\n"
        "\r\n";
    ASSERT_TRUE(Received(proxy, expected.size()));
    EXPECT_EQ(proxy.Received(), expected);
}

TEST(HTTPSSocket, WithoutAuthorizationTheRequestIsThreeLinesNamingTheHostForTheProxy)
{
    LoopbackPeer proxy;
    Events events;
    auto socket = ProxySocket<THTTPSSocket>(proxy.Port(), events);
    socket->ProxyResolve = true;
    socket->Connect();
    const std::string expected =
        "CONNECT login.example:5190 HTTP/1.0\r\nUser-Agent: Mozilla/4.08 [en] (WinNT; U ;Nav)\r\n\r\n";
    ASSERT_TRUE(Received(proxy, expected.size()));
    EXPECT_EQ(proxy.Received(), expected);
}

struct AnswerCase {
    const char* name;
    const char* statusLine;
    const char* failure;  // nullptr: the tunnel opens
};

class HTTPSAnswerTest : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(HTTPSAnswerTest, AnswerIsJudgedByItsStatusCode)
{
    const AnswerCase& c = GetParam();
    LoopbackPeer proxy;
    Events events;
    auto socket = ProxySocket<THTTPSSocket>(proxy.Port(), events);
    socket->ProxyResolve = true;
    socket->Connect();
    ASSERT_TRUE(Received(proxy, 10));
    proxy.Send(std::string(c.statusLine) + "\r\nProxy-agent: test\r\n\r\n" + BytesOf("2A 05"));
    ASSERT_TRUE(WaitUntil([&] { return !events.seen.empty(); }));
    if (c.failure) {
        EXPECT_EQ(events.seen, std::vector<std::string>{"error:" + ErrorText(LANG_EN, 19) + c.failure});
        EXPECT_EQ(events.received, "");
    } else {
        ASSERT_TRUE(WaitUntil([&] { return events.received.size() == 2; }));
        EXPECT_EQ(events.seen, std::vector<std::string>{"connect"});
        EXPECT_EQ(HexOf(events.received), GoldenHex("2A 05"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Statuses, HTTPSAnswerTest,
    ::testing::Values(AnswerCase{"ConnectionEstablished", "HTTP/1.1 200 Connection Established", nullptr},
                      AnswerCase{"Ok", "HTTP/1.0 200 OK", nullptr},
                      AnswerCase{"OtherSuccess", "HTTP/1.1 204 Fine", nullptr},
                      AnswerCase{"AuthenticationRequired", "HTTP/1.0 407 Proxy Authentication Required",
                                 "407 proxy authentication required"},
                      AnswerCase{"Forbidden", "HTTP/1.0 403 Forbidden", "403 forbidden"},
                      AnswerCase{"NoCode", "HTTP/1.0 2xx", "2xx"},
                      AnswerCase{"NoSpace", "garbage", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HTTPSSocket, HeaderArrivingOneByteAtATimeIsRecognisedAtItsEnd)
{
    LoopbackPeer proxy;
    Events events;
    auto socket = ProxySocket<THTTPSSocket>(proxy.Port(), events);
    socket->ProxyResolve = true;
    socket->Connect();
    ASSERT_TRUE(Received(proxy, 10));
    for (char byte : std::string("HTTP/1.0 200 OK\r\n\r\n")) {
        EXPECT_TRUE(events.seen.empty());
        proxy.Send(std::string(1, byte));
        WaitUntil([] { return false; }, std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(WaitUntil([&] { return !events.seen.empty(); }));
    EXPECT_EQ(events.seen, std::vector<std::string>{"connect"});
}

// A successful status line does not make an endless header a bad status: it has a text of its own.
TEST(HTTPSSocket, HeaderLongerThanItsAreaFailsWithItsOwnTextInTheSocketsLanguage)
{
    for (TICQLangType language : {LANG_EN, LANG_RU, LANG_DE}) {
        LoopbackPeer proxy;
        Events events;
        auto socket = ProxySocket<THTTPSSocket>(proxy.Port(), events);
        socket->ProxyResolve = true;
        socket->ErrorLanguage = language;
        socket->Connect();
        ASSERT_TRUE(Received(proxy, 10));
        proxy.Send("HTTP/1.0 200 OK\r\nX: " + std::string(THTTPSSocket::HeaderCapacity, 'x') + "\r\n\r\n");
        ASSERT_TRUE(WaitUntil([&] { return !events.seen.empty(); }));
        EXPECT_EQ(events.seen, std::vector<std::string>{"error:" + HttpHeaderTooLongText(language)}) << language;
        EXPECT_EQ(socket->ErrorCode, 0);
    }
}

// The texts of a refusal come in the language the owner gave the socket.
TEST(ProxySocketLanguage, RefusalsAreInTheSocketsLanguage)
{
    const struct {
        const char* name;
        std::function<std::unique_ptr<TEventSocket>(uint16_t, Events&)> make;
        std::string answer;
        std::string expected;
    } cases[] = {
        {"SOCKS4", [](uint16_t port, Events& events) { return ProxySocket<TSOCKS4Socket>(port, events); },
         BytesOf("00 5B 00 00 00 00 00 00"), "connect error:" + ErrorText(LANG_RU, 15)},
        {"SOCKS5", [](uint16_t port, Events& events) { return ProxySocket<TSOCKS5Socket>(port, events); },
         BytesOf("05 FF"), "connect error:" + ErrorText(LANG_RU, 16)},
        {"HTTPS", [](uint16_t port, Events& events) { return ProxySocket<THTTPSSocket>(port, events); },
         "HTTP/1.0 403 Forbidden\r\n\r\n", "error:" + ErrorText(LANG_RU, 19) + "403 forbidden"},
    };
    for (const auto& c : cases) {
        LoopbackPeer proxy;
        Events events;
        auto socket = c.make(proxy.Port(), events);
        socket->ProxyResolve = true;
        socket->ErrorLanguage = LANG_RU;
        socket->Connect();
        ASSERT_TRUE(Received(proxy, 3)) << c.name;
        proxy.Send(c.answer);
        ASSERT_TRUE(WaitUntil([&] { return !events.seen.empty(); })) << c.name;
        EXPECT_EQ(events.seen, std::vector<std::string>{c.expected}) << c.name;
    }
}

TEST(HTTPSSocket, PasswordIsInNoErrorText)
{
    LoopbackPeer proxy;
    Events events;
    auto socket = ProxySocket<THTTPSSocket>(proxy.Port(), events);
    socket->ProxyResolve = true;
    socket->ProxyAuth = true;
    socket->ProxyUserID = "bob";
    socket->ProxyPass = "hunter2";
    socket->Connect();
    ASSERT_TRUE(Received(proxy, 10));
    proxy.Send("HTTP/1.0 407 Proxy Authentication Required\r\n\r\n");
    ASSERT_TRUE(WaitUntil([&] { return !events.seen.empty(); }));
    EXPECT_EQ(events.seen.front().find("hunter2"), std::string::npos);
    EXPECT_EQ(socket->ErrorText.find("hunter2"), std::string::npos);
}

}  // namespace
