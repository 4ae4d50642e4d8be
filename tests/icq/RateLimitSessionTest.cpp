#include "SessionFixture.h"

#include "support/PacketHex.h"
#include "support/WaitUntil.h"
#include "wire/ProtocolConstants.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>

namespace parrox::test {
namespace {

using Clock = std::chrono::steady_clock;

const OscarRateClass& MessageClass()
{
    return OscarTestServer::RateClasses().front();
}

// A session against a server that counts every class as a real one does, with a bot that answers
// every message.
class RateLimitedSession : public SessionFixture {
protected:
    void SetUp() override
    {
        Server.SetRates(OscarRates::Enforced);
        Client.OnMessageRecv = [this](TICQClient*, std::string msg, std::string uin) {
            Client.SendText(static_cast<uint32_t>(std::stoul(uin)), "re: " + msg);
        };
        SignOnAndWait();
    }

    std::map<uint32_t, int> RepliesBySender() const
    {
        std::map<uint32_t, int> replies;
        for (const ReceivedText& text : Server.TextMessages())
            ++replies[text.UIN];
        return replies;
    }
};

// 300 messages from 30 senders within a second, then a newcomer. With the classic classes a bot
// that answered at once would be dropped after about 160 replies; this one stays above the limit
// level, every sender has an answer, and the newcomer is not kept behind the flood.
TEST_F(RateLimitedSession, AFloodIsAnsweredWithinTheLimitsAndANewcomerWithinSeconds)
{
    constexpr int Senders = 30;
    constexpr int Rounds = 10;
    constexpr uint32_t FirstSender = 2001;
    constexpr uint32_t Newcomer = 3001;
    for (int round = 0; round < Rounds; ++round) {
        for (int sender = 0; sender < Senders; ++sender)
            Server.SendChannel1Message(FirstSender + sender, "flood " + std::to_string(round));
        Idle(std::chrono::milliseconds(100));
    }
    Idle(std::chrono::seconds(1));
    const Clock::time_point asked = Clock::now();
    Server.SendChannel1Message(Newcomer, "hello");
    ASSERT_TRUE(WaitFor([&] { return RepliesBySender().count(Newcomer) > 0; }));
    Clock::time_point answered{};
    for (const ReceivedText& text : Server.TextMessages())
        if (text.UIN == Newcomer)
            answered = text.Arrived;
    const auto replyTime = std::chrono::duration_cast<std::chrono::milliseconds>(answered - asked);
    // The queue drains on at the alert level: the server must not count below the limit meanwhile.
    Idle(std::chrono::seconds(5));

    std::printf("lowest level %u (limit %u), newcomer answered after %lld ms, %d replies, %llu dropped\n",
                Server.LowestRateLevel(), MessageClass().Limit, static_cast<long long>(replyTime.count()),
                static_cast<int>(Server.TextMessages().size()),
                static_cast<unsigned long long>(Client.RateLimitDrops()));
    EXPECT_TRUE(Client.IsLoggedIn());
    EXPECT_EQ(Server.RateDisconnects(), 0);
    EXPECT_EQ(Server.RateRefusals(), 0);
    EXPECT_GT(Server.LowestRateLevel(), MessageClass().Limit);
    EXPECT_LT(replyTime, std::chrono::seconds(5));
    const std::map<uint32_t, int> replies = RepliesBySender();
    for (int sender = 0; sender < Senders; ++sender) {
        const auto answeredSender = replies.find(FirstSender + sender);
        ASSERT_NE(answeredSender, replies.end()) << "sender " << FirstSender + sender;
        EXPECT_LE(answeredSender->second, Rounds);
    }
    EXPECT_LT(Server.TextMessages().size(), static_cast<std::size_t>(Senders * Rounds));
}

// Frames that waited take their numbers when they go, so the server sees one unbroken sequence,
// though an information request (a class of its own) goes ahead of the replies that wait.
TEST_F(RateLimitedSession, SequenceNumbersStayUnbrokenWhileFramesWait)
{
    for (int sender = 0; sender < 100; ++sender)
        Server.SendChannel1Message(4000 + sender, "hi");
    ASSERT_TRUE(WaitFor([&] { return Server.TextMessageCount() >= 70; }));
    const int atOnce = Server.TextMessageCount();
    Client.RequestInfoShort(4242);
    // Two more go out of the queue, each two seconds after the one before.
    ASSERT_TRUE(WaitFor([&] { return Server.TextMessageCount() >= atOnce + 2; }));
    uint16_t expected = 0;
    bool first = true;
    for (const RecordedFrame& frame : Server.Frames()) {
        if (frame.Link != OscarLink::Service)
            continue;
        EXPECT_TRUE(first || frame.Sequence == expected) << "frame " << Command(frame);
        expected = static_cast<uint16_t>(frame.Sequence + 1);
        first = false;
    }
}

// The server's notice lowers the message class to 1990, just after the set-up's last SNAC: a reply
// now waits until 80 x 2001 - 79 x 1990 = 2870 ms after that SNAC.
TEST_F(RateLimitedSession, ARateChangeNoticeHoldsTheNextReplyBack)
{
    const Clock::time_point asked = Clock::now();
    Server.SendSnac(SnacRateChange, 0,
                    BytesOf("00 02 | 00 01 | 00 00 00 50 | 00 00 09 C4 | 00 00 07 D0 | 00 00 05 DC | 00 00 03 20 | "
                            "00 00 07 C6 | 00 00 17 70 | 00 00 00 00 | 00"));
    Server.SendChannel1Message(1001, "after the notice");
    ASSERT_TRUE(WaitFor([&] { return Server.TextMessageCount() == 1; }));
    EXPECT_GE(Server.TextMessages().front().Arrived - asked, std::chrono::milliseconds(2000));
}

// A client without a keeper, as the bot was: the cookie, the rate request, then 200 message SNACs
// written at once. The server refuses what comes below the limit and drops the session below the
// disconnect level, as a real server does.
TEST(EnforcingServer, DropsAClientThatSendsAsFastAsItCan)
{
    OscarTestServer server;
    server.SetRates(OscarRates::Enforced);
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(server.ServicePort());
    ASSERT_EQ(::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    uint16_t sequence = 0;
    const auto frame = [&](uint8_t channel, const std::string& data) {
        std::string bytes{static_cast<char>(FlapStartByte), static_cast<char>(channel),
                          static_cast<char>(sequence >> 8), static_cast<char>(sequence & 0xFF),
                          static_cast<char>(data.size() >> 8), static_cast<char>(data.size() & 0xFF)};
        ++sequence;
        return bytes + data;
    };
    const std::string cookie = OscarTestServer::Cookie();
    std::string signOn = BytesOf("00 00 00 01 00 06");
    signOn += static_cast<char>(cookie.size() >> 8);
    signOn += static_cast<char>(cookie.size() & 0xFF);
    std::string bytes = frame(FlapChannelSignOn, signOn + cookie);
    bytes += frame(FlapChannelSnac, BytesOf("00 01 00 06 00 00 00 00 00 00"));
    for (int i = 0; i < 200; ++i)
        bytes += frame(FlapChannelSnac, BytesOf("00 04 00 06 00 00 00 00 00 00"));
    ASSERT_EQ(::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
    ASSERT_TRUE(WaitUntil([&] { return server.RateDisconnects() == 1; }));
    char drain[65536];
    pollfd readable{socket, POLLIN, 0};
    while (::poll(&readable, 1, 5000) == 1 && ::recv(socket, drain, sizeof drain, 0) > 0) {
    }
    ::close(socket);

    // From 6000 each SNAC at once leaves 79/80 of the level, rounded down: the 109th falls below
    // 1500 and is refused, and so is every one after it up to the 157th, which falls below 800.
    int counted = 0;
    for (const RecordedFrame& recorded : server.ServiceSnacs())
        counted += recorded.IsSnac(SnacSendMessage) ? 1 : 0;
    EXPECT_NEAR(counted, 157, 3);
    EXPECT_NEAR(server.TextMessageCount(), 108, 3);
    EXPECT_NEAR(server.RateRefusals(), 48, 3);
    EXPECT_LT(server.LowestRateLevel(), MessageClass().Disconnect);
}

}  // namespace
}  // namespace parrox::test
