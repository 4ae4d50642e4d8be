#include "transport/EventSocket.h"

#include "support/LoopbackPeer.h"
#include "support/LossyNamespace.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

using parrox::test::LoopbackPeer;
using parrox::test::LossyNamespace;
using parrox::test::WaitUntil;

using namespace std::chrono_literals;

// A connection on the loopback of a namespace of the test's own, whose packets the test loses.
class DeadPeerLimitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string unavailable = LossyNamespace::Unavailable();
        if (!unavailable.empty())
            GTEST_SKIP() << unavailable;
        space = std::make_unique<LossyNamespace>();
        ASSERT_EQ(space->Failure(), "");
        peer = std::make_unique<LoopbackPeer>();
    }
    void TearDown() override
    {
        socket.reset();
        peer.reset();
        space.reset();
    }

    void Connect(std::chrono::seconds limit)
    {
        socket = std::make_unique<TEventSocket>();
        socket->Host = "127.0.0.1";
        socket->Port = peer->Port();
        socket->Established = true;
        socket->DeadPeerLimit = limit;
        socket->OnError = [this](TEventSocket*, TErrorType, std::string text) { events.push_back("error:" + text); };
        socket->OnDisconnect = [this](TEventSocket*) { events.push_back("disconnect"); };
        socket->OnReceive = [this](TEventSocket*, const uint8_t* bytes, uint32_t count) {
            received.append(reinterpret_cast<const char*>(bytes), count);
        };
        socket->Connect();
        ASSERT_TRUE(WaitUntil([&] { return peer->Accepted() == 1; }));
    }

    std::unique_ptr<LossyNamespace> space;
    std::unique_ptr<LoopbackPeer> peer;
    std::unique_ptr<TEventSocket> socket;
    std::vector<std::string> events;
    std::string received;
};

// Whether the connection sends or idles, a peer that answers nothing for the limit ends it with
// the receive error: bytes that nobody acknowledges, or probes that nobody answers.
TEST_F(DeadPeerLimitTest, PeerThatAnswersNothingForTheLimitEndsTheConnectionWithAnError)
{
    for (const bool sending : {true, false}) {
        SCOPED_TRACE(sending ? "sending" : "idle");
        events.clear();
        peer = std::make_unique<LoopbackPeer>();
        Connect(3s);
        ASSERT_TRUE(space->LosePackets());
        if (sending)
            socket->SendString("ping");
        EXPECT_TRUE(WaitUntil([&] { return !events.empty(); }, 15s));
        EXPECT_EQ(events, std::vector<std::string>{"error:Could not receive data"});
        ASSERT_TRUE(space->DeliverPackets());
    }
}

TEST_F(DeadPeerLimitTest, PathThatReturnsWithinTheLimitKeepsTheConnection)
{
    Connect(4s);
    ASSERT_TRUE(space->LosePackets());
    socket->SendString("ping");
    WaitUntil([] { return false; }, 1s);
    ASSERT_TRUE(space->DeliverPackets());
    EXPECT_TRUE(WaitUntil([&] { return peer->Received() == "ping"; }, 5s));
    // Past the limit counted from the send: only time without an answer counts.
    WaitUntil([] { return false; }, 5s);
    peer->Send("pong");
    EXPECT_TRUE(WaitUntil([&] { return received == "pong"; }));
    EXPECT_EQ(events, std::vector<std::string>{});
}

}  // namespace
