#include "transport/HTTPSocket.h"

#include "common/ICQLang.h"
#include "support/LoopbackPeer.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using parrox::test::LoopbackPeer;
using parrox::test::WaitUntil;

// One request socket connected to a scripted proxy; the test writes the request on connect, as
// the tunnel does.
class HTTPSocketTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        socket = std::make_unique<THTTPSocket>();
        socket->Host = "127.0.0.1";
        socket->Port = proxy.Port();
        socket->DestHost = "gateway.invalid";
        socket->DestPort = 80;
        socket->OnConnect = [this](TEventSocket* sender) {
            events.push_back("connect");
            sender->SendString("GET http://gateway.invalid/hello HTTP/1.0\r\n\r\n");
        };
        socket->OnError = [this](TEventSocket*, TErrorType, std::string text) { events.push_back("error:" + text); };
        socket->OnReceive = [this](TEventSocket*, const uint8_t* bytes, uint32_t count) {
            bodies.emplace_back(reinterpret_cast<const char*>(bytes), count);
        };
        socket->Connect();
        ASSERT_TRUE(WaitUntil([&] { return proxy.Received().size() >= 4; }));
    }

    bool Ended() { return WaitUntil([&] { return !bodies.empty() || events.size() > 1; }); }

    LoopbackPeer proxy;
    std::unique_ptr<THTTPSocket> socket;
    std::vector<std::string> events;
    std::vector<std::string> bodies;
};

TEST_F(HTTPSocketTest, ConnectionIsReportedBeforeAnyHandshake)
{
    EXPECT_EQ(events, std::vector<std::string>{"connect"});
    EXPECT_FALSE(socket->Established);
}

TEST_F(HTTPSocketTest, BodyInManySmallBlocksIsDeliveredOnceWhole)
{
    const std::string response = "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n0123456789";
    for (std::size_t i = 0; i < response.size(); i += 3) {
        proxy.Send(response.substr(i, 3));
        WaitUntil([] { return false; }, std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(Ended());
    EXPECT_EQ(bodies, std::vector<std::string>{"0123456789"});
    EXPECT_EQ(events, std::vector<std::string>{"connect"});
}

struct ResponseCase {
    const char* name;
    std::string response;
    std::vector<std::string> bodies;
    std::string failure;  // appended to "error:"
};

class HTTPSocketResponseTest : public HTTPSocketTest, public ::testing::WithParamInterface<ResponseCase> {};

TEST_P(HTTPSocketResponseTest, ResponseEndsAsItsHeaderSays)
{
    proxy.Send(GetParam().response);
    ASSERT_TRUE(Ended());
    EXPECT_EQ(bodies, GetParam().bodies);
    std::vector<std::string> expected{"connect"};
    if (!GetParam().failure.empty())
        expected.push_back("error:" + GetParam().failure);
    EXPECT_EQ(events, expected);
}

// A header and a body of this length, 5 digits long, fill 65,535 bytes exactly.
constexpr std::size_t LargestBody = 65535 - std::char_traits<char>::length("HTTP/1.0 200 OK\r\nContent-Length: 12345\r\n\r\n");

std::string HeaderFor(std::size_t BodyLength)
{
    return "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(BodyLength) + "\r\n\r\n";
}

INSTANTIATE_TEST_SUITE_P(
    Responses, HTTPSocketResponseTest,
    ::testing::Values(
        ResponseCase{"EmptyBody", "HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n", {""}, ""},
        ResponseCase{"NoLengthLine", "HTTP/1.0 200 OK\r\nServer: x\r\n\r\nignored", {""}, ""},
        ResponseCase{"OtherCaseLengthLine", "HTTP/1.0 200 OK\r\ncontent-length: 3\r\n\r\nabc", {""}, ""},
        ResponseCase{"BlanksBeforeDigits", "HTTP/1.0 200 OK\r\nContent-Length:   3x\r\n\r\nabcdef", {"abc"}, ""},
        ResponseCase{"StatusOtherCase", "HTTP/1.0 200 Ok\r\n\r\n", {}, ErrorText(LANG_EN, 19) + "200 Ok"},
        ResponseCase{"NotFound", "HTTP/1.0 404 Not Found\r\n\r\n", {}, ErrorText(LANG_EN, 19) + "404 Not Found"},
        ResponseCase{"LargestBody", HeaderFor(LargestBody) + std::string(LargestBody, 'b'),
                     {std::string(LargestBody, 'b')}, ""},
        ResponseCase{"BodyOneTooLong", HeaderFor(LargestBody + 1), {}, ErrorText(LANG_EN, 20)},
        ResponseCase{"HugeLength", "HTTP/1.0 200 OK\r\nContent-Length: 99999999999999999999\r\n\r\n", {},
                     ErrorText(LANG_EN, 20)},
        ResponseCase{"HeaderLongerThanTheArea", "HTTP/1.0 200 OK\r\nX: " + std::string(70000, 'x'), {},
                     ErrorText(LANG_EN, 20)}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
