/*
 * Drives the client's information, search, profile, SMS, server contact list, authorisation and
 * registration services against the scripted test server, and compares the raised events and sent
 * packets with fixed expectations. The OtherServices fixture signs on in SetUp and logs every
 * handled event as one text line. It then clears the server's record, so each test sees only its
 * own frames. Replies are either scripted to answer a request type, or pushed unasked with
 * SendSnac and followed by Settle. Raised() drops the login and settle entries, and Snacs, Hex and
 * Golden turn what the server recorded into comparable hex lines.
 */
#include "SessionFixture.h"

#include "icq/ServicePackets.h"
#include "support/PacketHex.h"
#include "wire/InfoServiceNumbers.h"

#include <gtest/gtest.h>

#include <QLoggingCategory>

#include <algorithm>

namespace parrox::test {
namespace {

// Joins the entries with "|" and no separator before the first, so {"a","","b"} gives "a||b" and
// an empty list gives "". Empty fields therefore still show up as adjacent bars in the expected
// strings.
std::string Joined(const TStringList& list)
{
    std::string text;
    for (size_t i = 0; i < list.size(); ++i)
        text += (i == 0 ? "" : "|") + list[i];
    return text;
}

// A server-side information reply as the test server sends it unasked: TLV 1 with the own UIN,
// reply type 0x07DA, the given request sequence and the reply's own bytes.
std::string InfoReply(uint16_t seq, const std::string& reply)
{
    // The two length fields use different byte orders: the inner chunk length is little-endian and
    // the outer TLV length is big-endian. For a 3-byte reply the chunk is 6 + 2 + 3 = 11 bytes,
    // the block is 13, and the TLV header ends in 00 0D.
    std::string chunk = BytesOf("40 E2 01 00 DA 07");
    chunk += static_cast<char>(seq & 0xFF);
    chunk += static_cast<char>(seq >> 8);
    chunk += BytesOf(reply);
    std::string block;
    block += static_cast<char>(chunk.size() & 0xFF);
    block += static_cast<char>(chunk.size() >> 8);
    block += chunk;
    return BytesOf("00 01") + static_cast<char>(block.size() >> 8) + static_cast<char>(block.size() & 0xFF) + block;
}

class OtherServices : public SessionFixture {
protected:
    void SetUp() override
    {
        // Every handler flattens its arguments into one line with a fixed word in front, so the
        // tests can compare whole event sequences as plain string vectors.
        Client.OnUserGeneralInfo = [this](TICQClient*, std::string uin, std::string nick, std::string first,
                                          std::string last, std::string email, std::string city, std::string state,
                                          std::string phone, std::string fax, std::string street,
                                          std::string cellular, std::string zip, std::string country,
                                          uint8_t timeZone, bool publish) {
            Log.push_back("general " + uin + " " + Joined({nick, first, last, email, city, state, phone, fax, street,
                                                           cellular, zip, country}) +
                          " " + std::to_string(timeZone) + " " + std::to_string(publish));
        };
        Client.OnUserWorkInfo = [this](TICQClient*, std::string uin, std::string city, std::string state,
                                       std::string phone, std::string fax, std::string address, std::string zip,
                                       std::string country, std::string company, std::string department,
                                       std::string position, std::string occupation, std::string homePage) {
            Log.push_back("work " + uin + " " + Joined({city, state, phone, fax, address, zip, country, company,
                                                        department, position, occupation, homePage}));
        };
        Client.OnUserInfoMore = [this](TICQClient*, std::string uin, uint16_t age, uint8_t gender,
                                       std::string homePage, uint16_t year, uint16_t month, uint16_t day,
                                       std::string lang1, std::string lang2, std::string lang3) {
            Log.push_back("more " + uin + " " +
                          Joined({std::to_string(age), std::to_string(gender), homePage, std::to_string(year),
                                  std::to_string(month), std::to_string(day), lang1, lang2, lang3}));
        };
        Client.OnUserInfoAbout = [this](TICQClient*, std::string uin, std::string about) {
            Log.push_back("about " + uin + " " + about);
        };
        Client.OnUserInfoMoreEmails = [this](TICQClient*, std::string uin, TStringList emails) {
            Log.push_back("emails " + uin + " " + Joined(emails));
        };
        Client.OnUserInfoInterests = [this](TICQClient*, std::string uin, TStringList interests) {
            Log.push_back("interests " + uin + " " + Joined(interests));
        };
        Client.OnUserInfoBackground = [this](TICQClient*, std::string uin, TStringList pasts,
                                             TStringList affiliations) {
            Log.push_back("background " + uin + " " + Joined(pasts) + " / " + Joined(affiliations));
        };
        Client.OnUserInfoShort = [this](TICQClient*, std::string uin, std::string nick, std::string first,
                                        std::string last, std::string email, bool found, bool authRequired) {
            Log.push_back("short " + uin + " " + Joined({nick, first, last, email}) + " " + std::to_string(found) +
                          std::to_string(authRequired));
        };
        Client.OnUserFound = [this](TICQClient*, std::string uin, std::string nick, std::string first,
                                    std::string last, std::string email, uint16_t status, uint8_t gender, uint8_t age,
                                    bool complete, bool authorize) {
            Log.push_back("found " + uin + " " + Joined({nick, first, last, email}) + " " + std::to_string(status) +
                          " " + std::to_string(gender) + " " + std::to_string(age) + " " + std::to_string(complete) +
                          std::to_string(authorize));
        };
        Client.OnUserNotFound = [this](TICQClient*) { Log.push_back("not found"); };
        Client.OnSMSRefused = [this](TICQClient*) { Log.push_back("sms refused"); };
        Client.OnSMSAck = [this](TICQClient*, std::string source, std::string network, std::string id,
                                 bool deliverable) {
            Log.push_back("sms ack " + Joined({source, network, id}) + " " + std::to_string(deliverable));
        };
        Client.OnInfoChanged = [this](TICQClient*, TInfoType type, bool ok) {
            Log.push_back("changed " + std::to_string(type) + " " + std::to_string(ok));
        };
        Client.OnAuthorizationChangedOk = [this](TICQClient*) { Log.push_back("authorization changed"); };
        Client.OnUnregisterOk = [this](TICQClient*) { Log.push_back("unregistered"); };
        Client.OnUnregisterBadPassword = [this](TICQClient*) { Log.push_back("unregister bad password"); };
        Client.OnServerListRecv = [this](TICQClient*, std::vector<TSrvContactRec> items) {
            for (const TSrvContactRec& item : items)
                Log.push_back("item " + std::to_string(item.Key) + " " + item.Name + " " +
                              std::to_string(item.ItemType) + " " + std::to_string(item.ItemId) + " " +
                              std::to_string(item.GroupId) + " [" + item.Phone + "] " +
                              std::to_string(item.Authorized));
        };
        Client.OnAuthRequest = [this](TICQClient*, std::string uin, std::string reason) {
            Log.push_back("auth request " + uin + " " + reason);
        };
        Client.OnAuthResponse = [this](TICQClient*, std::string uin, bool granted, std::string reason) {
            Log.push_back("auth response " + uin + " " + std::to_string(granted) + " " + reason);
        };
        Client.OnSSLChangeResponse = [this](TICQClient*, uint16_t code) {
            Log.push_back("list change " + std::to_string(code));
        };
        // The record is cleared only after the login, so later checks on Frames() and
        // ServiceSnacs() cover only what the test itself caused.
        SignOnAndWait();
        Server.ClearRecord();
    }

    // Sends a message that always raises an event, so that a test can wait until everything sent
    // before it has been handled.
    void Settle()
    {
        // It counts rather than checks for presence, so Settle can run several times in one test
        // and each call waits for its own message.
        const auto settled = [&] { return std::count(Log.begin(), Log.end(), "msg 9 settle"); };
        const auto before = settled();
        Server.SendChannel1Message(9, "settle");
        ASSERT_TRUE(WaitFor([&] { return settled() > before; }));
    }

    // The events since the login, without the settling messages.
    std::vector<std::string> Raised() const
    {
        std::vector<std::string> raised;
        for (const std::string& entry : Events())
            if (entry != "login" && entry != "msg 9 settle")
                raised.push_back(entry);
        return raised;
    }

    // The data of the one SNAC (family, subType) the client sent since the set-up, after its header.
    std::string SentBody(uint16_t family, uint16_t subType) const
    {
        // Uses ServiceSnacs rather than all Frames, and fails the test unless exactly one matching
        // SNAC was sent. On zero matches it returns an empty string, so the comparison that
        // follows fails visibly instead of indexing past the end.
        std::vector<std::string> bodies;
        for (const RecordedFrame& frame : Server.ServiceSnacs())
            if (frame.IsSnac(family, subType))
                bodies.push_back(frame.SnacBody());
        EXPECT_EQ(bodies.size(), 1u);
        return bodies.empty() ? std::string() : HexOf(bodies[0]);
    }
};

std::vector<std::string> Hex(const std::vector<RecordedFrame>& frames)
{
    std::vector<std::string> hex;
    for (const RecordedFrame& frame : frames)
        hex.push_back(HexOf(frame.Data()));
    return hex;
}

// Scans every recorded frame, in the order the server recorded them, for the given SNAC family and
// subtype.
std::vector<RecordedFrame> Snacs(const OscarTestServer& server, uint16_t family, uint16_t subType)
{
    std::vector<RecordedFrame> frames;
    for (const RecordedFrame& frame : server.Frames())
        if (frame.IsSnac(family, subType))
            frames.push_back(frame);
    return frames;
}

// Runs each expected packet through GoldenHex, so it lines up with what Hex produces from the
// recorded frames.
std::vector<std::string> Golden(std::initializer_list<const char*> packets)
{
    std::vector<std::string> hex;
    for (const char* packet : packets)
        hex.push_back(GoldenHex(packet));
    return hex;
}

TEST_F(OtherServices, FullInformationRepliesRaiseTheirEventsWithTheUinAskedFor)
{
    // Seven replies are scripted for the single full-information request, and the expected events
    // come back in the same order as the replies.
    Server.ScriptInfoReplies(
        MetaFullInfo,
        {BytesOf("C8 00 0A | 02 00 6E 00 | 02 00 66 00 | 02 00 6C 00 | 02 00 65 00 | 02 00 63 00 | 00 00 | 00 00 | "
                 "00 00 | 00 00 | 00 00 | 04 00 31 32 33 00 | 07 00 | FD | 01"),
         BytesOf("D2 00 0A | 02 00 63 00 | 00 00 | 00 00 | 00 00 | 00 00 | 00 00 | 1F 00 | 02 00 41 00 | 00 00 | "
                 "00 00 | 05 00 | 00 00"),
         BytesOf("DC 00 0A | 1E 00 | 02 | 02 00 68 00 | C6 07 | 05 | 06 | 26 0C 00"),
         BytesOf("E6 00 0A | 03 00 68 69 00"),
         BytesOf("EB 00 0A | 02 | 00 02 00 61 00 | 01 02 00 62 00"),
         BytesOf("F0 00 0A | 02 | 64 00 02 00 78 00 | 96 00 00 00"),
         BytesOf("FA 00 0A | 01 | 2C 01 02 00 73 00 | 01 | C8 00 02 00 61 00")});
    Client.RequestInfo(1001);
    ASSERT_TRUE(WaitFor([&] { return Raised().size() == 7; }));
    EXPECT_EQ(Raised(), (std::vector<std::string>{"general 1001 n|f|l|e|c||||||123|Russia 253 1",
                                                  "work 1001 c||||||Netherlands|A|||Computers|",
                                                  "more 1001 30|2|h|1990|5|6|Russian|English|",
                                                  "about 1001 hi",
                                                  "emails 1001 a|b",
                                                  "interests 1001 Art=x|Home automation=",
                                                  "background 1001 Elementary School=s / Alumni Org.=a"}));
    // The first information request of a session goes out with counter 2, and so with request id 00010002.
    EXPECT_EQ(Hex(Snacs(Server, 0x15, 2)),
              Golden({"00 15 00 02 00 00 00 01 00 02 | 00 01 00 10 | 0E 00 40 E2 01 00 D0 07 02 00 | B2 04 | "
                      "E9 03 00 00"}));
}

TEST_F(OtherServices, ReplyToAnUnknownRequestHasNoUin)
{
    // Sequence 77 matches no request the client sent, so the event still fires, but with an empty
    // UIN and all other fields empty or zero.
    Server.SendSnac(0x15, 3, 0, InfoReply(77, "C8 00 0A 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
                                              "00 00 00 00 | 00 00 | 00 | 00"));
    Settle();
    EXPECT_EQ(Raised(), (std::vector<std::string>{"general  ||||||||||| 0 0"}));
}

TEST_F(OtherServices, ShortInformationTakesItsRequestSoARepeatedReplyHasNoUin)
{
    // Two replies answer the first request. The first one uses up the request, so the second is
    // logged with an empty UIN.
    Server.ScriptInfoReplies(MetaShortInfo, {BytesOf("04 01 0A | 02 00 6E 00 | 00 00 | 00 00 | 02 00 65 00 | 00"),
                                             BytesOf("04 01 0A | 02 00 6E 00 | 00 00 | 00 00 | 02 00 65 00 | 01")});
    Client.RequestInfoShort(1001);
    ASSERT_TRUE(WaitFor([&] { return Raised().size() == 2; }));
    // A reply that carries only its head raises the event with empty fields and both flags false.
    Server.ScriptInfoReplies(MetaShortInfo, {BytesOf("04 01 32")});
    Client.RequestInfoShort(1002);
    ASSERT_TRUE(WaitFor([&] { return Raised().size() == 3; }));
    EXPECT_EQ(Raised(), (std::vector<std::string>{"short 1001 n|||e 11", "short  n|||e 10", "short 1002 ||| 00"}));
    EXPECT_EQ(Hex(Snacs(Server, 0x15, 2)),
              Golden({"00 15 00 02 00 00 00 01 00 02 | 00 01 00 10 | 0E 00 40 E2 01 00 D0 07 02 00 | BA 04 | "
                      "E9 03 00 00",
                      "00 15 00 02 00 00 00 00 00 00 | 00 01 00 10 | 0E 00 40 E2 01 00 D0 07 03 00 | BA 04 | "
                      "EA 03 00 00"}));
}

TEST_F(OtherServices, SearchesRaiseFoundUntilTheLastResultOrNotFound)
{
    const std::string user = "1D 00 | E9 03 00 00 | 02 00 6E 00 | 02 00 66 00 | 02 00 6C 00 | 02 00 65 00 | 00 | "
                             "01 00 | 02 | 1E";
    // The e-mail search is answered by a found user and then a closing reply, so it raises two
    // events. The name search gets only the closing kind.
    Server.ScriptInfoReplies(MetaSearchByUin, {BytesOf("AE 01 0A | " + user)});
    Server.ScriptInfoReplies(MetaSearchByEmail, {BytesOf("A4 01 0A | " + user), BytesOf("AE 01 32")});
    Server.ScriptInfoReplies(MetaSearchByName, {BytesOf("A4 01 32")});
    Client.SearchByUIN(1001);
    ASSERT_TRUE(WaitFor([&] { return Raised().size() == 1; }));
    Client.SearchByEmail("a@b");
    ASSERT_TRUE(WaitFor([&] { return Raised().size() == 3; }));
    Client.SearchByName("n", "f", "l");
    ASSERT_TRUE(WaitFor([&] { return Raised().size() == 4; }));
    // Replies with an unknown sequence, 9, still raise found and not-found events, only without a
    // request to tie them to.
    Server.SendSnac(0x15, 3, 0, InfoReply(9, "66 03 0A | EA 03 00 00"));
    Server.SendSnac(0x15, 3, 0, InfoReply(9, "66 03 32"));
    Settle();
    EXPECT_EQ(Raised(), (std::vector<std::string>{"found 1001 n|f|l|e 1 2 30 11", "found 1001 n|f|l|e 1 2 30 01",
                                                  "not found", "not found", "found 1002 ||| 0 0 0 10",
                                                  "not found"}));
    EXPECT_EQ(Hex(Snacs(Server, 0x15, 2)),
              Golden({"00 15 00 02 00 00 00 01 00 02 | 00 01 00 10 | 0E 00 40 E2 01 00 D0 07 02 00 | 69 05 | "
                      "E9 03 00 00",
                      "00 15 00 02 00 00 00 00 00 00 | 00 01 00 12 | 10 00 40 E2 01 00 D0 07 03 00 | 73 05 | "
                      "04 00 61 40 62 00",
                      "00 15 00 02 00 00 00 00 00 00 | 00 01 00 18 | 16 00 40 E2 01 00 D0 07 04 00 | 15 05 | "
                      "02 00 6E 00 | 02 00 66 00 | 02 00 6C 00"}));
}

TEST_F(OtherServices, ProfileChangesReportTheirResults)
{
    // Each set call gets its own scripted reply. The events arrive in call order, and the reply
    // scripted differently for SetMoreInfo is reported with ok false.
    Server.ScriptInfoReplies(MetaSetGeneralInfo, {BytesOf("64 00 0A")});
    Server.ScriptInfoReplies(MetaSetMoreInfo, {BytesOf("78 00 32")});
    Server.ScriptInfoReplies(MetaSetAboutInfo, {BytesOf("82 00 0A")});
    Server.ScriptInfoReplies(MetaSetPassword, {BytesOf("AA 00 0A")});
    Server.ScriptInfoReplies(MetaSetPermissions, {BytesOf("A0 00 0A")});
    TGeneralInfo general;
    general.NickName = "n";
    general.Email = "e";
    general.Country = 7;
    general.TimeZone = 0xFD;
    general.PublishEmail = true;
    Client.SetGeneralInfo(general);
    Client.SetMoreInfo(TMoreInfo{30, 2, "h", 1990, 5, 6, 38, 12, 0});
    Client.SetAboutInfo("hi");
    Client.ChangePassword("pw");
    Client.SetAuthorizationRequired(true);
    ASSERT_TRUE(WaitFor([&] { return Raised().size() == 5; }));
    EXPECT_EQ(Raised(), (std::vector<std::string>{"changed 0 1", "changed 1 0", "changed 2 1", "changed 3 1",
                                                  "authorization changed"}));
    EXPECT_EQ(Hex(Snacs(Server, 0x15, 2)),
              Golden({"00 15 00 02 00 00 00 01 00 02 | 00 01 00 2A | 28 00 40 E2 01 00 D0 07 02 00 | EA 03 | "
                      "02 00 6E 00 | 00 00 | 00 00 | 02 00 65 00 | 00 00 00 00 00 00 00 00 00 00 00 00 00 00 | "
                      "07 00 | FD | 01",
                      "00 15 00 02 00 00 00 00 00 00 | 00 01 00 1A | 18 00 40 E2 01 00 D0 07 03 00 | FD 03 | "
                      "1E 00 | 02 | 02 00 68 00 | C6 07 | 05 | 06 | 26 0C 00",
                      "00 15 00 02 00 00 00 00 00 00 | 00 01 00 11 | 0F 00 40 E2 01 00 D0 07 04 00 | 06 04 | "
                      "03 00 68 69 00",
                      "00 15 00 02 00 00 00 00 00 00 | 00 01 00 11 | 0F 00 40 E2 01 00 D0 07 05 00 | 2E 04 | "
                      "03 00 70 77 00",
                      "00 15 00 02 00 00 00 00 00 00 | 00 01 00 10 | 0E 00 40 E2 01 00 D0 07 06 00 | 24 04 | "
                      "00 00 01 00"}));
}

TEST_F(OtherServices, AcceptedUnregistrationSendsTheEmptySignOnFrame)
{
    // Of the three scripted replies only two raise events. The middle one has the same bytes that
    // the UnregisterOtherResult case below expects to be ignored.
    Server.ScriptInfoReplies(MetaUnregister, {BytesOf("B4 00 14"), BytesOf("B4 00 07"), BytesOf("B4 00 0A")});
    Client.Unregister("pw");
    // A channel-1 frame from the client marks the end of the unregistration, so the test waits for
    // that frame rather than for an event count.
    ASSERT_TRUE(WaitFor([&] {
        const auto frames = Server.Frames();
        return std::any_of(frames.begin(), frames.end(), [](const RecordedFrame& f) { return f.Channel == 1; });
    }));
    EXPECT_EQ(Raised(), (std::vector<std::string>{"unregister bad password", "unregistered"}));
    EXPECT_EQ(Hex(Snacs(Server, 0x15, 2)),
              Golden({"00 15 00 02 00 00 00 01 00 02 | 00 01 00 15 | 13 00 40 E2 01 00 D0 07 02 00 | C4 04 | "
                      "40 E2 01 00 | 03 00 70 77 00"}));
    const RecordedFrame last = Server.Frames().back();
    EXPECT_EQ(last.Channel, 1);
    EXPECT_EQ(last.Data(), "");
}

std::string LittleEndianLength(const std::string& text)
{
    // Two bytes, low byte first. A 300-byte text gives 2C 01, and only the low 16 bits of the size
    // are kept.
    return std::string{static_cast<char>(text.size() & 0xFF), static_cast<char>(text.size() >> 8)};
}

TEST_F(OtherServices, SmsGoesAsUtf8XmlAndItsAcknowledgementIsRead)
{
    const std::string ack = "<ack><source>ICQ</source><deliverable>yes</deliverable><network>Beeline</network>"
                            "<message_id>42</message_id></ack>";
    Server.ScriptInfoReplies(MetaSendSms,
                             {BytesOf("96 00 0A | 00 00 00 00 00 00 00 00 00 00 00 00") + LittleEndianLength(ack) + ack,
                              BytesOf("01 00")});
    Client.SendSMS("+7123", "\xEF & <b>");
    ASSERT_TRUE(WaitFor([&] { return Raised().size() == 2; }));
    EXPECT_EQ(Raised(), (std::vector<std::string>{"sms ack ICQ|Beeline|42 0", "sms refused"}));
    const auto requests = Snacs(Server, 0x15, 2);
    ASSERT_EQ(requests.size(), 1u);
    // Only the first 30 bytes are compared. The four bytes at offsets 12 to 15 are copied from the
    // request itself, so their values are not checked.
    EXPECT_EQ(HexOf(requests[0].Data().substr(0, 30)),
              GoldenHex("00 15 00 02 00 00 00 01 00 02 | 00 01") + " " +
                  HexOf(requests[0].Data().substr(12, 2)) + " " + HexOf(requests[0].Data().substr(14, 2)) + " " +
                  GoldenHex("40 E2 01 00 D0 07 02 00 | 82 14 | 00 01 00 16"));
    // The text's non-ASCII byte has to appear as a two-byte UTF-8 sequence, and &, < and > as XML
    // entities.
    EXPECT_NE(requests[0].Data().find("<destination>+7123</destination><text>\xD0\xBF &amp; &lt;b&gt;</text>"),
              std::string::npos);
}

TEST_F(OtherServices, ServerContactListKeepsItsItemsInWireOrder)
{
    // The scripted answer to 0x13/0x04 arrives as 0x13/0x06 with flags 0x8000. The five items are
    // expected back in the order they are laid out in the answer.
    Server.ScriptSnacReply(
        0x13, 0x04, 0x13, 0x06, 0x8000,
        BytesOf("00 06 00 01 00 02 00 03 | 00 | 00 06 | "
                "00 07 46 72 69 65 6E 64 73 | 00 01 | 00 00 | 00 01 | 00 00 | "
                "00 04 31 30 30 31 | 00 01 | 00 10 | 00 00 | 00 0B | 01 31 00 03 42 6F 62 | 00 66 00 00 | "
                "00 04 31 30 30 32 | 00 01 | 00 11 | 00 00 | 00 0C | 01 31 00 02 41 6C | 01 3A 00 02 2B 37 | "
                "00 04 57 6F 72 6B | 00 02 | 00 00 | 00 01 | 00 00 | "
                "00 00 | 00 00 | 00 05 | 00 04 | 00 05 | 00 C9 00 01 01 | "
                "00 04 31 30 30 33 | 00 02 | 00 12 | 00 00 | 00 06 | 01 31 00 05 43 61 | "
                "00 00 00 00"));
    Client.RequestContactList();
    ASSERT_TRUE(WaitFor([&] { return Raised().size() == 5; }));
    EXPECT_EQ(Raised(), (std::vector<std::string>{"item 1 Friends 1 0 1 [] 1", "item 1001 Bob 0 16 1 [] 0",
                                                  "item 1002 Al 0 17 1 [+7] 1", "item 2 Work 1 0 2 [] 1",
                                                  "item 1003  0 18 2 [] 1"}));
    // The contact list request is a bare SNAC header with no body.
    EXPECT_EQ(Hex(Snacs(Server, 0x13, 4)), Golden({"00 13 00 04 00 00 00 00 00 00"}));
}

TEST_F(OtherServices, AuthorisationRequestsAndRepliesGoBothWays)
{
    Server.ScriptSnacReply(0x13, 0x18, 0x13, 0x1B, 0x8000,
                           BytesOf("00 06 | 00 01 00 02 00 03 | 04 31 30 30 31 | 01 | 00 02 6F 6B"));
    Server.ScriptSnacReply(0x13, 0x1A, 0x13, 0x0E, 0x8000, BytesOf("00 06 | 00 01 00 02 00 03 | 00 05"));
    // The reason's single byte goes out as the two bytes D0 BF. The unasked request below carries
    // those same two bytes, and they come back as that single byte.
    Client.SendAuthRequest(1001, "\xEF");
    ASSERT_TRUE(WaitFor([&] { return Raised().size() == 1; }));
    Client.SendAuthResponse(1002, false, "no");
    ASSERT_TRUE(WaitFor([&] { return Raised().size() == 2; }));
    Server.SendSnac(0x13, 0x19, 0x8000, BytesOf("00 06 00 01 00 02 00 03 | 04 31 30 30 33 | 00 02 D0 BF"));
    // A list change code pushed unasked is reported the same way as the one scripted as the answer
    // to the authorisation reply.
    Server.SendSnac(0x13, 0x0E, 0x8000, BytesOf("00 06 | 00 01 00 02 00 03 | 00 0E"));
    Settle();
    EXPECT_EQ(Raised(), (std::vector<std::string>{"auth response 1001 1 ok", "list change 10",
                                                  "auth request 1003 \xEF", "list change 14"}));
    EXPECT_EQ(Hex(Snacs(Server, 0x13, 0x18)),
              Golden({"00 13 00 18 00 00 00 00 00 00 | 04 31 30 30 31 | 00 02 D0 BF | 00 00"}));
    EXPECT_EQ(Hex(Snacs(Server, 0x13, 0x1A)), Golden({"00 13 00 1A 00 00 00 00 00 00 | 04 31 30 30 32 | 00 | "
                                                      "00 02 6E 6F"}));
}

TEST_F(OtherServices, RequestsWaitForTheLogin)
{
    // This second client never signs on. Settle runs through the fixture's own client, so once it
    // returns, anything the idle client could have sent would already be recorded.
    TICQClient idle;
    idle.RequestInfo(1001);
    idle.RequestContactList();
    idle.SendSMS("+7123", "hi");
    Settle();
    EXPECT_TRUE(Snacs(Server, 0x15, 2).empty());
}

struct MalformedReply {
    const char* Name;
    uint16_t Family;
    uint16_t SubType;
    std::string Body;
};

class MalformedReplies : public OtherServices, public ::testing::WithParamInterface<MalformedReply> {};

TEST_P(MalformedReplies, RaiseNothingAndSayWhyInTheLog)
{
    // Static, because qInstallMessageHandler takes a plain function pointer, so the lambda below
    // cannot capture anything. clear() resets it between the parameterised runs.
    static std::vector<std::string> logged;
    logged.clear();
    // Enables the debug level of the client's logging category, so that the one "ignored" line is
    // emitted at all.
    QLoggingCategory::setFilterRules("parrox.icq.debug=true");
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext& context, const QString& text) {
            if (std::string(context.category) == "parrox.icq")
                logged.push_back(text.toStdString());
        });
    Server.SendSnac(GetParam().Family, GetParam().SubType, 0x8000, GetParam().Body);
    Settle();
    // The previous handler and the filter rules are restored before the checks, so later tests log
    // as usual.
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules("");
    // A malformed reply must raise no event, make the client send no SNAC back, and produce
    // exactly one log line that contains "ignored".
    EXPECT_TRUE(Raised().empty());
    EXPECT_TRUE(Server.ServiceSnacs().empty());
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("ignored"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, MalformedReplies,
    ::testing::Values(
        MalformedReply{"GeneralInfoCutShort", 0x15, 3, InfoReply(2, "C8 00 0A | 05 00 6E")},
        MalformedReply{"GeneralInfoFailed", 0x15, 3, InfoReply(2, "C8 00 14")},
        MalformedReply{"UnknownSubtype", 0x15, 3, InfoReply(2, "99 09 0A")},
        MalformedReply{"BackgroundCodeTooHigh", 0x15, 3, InfoReply(2, "FA 00 0A | 01 | FF 1F 00 00 | 00")},
        MalformedReply{"SmsXmlPastTheEnd", 0x15, 3,
                       InfoReply(2, "96 00 0A | 00 00 00 00 00 00 00 00 00 00 00 00 | FF 00 | 3C")},
        MalformedReply{"UnregisterOtherResult", 0x15, 3, InfoReply(2, "B4 00 07")},
        MalformedReply{"InfoReplyCutInItsHead", 0x15, 3, BytesOf("00 01 00 10 | 0E 00")},
        MalformedReply{"ServerListWithoutBlock", 0x13, 6, BytesOf("00 | 00 01 | 00 00 00 00 00 00 00 00 00 00")},
        MalformedReply{"ServerListEmpty", 0x13, 6, BytesOf("00 06 00 01 00 02 00 03 | 00 | 00 00")},
        MalformedReply{"ServerListItemPastTheEnd", 0x13, 6, BytesOf("00 06 00 01 00 02 00 03 | 00 | 00 01 | 00 09 41")},
        MalformedReply{"AuthReplyCutShort", 0x13, 0x1B, BytesOf("00 06 00 01 00 02 00 03 | 09 31")},
        MalformedReply{"NewUinWithoutTlv1", 0x17, 5, BytesOf("00 02")}),
    [](const ::testing::TestParamInfo<MalformedReply>& info) { return std::string(info.param.Name); });

// Registration does not sign on. RegisterNewUIN opens its own connection to the login server.
class Registration : public SessionFixture {
protected:
    void SetUp() override
    {
        Client.OnNewUINRegistered = [this](TICQClient*, std::string uin) { Log.push_back("new uin " + uin); };
        Client.OnNewUINRefused = [this](TICQClient*) { Log.push_back("new uin refused"); };
    }
};

TEST_F(Registration, LoginServerHelloIsAnsweredWithTheRequestAndTheNewNumberEndsIt)
{
    // The TLV length 00 2E, which is 46, covers the 42 zero bytes plus the four bytes after them.
    Server.ScriptSnacReply(0x17, 4, 0x17, 5, 0, BytesOf("00 01 | 00 2E") + std::string(42, '\0') + BytesOf("E9 03 00 00"));
    Client.RegisterNewUIN("pw");
    ASSERT_TRUE(WaitFor([&] { return !Events().empty(); }));
    EXPECT_EQ(Events(), (std::vector<std::string>{"new uin 1001"}));
    const auto frames = Server.Frames();
    // Exactly two frames must be sent: the four-byte hello and the registration request. The
    // connection then closes without any login packet.
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(HexOf(frames[0].Data()), GoldenHex("00 00 00 01"));
    EXPECT_EQ(HexOf(frames[1].Data()),
              GoldenHex("00 17 00 04 00 00 00 00 00 00 | 00 01 00 35 | 00 00 00 00 | 28 00 03 00 | 00 00 00 00 | "
                        "00 00 00 00 | 9E 27 00 00 | 9E 27 00 00 | 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 | "
                        "03 00 70 77 00 | 9E 27 00 00 | 00 00 | 03 02"));
    EXPECT_TRUE(WaitFor([&] { return Server.OpenConnections() == 0; }));
    EXPECT_EQ(Server.LoginPackets(), 0);
}

TEST_F(Registration, RefusalEndsIt)
{
    // An answer of subtype 1 with an empty body is the refusal.
    Server.ScriptSnacReply(0x17, 4, 0x17, 1, 0, "");
    Client.RegisterNewUIN("pw");
    ASSERT_TRUE(WaitFor([&] { return !Events().empty(); }));
    EXPECT_EQ(Events(), (std::vector<std::string>{"new uin refused"}));
    EXPECT_TRUE(WaitFor([&] { return Server.OpenConnections() == 0; }));
}

}  // namespace
}  // namespace parrox::test
