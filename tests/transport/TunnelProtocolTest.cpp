#include "transport/TunnelProtocol.h"

#include "support/PacketHex.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using parrox::test::BytesOf;
using parrox::test::GoldenHex;
using parrox::test::HexOf;

const uint8_t* Raw(const std::string& bytes)
{
    return reinterpret_cast<const uint8_t*>(bytes.data());
}

TEST(TunnelRequests, HelloNamesTheGatewayAndNoBody)
{
    EXPECT_EQ(BuildHelloRequest("http.proxy.icq.com", {}),
              "GET http://http.proxy.icq.com/hello HTTP/1.0\r\n"
              "user-agent: Mozilla/4.08 [en] (WinNT; U ;Nav)\r\n"
              "cache-control: no-store, no-cache\r\n"
              "host: http.proxy.icq.com\r\n"
              "connection: close\r\n"
              "pragma: no-cache\r\n"
              "\r\n");
}

TEST(TunnelRequests, MonitorCarriesTheSessionAndTheAuthorization)
{
    EXPECT_EQ(BuildMonitorRequest("gw.example", "000012ab000000000000000000000001", {true, "Aladdin", "open sesame"}),
              "GET http://gw.example/monitor?sid=000012ab000000000000000000000001 HTTP/1.0\r\n"
              "user-agent: Mozilla/4.08 [en] (WinNT; U ;Nav)\r\n"
              "Proxy-Authorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==\r\n"
              "cache-control: no-store, no-cache\r\n"
              "host: gw.example\r\n"
              "connection: close\r\n"
              "pragma: no-cache\r\n"
              "\r\n");
}

TEST(TunnelRequests, DataRequestForAHundredBytesCountsTheRecordHeader)
{
    const std::string request = BuildDataRequest("gw.example", "abc", 7, 100, {});
    EXPECT_EQ(request.substr(0, request.find("\r\n")), "POST http://gw.example/data?sid=abc&seq=7 HTTP/1.0");
    EXPECT_NE(request.find("\r\ncontent-length: 114\r\n"), std::string::npos);
    EXPECT_EQ(HexOf(BuildTunnelRecordHeader(TunnelData, 100)), GoldenHex("00 70 | 04 43 | 00 05 | 00 00 00 00 | 00 00 00 01"));
}

TEST(TunnelRecords, LoginPayloadIsTheHostWithItsLengthAndThePort)
{
    EXPECT_EQ(HexOf(BuildTunnelLoginPayload("login.icq.com", 5190)),
              GoldenHex("00 0D | 6C 6F 67 69 6E 2E 69 63 71 2E 63 6F 6D | 14 46"));
}

TEST(TunnelRecords, SessionStartGivesIdHostAndPortReadLowByteFirst)
{
    const std::string body = BytesOf(
        "00 20 | 04 43 00 02 00 00 00 00 00 00 | 00 00 12 AB 00 00 00 00 00 00 00 00 00 00 00 01 |"
        " 00 02 67 77 | 50 00");
    std::size_t pos = 0;
    TunnelRecord record;
    ASSERT_TRUE(NextTunnelRecord(Raw(body), body.size(), pos, record));
    EXPECT_EQ(record.Type, TunnelSessionStart);
    TunnelSession session;
    ASSERT_TRUE(ReadTunnelSession(record, session));
    EXPECT_EQ(session.Id, "000012ab000000000000000000000001");
    EXPECT_EQ(session.Host, "gw");
    EXPECT_EQ(session.Port, 80);
    EXPECT_FALSE(NextTunnelRecord(Raw(body), body.size(), pos, record));
}

TEST(TunnelRecords, SessionStartTooShortForItsHostIsNotRead)
{
    const std::string body = BytesOf(
        "00 1E | 04 43 00 02 00 00 00 00 00 00 | 00 00 12 AB 00 00 00 00 00 00 00 00 00 00 00 01 | 00 09 67 77");
    std::size_t pos = 0;
    TunnelRecord record;
    ASSERT_TRUE(NextTunnelRecord(Raw(body), body.size(), pos, record));
    TunnelSession session;
    EXPECT_FALSE(ReadTunnelSession(record, session));
}

// The gateway's host goes into the request line and a header of every later request.
TEST(TunnelRecords, SessionStartIsReadOnlyWithAHostNameOrAddress)
{
    const struct {
        const char* host;  // hex
        bool read;
    } cases[] = {
        {"67 77 2E 65 78 61 6D 70 6C 65 2D 31", true},  // gw.example-1
        {"31 30 2E 30 2E 30 2E 31 3A 38 30", true},     // 10.0.0.1:80
        {"5B 3A 3A 31 5D", true},                       // [::1]
        {"", false},
        {"67 77 0D 0A 58 3A 20 31", false},  // gw CR LF "X: 1"
        {"67 20 77", false},                 // a blank
        {"67 77 2F 78", false},              // gw/x
        {"67 77 3F", false},                 // gw?
        {"67 77 00", false},
        {"67 E9", false},
    };
    for (const auto& c : cases) {
        const std::string host = BytesOf(c.host);
        std::string body = BytesOf("04 43 00 02 00 00 00 00 00 00 | 00 00 12 AB 00 00 00 00 00 00 00 00 00 00 00 01");
        body += static_cast<char>(host.size() >> 8);
        body += static_cast<char>(host.size() & 0xFF);
        body += host + BytesOf("50 00");
        body = std::string{static_cast<char>(body.size() >> 8), static_cast<char>(body.size() & 0xFF)} + body;
        std::size_t pos = 0;
        TunnelRecord record;
        ASSERT_TRUE(NextTunnelRecord(Raw(body), body.size(), pos, record)) << c.host;
        TunnelSession session;
        EXPECT_EQ(ReadTunnelSession(record, session), c.read) << c.host;
        EXPECT_EQ(IsTunnelSessionHost(host), c.read) << c.host;
        if (c.read)
            EXPECT_EQ(session.Host, host);
        else
            EXPECT_EQ(session.Host, "");
    }
}

// Each body yields the payloads of the records read before the parse stopped.
struct BodyCase {
    const char* name;
    const char* body;
    std::vector<std::string> payloads;
};

class TunnelBodyTest : public ::testing::TestWithParam<BodyCase> {};

TEST_P(TunnelBodyTest, RecordsAreCutUntilTheFirstBadLength)
{
    const std::string body = BytesOf(GetParam().body);
    std::size_t pos = 0;
    TunnelRecord record;
    std::vector<std::string> payloads;
    while (NextTunnelRecord(Raw(body), body.size(), pos, record))
        payloads.push_back(HexOf(std::string(reinterpret_cast<const char*>(record.Payload()), record.PayloadLength())));
    std::vector<std::string> expected;
    for (const std::string& payload : GetParam().payloads)
        expected.push_back(GoldenHex(payload));
    EXPECT_EQ(payloads, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Bodies, TunnelBodyTest,
    ::testing::Values(
        BodyCase{"TwoRecords", "00 0E 04 43 00 05 00 00 00 00 00 00 00 01 2A 01 | 00 0C 04 43 00 05 00 00 00 00 00 00 00 01",
                 {"2A 01", ""}},
        BodyCase{"ElevenEndsTheBody", "00 0D 04 43 00 05 00 00 00 00 00 00 00 01 2A | 00 0B 00 00 00 00 00 00 00 00 00 00 00",
                 {"2A"}},
        BodyCase{"LengthBeyondTheBody", "00 10 04 43 00 05 00 00 00 00 00 00 00 01 2A", {}},
        BodyCase{"LongerThanARecord", "20 01 04 43 00 05 00 00 00 00 00 00 00 01", {}},
        BodyCase{"OneByteLeft", "00", {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
