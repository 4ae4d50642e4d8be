/*
 * Connects a TICQClient to a fresh OscarTestServer on loopback and turns every client callback
 * into one line of the shared Log, in the order the callbacks fire. Outgoing packets pass through
 * OnPktParse, which copies each one into Dumped and logs SNACs as "out family/subtype". The
 * helpers wait with WaitUntil so the event loop keeps running. Tests then read Log, or read the
 * frames the server recorded: Frames for all of them, ServiceSnacs for those on the service link.
 */
#include "SessionFixture.h"

#include "support/WaitUntil.h"
#include "wire/PacketBuffer.h"

#include <algorithm>
#include <cstdio>

namespace parrox::test {

std::string Command(const RecordedFrame& frame)
{
    // Formats the family in hex without padding and the subtype as two hex digits, so family 4
    // with subtype 0x0B gives "4/0B". The longest result, "FFFF/FFFF", fits the buffer with its
    // terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%X/%02X", frame.Family(), frame.SubType());
    return text;
}

SessionFixture::SessionFixture()
{
    Server.AcceptAccount(OwnUin, OwnPassword);
    Client.ICQServer = "127.0.0.1";
    // The server chose a free loopback port when it was built, so the client must read that port
    // from the server.
    Client.ICQPort = Server.LoginPort();
    Client.UIN = OwnUin;
    Client.Password = OwnPassword;
    Client.OnLogin = [this](TICQClient*) { Log.push_back("login"); };
    Client.OnConnectionFailed = [this](TICQClient*, TSessionEnd) { Log.push_back("failed"); };
    Client.OnError = [this](TICQClient*, TErrorType type, std::string text, int) {
        Log.push_back("error " + std::to_string(type) + " " + text);
    };
    Client.OnMessageRecv = [this](TICQClient*, std::string msg, std::string uin) {
        Log.push_back("msg " + uin + " " + msg);
    };
    Client.OnServerDisconnect = [this](TICQClient*, int reason, std::string description) {
        Log.push_back("disconnect " + std::to_string(reason) + " " + description);
    };
    // Only outgoing packets are copied into Dumped. A packet is logged as a SNAC only when its
    // second byte, the channel, is 2 and it holds at least a 6-byte FLAP header plus a 10-byte
    // SNAC header. The family is then bytes 6–7 and the subtype bytes 8–9, both big-endian.
    Client.OnPktParse = [this](TICQClient*, const void* buffer, uint32_t length, bool incoming) {
        const auto* bytes = static_cast<const uint8_t*>(buffer);
        if (!incoming)
            Dumped.emplace_back(static_cast<const char*>(buffer), length);
        if (incoming || length < 16 || bytes[1] != 2)
            return;
        char text[24];
        // Uses the same "%X/%02X" form as Command, so the "out" entries in Log and ServiceCommands
        // can be compared directly.
        std::snprintf(text, sizeof text, "out %X/%02X", bytes[6] << 8 | bytes[7], bytes[8] << 8 | bytes[9]);
        Log.push_back(text);
    };
}

void SessionFixture::SignOnAndWait(uint32_t status, bool birthday)
{
    Client.SignOn(status, birthday);
    // Waits both for the client's login and for the server having counted a client-ready SNAC, so
    // the whole set-up has reached the server. A failing ASSERT_TRUE in a helper only returns from
    // the helper, so the calling test goes on.
    ASSERT_TRUE(WaitFor([&] { return Client.IsLoggedIn() && Server.ClientReadyCount() > 0; }));
}

RecordedFrame SessionFixture::LastSetUpFrame()
{
    // The sign-off on the login link comes from a connection of its own. Waiting for it first
    // means the service frames sent before it are also recorded by then.
    const auto isLoginSignOff = [](const RecordedFrame& frame) {
        return frame.Link == OscarLink::Login && frame.Channel == FlapChannelSignOff;
    };
    std::vector<RecordedFrame> frames;
    // EXPECT rather than ASSERT so the function still returns a frame. When the wait times out,
    // the search below runs on whatever was recorded.
    EXPECT_TRUE(WaitFor([&] {
        frames = Server.Frames();
        return std::any_of(frames.begin(), frames.end(), isLoginSignOff);
    }));
    const auto last = std::find_if(frames.rbegin(), frames.rend(),
                                   [](const RecordedFrame& frame) { return frame.Link == OscarLink::Service; });
    // A default RecordedFrame is returned when no service frame was recorded.
    return last != frames.rend() ? *last : RecordedFrame{};
}

bool SessionFixture::WaitFor(const std::function<bool()>& done)
{
    // Every wait in the fixture has the same ten-second limit.
    return WaitUntil(done, std::chrono::seconds(10));
}

void SessionFixture::Idle(std::chrono::milliseconds time)
{
    // The condition is never true, so this always runs the event loop for the whole of `time`.
    WaitUntil([] { return false; }, time);
}

bool SessionFixture::LogHas(const std::string& entry) const
{
    // Matches whole entries only. "msg 1001 hi" does not match "msg 1001 hi there".
    return std::find(Log.begin(), Log.end(), entry) != Log.end();
}

std::vector<std::string> SessionFixture::Events() const
{
    std::vector<std::string> events;
    for (const std::string& entry : Log)
        if (entry.rfind("out ", 0) != 0)
            events.push_back(entry);
    return events;
}

std::vector<std::string> SessionFixture::ServiceCommands() const
{
    std::vector<std::string> commands;
    // ServiceSnacs reads the server's record, so ClearRecord on the server also empties this list.
    for (const RecordedFrame& frame : Server.ServiceSnacs())
        commands.push_back(Command(frame));
    return commands;
}

}  // namespace parrox::test
