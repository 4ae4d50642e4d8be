/*
 * Tests the debug and warning logging of the connection: the text LoggedFrame gives for single
 * frames, that a full session logs each frame's header line without leaking the password or
 * cookie, which dropped actions raise a warning, and that nothing is logged without logging rules.
 * The frame cases run LoggedFrame directly on hex input. The session and drop tests use the
 * SessionFixture client and test server, with a LogCapture that enables only the category levels
 * named in its rule string.
 */
#include "SessionFixture.h"

#include "icq/ICQNet.h"
#include "icq/IcqLog.h"
#include "support/LogCapture.h"
#include "support/PacketHex.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace parrox::test {
namespace {

// Incoming picks the direction marker, "<-" for received and "->" for sent frames, that begins the
// logged text.
struct FrameCase {
    const char* Name;
    bool Incoming;
    const char* Frame;
    const char* Logged;  // the text before the bytes, then the bytes as golden hex
    const char* Bytes;
};

class LoggedFrames : public ::testing::TestWithParam<FrameCase> {};

// The logged text is the header text followed by the frame in hex, where masked bytes become 2A
// one for one, so the frame's length is kept. Password TLV 2 and cookie TLV 6 are masked in either
// direction; a value declared longer than the frame masks only the bytes present. In the 17,04
// case and two 15,02 cases everything after a point is masked, while the 15,02 case with B2 04 is
// shown whole.
TEST_P(LoggedFrames, ShowTheFrameWithItsSecretsMasked)
{
    const std::string frame = BytesOf(GetParam().Frame);
    // Logged is plain text and Bytes is normalised by GoldenHex, so both sides compare in the same
    // hex format.
    EXPECT_EQ(LoggedFrame(reinterpret_cast<const uint8_t*>(frame.data()), frame.size(), GetParam().Incoming),
              std::string(GetParam().Logged) + GoldenHex(GetParam().Bytes));
}

// The byte count in each header is the six-byte FLAP header plus the FLAP length: 0x18 gives 24 +
// 6 = 30 for the login packet. Channel 2 frames name the SNAC family and subtype as hex, adding a
// name where known and a contact where one can be read. A SNAC whose flags start with 80 has a
// block, here of six bytes after its length, skipped before the contact. A contact containing a
// line break or running past the frame is left out.
INSTANTIATE_TEST_SUITE_P(
    Frames, LoggedFrames,
    ::testing::Values(
        FrameCase{"LoginPacket", false,
                  "2A 01 00 05 00 18 | 00 00 00 01 | 00 01 00 04 31 30 30 31 | 00 02 00 03 A1 B2 C3 | 00 03 00 01 41",
                  "-> sign-on (FLAP channel 1, 30 bytes): ",
                  "2A 01 00 05 00 18 | 00 00 00 01 | 00 01 00 04 31 30 30 31 | 00 02 00 03 2A 2A 2A | 00 03 00 01 41"},
        FrameCase{"CookiePresented", false, "2A 01 00 06 00 0B | 00 00 00 01 | 00 06 00 03 C0 0C 1E",
                  "-> sign-on (FLAP channel 1, 17 bytes): ", "2A 01 00 06 00 0B | 00 00 00 01 | 00 06 00 03 2A 2A 2A"},
        FrameCase{"LoginReply", true,
                  "2A 04 00 07 00 19 | 00 01 00 04 31 30 30 31 | 00 05 00 06 31 2E 32 3A 35 31 | 00 06 00 03 C0 0C 1E",
                  "<- sign-off (FLAP channel 4, 31 bytes): ",
                  "2A 04 00 07 00 19 | 00 01 00 04 31 30 30 31 | 00 05 00 06 31 2E 32 3A 35 31 | 00 06 00 03 2A 2A 2A"},
        FrameCase{"SecretRunningPastTheFrame", false, "2A 01 00 05 00 0A | 00 00 00 01 | 00 02 00 09 A1 B2",
                  "-> sign-on (FLAP channel 1, 16 bytes): ", "2A 01 00 05 00 0A | 00 00 00 01 | 00 02 00 09 2A 2A"},
        FrameCase{"RegistrationRequest", false,
                  "2A 02 00 08 00 13 | 00 17 00 04 00 00 00 00 00 00 | 00 01 00 05 | 03 00 70 77 00",
                  "-> 17,04 registration request (FLAP channel 2, 25 bytes): ",
                  "2A 02 00 08 00 13 | 00 17 00 04 00 00 00 00 00 00 | 2A 2A 2A 2A | 2A 2A 2A 2A 2A"},
        FrameCase{"PasswordChange", false,
                  "2A 02 00 09 00 1F | 00 15 00 02 00 00 00 01 00 02 | 00 01 00 11 | "
                  "0F 00 40 E2 01 00 D0 07 05 00 | 2E 04 | 03 00 70 77 00",
                  "-> 15,02 information request (FLAP channel 2, 37 bytes): ",
                  "2A 02 00 09 00 1F | 00 15 00 02 00 00 00 01 00 02 | 00 01 00 11 | "
                  "0F 00 40 E2 01 00 D0 07 05 00 | 2E 04 | 2A 2A 2A 2A 2A"},
        FrameCase{"Unregistration", false,
                  "2A 02 00 0A 00 23 | 00 15 00 02 00 00 00 01 00 02 | 00 01 00 15 | "
                  "13 00 40 E2 01 00 D0 07 02 00 | C4 04 | 40 E2 01 00 | 03 00 70 77 00",
                  "-> 15,02 information request (FLAP channel 2, 41 bytes): ",
                  "2A 02 00 0A 00 23 | 00 15 00 02 00 00 00 01 00 02 | 00 01 00 15 | "
                  "13 00 40 E2 01 00 D0 07 02 00 | C4 04 | 2A 2A 2A 2A | 2A 2A 2A 2A 2A"},
        FrameCase{"InformationRequest", false,
                  "2A 02 00 0B 00 1E | 00 15 00 02 00 00 00 01 00 02 | 00 01 00 10 | "
                  "0E 00 40 E2 01 00 D0 07 02 00 | B2 04 | E9 03 00 00",
                  "-> 15,02 information request (FLAP channel 2, 36 bytes): ",
                  "2A 02 00 0B 00 1E | 00 15 00 02 00 00 00 01 00 02 | 00 01 00 10 | "
                  "0E 00 40 E2 01 00 D0 07 02 00 | B2 04 | E9 03 00 00"},
        FrameCase{"Message", true, "2A 02 00 0C 00 0C | 00 04 00 07 00 00 00 00 00 00 | 00 01",
                  "<- 04,07 message (FLAP channel 2, 18 bytes): ",
                  "2A 02 00 0C 00 0C | 00 04 00 07 00 00 00 00 00 00 | 00 01"},
        FrameCase{"MessageNamesItsSender", true,
                  "2A 02 00 0D 00 19 | 00 04 00 07 00 00 00 00 00 00 | 00 00 00 00 00 00 00 01 | 00 01 | 04 31 30 30 31",
                  "<- 04,07 message from 1001 (FLAP channel 2, 31 bytes): ",
                  "2A 02 00 0D 00 19 | 00 04 00 07 00 00 00 00 00 00 | 00 00 00 00 00 00 00 01 | 00 01 | 04 31 30 30 31"},
        FrameCase{"ContactAfterALeadingBlock", true,
                  "2A 02 00 0E 00 17 | 00 03 00 0B 80 00 00 00 00 00 | 00 06 00 01 00 02 00 01 | 04 31 30 30 31",
                  "<- 03,0B online notice of 1001 (FLAP channel 2, 29 bytes): ",
                  "2A 02 00 0E 00 17 | 00 03 00 0B 80 00 00 00 00 00 | 00 06 00 01 00 02 00 01 | 04 31 30 30 31"},
        FrameCase{"ContactWithALineBreakIsLeftOut", true,
                  "2A 02 00 0F 00 0F | 00 03 00 0C 00 00 00 00 00 00 | 04 31 0A 30 31",
                  "<- 03,0C offline notice (FLAP channel 2, 21 bytes): ",
                  "2A 02 00 0F 00 0F | 00 03 00 0C 00 00 00 00 00 00 | 04 31 0A 30 31"},
        FrameCase{"ContactRunningPastTheFrameIsLeftOut", true,
                  "2A 02 00 10 00 0D | 00 03 00 0C 00 00 00 00 00 00 | 09 31 30",
                  "<- 03,0C offline notice (FLAP channel 2, 19 bytes): ",
                  "2A 02 00 10 00 0D | 00 03 00 0C 00 00 00 00 00 00 | 09 31 30"},
        FrameCase{"UnknownSnac", true, "2A 02 00 11 00 0A | 00 04 00 05 00 00 00 00 00 00",
                  "<- 04,05 (FLAP channel 2, 16 bytes): ", "2A 02 00 11 00 0A | 00 04 00 05 00 00 00 00 00 00"},
        FrameCase{"KeepAlive", false, "2A 05 00 12 00 00", "-> keep-alive (FLAP channel 5, 6 bytes): ",
                  "2A 05 00 12 00 00"},
        FrameCase{"UnknownChannel", true, "2A 09 00 13 00 00", "<- unknown frame (FLAP channel 9, 6 bytes): ",
                  "2A 09 00 13 00 00"},
        FrameCase{"CutShort", true, "2A 02 00", "<- SNAC cut short (FLAP channel 2, 3 bytes): ", "2A 02 00"}),
    [](const ::testing::TestParamInfo<FrameCase>& info) { return std::string(info.param.Name); });

// Each test gets a client signed on at a fresh test server from SessionFixture.
class FrameLog : public SessionFixture {};

// The value of the login packet's password TLV, as the client sent it.
std::string SentPassword(const OscarTestServer& server)
{
    // Only frames on channel 1 of at least four bytes can hold the login packet; the first four
    // data bytes come before the TLVs and are skipped.
    for (const RecordedFrame& frame : server.Frames()) {
        const std::string data = frame.Data();
        if (frame.Channel != 1 || data.size() < 4)
            continue;
        // TLVs are walked by their four-byte headers with big-endian lengths; the loop stops once
        // a header no longer fits, and substr cuts a value that runs past the data.
        for (size_t at = 4; at + 4 <= data.size();) {
            const size_t length = static_cast<uint8_t>(data[at + 2]) << 8 | static_cast<uint8_t>(data[at + 3]);
            if (data[at] == 0 && data[at + 1] == 2)
                return data.substr(at + 4, length);
            at += 4 + length;
        }
    }
    // An empty result means no channel 1 frame held a TLV of type 2.
    return {};
}

TEST_F(FrameLog, ShowsEveryFrameButNeitherThePasswordNorTheCookie)
{
    // The rule enables debug output for the category only for the lifetime of this capture.
    const LogCapture log("parrox.icq.debug=true");
    SignOnAndWait();
    Client.SendText(1001, "hi");
    ASSERT_TRUE(WaitFor([&] { return Server.TextMessageCount() == 1; }));
    // Only the start of each header line is matched, since the byte counts depend on the session.
    for (const char* line : {"-> sign-on (FLAP channel 1, ", "<- sign-off (FLAP channel 4, ",
                             "<- 01,03 server families (FLAP channel 2, ", "-> 01,02 client ready (FLAP channel 2, ",
                             "-> 04,06 message to 1001 (FLAP channel 2, "})
        EXPECT_TRUE(log.Has(QtDebugMsg, line)) << line;
    const std::string password = SentPassword(Server);
    // The password must have been found and have the client's own length, or the later search for
    // its hex would prove nothing.
    ASSERT_EQ(password.size(), std::string(OwnPassword).size());
    // The mask keeps the TLV length and is followed directly by TLV 3, so masking does not shift
    // the bytes after it.
    EXPECT_TRUE(log.Has(QtDebugMsg, "00 02 00 06 2A 2A 2A 2A 2A 2A 00 03"));
    // Neither the password as sent nor the first eight cookie bytes may appear in hex anywhere in
    // the captured log.
    EXPECT_EQ(log.All().find(HexOf(password)), std::string::npos);
    EXPECT_EQ(log.All().find(HexOf(OscarTestServer::Cookie().substr(0, 8))), std::string::npos);
}

// Drop performs an action that must be refused, and Warning is text the warning log must contain.
struct DropCase {
    const char* Name;
    std::function<void(OscarTestServer&)> Drop;
    const char* Warning;
};

class DropWarnings : public SessionFixture, public ::testing::WithParamInterface<DropCase> {};

TEST_P(DropWarnings, SayWhatWasDropped)
{
    SignOnAndWait();
    // Capture starts after sign-on so only warnings raised by the dropped action are seen.
    const LogCapture log("parrox.icq.warning=true");
    GetParam().Drop(Server);
    EXPECT_TRUE(WaitFor([&] { return log.Has(QtWarningMsg, GetParam().Warning); })) << log.All();
    // A dropped action must not end the fixture's session.
    EXPECT_TRUE(Client.IsLoggedIn());
}

// The first three cases act on a new client or connection that never signed on, so nothing reaches
// the server; a frame of 4 data bytes is reported as 10 bytes, the six-byte header included. The
// last two have the server send frames the client ignores: one on channel 5, and a five-byte
// sign-on frame in place of the hello.
INSTANTIATE_TEST_SUITE_P(
    Drops, DropWarnings,
    ::testing::Values(
        DropCase{"MessageWhileSignedOff", [](OscarTestServer&) { TICQClient().SendText(1001, "hi"); },
                 "a message to 1001 dropped: not signed on"},
        DropCase{"RequestWhileSignedOff", [](OscarTestServer&) { TICQClient().RequestInfo(1001); },
                 "a request to the directory services dropped: not signed on"},
        DropCase{"FrameWithoutConnection",
                 [](OscarTestServer&) {
                     const std::string frame = BytesOf("2A 02 00 01 00 04 | 00 00 00 00");
                     TICQNet().SendFrame(frame.data(), frame.size());
                 },
                 "a frame of 10 bytes dropped: there is no connection"},
        DropCase{"UnknownChannel", [](OscarTestServer& server) { server.SendFrame(5, BytesOf("01 02")); },
                 "a frame of 2 bytes on FLAP channel 5 ignored"},
        DropCase{"SignOnFrameThatIsNoHello",
                 [](OscarTestServer& server) { server.SendFrame(1, BytesOf("00 00 00 01 00")); },
                 "a sign-on frame of 5 bytes, which is no hello, ignored"}),
    [](const ::testing::TestParamInfo<DropCase>& info) { return std::string(info.param.Name); });

TEST(IcqLog, IsSilentByDefault)
{
    // An empty rule string leaves the default logging rules in place.
    const LogCapture log("");
    TICQClient().SendText(1001, "hi");
    TICQClient().RequestInfo(1001);
    // Both calls would be refused with a warning when enabled, so any line in this category means
    // logging is on by default.
    for (const LogCapture::Line& line : log.Lines())
        EXPECT_NE(line.Category, "parrox.icq") << line.Text;
}

}  // namespace
}  // namespace parrox::test
