/*
 * Runs the client against a test server through SessionFixture to check how incoming traffic
 * becomes client events and outgoing replies. Each test signs on in SetUp and then has the server
 * push messages, notices or raw bytes. It reads the raised callbacks from the fixture's Log and
 * Events, and reads what the client sent back from the server's record of service SNACs. Delivery
 * is asynchronous, so tests call Settle or WaitFor before asserting. Settle counts on the client
 * handling the stream in order. Parameterised suites feed broken frames, which must end the
 * session, and truncated SNACs, which must be ignored without any reply.
 */
#include "SessionFixture.h"

#include "common/ICQLang.h"
#include "icq/RtfText.h"
#include "support/PacketHex.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace parrox::test {
namespace {

class IncomingMessages : public SessionFixture {
protected:
    // Every test starts signed on, which is why each expected Events list begins with login.
    void SetUp() override { SignOnAndWait(); }

    // Sends a message that always raises an event, so that a test can wait until everything sent
    // before it has been handled.
    void Settle()
    {
        // Counts rather than checks for presence, because earlier Settle calls leave the same log
        // line behind. The wait ends only when a new one appears.
        const auto settled = [&] { return std::count(Log.begin(), Log.end(), "msg 9 settle"); };
        const auto before = settled();
        Server.SendChannel1Message(9, "settle");
        ASSERT_TRUE(WaitFor([&] { return settled() > before; }));
    }

    std::vector<RecordedFrame> Sent(uint16_t family, uint16_t subType) const
    {
        // Keeps the service SNACs the server recorded from the client that match one family and
        // subtype.
        std::vector<RecordedFrame> frames;
        for (const RecordedFrame& frame : Server.ServiceSnacs())
            if (frame.IsSnac(family, subType))
                frames.push_back(frame);
        return frames;
    }
};

// These are the same bytes as the rendezvous extension in the decoder test. The acknowledgements
// below must echo them unchanged.
constexpr const char* ExtensionHead =
    "1B 00 08 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 03 00 FF FE "
    "0E 00 FF FE 00 00 00 00 00 00 00 00 00 00 00 00";

TEST_F(IncomingMessages, PlainMessageRaisesTheEventWithoutAcknowledgement)
{
    // The third message has empty text and raises no event. None of the three is acknowledged with
    // a 4/0B reply.
    Server.SendChannel1Message(1001, "hello");
    Server.SendChannel1Message(1002, BytesOf("00 48 00 69"), 2);
    Server.SendChannel1Message(1003, "");
    Settle();
    EXPECT_EQ(Events(), (std::vector<std::string>{"login", "msg 1001 hello", "msg 1002 Hi", "msg 9 settle"}));
    EXPECT_TRUE(Sent(4, 0x0B).empty());
}

TEST_F(IncomingMessages, RichTextIsConvertedOnlyWhenAsked)
{
    // The same text arrives raw first and converted after ConvertToPlaintext is switched on. The
    // last check rules out a vacuous pass, one where conversion would change nothing.
    const std::string rtf = "{\\rtf1\\ansi\\deff0 {\\fonttbl {\\f0 Arial;}} \\f0 Hello \\b there\\b0 }";
    Server.SendChannel1Message(1001, rtf);
    Settle();
    Client.ConvertToPlaintext = true;
    Server.SendChannel1Message(1001, rtf);
    Settle();
    EXPECT_TRUE(LogHas("msg 1001 " + rtf));
    EXPECT_TRUE(LogHas("msg 1001 " + RtfToPlainText(rtf)));
    EXPECT_NE(RtfToPlainText(rtf), rtf);
}

TEST_F(IncomingMessages, RendezvousMessageIsAcknowledgedBeforeTheEvent)
{
    Server.SendChannel2Message(1001, "hello");
    ASSERT_TRUE(WaitFor([&] { return LogHas("msg 1001 hello"); }));
    // The outgoing acknowledgement is logged immediately before the event, the order AckFirst asks
    // for.
    const auto ack = std::find(Log.begin(), Log.end(), "out 4/0B");
    ASSERT_NE(ack, Log.end());
    EXPECT_EQ(*(ack + 1), "msg 1001 hello");
    ASSERT_TRUE(WaitFor([&] { return Sent(4, 0x0B).size() == 1; }));
    // The reply echoes the cookie, the sender and the extension head, followed by the type pair
    // and a fixed tail.
    EXPECT_EQ(HexOf(Sent(4, 0x0B)[0].SnacBody()),
              GoldenHex(std::string("12 34 56 78 9A BC 00 02 00 02 | 04 31 30 30 31 | 00 03 | ") + ExtensionHead +
                        " 01 00 | 00 00 00 00 | 01 00 00 00 00 00 00 FF FF FF 00"));
}

TEST_F(IncomingMessages, AwayMessageRequestIsAnsweredWithTheAwayText)
{
    // The reply to an away request carries the client's AutoAwayMessage as its text, after the
    // request's type bytes.
    Client.AutoAwayMessage = "away";
    Server.SendChannel2Message(1001, "", 0xE8, 3);
    ASSERT_TRUE(WaitFor([&] { return Sent(4, 0x0B).size() == 1; }));
    EXPECT_EQ(HexOf(Sent(4, 0x0B)[0].SnacBody()),
              GoldenHex(std::string("12 34 56 78 9A BC 00 02 00 02 | 04 31 30 30 31 | 00 03 | ") + ExtensionHead +
                        " E8 03 | 00 00 00 00 | 05 00 61 77 61 79 00"));
}

TEST_F(IncomingMessages, RelayedMessagesRaiseTheirEventsWithoutAcknowledgement)
{
    std::vector<std::string> urls;
    Client.OnURLRecv = [&](TICQClient*, std::string description, std::string url, std::string uin) {
        urls.push_back(uin + " " + description + " " + url);
    };
    Server.SendChannel4Message(1001, "hello");
    // The URL message goes to OnURLRecv, split at the separator byte into description and address,
    // and raises no message event. The third message, whose flags byte fits no known kind, raises
    // nothing.
    Server.SendChannel4Message(1002, "site\xFEhttp://example.org", 4);
    Server.SendChannel4Message(1003, "plain", 0x0101);  // a flags byte means no known kind
    Settle();
    EXPECT_EQ(Events(), (std::vector<std::string>{"login", "msg 1001 hello", "msg 9 settle"}));
    EXPECT_EQ(urls, (std::vector<std::string>{"1002 site http://example.org"}));
    EXPECT_TRUE(Sent(4, 0x0B).empty());
}

TEST_F(IncomingMessages, StoredMessagesAreDeletedOnceAfterTheEndMarker)
{
    std::vector<std::string> stored;
    Client.OnOfflineMsgRecv = [&](TICQClient*, QDateTime when, std::string msg, std::string uin) {
        stored.push_back(uin + " " + when.toString("yyyy-MM-dd hh:mm:ss").toStdString() + " " + msg);
    };
    // The UIN 4000000000 is above the signed 32-bit maximum of 2147483647, yet it must still print
    // in full.
    Server.SendOfflineMessage(1001, 2026, 12, 31, 23, 59, 1, "first");
    Server.SendOfflineMessage(4000000000u, 2027, 1, 2, 3, 4, 1, "");
    Settle();
    // The stored messages have already raised their events, but no delete request is sent before
    // the end marker.
    EXPECT_TRUE(Sent(0x15, 2).empty());
    Server.SendOfflineMessagesEnd();
    ASSERT_TRUE(WaitFor([&] { return Sent(0x15, 2).size() == 1; }));
    Settle();

    EXPECT_EQ(stored, (std::vector<std::string>{"1001 2026-12-31 23:59:00 first", "4000000000 2027-01-02 03:04:00 "}));
    const auto requests = Sent(0x15, 2);
    ASSERT_EQ(requests.size(), 1u);
    // The delete request is pinned byte for byte. The next test shows the ask differs from it in
    // two bytes.
    EXPECT_EQ(HexOf(requests[0].Data()),
              GoldenHex("00 15 00 02 00 00 00 01 00 02 | 00 01 00 0A 08 00 40 E2 01 00 3E 00 02 00"));
}

// Asked for, the server's stored messages come once: the end marker has them deleted, so the
// next request finds none.
TEST_F(IncomingMessages, StoredMessagesAskedForComeOnceAndAreDeleted)
{
    std::vector<std::string> stored;
    Client.OnOfflineMsgRecv = [&](TICQClient*, QDateTime, std::string msg, std::string uin) {
        stored.push_back(uin + " " + msg);
    };
    Server.StoreMessage({1001, 2026, 12, 31, 23, 59, 1, "first"});
    Server.StoreMessage({1002, 2027, 1, 2, 3, 4, 1, "second"});
    Client.RequestStoredMessages();
    // Waiting for the server's store to empty covers the whole exchange: ask, delivery, end marker
    // and delete.
    ASSERT_TRUE(WaitFor([&] { return Server.StoredMessageCount() == 0; }));
    EXPECT_EQ(stored, (std::vector<std::string>{"1001 first", "1002 second"}));

    // A second ask finds nothing, yet it still leads to a delete. That makes four requests in all,
    // two asks and two deletes, and no further messages.
    Client.RequestStoredMessages();
    ASSERT_TRUE(WaitFor([&] { return Sent(0x15, 2).size() == 4; }));
    Settle();
    EXPECT_EQ(stored.size(), 2u);
    const auto requests = Sent(0x15, 2);
    // Asked for with the session's information counter; each delete request with its own 2.
    EXPECT_EQ(HexOf(requests[0].Data()),
              GoldenHex("00 15 00 02 00 00 00 01 00 02 | 00 01 00 0A 08 00 40 E2 01 00 3C 00 02 00"));
    EXPECT_EQ(HexOf(requests[1].Data()),
              GoldenHex("00 15 00 02 00 00 00 01 00 02 | 00 01 00 0A 08 00 40 E2 01 00 3E 00 02 00"));
    EXPECT_EQ(HexOf(requests[2].Data()),
              GoldenHex("00 15 00 02 00 00 00 00 00 00 | 00 01 00 0A 08 00 40 E2 01 00 3C 00 03 00"));
}

TEST_F(IncomingMessages, ContactNoticesRaiseTheirEvents)
{
    std::vector<std::string> notices;
    Client.OnStatusChange = [&](TICQClient*, std::string uin, uint32_t status) {
        notices.push_back("status " + uin + " " + std::to_string(status));
    };
    Client.OnOnlineInfo = [&](TICQClient*, std::string uin, uint16_t, std::string, std::string, QDateTime online,
                              uint16_t, uint32_t, uint32_t, uint8_t, std::string) {
        notices.push_back("online " + uin + " " + std::to_string(online.toSecsSinceEpoch()));
    };
    Client.OnUserOffline = [&](TICQClient*, std::string uin) { notices.push_back("offline " + uin); };
    Client.OnAddedYou = [&](TICQClient*, std::string uin) { notices.push_back("added " + uin); };
    Client.OnICBMError = [&](TICQClient*, uint16_t code) { notices.push_back("icbm " + std::to_string(code)); };

    // Invalid SNACs sit between valid ones and are dropped silently, so only the five well-formed
    // notices raise events, in the order sent. The status 65537 is the 0x00010001 sent, printed in
    // decimal.
    Server.SendOnlineNotice(2002, 0x00010001);
    Server.SendSnac(3, 0x0B, 0, BytesOf("04 32 30 30 33 | 00 00 | 00 00"));  // no TLVs: no event
    Server.SendOfflineNotice(2002);
    Server.SendAddedYou(3003);
    Server.SendSnac(0x13, 0x1C, 0, BytesOf("04 33 30 30 34"));  // without the leading TLV block
    Server.SendIcbmError(4);
    Settle();
    EXPECT_EQ(notices, (std::vector<std::string>{"status 2002 65537", "online 2002 1000000000", "offline 2002",
                                                 "added 3003", "icbm 4"}));
}

TEST_F(IncomingMessages, AcknowledgementsRaiseTheirEvents)
{
    std::vector<std::string> acks;
    Client.OnMsgAck = [&](TICQClient*, std::string uin, uint16_t id) {
        acks.push_back("server " + uin + " " + std::to_string(id));
    };
    Client.OnAdvancedMsgAck = [&](TICQClient*, std::string uin, uint16_t id, uint8_t accept, std::string msg) {
        acks.push_back("peer " + uin + " " + std::to_string(id) + " " + std::to_string(accept) + " [" + msg + "]");
    };
    Client.OnAutoMsgResponse = [&](TICQClient*, std::string uin, uint16_t id, uint8_t type, std::string msg) {
        acks.push_back("auto " + uin + " " + std::to_string(id) + " " + std::to_string(type) + " [" + msg + "]");
    };
    std::string zeros;
    // Forty-seven zero bytes stand in the place of the extension head, the length the decoder
    // reads there.
    for (int i = 0; i < 47; ++i)
        zeros += "00 ";
    const auto peerAck = [&](const char* typeFlagsAccept) {
        return BytesOf("11 11 11 11 | 00 07 | 22 22 00 02 | 04 31 30 30 31 | " + zeros + typeFlagsAccept +
                       " 00 00 00 | 03 00 61 62 00");
    };
    Server.SendSnac(4, 0x0C, 0, BytesOf("00 00 00 00 | 00 12 34 56 | 00 01 | 04 31 30 30 31"));
    Server.SendSnac(4, 0x0B, 0, peerAck("01 00 04"));
    // Peer acks differ only in type and accept status. Status 4 is reported with its text, and
    // status 0 with empty text. The away type goes to OnAutoMsgResponse, and status 5 raises
    // nothing.
    Server.SendSnac(4, 0x0B, 0, peerAck("01 00 00"));  // plainly accepted: no text read
    Server.SendSnac(4, 0x0B, 0, peerAck("E8 03 00"));
    Server.SendSnac(4, 0x0B, 0, peerAck("01 00 05"));  // not an accepting status: nothing
    Settle();
    EXPECT_EQ(acks, (std::vector<std::string>{"server 1001 13398", "peer 1001 7 4 [ab]", "peer 1001 7 0 []",
                                              "auto 1001 7 232 [ab]"}));
}

// ---- Malformed frames from the server ----

struct BrokenFrameCase {
    // Text selects the language's error text expected in the error event, together with
    // ERR_PROTOCOL.
    const char* Name;
    const char* Bytes;
    int Text;
};

class BrokenFrame : public IncomingMessages, public ::testing::WithParamInterface<BrokenFrameCase> {};

// The stream cannot be followed past a broken frame: the session ends as a failed one.
TEST_P(BrokenFrame, EndsTheSession)
{
    Server.SendRaw(BytesOf(GetParam().Bytes));
    ASSERT_TRUE(WaitFor([&] { return LogHas("failed"); }));
    EXPECT_EQ(Events(), (std::vector<std::string>{
                            "login", "error " + std::to_string(ERR_PROTOCOL) + " " + ErrorText(LANG_EN, GetParam().Text),
                            "failed"}));
    EXPECT_FALSE(Client.IsLoggedIn());
    ASSERT_TRUE(WaitFor([&] { return Server.OpenConnections() == 0; }));
    // Once the session has failed, nothing reaches the server. The short idle gives a stray send
    // time to show up.
    Client.SendText(1001, "lost");
    Idle(std::chrono::milliseconds(100));
    EXPECT_TRUE(Server.TextMessages().empty());
}

INSTANTIATE_TEST_SUITE_P(Frames, BrokenFrame,
                         ::testing::Values(BrokenFrameCase{"BadStartByte", "2B 02 00 01 00 02 | 00 00", 3},
                                           BrokenFrameCase{"Overlong", "2A 02 00 01 20 01", 1}),
                         [](const ::testing::TestParamInfo<BrokenFrameCase>& info) {
                             return std::string(info.param.Name);
                         });

TEST_F(IncomingMessages, FramesAreReassembledWhateverTheirSplit)
{
    Server.SendFrame(5, std::string(8192, '\0'));  // the largest frame, on a channel the client ignores
    Server.SendFrame(5, "");
    Server.SendChannel1Message(1001, "one");
    Settle();
    const std::string data = BytesOf("00 04 00 07 00 00 00 00 00 00 | 11 11 11 11 22 22 22 22 | 00 01 | "
                                     "04 31 30 30 32 | 00 00 | 00 00 | 00 02 00 12 | 05 01 00 01 01 | "
                                     "01 01 00 09 00 00 00 00 73 70 6C 69 74");
    // The length is a single char, so data must stay under 256 bytes; here it is 51. The pieces
    // are split at 3 and 23 bytes, which cuts the first piece inside the six-byte header. The last
    // write appends a second whole frame, so one read can hold the end of one frame and all of the
    // next.
    const std::string frame = BytesOf("2A 02 7F 00 00") + static_cast<char>(data.size()) + data;
    Server.SendRaw(frame.substr(0, 3));
    // The pauses let each piece arrive on its own, so the client must buffer partial frames.
    Idle(std::chrono::milliseconds(30));
    Server.SendRaw(frame.substr(3, 20));
    Idle(std::chrono::milliseconds(30));
    Server.SendRaw(frame.substr(23) + frame);
    ASSERT_TRUE(WaitFor([&] { return std::count(Log.begin(), Log.end(), "msg 1002 split") == 2; }));
    EXPECT_EQ(Events(), (std::vector<std::string>{"login", "msg 1001 one", "msg 9 settle", "msg 1002 split",
                                                  "msg 1002 split"}));
}

struct TruncatedCase {
    const char* Name;
    uint16_t Family;
    uint16_t SubType;
    const char* Body;
};

class TruncatedSnac : public IncomingMessages, public ::testing::WithParamInterface<TruncatedCase> {};

TEST_P(TruncatedSnac, RaisesNothingAndSendsNothing)
{
    const TruncatedCase& c = GetParam();
    Client.OnICBMError = [&](TICQClient*, uint16_t) { Log.push_back("icbm"); };
    Client.OnUserOffline = [&](TICQClient*, std::string) { Log.push_back("offline"); };
    Client.OnAddedYou = [&](TICQClient*, std::string) { Log.push_back("added"); };
    Client.OnOfflineMsgRecv = [&](TICQClient*, QDateTime, std::string, std::string) { Log.push_back("stored"); };
    // Clearing the record drops the sign-on traffic, so any service SNAC counted afterwards came
    // from the truncated one. The handlers set above log their own lines.
    Server.ClearRecord();
    Server.SendSnac(c.Family, c.SubType, 0, BytesOf(c.Body));
    Settle();
    EXPECT_EQ(Events(), (std::vector<std::string>{"login", "msg 9 settle"}));
    EXPECT_EQ(Server.ServiceSnacs().size(), 0u);
}

// Each body is cut short, or claims more than it holds, in a different field: text and TLV
// lengths, capabilities, the extension, relayed text, UINs and a stored message. Two bodies are
// empty.
INSTANTIATE_TEST_SUITE_P(
    Snacs, TruncatedSnac,
    ::testing::Values(
        TruncatedCase{"TextLongerThanFrame", 4, 7,
                      "11 11 11 11 22 22 22 22 | 00 01 | 04 31 30 30 31 | 00 00 | 00 00 | 00 02 00 12 | "
                      "05 01 00 01 01 | 01 01 00 CC 00 00 00 00 68 65 6C 6C 6F"},
        TruncatedCase{"TlvsRunPastTheEnd", 4, 7,
                      "11 11 11 11 22 22 22 22 | 00 01 | 04 31 30 30 31 | 00 00 | 00 09 | 00 01 00 02 00 50"},
        TruncatedCase{"CapabilitiesPastTheEnd", 4, 7,
                      "11 11 11 11 22 22 22 22 | 00 01 | 04 31 30 30 31 | 00 00 | 00 00 | 00 02 00 12 | "
                      "05 01 10 00 01"},
        TruncatedCase{"RendezvousCutInItsExtension", 4, 7,
                      "11 11 11 11 22 22 22 22 | 00 02 | 04 31 30 30 31 | 00 00 00 01 | 00 05 00 40 | 00 00 | "
                      "11 11 11 11 22 22 22 22 | 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 | "
                      "27 11 00 40 | 1B 00 08 00"},
        TruncatedCase{"RelayedTextPastTheEnd", 4, 7,
                      "11 11 11 11 22 22 22 22 | 00 04 | 04 31 30 30 31 | 00 00 00 00 | 00 05 00 20 | "
                      "E9 03 00 00 | 01 00 | 40 00 68 69"},
        TruncatedCase{"EmptyMessageError", 4, 1, ""},
        TruncatedCase{"OfflineNoticeUinPastTheEnd", 3, 0x0C, "09 32 30"},
        TruncatedCase{"AddedYouUinPastTheEnd", 0x13, 0x1C, "00 06 00 01 00 02 00 05 | 08 31"},
        TruncatedCase{"StoredMessagePastTheEnd", 0x15, 3,
                      "00 01 00 20 | 1E 00 40 E2 01 00 41 00 02 00 | E9 03 00 00 EA 07 0C 1F 17 3B 01 00 | 50 00 68"},
        TruncatedCase{"SnacHeaderOnly", 4, 7, ""}),
    [](const ::testing::TestParamInfo<TruncatedCase>& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace parrox::test
