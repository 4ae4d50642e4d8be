/*
 * Tests Responder, which answers each message a TICQClient receives with the reply of the first
 * matching PhraseTable row, or else with the default reply from BotSettings, and reports to a
 * ResponderView. The fixture runs a real client against OscarTestServer. RecordingView keeps each
 * log line, the caption and each row-limit box, and the replies are read back from the server's
 * recorded messages and SNACs. Other tests cover stored messages, greetings for additions, error
 * and failure lines, and the row limit. The row-limit test calls the client's OnMessageRecv
 * directly without any server.
 */
#include "bot/Responder.h"

#include "bot/BotSettings.h"
#include "bot/ConnectionSettings.h"
#include "bot/PhraseTable.h"
#include "bot/ResponderView.h"
#include "common/ICQLang.h"
#include "icq/ICQClient.h"
#include "common/TextCodec.h"
#include "support/LoopbackPeer.h"
#include "support/OscarTestServer.h"
#include "support/PacketHex.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using parrox::test::GoldenHex;
using parrox::test::HexOf;
using parrox::test::OscarTestServer;
using parrox::test::WaitUntil;
using Lines = std::vector<std::string>;

constexpr uint32_t BotUin = 111111;
constexpr uint32_t Stranger = 222222;

// Each call is appended so that the tests can compare whole sequences. A box's caption and text
// are joined with "|".
class RecordingView : public ResponderView {
public:
    void AppendMainLog(const std::string& line) override { mainLog.push_back(line); }
    void AppendAdditionsLog(const std::string& line) override { additionsLog.push_back(line); }
    void SetCaption(const std::string& text) override { caption = text; }
    void ShowRowLimitBox(const std::string& boxCaption, const std::string& text) override
    {
        limitBoxes.push_back(boxCaption + "|" + text);
    }

    Lines mainLog;
    Lines additionsLog;
    Lines limitBoxes;
    std::string caption;
};

// The bot as the session wires it: the real client against the project's test server.
class ResponderSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        server_.AcceptAccount(BotUin, "secret");
        client_.SetErrorLanguage(LANG_RU);
        client_.ICQServer = "127.0.0.1";
        client_.ICQPort = server_.LoginPort();
        client_.ConvertToPlaintext = true;
        client_.UIN = BotUin;
        client_.Password = "secret";
        // The leading space shows in the caption: the literal's "#  111111" has one space from the
        // literal and one from here.
        connection_.uinText = " 111111";
    }

    void SignOn()
    {
        client_.SignOn(0, false);
        ASSERT_TRUE(WaitUntil([&] { return client_.IsLoggedIn(); }));
        // Drops the login line so the tests see only what follows.
        view_.mainLog.clear();
    }

    // A message from `from`, and the replies that reached the server by the time `replies` did.
    std::vector<parrox::test::ReceivedText> Exchange(const std::string& text, size_t replies = 1,
                                                     uint32_t from = Stranger)
    {
        server_.SendChannel1Message(from, text);
        EXPECT_TRUE(WaitUntil([&] { return server_.TextMessages().size() >= replies; }))
            << "main log: " << ::testing::PrintToString(view_.mainLog);
        auto texts = server_.TextMessages();
        // When the wait timed out, empty entries are added up to `replies`, so indexing replies −
        // 1 fails on content instead of going out of range.
        texts.resize(std::max(texts.size(), replies));
        return texts;
    }

    void AddRow(const std::string& phrase, const std::string& reply)
    {
        table_.AppendRow();
        // The row just appended is at RowCount() − 1.
        table_.SetCell(PhraseTable::PhraseColumn, table_.RowCount() - 1, phrase);
        table_.SetCell(PhraseTable::ReplyColumn, table_.RowCount() - 1, reply);
    }

    OscarTestServer server_;
    TICQClient client_;
    PhraseTable table_;
    BotSettings settings_{Utf8ToAnsi("Я умный , но не настолько :)"),
                          Utf8ToAnsi("Спасибо что меня добавили в контакт лист !")};
    ConnectionSettings connection_;
    RecordingView view_;
    // Declared last, so it is built after every object it is given. The test that clears the
    // default reply shows that it reads the settings at each message.
    Responder responder_{client_, table_, settings_, connection_, view_};
};

TEST_F(ResponderSession, LoginIsLoggedAndNamesTheBotInTheCaption)
{
    client_.SignOn(0, false);
    ASSERT_TRUE(WaitUntil([&] { return !view_.mainLog.empty(); }));
    EXPECT_EQ(view_.mainLog, Lines{Utf8ToAnsi("Бот успешно запущен ...")});
    EXPECT_EQ(view_.caption, Utf8ToAnsi("Parrox by " PARROX_WEB_ADDRESS "   Номер бота #  111111"));
}

TEST_F(ResponderSession, MatchedMessageGetsTheRowsReplyAndFourLogLines)
{
    AddRow(Utf8ToAnsi("привет"), Utf8ToAnsi("здравствуй"));
    ASSERT_NO_FATAL_FAILURE(SignOn());

    // Case and the CR LF pairs are ignored in matching: the log shows the message with its line
    // breaks removed.
    const auto replies = Exchange(Utf8ToAnsi("При\r\nВЕТ\r\n"));
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].UIN, Stranger);
    EXPECT_EQ(replies[0].Text, Utf8ToAnsi("здравствуй"));
    // A matched message logs four lines: the sender, the message, the sender again and the reply.
    EXPECT_EQ(view_.mainLog, (Lines{"UIN: 222222:", Utf8ToAnsi("MSG: ПриВЕТ"), "UIN: 222222:",
                                    Utf8ToAnsi("здравствуй")}));

    // The reply's message SNAC, cookie's random half left out.
    const auto snacs = server_.ServiceSnacs();
    const auto sent = std::find_if(snacs.rbegin(), snacs.rend(), [](const auto& f) { return f.IsSnac(4, 6); });
    ASSERT_NE(sent, snacs.rend());
    const std::string body = sent->SnacBody();
    EXPECT_EQ(HexOf(body.substr(0, 4)), GoldenHex("00 00 00 00"));
    EXPECT_EQ(HexOf(body.substr(8)),
              GoldenHex("00 01 | 06 32 32 32 32 32 32 | 00 02 00 17 | 05 01 00 01 01 | 01 01 00 0E | 00 00 | 00 00 |"
                        " E7 E4 F0 E0 E2 F1 F2 E2 F3 E9 | 00 06 00 00"));
}

TEST_F(ResponderSession, UnmatchedMessageGetsTheDefaultReplyAsItStandsNow)
{
    ASSERT_NO_FATAL_FAILURE(SignOn());
    // An unmatched message logs only the two incoming lines, even though a reply goes out.
    EXPECT_EQ(Exchange("what?")[0].Text, settings_.defaultReply);
    EXPECT_EQ(view_.mainLog, (Lines{"UIN: 222222:", "MSG: what?"}));

    // An empty default reply is still sent, as a message with empty text, so the second reply
    // exists and is empty.
    settings_.defaultReply.clear();
    const auto replies = Exchange("still?", 2);
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(replies[1].Text, "");
}

TEST_F(ResponderSession, HeaderRowAnswersItsCaption)
{
    ASSERT_NO_FATAL_FAILURE(SignOn());
    // Row 0 of a fresh table holds the column captions and is matched like any other row, so its
    // phrase caption, in any case, gets the reply column's caption.
    EXPECT_EQ(Exchange(Utf8ToAnsi("фРАЗА:"))[0].Text, Utf8ToAnsi("        Ответ бота :"));
}

TEST_F(ResponderSession, EmptyMessageMatchesTheFirstEmptyPhrase)
{
    AddRow("", "for nothing");
    ASSERT_NO_FATAL_FAILURE(SignOn());
    EXPECT_EQ(Exchange("\r\n\r\n")[0].Text, "");  // the fresh table's empty entry row answers first
    // Giving row 1 a phrase moves the empty message's match to the row AddRow appended, at index
    // 2.
    table_.SetCell(PhraseTable::PhraseColumn, 1, "x");
    EXPECT_EQ(Exchange("\r\n", 2)[1].Text, "for nothing");
}

TEST_F(ResponderSession, OnlyTheFirstThousandRowsAreAnswered)
{
    table_.SetRowCount(1002);
    table_.SetCell(PhraseTable::PhraseColumn, 1000, "row 1000");
    table_.SetCell(PhraseTable::ReplyColumn, 1000, "answer 1000");
    table_.SetCell(PhraseTable::PhraseColumn, 1001, "row 1001");
    table_.SetCell(PhraseTable::ReplyColumn, 1001, "answer 1001");
    table_.SetCell(PhraseTable::PhraseColumn, 1, "-");
    ASSERT_NO_FATAL_FAILURE(SignOn());

    // Row 1000 is the last row within the default limit of 1000; row 1001 is beyond it.
    EXPECT_EQ(Exchange("ROW 1000")[0].Text, "answer 1000");
    view_.mainLog.clear();

    // Row 1001 matches but lies beyond the limit: the box is shown, and only the incoming lines
    // are logged.
    server_.SendChannel1Message(Stranger, "row 1001");
    ASSERT_TRUE(WaitUntil([&] { return !view_.limitBoxes.empty(); }));
    EXPECT_EQ(view_.limitBoxes,
              Lines{Utf8ToAnsi("Внимание сработало ограничение !|Извините , но Вы не можете работать со списком в "
                               "котором более 1000 фраз !\n\rОбратитесь к разработчику !")});
    EXPECT_EQ(view_.mainLog, (Lines{"UIN: 222222:", "MSG: row 1001"}));

    // Nothing went out for it: the next reply is the default one for the next message.
    const auto replies = Exchange("no such row", 2);
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(replies[1].Text, settings_.defaultReply);
}

// The stored-message requests (15,2 of type 3C) and delete requests (type 3E) the bot sent.
size_t InfoRequestsOfType(const OscarTestServer& server, uint8_t type)
{
    const auto snacs = server.ServiceSnacs();
    return std::count_if(snacs.begin(), snacs.end(), [type](const parrox::test::RecordedFrame& frame) {
        const std::string body = frame.SnacBody();
        // The size check keeps body[10] in range before the type byte is read.
        return frame.IsSnac(0x15, 2) && body.size() >= 12 && static_cast<uint8_t>(body[10]) == type;
    });
}

TEST_F(ResponderSession, StoredMessagesAreAnsweredAtSignOnOnceWhenAskedFor)
{
    // Off by default, as the next test shows.
    settings_.answerStoredMessages = true;
    AddRow(Utf8ToAnsi("привет"), Utf8ToAnsi("здравствуй"));
    server_.StoreMessage({Stranger, 2026, 12, 31, 23, 59, 1, Utf8ToAnsi("Привет\r\n")});
    server_.StoreMessage({333333, 2027, 1, 2, 3, 4, 1, "what?"});
    client_.SignOn(0, false);
    // Both stored messages are answered, one by a row and one by the default reply, and the
    // server's store is emptied.
    ASSERT_TRUE(WaitUntil([&] { return server_.TextMessages().size() == 2 && server_.StoredMessageCount() == 0; }));

    const auto replies = server_.TextMessages();
    EXPECT_EQ(replies[0].UIN, Stranger);
    EXPECT_EQ(replies[0].Text, Utf8ToAnsi("здравствуй"));
    EXPECT_EQ(replies[1].UIN, 333333u);
    EXPECT_EQ(replies[1].Text, settings_.defaultReply);
    EXPECT_EQ(view_.mainLog, (Lines{Utf8ToAnsi("Бот успешно запущен ..."), "UIN: 222222:", Utf8ToAnsi("MSG: Привет"),
                                    "UIN: 222222:", Utf8ToAnsi("здравствуй"), "UIN: 333333:", "MSG: what?"}));
    const auto snacs = server_.ServiceSnacs();
    const auto request = std::find_if(snacs.begin(), snacs.end(), [](const auto& f) { return f.IsSnac(0x15, 2); });
    ASSERT_NE(request, snacs.end());
    EXPECT_EQ(HexOf(request->Data()),
              GoldenHex("00 15 00 02 00 00 00 01 00 02 | 00 01 00 0A | 08 00 | 07 B2 01 00 | 3C 00 | 02 00"));

    // The next sign-on asks again and finds nothing left to answer.
    view_.mainLog.clear();
    // The second sign-on sends one more request and one more delete, two of each in all, and
    // answers nothing. The next live message is the third reply sent.
    client_.SignOn(0, false);
    ASSERT_TRUE(WaitUntil([&] { return InfoRequestsOfType(server_, 0x3E) == 2; }));
    EXPECT_EQ(InfoRequestsOfType(server_, 0x3C), 2u);
    EXPECT_EQ(Exchange("after", 3)[2].Text, settings_.defaultReply);
    EXPECT_EQ(view_.mainLog, (Lines{Utf8ToAnsi("Бот успешно запущен ..."), "UIN: 222222:", "MSG: after"}));
}

TEST_F(ResponderSession, StoredMessagesAreNeitherAskedForNorAnsweredByDefault)
{
    server_.StoreMessage({333333, 2027, 1, 2, 3, 4, 1, "kept"});
    ASSERT_NO_FATAL_FAILURE(SignOn());
    // A message pushed as offline after sign-on is neither answered nor logged, and the stored one
    // stays on the server.
    server_.SendOfflineMessage(333333, 2027, 1, 2, 3, 4, 1, "pushed");
    const auto replies = Exchange("live");
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].UIN, Stranger);
    EXPECT_EQ(view_.mainLog, (Lines{"UIN: 222222:", "MSG: live"}));
    EXPECT_EQ(InfoRequestsOfType(server_, 0x3C), 0u);
    EXPECT_EQ(server_.StoredMessageCount(), 1);
}

TEST_F(ResponderSession, AdditionIsLoggedApartAndGreeted)
{
    ASSERT_NO_FATAL_FAILURE(SignOn());
    // An addition gets the greeting and a line in the additions log only. The main log stays
    // empty.
    server_.SendAddedYou(333333);
    ASSERT_TRUE(WaitUntil([&] { return !server_.TextMessages().empty(); }));
    EXPECT_EQ(server_.TextMessages()[0].UIN, 333333u);
    EXPECT_EQ(server_.TextMessages()[0].Text, settings_.greeting);
    EXPECT_EQ(view_.additionsLog, Lines{"UIN# 333333"});
    EXPECT_TRUE(view_.mainLog.empty());
}

TEST_F(ResponderSession, MessageErrorIsLoggedAsItsCode)
{
    ASSERT_NO_FATAL_FAILURE(SignOn());
    // The error's code is logged as a plain decimal number.
    server_.SendIcbmError(0x0004);
    ASSERT_TRUE(WaitUntil([&] { return !view_.mainLog.empty(); }));
    EXPECT_EQ(view_.mainLog, Lines{"4"});
}

TEST_F(ResponderSession, RefusedLoginLogsTheErrorAndTheFailure)
{
    // A wrong password logs the client's error text and then the failure line, and nothing else.
    client_.Password = "wrong";
    client_.SignOn(0, false);
    const std::string failed = Utf8ToAnsi("Не удалось установить подключение с сервером !");
    ASSERT_TRUE(WaitUntil([&] { return std::count(view_.mainLog.begin(), view_.mainLog.end(), failed) > 0; }));
    ASSERT_EQ(view_.mainLog.size(), 2u);
    EXPECT_EQ(view_.mainLog[0], Utf8ToAnsi("Неверный пароль"));
    EXPECT_EQ(view_.mainLog[1], failed);
}

TEST_F(ResponderSession, SignOnThatNeverFinishesEndsWithTheTimeOutTextAndTheFailure)
{
    // The server never finishes the setup, and with SignOnLimit at 1 the sign-on gives up, logging
    // error text 9 and then the failure line.
    server_.SetFinishSetup(false);
    client_.SignOnLimit = 1;
    client_.SignOn(0, false);
    const std::string failed = Utf8ToAnsi("Не удалось установить подключение с сервером !");
    ASSERT_TRUE(WaitUntil([&] { return std::count(view_.mainLog.begin(), view_.mainLog.end(), failed) > 0; }));
    EXPECT_EQ(view_.mainLog, (Lines{ErrorText(LANG_RU, 9), failed}));
}

TEST_F(ResponderSession, ProxyRefusalLogsTheProxysTextAndTheFailure)
{
    parrox::test::LoopbackPeer proxy;
    client_.ProxyType = P_SOCKS5;
    client_.ProxyHost = "127.0.0.1";
    client_.ProxyPort = proxy.Port();
    client_.SignOn(0, false);
    // Waits for the client's first three bytes to the proxy, then answers with the proxy's
    // refusal.
    ASSERT_TRUE(WaitUntil([&] { return proxy.Received().size() == 3; }));
    proxy.Send(std::string("\x05\xFF", 2));
    const std::string failed = Utf8ToAnsi("Не удалось установить подключение с сервером !");
    ASSERT_TRUE(WaitUntil([&] { return std::count(view_.mainLog.begin(), view_.mainLog.end(), failed) > 0; }));
    // The proxy's text, in the bot's language like every other error text.
    EXPECT_EQ(view_.mainLog, (Lines{ErrorText(LANG_RU, 16), failed}));
}

// The row limit, as parrox.ini sets it, decides which matched rows are answered: the log of an
// answer has four lines, a match beyond the limit brings up the box that names the limit.
TEST(ResponderRowLimit, MatchesUpToTheLimitAreAnsweredAndZeroAnswersEveryRow)
{
    struct Case {
        int rowLimit;
        int row;
        bool answered;
    };
    // A limit of 0 answers any row. Otherwise a row is answered only when its index is at most the
    // limit: 5 is answered and 6 is not.
    const Case cases[] = {
        {1000, 1000, true}, {1000, 1001, false}, {1000, 4999, false}, {0, 1001, true},
        {0, 4999, true},    {5, 5, true},        {5, 6, false},
    };
    TICQClient client;
    PhraseTable table;
    table.SetRowCount(5000);
    // Row 0 is left as the header. Rows 1 to 4999 each get "row n" and "answer n".
    for (int row = 1; row < table.RowCount(); ++row) {
        table.SetCell(PhraseTable::PhraseColumn, row, "row " + std::to_string(row));
        table.SetCell(PhraseTable::ReplyColumn, row, "answer " + std::to_string(row));
    }
    BotSettings settings = DefaultBotSettings();
    const ConnectionSettings connection;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rowLimit) + " / row " + std::to_string(c.row));
        RecordingView view;
        const Responder responder(client, table, settings, connection, view);
        // Set after the responder is built, so the limit is read when each message arrives.
        settings.rowLimit = c.rowLimit;
        // Calls the client's handler directly with the sender as text. The upper-case "ROW n"
        // still matches "row n".
        client.OnMessageRecv(&client, "ROW " + std::to_string(c.row), "222222");
        const std::string row = std::to_string(c.row);
        if (c.answered) {
            EXPECT_EQ(view.mainLog, (Lines{"UIN: 222222:", "MSG: ROW " + row, "UIN: 222222:", "answer " + row}));
            EXPECT_TRUE(view.limitBoxes.empty());
        } else {
            EXPECT_EQ(view.mainLog, (Lines{"UIN: 222222:", "MSG: ROW " + row}));
            // The box's text names the limit that was in force, here 1000 or 5.
            EXPECT_EQ(view.limitBoxes, Lines{Utf8ToAnsi("Внимание сработало ограничение !|Извините , но Вы не можете "
                                                        "работать со списком в котором более ") +
                                             std::to_string(c.rowLimit) + Utf8ToAnsi(" фраз !\n\rОбратитесь к разработчику !")});
        }
    }
}

}  // namespace
