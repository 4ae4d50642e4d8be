/*
 * Tests the keep-alive frames the client sends when a signed-on session stays idle for
 * KeepAliveSeconds. The fixture signs on at the test server, which records each frame with its
 * channel, sequence, link and arrival time. The tests check the frame bytes and spacing, that each
 * sent frame restarts the wait, and that no frame is sent when the wait is zero or before the
 * login has finished.
 */
#include "SessionFixture.h"

#include "support/PacketHex.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace parrox::test {
namespace {

using namespace std::chrono_literals;

// The FLAP channel keep-alive frames are sent on.
constexpr uint8_t KeepAliveChannel = 5;

std::vector<RecordedFrame> KeepAliveFrames(const OscarTestServer& server)
{
    std::vector<RecordedFrame> frames;
    for (const RecordedFrame& frame : server.Frames())
        if (frame.Channel == KeepAliveChannel)
            frames.push_back(frame);
    return frames;
}

// Formats the sequence as two big-endian hex bytes, 0x1234 giving "12 34"; six characters and the
// terminator fit the buffer.
std::string SequenceHex(uint16_t sequence)
{
    char text[8];
    std::snprintf(text, sizeof text, "%02X %02X", sequence >> 8, sequence & 0xFF);
    return text;
}

// A client whose keep-alive wait is one second, signed on at the test server.
class KeepAliveTest : public SessionFixture {
protected:
    KeepAliveTest() { Client.KeepAliveSeconds = 1; }
};

TEST_F(KeepAliveTest, IdleSessionSendsAnEmptyFrameOnChannel5AfterEachWaitWithTheSequenceGoingOn)
{
    SignOnAndWait();
    const RecordedFrame lastOfSetup = LastSetUpFrame();
    // Waiting for two frames shows the wait restarts after each keep-alive it sends.
    ASSERT_TRUE(WaitFor([&] { return KeepAliveFrames(Server).size() == 2; }));
    const std::vector<RecordedFrame> frames = KeepAliveFrames(Server);
    // The first keep-alive carries the sequence after the last setup frame, wrapping to 0 after
    // 0xFFFF.
    const auto first = static_cast<uint16_t>(lastOfSetup.Sequence + 1);
    EXPECT_EQ(HexOf(frames[0].Bytes), GoldenHex("2A 05 " + SequenceHex(first) + " 00 00"));
    EXPECT_EQ(HexOf(frames[1].Bytes), GoldenHex("2A 05 " + SequenceHex(first + 1) + " 00 00"));
    EXPECT_EQ(frames[0].Link, OscarLink::Service);
    // The 100 ms slack below the one-second wait allows for timer and scheduling jitter.
    EXPECT_GE(frames[0].Arrived - lastOfSetup.Arrived, 900ms);
    EXPECT_GE(frames[1].Arrived - frames[0].Arrived, 900ms);
    // The keep-alives must not raise any client event after the login.
    EXPECT_EQ(Events(), std::vector<std::string>{"login"});
}

// Answers every half second keep the session busy: the wait starts again with each of them, and
// runs out only once they stop.
TEST_F(KeepAliveTest, EverySentFrameStartsTheWaitAgain)
{
    // Each received message is answered, so every tick makes the client send a frame.
    Client.OnMessageRecv = [this](TICQClient*, std::string msg, std::string uin) {
        Client.SendText(static_cast<uint32_t>(std::stoul(uin)), "re: " + msg);
    };
    SignOnAndWait();
    // Six ticks half a second apart keep the session busy for three seconds, longer than the
    // one-second wait, yet no keep-alive may appear.
    for (int i = 1; i <= 6; ++i) {
        Server.SendChannel1Message(1001, "tick");
        ASSERT_TRUE(WaitFor([&] { return Server.TextMessageCount() == i; }));
        Idle(500ms);
    }
    EXPECT_TRUE(KeepAliveFrames(Server).empty());
    // Once the ticks stop, exactly one keep-alive follows, at least about a second after the last
    // answer.
    ASSERT_TRUE(WaitFor([&] { return KeepAliveFrames(Server).size() == 1; }));
    EXPECT_GE(KeepAliveFrames(Server)[0].Arrived - Server.TextMessages().back().Arrived, 900ms);
}

TEST_F(KeepAliveTest, NoneWhenSwitchedOffNorBeforeTheLogin)
{
    Client.KeepAliveSeconds = 0;
    SignOnAndWait();
    // 2.5 seconds would allow two keep-alives if a zero wait did not switch them off.
    Idle(2500ms);
    EXPECT_TRUE(KeepAliveFrames(Server).empty());

    Client.KeepAliveSeconds = 1;
    // The server stops short of finishing setup, so the login never completes and a one-second
    // wait must still send nothing.
    Server.SetFinishSetup(false);
    Client.SignOn(0, false);
    Idle(2500ms);
    EXPECT_TRUE(KeepAliveFrames(Server).empty());
}

}  // namespace
}  // namespace parrox::test
