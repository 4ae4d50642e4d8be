/*
 * Runs TICQClient against an in-process OSCAR test server (OscarTestServer, mostly through
 * SessionFixture), which records every frame the client sends on the login link and the service
 * link. The tests compare those frames with golden hex, their order and their sequence numbers.
 * They also check the events the fixture logs: login, error, disconnect and failed. The
 * parameterised suites cover status-dependent set-up, refused logins, stalled sign-ons and the
 * reasons a session ends. A last test, without the fixture, destroys clients at several points of
 * a session.
 */
#include "SessionFixture.h"

#include "common/ICQLang.h"
#include "support/LoopbackPeer.h"
#include "support/PacketHex.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace parrox::test {
namespace {

using ClientSession = SessionFixture;

// Keeps only login-link frames, in the order the server recorded them.
std::vector<RecordedFrame> LoginLinkFrames(const OscarTestServer& server)
{
    std::vector<RecordedFrame> frames;
    for (const RecordedFrame& frame : server.Frames())
        if (frame.Link == OscarLink::Login)
            frames.push_back(frame);
    return frames;
}

// Each match overwrites the result, so the last match wins; if nothing matches, the result stays a
// default-constructed RecordedFrame.
RecordedFrame LastServiceSnac(const OscarTestServer& server, uint16_t family, uint16_t subType)
{
    RecordedFrame found;
    for (const RecordedFrame& frame : server.ServiceSnacs())
        if (frame.IsSnac(family, subType))
            found = frame;
    return found;
}

TEST_F(ClientSession, SignsOnWithProtectedPasswordAndPresentsTheCookie)
{
    SignOnAndWait();

    const auto login = LoginLinkFrames(Server);
    ASSERT_FALSE(login.empty());
    EXPECT_EQ(login[0].Channel, 1);
    EXPECT_EQ(HexOf(login[0].Data()),
              GoldenHex("00 00 00 01 | 00 01 00 06 31 32 33 34 35 36 | 00 02 00 06 80 43 E2 B6 5C F2 | 00 03 00 33 "
                        "49 43 51 20 49 6E 63 2E 20 2D 20 50 72 6F 64 75 63 74 20 6F 66 20 49 43 51 20 28 54 4D 29 "
                        "2E 32 30 30 31 62 2E 35 2E 31 35 2E 31 2E 33 36 33 34 2E 38 35 | 00 16 00 02 01 0A | "
                        "00 17 00 02 00 05 | 00 18 00 02 00 0F | 00 19 00 02 00 01 | 00 1A 00 02 0E 32 | "
                        "00 14 00 04 00 00 00 55 | 00 0F 00 02 65 6E | 00 0E 00 02 75 73"));
    // The login server hears the sign-off, with the next sequence number, before the client leaves.
    const uint16_t signOff = static_cast<uint16_t>(login[0].Sequence + 1);
    ASSERT_TRUE(WaitFor([&] { return LoginLinkFrames(Server).size() == 2; }));
    // The expected frame is an empty channel-4 frame header: its sequence is written high byte
    // first and its data length is zero.
    EXPECT_EQ(HexOf(LoginLinkFrames(Server)[1].Bytes),
              GoldenHex("2A 04") + " " + HexOf(std::string{char(signOff >> 8), char(signOff)}) + " " +
                  GoldenHex("00 00"));

    const auto frames = Server.Frames();
    // The first service-link frame is the one that presents the cookie.
    const auto cookie = std::find_if(frames.begin(), frames.end(),
                                     [](const RecordedFrame& f) { return f.Link == OscarLink::Service; });
    ASSERT_NE(cookie, frames.end());
    EXPECT_EQ(cookie->Channel, 1);
    EXPECT_EQ(cookie->Data(), BytesOf("00 00 00 01 | 00 06 01 00") + OscarTestServer::Cookie());
    // The service link continues the login link's sequence without a gap, so one counter spans
    // both connections.
    EXPECT_EQ(cookie->Sequence, static_cast<uint16_t>(signOff + 1));
}

TEST_F(ClientSession, SetUpIsAnsweredInTheServicesOrderWithoutSequenceGaps)
{
    Client.ContactList = {"1001", "1002", "1003"};
    SignOnAndWait();

    // With three contacts, three 3/04 SNACs appear, one per contact, at service SNAC positions 10
    // to 12.
    EXPECT_EQ(ServiceCommands(),
              (std::vector<std::string>{"1/17", "1/06", "1/08", "4/02", "1/0E", "2/02", "3/02", "4/04", "9/02",
                                        "2/04", "3/04", "3/04", "3/04", "9/07", "1/11", "1/1E", "1/02"}));
    std::vector<RecordedFrame> service;
    for (const RecordedFrame& frame : Server.Frames())
        if (frame.Link == OscarLink::Service)
            service.push_back(frame);
    // The cast makes the check hold across a wrap from 0xFFFF to 0.
    for (size_t i = 1; i < service.size(); ++i)
        EXPECT_EQ(service[i].Sequence, static_cast<uint16_t>(service[i - 1].Sequence + 1)) << "frame " << i;
    const auto snacs = Server.ServiceSnacs();
    // Position 10 is the first of the three 3/04 SNACs and position 12 the last.
    EXPECT_EQ(snacs[10].SnacBody(), BytesOf("04 31 30 30 31"));
    EXPECT_EQ(snacs[12].SnacBody(), BytesOf("04 31 30 30 33"));
    // OnLogin comes only after the client-ready packet was handed to the connection.
    EXPECT_EQ(std::vector<std::string>(Log.end() - 2, Log.end()), (std::vector<std::string>{"out 1/02", "login"}));
}

// Expected set-up for one status. The fields are the privacy SNAC's command and body, the 1/11
// body, and the first eight bytes of the 1/1E body.
struct StatusCase {
    uint32_t Status;
    bool Birthday;
    const char* PrivacyCommand;
    const char* PrivacyBody;
    const char* IdleBody;
    const char* StatusTlv;
};

class StatusSetUp : public SessionFixture, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(StatusSetUp, FinishingSequenceFollowsTheStatus)
{
    const StatusCase& c = GetParam();
    Client.VisibleList = {"77"};
    Client.InvisibleList = {"88", "99"};
    SignOnAndWait(c.Status, c.Birthday);

    const auto snacs = Server.ServiceSnacs();
    // The table sends 9/05 with the single visible-list entry for status 0x0100, and 9/07 with
    // both invisible-list entries otherwise.
    const auto privacy = std::find_if(snacs.begin(), snacs.end(),
                                      [](const RecordedFrame& f) { return f.IsSnac(9, 5) || f.IsSnac(9, 7); });
    ASSERT_NE(privacy, snacs.end());
    EXPECT_EQ(Command(*privacy), c.PrivacyCommand);
    EXPECT_EQ(HexOf(privacy->SnacBody()), GoldenHex(c.PrivacyBody));
    EXPECT_EQ(HexOf(LastServiceSnac(Server, 1, 0x11).SnacBody()), GoldenHex(c.IdleBody));
    // Only the first eight bytes of the 1/1E body are compared; whatever follows is not checked.
    EXPECT_EQ(HexOf(LastServiceSnac(Server, 1, 0x1E).SnacBody().substr(0, 8)), GoldenHex(c.StatusTlv));
}

INSTANTIATE_TEST_SUITE_P(
    Statuses, StatusSetUp,
    ::testing::Values(StatusCase{0x0000, false, "9/07", "02 38 38 | 02 39 39", "00 00 00 00", "00 06 00 04 00 00 00 00"},
                      StatusCase{0x0100, false, "9/05", "02 37 37", "00 00 00 00", "00 06 00 04 00 00 01 00"},
                      StatusCase{0x0001, false, "9/07", "02 38 38 | 02 39 39", "00 00 00 3C", "00 06 00 04 00 00 00 01"},
                      StatusCase{0x0005, false, "9/07", "02 38 38 | 02 39 39", "00 00 00 3C", "00 06 00 04 00 00 00 05"},
                      StatusCase{0x0000, true, "9/07", "02 38 38 | 02 39 39", "00 00 00 00", "00 06 00 04 00 08 00 00"}));

TEST_F(ClientSession, RedirectPortIsTakenModulo65536)
{
    // The advertised port is the real one plus 65536, so the sign-on reaches the server only if
    // the client reduces it modulo 65536.
    Server.SetServiceAddress("127.0.0.1:" + std::to_string(Server.ServicePort() + 65536));
    SignOnAndWait();
    EXPECT_EQ(Events(), (std::vector<std::string>{"login"}));
}

TEST_F(ClientSession, RepeatedPrivacyRightsRepeatTheFinishingSequence)
{
    SignOnAndWait();
    Server.ClearRecord();
    // A second 9/03 with an empty body must repeat the finishing sequence from 2/04 on, and it
    // fires OnLogin a second time.
    Server.SendSnac(9, 3, 0, "");
    ASSERT_TRUE(WaitFor([&] { return Server.ClientReadyCount() == 2; }));
    EXPECT_EQ(ServiceCommands(), (std::vector<std::string>{"2/04", "9/07", "1/11", "1/1E", "1/02"}));
    EXPECT_EQ(Events(), (std::vector<std::string>{"login", "login"}));
}

TEST_F(ClientSession, SendTextBuildsAChannelOneMessage)
{
    SignOnAndWait();
    // The largest 32-bit UIN and an empty text check both ends of the message fields.
    Client.SendText(4294967295u, "hi");
    Client.SendText(1001, "");
    ASSERT_TRUE(WaitFor([&] { return Server.TextMessages().size() == 2; }));

    const auto snacs = Server.ServiceSnacs();
    const RecordedFrame first = snacs[snacs.size() - 2];
    const RecordedFrame second = snacs.back();
    const std::string body = first.SnacBody();
    // Bytes 4 to 7 of the body are not compared; only the first four and everything from byte 8 on
    // are fixed.
    EXPECT_EQ(HexOf(body.substr(0, 4)), GoldenHex("00 00 00 00"));
    EXPECT_EQ(HexOf(body.substr(8)),
              GoldenHex("00 01 | 0A 34 32 39 34 39 36 37 32 39 35 | 00 02 00 0F 05 01 00 01 01 01 01 00 06 00 00 00 00 "
                        "68 69 | 00 06 00 00"));
    EXPECT_EQ(second.Sequence, static_cast<uint16_t>(first.Sequence + 1));
    EXPECT_EQ(Server.TextMessages()[1].Text, "");
    EXPECT_EQ(Server.TextMessages()[1].UIN, 1001u);
}

TEST_F(ClientSession, SendTextBeforeLoginSendsNothing)
{
    // With the set-up left unfinished, the client never logs in; 9/02 arriving on channel 2 shows
    // that it reached the service server.
    Server.SetFinishSetup(false);
    Client.SignOn(0, false);
    ASSERT_TRUE(WaitFor([&] { return LastServiceSnac(Server, 9, 2).Channel == 2; }));
    Client.SendText(1001, "early");
    Server.SendOfflineNotice(5);  // a frame round trip to let anything queued arrive
    ASSERT_TRUE(WaitFor([&] { return Server.ServiceSnacs().size() >= 9; }));
    EXPECT_TRUE(Server.TextMessages().empty());
}

TEST_F(ClientSession, SecondSignOnRestartsAtLoginServer)
{
    SignOnAndWait();
    // Remembered so the next sign-on can be shown to continue the same sequence counter.
    const uint16_t lastSequence = LastSetUpFrame().Sequence;
    Server.ClearRecord();
    Log.clear();

    SignOnAndWait();
    // LoginPackets is expected to count both sign-ons even though ClearRecord was called between
    // them.
    EXPECT_EQ(Server.LoginPackets(), 2);
    const RecordedFrame login = Server.Frames().front();
    EXPECT_EQ(login.Link, OscarLink::Login);
    EXPECT_EQ(login.Channel, 1);
    EXPECT_EQ(login.Sequence, static_cast<uint16_t>(lastSequence + 1));
    EXPECT_EQ(Events(), (std::vector<std::string>{"login"}));
}

// A refused-login case: the reply data, the error type, the number that ErrorText turns into the
// expected text, and the session-end reason.
struct RefusalCase {
    const char* Name;
    const char* Reply;  // channel-4 data of the login reply
    TErrorType Type;
    int Text;
    TSessionEnd End;
};

class LoginRefusal : public SessionFixture, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(LoginRefusal, IsReportedThenFails)
{
    const RefusalCase& c = GetParam();
    std::vector<int> numbers;
    std::vector<TSessionEnd> ends;
    const EventSubscription errors =
        Client.OnError.Listen([&](TICQClient*, TErrorType, std::string, int number) { numbers.push_back(number); });
    const EventSubscription failures =
        Client.OnConnectionFailed.Listen([&](TICQClient*, TSessionEnd end) { ends.push_back(end); });
    Server.SetLoginReply(BytesOf(c.Reply));
    Client.SignOn(0, false);
    ASSERT_TRUE(WaitFor([&] { return LogHas("failed"); }));
    // The failure must also close the login connection on the server's side.
    ASSERT_TRUE(WaitFor([&] { return Server.OpenConnections() == 0; }));

    EXPECT_EQ(Events(), (std::vector<std::string>{
                            "error " + std::to_string(c.Type) + " " + ErrorText(LANG_EN, c.Text), "failed"}));
    EXPECT_EQ(Client.GetLastError(), ErrorText(LANG_EN, c.Text));
    EXPECT_EQ(numbers, std::vector<int>{c.Text});
    EXPECT_EQ(ends, std::vector<TSessionEnd>{c.End});
    // The client never follows a refused reply to a service server, so only one connection and one
    // frame are seen.
    EXPECT_EQ(Server.ConnectionCount(), 1);
    EXPECT_EQ(Server.Frames().size(), 1u);  // the login packet alone
}

INSTANTIATE_TEST_SUITE_P(
    Replies, LoginRefusal,
    ::testing::Values(
        RefusalCase{"ErrorPage", "00 01 00 02 31 31 | 00 04 00 04 68 74 74 70", ERR_LOGIN, 6, END_LOGIN_REFUSED},
        RefusalCase{"TodaysWrongPassword", "00 01 00 02 31 31 | 00 08 00 02 00 05 | 00 0C 00 02 61 62", ERR_LOGIN, 6, END_LOGIN_REFUSED},
        RefusalCase{"RateLimited", "00 01 00 02 31 31 | 00 08 00 02 00 18", ERR_LOGIN, 7, END_RATE_LIMITED},
        RefusalCase{"ReconnectingTooFast", "00 01 00 02 31 31 | 00 08 00 02 00 1D", ERR_LOGIN, 7, END_RATE_LIMITED},
        RefusalCase{"EmptyErrorCode", "00 01 00 02 31 31 | 00 08 00 00", ERR_LOGIN, 6, END_LOGIN_REFUSED},
        RefusalCase{"FirstTlvNotUin", "00 05 00 02 31 31", ERR_PROTOCOL, 5, END_PROTOCOL},
        RefusalCase{"CookieBeforeAddress", "00 01 00 02 31 31 | 00 06 00 01 41 | 00 05 00 03 61 3A 31", ERR_PROTOCOL,
                    5, END_PROTOCOL},
        RefusalCase{"UnknownSecondTlv", "00 01 00 02 31 31 | 00 07 00 00", ERR_PROTOCOL, 5, END_PROTOCOL},
        RefusalCase{"AddressWithoutCookie", "00 01 00 02 31 31 | 00 05 00 03 61 3A 31", ERR_PROTOCOL, 5, END_PROTOCOL},
        RefusalCase{"PortZero", "00 01 00 02 31 31 | 00 05 00 0B 31 32 37 2E 30 2E 30 2E 31 3A 30 | 00 06 00 01 41",
                    ERR_PROTOCOL, 5, END_PROTOCOL},
        RefusalCase{"NoColon", "00 01 00 02 31 31 | 00 05 00 09 31 32 37 2E 30 2E 30 2E 31 | 00 06 00 01 41",
                    ERR_PROTOCOL, 5, END_PROTOCOL},
        RefusalCase{"TruncatedTlv", "00 01 00 02 31 31 | 00 05 00 40 31", ERR_PROTOCOL, 5, END_PROTOCOL}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.Name); });

TEST_F(ClientSession, WrongPasswordIsABadPasswordInTheChosenLanguage)
{
    Client.Password = "wrong";
    // Error text must follow the language chosen before sign-on.
    Client.SetErrorLanguage(LANG_RU);
    Client.SignOn(0, false);
    ASSERT_TRUE(WaitFor([&] { return LogHas("failed"); }));
    EXPECT_EQ(Events().front(), "error " + std::to_string(ERR_LOGIN) + " " + ErrorText(LANG_RU, 6));
}

TEST_F(ClientSession, SilentLoginServerTimesOut)
{
    // The login server accepts the connection but never greets, so only the time-out can end the
    // login.
    Server.SetLoginHello(false);
    Client.ConnectionTimeout = 1;
    std::vector<TSessionEnd> ends;
    const EventSubscription failures =
        Client.OnConnectionFailed.Listen([&](TICQClient*, TSessionEnd end) { ends.push_back(end); });
    Client.SignOn(0, false);
    ASSERT_TRUE(WaitFor([&] { return LogHas("failed"); }));
    EXPECT_EQ(Events(), (std::vector<std::string>{
                            "error " + std::to_string(ERR_CONNTIMEOUT) + " " + ErrorText(LANG_EN, 9), "failed"}));
    EXPECT_EQ(ends, std::vector<TSessionEnd>{END_TIMEOUT});
    // After the time-out the client must also close the connection it opened.
    EXPECT_TRUE(WaitFor([&] { return Server.OpenConnections() == 0; }));
}

// The first login's time-out would fall between the two waits; the second login gets its whole allowance.
TEST_F(ClientSession, SignOnDuringALoginRestartsTheTimeOut)
{
    Server.SetLoginHello(false);
    Client.ConnectionTimeout = 3;
    Client.SignOn(0, false);
    Idle(std::chrono::milliseconds(2000));
    Client.SignOn(0, false);
    Idle(std::chrono::milliseconds(2000));
    EXPECT_TRUE(Events().empty());
    ASSERT_TRUE(WaitFor([&] { return LogHas("failed"); }));
    EXPECT_EQ(Events(), (std::vector<std::string>{
                            "error " + std::to_string(ERR_CONNTIMEOUT) + " " + ErrorText(LANG_EN, 9), "failed"}));
}

TEST_F(ClientSession, RedirectStopsTheTimeOut)
{
    Server.SetFinishSetup(false);
    Client.ConnectionTimeout = 1;
    Client.SignOn(0, false);
    ASSERT_TRUE(WaitFor([&] { return LastServiceSnac(Server, 9, 2).Channel == 2; }));
    // The wait is longer than the time-out, yet no event fires and the service connection stays
    // open, because the redirect stopped the timer.
    Idle(std::chrono::milliseconds(1500));
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(Server.OpenConnections(), 1);
}

// Where a sign-on can hang: the login server, the service address from the redirect, the
// service server's set-up. The sign-on limit ends each like the login time-out.
enum class Stall { LoginServerSilent, ServiceAddressSilent, SetUpUnfinished };

class SignOnLimit : public SessionFixture, public ::testing::WithParamInterface<Stall> {};

TEST_P(SignOnLimit, EndsAStalledSignOnWithTheTimeOutText)
{
    // A listener that accepts but never answers; it stands in for the service address in the
    // ServiceAddressSilent case.
    parrox::test::LoopbackPeer silentService;
    switch (GetParam()) {
    case Stall::LoginServerSilent:
        Server.SetLoginHello(false);
        break;
    case Stall::ServiceAddressSilent:
        Server.SetServiceAddress("127.0.0.1:" + std::to_string(silentService.Port()));
        break;
    case Stall::SetUpUnfinished:
        Server.SetFinishSetup(false);
        break;
    }
    // The sign-on limit is set alone, with ConnectionTimeout left at its default.
    Client.SignOnLimit = 1;
    Client.SignOn(0, false);
    ASSERT_TRUE(WaitFor([&] { return LogHas("failed"); }));
    EXPECT_EQ(Events(), (std::vector<std::string>{
                            "error " + std::to_string(ERR_CONNTIMEOUT) + " " + ErrorText(LANG_EN, 9), "failed"}));
    EXPECT_FALSE(Client.IsLoggedIn());
    EXPECT_TRUE(WaitFor([&] { return Server.OpenConnections() == 0; }));
    if (GetParam() == Stall::ServiceAddressSilent) {
        // At this stall the client must also close the service connection it opened on the silent
        // listener.
        EXPECT_TRUE(WaitFor([&] { return silentService.PeerClosed(); }));
    }
}

INSTANTIATE_TEST_SUITE_P(Stalls, SignOnLimit,
                         ::testing::Values(Stall::LoginServerSilent, Stall::ServiceAddressSilent,
                                           Stall::SetUpUnfinished));

TEST_F(ClientSession, SignOnLimitEndsWithTheLogin)
{
    Client.SignOnLimit = 1;
    SignOnAndWait();
    // The idle wait outlasts the limit, which must have been stopped by the login.
    Idle(std::chrono::milliseconds(1500));
    EXPECT_EQ(Events(), (std::vector<std::string>{"login"}));
    EXPECT_TRUE(Client.IsLoggedIn());
}

TEST_F(ClientSession, LoginServerClosingWithoutReplyFailsAndEndsTheTimeOut)
{
    Server.SetLoginHello(false);
    Client.ConnectionTimeout = 1;
    Client.SignOn(0, false);
    ASSERT_TRUE(WaitFor([&] { return Server.ConnectionCount() == 1; }));
    // The connection closes before any reply arrives, so the client fails with no error event.
    Server.DropConnections();
    ASSERT_TRUE(WaitFor([&] { return LogHas("failed"); }));
    // Waiting past the time-out shows that the failure also stopped the timer, so no second
    // failure follows.
    Idle(std::chrono::milliseconds(1500));
    EXPECT_EQ(Events(), (std::vector<std::string>{"failed"}));
}

TEST_F(ClientSession, ServiceServerClosingDuringTheSetUpFails)
{
    Server.SetFinishSetup(false);
    Client.SignOn(0, false);
    ASSERT_TRUE(WaitFor([&] { return LastServiceSnac(Server, 9, 2).Channel == 2; }));
    Server.DropConnections();
    ASSERT_TRUE(WaitFor([&] { return LogHas("failed"); }));
    // Gives any later error or failure time to arrive; exactly one failure is expected.
    Idle(std::chrono::milliseconds(200));
    EXPECT_EQ(Events(), (std::vector<std::string>{"failed"}));
}

TEST_F(ClientSession, ServerDisconnectNoticeEndsTheSession)
{
    SignOnAndWait();
    bool loggedInWhenFailed = true;
    // Replaces the fixture's handler to capture IsLoggedIn at the moment of failure, while still
    // logging "failed" as the fixture's checks need.
    Client.OnConnectionFailed = [&](TICQClient* sender, TSessionEnd) {
        loggedInWhenFailed = sender->IsLoggedIn();
        Log.push_back("failed");
    };
    Server.SendDisconnectNotice(1, "Another client signed on");
    ASSERT_TRUE(WaitFor([&] { return LogHas("failed"); }));
    EXPECT_EQ(Events(), (std::vector<std::string>{"login", "disconnect 1 Another client signed on", "failed"}));
    // The client must already count itself logged out when it reports the failure.
    EXPECT_FALSE(loggedInWhenFailed);
    EXPECT_TRUE(WaitFor([&] { return Server.OpenConnections() == 0; }));
}

// One way the server ends a live session, and the TSessionEnd the client must report for it.
struct SessionEndCase {
    const char* Name;
    std::function<void(OscarTestServer&)> End;
    TSessionEnd Reason;
};

class SessionEnd : public SessionFixture, public ::testing::WithParamInterface<SessionEndCase> {};

TEST_P(SessionEnd, CarriesWhyTheSessionEnded)
{
    SignOnAndWait();
    std::vector<TSessionEnd> ends;
    const EventSubscription failures =
        Client.OnConnectionFailed.Listen([&](TICQClient*, TSessionEnd end) { ends.push_back(end); });
    GetParam().End(Server);
    ASSERT_TRUE(WaitFor([&] { return !ends.empty(); }));
    EXPECT_EQ(ends, std::vector<TSessionEnd>{GetParam().Reason});
}

INSTANTIATE_TEST_SUITE_P(
    Ends, SessionEnd,
    ::testing::Values(
        SessionEndCase{"Dropped", [](OscarTestServer& server) { server.DropConnections(); }, END_CONNECTION_LOST},
        SessionEndCase{"AnotherClient",
                       [](OscarTestServer& server) { server.SendDisconnectNotice(1, "Another client signed on"); },
                       END_SIGNED_ON_ELSEWHERE},
        SessionEndCase{"OtherNotice", [](OscarTestServer& server) { server.SendDisconnectNotice(2, "Bye"); },
                       END_SERVER_NOTICE},
        SessionEndCase{"BrokenFrame", [](OscarTestServer& server) { server.SendRaw(BytesOf("2B 02 00 01 00 00")); },
                       END_PROTOCOL}),
    [](const ::testing::TestParamInfo<SessionEndCase>& info) { return std::string(info.param.Name); });

TEST_F(ClientSession, DroppedSessionFailsOnce)
{
    SignOnAndWait();
    Server.DropConnections();
    ASSERT_TRUE(WaitFor([&] { return LogHas("failed"); }));
    // Long enough for a second failure to show up if the client reported the drop twice.
    Idle(std::chrono::milliseconds(200));
    EXPECT_EQ(Events(), (std::vector<std::string>{"login", "failed"}));
    EXPECT_FALSE(Client.IsLoggedIn());
}

TEST_F(ClientSession, RefusedConnectionFailsWithoutError)
{
    uint16_t closedPort = 0;
    {
        // The server is destroyed at the end of this block, so its port is left with nothing
        // listening.
        OscarTestServer closed;
        closedPort = closed.LoginPort();
    }
    Client.ICQPort = closedPort;
    Client.SignOn(0, false);
    ASSERT_TRUE(WaitFor([&] { return LogHas("failed"); }));
    // A refused connection raises only OnConnectionFailed, never OnError.
    EXPECT_EQ(Events(), (std::vector<std::string>{"failed"}));
}

TEST(ClientLifetime, DestroyingTheClientMidSessionRaisesNothingAndLeavesNothingRunning)
{
    OscarTestServer server;
    server.AcceptAccount(123456, "secret");
    // Stage 0 destroys the client right after SignOn, stage 1 after its login connection is made,
    // and stage 2 once it is logged in with messages still arriving.
    for (int stage = 0; stage < 3; ++stage) {
        auto client = std::make_unique<TICQClient>();
        client->ICQServer = "127.0.0.1";
        client->ICQPort = server.LoginPort();
        client->UIN = 123456;
        client->Password = "secret";
        int events = 0;
        client->OnConnectionFailed = [&](TICQClient*, TSessionEnd) { ++events; };
        client->OnError = [&](TICQClient*, TErrorType, std::string, int) { ++events; };
        client->SignOn(0, false);
        if (stage > 0) {
            // ConnectionCount keeps counting across stages, so the bound grows with the stage
            // number.
            ASSERT_TRUE(WaitUntil([&] { return server.ConnectionCount() >= 2 * stage; }));
        }
        if (stage > 1) {
            ASSERT_TRUE(WaitUntil([&] { return client->IsLoggedIn(); }));
            // Fifty messages keep frames in flight while the client is destroyed.
            for (int i = 0; i < 50; ++i)
                server.SendChannel1Message(1001, "while going away");
        }
        client.reset();
        // The destructor must raise neither OnConnectionFailed nor OnError.
        EXPECT_EQ(events, 0) << "stage " << stage;
    }
    // No connection may outlive its destroyed client.
    EXPECT_TRUE(WaitUntil([&] { return server.OpenConnections() == 0; }));
}

}  // namespace
}  // namespace parrox::test
