/*
 * Tests BotSession end to end against a local OSCAR test server and a temporary data folder. It
 * covers start-up from command-line options, the language and files the session writes, settings
 * saved and read again, the folder lock, sign-on, replies, reconnects and the changes a view
 * hears. FakeView records each view callback as text or an enum, so tests compare whole sequences.
 * The Session fixture registers the bot's account and points the options at the server. Each test
 * then calls Start, usually SignOn, and drives traffic through the server while polling with
 * WaitUntil.
 */
#include "bot/BotSession.h"

#include "bot/BotLog.h"
#include "bot/BotSessionView.h"
#include "bot/CommandLine.h"
#include "common/TextCodec.h"
#include "icq/ICQClient.h"
#include "support/LogCapture.h"
#include "support/OscarTestServer.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>

namespace parrox::test {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// Its decimal text "123456" is what Connection().uinText and the log lines are checked against.
constexpr uint32_t BotUin = 123456;
// The sender of every message that ReplyTo makes the server deliver.
constexpr uint32_t Stranger = 222222;

// Everything the session reports, without a widget.
class FakeView : public BotSessionView {
public:
    // The session hands the view ANSI-codepage text; it is stored as UTF-8 so tests can compare it
    // with UTF-8 literals.
    void AppendMainLog(const std::string& line) override { mainLog.push_back(AnsiToUtf8(line)); }
    void AppendAdditionsLog(const std::string& line) override { additionsLog.push_back(AnsiToUtf8(line)); }
    void SetCaption(const std::string& text) override { caption = AnsiToUtf8(text); }
    void ShowRowLimitBox(const std::string&, const std::string&) override {}
    void PhraseBaseLoading() override { loads.push_back("loading"); }
    void PhraseBaseLoaded(const PhraseBaseLoad& loaded) override
    {
        loads.push_back(loaded.whole ? "loaded" : "loaded, not whole");
    }
    void BotStopped(TSessionEnd reason) override { stops.push_back(reason); }
    void ConnectionChanged(const ConnectionChange& change) override
    {
        // Indexed by the stage value, so it relies on the stages being numbered 0 to 3 in this
        // order.
        static constexpr const char* Names[] = {"signing on", "signed on", "waiting", "ended"};
        stages.push_back(Names[change.stage]);
        if (change.stage == ConnectionChange::Ended) {
            ends.push_back(change.reason);
        }
    }
    void BotStateChanged(BotState state) override { states.push_back(state); }

    bool Logged(const std::string& start) const
    {
        // rfind from position 0 matches only at the start of a line, which makes this a prefix
        // test.
        return std::any_of(mainLog.begin(), mainLog.end(), [&](const std::string& l) { return l.rfind(start, 0) == 0; });
    }

    Lines mainLog;
    Lines additionsLog;
    Lines loads;
    std::string caption;
    std::vector<TSessionEnd> stops;
    Lines stages;
    std::vector<TSessionEnd> ends;
    std::vector<BotState> states;
};

// A session over a fresh data folder, started from a command line that names the test server.
class Session : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running.
        ASSERT_TRUE(folder.isValid());
        server.AcceptAccount(BotUin, "secret");
        options.dataDir = folder.path().toStdString();
        // LoginPort is the test server's port, so every sign-on goes to the local server.
        options.server = ServerAddress{"127.0.0.1", server.LoginPort()};
        options.uin = BotUin;
        options.password = "secret";
    }
    void TearDown() override
    {
        if (session) {
            // Detaches the view before the fixture's members are destroyed, as Stop does.
            session->SetView(nullptr);
        }
    }

    // Creates the session as a start-up does: the view first hears the load of the phrase base.
    void Start()
    {
        // The constructor already reads parrox.ini, as a session built without LoadPhraseBase has
        // its settings, so tests write their files before Start.
        session = std::make_unique<BotSession>(options);
        session->SetView(&view);
        // The view is attached before the load so that it records "loading" and then "loaded".
        session->LoadPhraseBase();
    }
    void SignOn(int ready = 1)
    {
        session->SignOn();
        // `ready` is the total of ready clients the server has seen in this test, so a second
        // sign-on passes 2.
        ASSERT_TRUE(WaitUntil([&] { return server.ClientReadyCount() == ready && session->Client().IsLoggedIn(); }));
    }
    // The text that answered `text`, sent as the `count`th message of the run.
    std::string ReplyTo(const std::string& text, size_t count)
    {
        // Replies are counted over the whole test: the first call passes 1 and each later call one
        // more. If the reply never arrives, the check fails without stopping the test and an empty
        // string comes back.
        server.SendChannel1Message(Stranger, text);
        EXPECT_TRUE(WaitUntil([&] { return server.TextMessages().size() >= count; })) << text;
        const auto texts = server.TextMessages();
        return texts.size() >= count ? AnsiToUtf8(texts[count - 1].Text) : std::string();
    }
    fs::path Folder() const { return fs::path(folder.path().toStdString()); }
    void WriteInFolder(const char* name, const std::string& text) const
    {
        // Binary mode writes the text's line endings unchanged, so \n and \r\n files stay
        // distinct.
        std::ofstream(Folder() / name, std::ios::binary) << text;
    }
    std::string ReadInFolder(const char* name) const
    {
        std::ifstream in(Folder() / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void Stop()
    {
        // Detach, then destroy, so the next Start opens the folder again as a fresh program would.
        session->SetView(nullptr);
        session.reset();
    }

    OscarTestServer server;
    QTemporaryDir folder;
    CommandLineOptions options;
    FakeView view;
    std::unique_ptr<BotSession> session;
};

TEST_F(Session, CommandLineSettingsReachTheClientAtStartAmongTheBotsOwn)
{
    // The parsed setting carries only the user; the proxy password is set separately.
    options.proxy = ParseProxySetting("socks5://bob@127.0.0.1:1080");
    options.proxy->password = "proxy secret";
    options.gateway = "gw.example";
    options.noDirect = true;
    Start();
    TICQClient& client = session->Client();
    EXPECT_EQ(client.UIN, BotUin);
    EXPECT_EQ(client.Password, "secret");
    EXPECT_EQ(client.ICQServer, "127.0.0.1");
    EXPECT_EQ(client.ICQPort, server.LoginPort());
    EXPECT_EQ(client.ProxyType, P_SOCKS5);
    EXPECT_EQ(client.ProxyHost, "127.0.0.1");
    EXPECT_EQ(client.ProxyPort, 1080);
    EXPECT_TRUE(client.ProxyAuth);
    EXPECT_EQ(client.ProxyUserID, "bob");
    EXPECT_EQ(client.ProxyPass, "proxy secret");
    EXPECT_EQ(client.ICQServerViaHTTP, "gw.example");
    EXPECT_TRUE(client.DisableDirectConnections);
    // uinText is the UIN written out in decimal.
    EXPECT_EQ(session->Connection().uinText, "123456");

    // Settings the command line does not name come from the bot itself: Russian error texts, plain
    // text, and its own sign-on and keep-alive limits.
    EXPECT_EQ(client.ErrorLanguage(), LANG_RU);
    EXPECT_TRUE(client.ConvertToPlaintext);
    EXPECT_EQ(client.SignOnLimit, BotSession::SignOnLimitSeconds);
    EXPECT_EQ(client.KeepAliveSeconds, BotSession::KeepAliveSeconds);
    // No reconnecting unless options.reconnect is set.
    EXPECT_FALSE(session->Reconnects());
}

// The typed settings replace the command line's whole: a login that works only with the new UIN
// and its own password, and the caption that shows the UIN as typed.
// The files of a first start in English are English; a later start in Russian reads them as they
// are and writes nothing new into them.
TEST_F(Session, AFirstStartInEnglishWritesEnglishFilesThatNoLaterStartRewrites)
{
    options.language = InterfaceLanguage::English;
    Start();
    EXPECT_EQ(session->Language(), InterfaceLanguage::English);
    EXPECT_EQ(session->Client().ErrorLanguage(), LANG_EN);
    ASSERT_TRUE(session->SavePhraseBase().saved);
    const std::string ini = ReadInFolder("parrox.ini");
    // The English defaults are written out in full, so a later start in another language finds
    // them instead of using its own defaults.
    EXPECT_NE(ini.find("\nDefaultReply=I'm smart, but not that smart :)\nGreeting=Thanks for adding me to your "
                       "contact list! I think you'll enjoy talking to me!\n"),
              std::string::npos)
        << ini;
    EXPECT_EQ(ini.find("[Interface]"), std::string::npos) << "the locale keeps its say";
    // The English headers of the phrase and reply files, with CRLF line ends.
    EXPECT_EQ(ReadInFolder("f1.bt"), "Phrase:\r\n\r\n");
    EXPECT_EQ(ReadInFolder("f2.bt"), "        Bot's reply:\r\n\r\n");
    Stop();

    // With no language on the command line the second start is Russian, yet it keeps the English
    // texts it finds.
    options.language.reset();
    Start();
    EXPECT_EQ(session->Language(), InterfaceLanguage::Russian);
    EXPECT_EQ(session->Client().ErrorLanguage(), LANG_RU);
    EXPECT_EQ(session->Settings().defaultReply, "I'm smart, but not that smart :)");
    EXPECT_EQ(session->Table().Cell(PhraseTable::PhraseColumn, 0), "Phrase:");
    ASSERT_TRUE(session->SavePhraseBase().saved);
    // Byte for byte the same: the save rewrote nothing in parrox.ini.
    EXPECT_EQ(ReadInFolder("parrox.ini"), ini);
    EXPECT_EQ(ReadInFolder("f1.bt").substr(0, 9), "Phrase:\r\n");
    EXPECT_EQ(ReadInFolder("f2.bt").substr(0, 22), "        Bot's reply:\r\n");
}

TEST_F(Session, ParroxIniChoosesTheLanguageTheCommandLineChoosesOverItAndASaveKeepsIt)
{
    // The Language key of [Interface] picks English when the command line names none.
    WriteInFolder("parrox.ini", "[Replies]\nGreeting=hi\n[Interface]\nLanguage=en\n");
    Start();
    EXPECT_EQ(session->Language(), InterfaceLanguage::English);
    EXPECT_EQ(session->Settings().defaultReply, "I'm smart, but not that smart :)") << "a missing key's default";
    EXPECT_EQ(session->Table().Cell(PhraseTable::PhraseColumn, 0), "Phrase:");
    Stop();

    // The command line wins over the file for this run only; the later save keeps Language=en in
    // the file.
    options.language = InterfaceLanguage::Russian;
    Start();
    EXPECT_EQ(session->Language(), InterfaceLanguage::Russian);
    EXPECT_EQ(session->Client().ErrorLanguage(), LANG_RU);
    ASSERT_TRUE(session->SaveSettings());
    EXPECT_NE(ReadInFolder("parrox.ini").find("Greeting=hi\n"), std::string::npos);
    EXPECT_NE(ReadInFolder("parrox.ini").find("\n[Interface]\nLanguage=en\n"), std::string::npos);
}

TEST_F(Session, SignOnWithTypedSettingsGivesTheClientThoseAndLogsInWithThem)
{
    constexpr uint32_t OtherUin = 777777;
    server.AcceptAccount(OtherUin, "other");
    // The typed settings reset this proxy, so P_NONE below shows the command line's proxy no
    // longer applies.
    options.proxy = ParseProxySetting("socks5://127.0.0.1:1");
    Start();
    ConnectionSettings typed = session->Connection();
    typed.uin = OtherUin;
    // uinText keeps the leading spaces as typed and the caption shows them, while uin carries the
    // number.
    typed.uinText = "  777777";
    typed.password = "other";
    typed.proxy.reset();
    session->SignOn(typed);

    ASSERT_TRUE(WaitUntil([&] { return server.ClientReadyCount() == 1 && session->Client().IsLoggedIn(); }));
    EXPECT_EQ(session->Client().UIN, OtherUin);
    EXPECT_EQ(session->Client().ProxyType, P_NONE);
    EXPECT_EQ(session->Connection().uinText, "  777777");
    EXPECT_EQ(view.caption, "Parrox by " PARROX_WEB_ADDRESS "   Номер бота #   777777");
    // No stop: the login under the other account succeeded.
    EXPECT_TRUE(view.stops.empty());
}

TEST_F(Session, RepliesAndTheGreetingAreTheSettingsValuesOfTheMoment)
{
    WriteInFolder("parrox.ini", "[Replies]\nDefaultReply=Не знаю\nGreeting=Привет\n");
    Start();
    ASSERT_NO_FATAL_FAILURE(SignOn());
    EXPECT_EQ(ReplyTo("what?", 1), "Не знаю");

    BotSettings edited = session->Settings();
    // Settings hold ANSI text, so UTF-8 literals are converted before they are set.
    edited.defaultReply = Utf8ToAnsi("Спросите позже");
    session->SetSettings(edited);
    EXPECT_EQ(ReplyTo("and now?", 2), "Спросите позже");
    EXPECT_EQ(AnsiToUtf8(LoadBotSettings(Folder()).defaultReply), "Не знаю") << "kept in the file until saved";

    // A contact adding the bot gets the greeting as the third message of the run, and the
    // additions log names its UIN.
    server.SendAddedYou(333333);
    ASSERT_TRUE(WaitUntil([&] { return server.TextMessages().size() == 3; }));
    EXPECT_EQ(AnsiToUtf8(server.TextMessages()[2].Text), "Привет");
    EXPECT_EQ(view.additionsLog, Lines{"UIN# 333333"});
}

// A message sent while the bot was off is answered at its sign-on, and not again at the next start.
TEST_F(Session, StoredMessagesAreAnsweredOnceWhenParroxIniAsksForIt)
{
    WriteInFolder("parrox.ini", "[Replies]\nDefaultReply=Не знаю\nAnswerStoredMessages=true\n");
    // A message the server holds for later delivery, sent by the stranger.
    server.StoreMessage({Stranger, 2026, 12, 31, 23, 59, 1, "while you were away"});
    Start();
    ASSERT_NO_FATAL_FAILURE(SignOn());
    // Waits for both the reply and the server dropping the stored message.
    ASSERT_TRUE(WaitUntil([&] { return server.TextMessages().size() == 1 && server.StoredMessageCount() == 0; }));
    EXPECT_EQ(AnsiToUtf8(server.TextMessages()[0].Text), "Не знаю");
    EXPECT_TRUE(view.Logged("MSG: while you were away"));

    // Restarts on the same folder and server; the main log is cleared so the check below sees the
    // second run only.
    session->SetView(nullptr);
    session.reset();
    view.mainLog.clear();
    Start();
    // The second login is the server's second ready client.
    ASSERT_NO_FATAL_FAILURE(SignOn(2));
    EXPECT_EQ(ReplyTo("live", 2), "Не знаю");
    EXPECT_FALSE(view.Logged("MSG: while you were away"));
}

// The row limit of parrox.ini: 0 answers a match in any row.
TEST_F(Session, RowLimitZeroFromParroxIniAnswersEveryRow)
{
    // With RowLimit=0 no row lies beyond the limit.
    WriteInFolder("parrox.ini", "[Replies]\nRowLimit=0\n");
    std::string phrases = "Фраза:\n";
    std::string replies = "Ответ:\n";
    // 1500 data rows follow the header row; the header counts too, so cnt.bt says 1501.
    for (int row = 1; row <= 1500; ++row) {
        phrases += "phrase " + std::to_string(row) + "\n";
        replies += "reply " + std::to_string(row) + "\n";
    }
    WriteInFolder("cnt.bt", "1501");
    WriteInFolder("f1.bt", phrases);
    WriteInFolder("f2.bt", replies);
    Start();
    EXPECT_EQ(session->Settings().rowLimit, 0);
    ASSERT_NO_FATAL_FAILURE(SignOn());
    // Matching ignores case, so the upper-case text finds row 1500.
    EXPECT_EQ(ReplyTo("PHRASE 1500", 1), "reply 1500");
}

TEST_F(Session, SavedSettingsAreWhatParroxIniHoldsAndTheNextStartReads)
{
    Start();
    EXPECT_TRUE(fs::exists(Folder() / "parrox.ini")) << "written with the defaults at the first start";
    EXPECT_EQ(session->Settings().defaultReply, DefaultBotSettings().defaultReply);
    // The default reply and then the greeting, the order the checks below read them in.
    const BotSettings edited{Utf8ToAnsi("Не понял"), Utf8ToAnsi("Привет, я бот")};
    session->SetSettings(edited);
    ASSERT_TRUE(session->SaveSettings());

    EXPECT_EQ(LoadBotSettings(Folder()).defaultReply, edited.defaultReply);
    session->SetView(nullptr);
    session.reset();
    // A fresh session on the same folder has the saved settings without LoadPhraseBase.
    const BotSession next(options);
    EXPECT_EQ(next.Settings().defaultReply, edited.defaultReply);
    EXPECT_EQ(next.Settings().greeting, edited.greeting);
}

TEST_F(Session, ASaveOfTheSettingsThatFailsIsAWarningAndTheValuesLastForTheRun)
{
    // A directory where parrox.ini should be makes writing the file fail.
    fs::create_directory(Folder() / "parrox.ini");
    Start();
    // Turns on the parrox.bot category, warnings included, for the rest of the test.
    const LogCapture log("parrox.bot=true");
    BotSettings edited = session->Settings();
    edited.greeting = "hi";
    session->SetSettings(edited);
    EXPECT_FALSE(session->SaveSettings());
    // The edit stays in force for the run even though it was not saved.
    EXPECT_EQ(session->Settings().greeting, "hi");
    EXPECT_TRUE(log.Has(QtWarningMsg, "parrox.ini could not be written")) << log.All();
}

TEST_F(Session, TheDataFolderIsChosenOnceAndHoldsEveryFile)
{
    // A relative path, which the session must turn into an absolute one.
    options.dataDir = fs::relative(Folder(), fs::current_path()).string();
    Start();
    EXPECT_TRUE(session->DataDirectory().is_absolute());
    EXPECT_TRUE(fs::equivalent(session->DataDirectory(), Folder()));
    EXPECT_EQ(view.loads, (Lines{"loading", "loaded"}));

    // Row 1 is the first row after the header.
    session->Table().SetCell(PhraseTable::PhraseColumn, 1, "hello");
    ASSERT_TRUE(session->SavePhraseBase().saved);
    EXPECT_TRUE(fs::exists(Folder() / "cnt.bt"));
    EXPECT_TRUE(fs::exists(Folder() / "parrox.ini"));

    session->SetView(nullptr);
    session.reset();
    Start();
    // Find returns the row after a restart, whatever the case of the text.
    EXPECT_EQ(session->Table().Find("HELLO"), 1);
}

// The folder of a running program is left alone by a second one, which is to end at once.
TEST_F(Session, ASecondSessionOnAFolderInUseReadsAndWritesNothingThere)
{
    WriteInFolder("parrox.ini", "[Replies]\nGreeting=kept\n");
    Start();
    EXPECT_TRUE(session->HoldsDataFolder());
    // A temporary file handed to the second session and closed with fclose when the test ends.
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> err{std::tmpfile(), &std::fclose};
    BotSession second(options, err.get());
    FakeView secondView;
    second.SetView(&secondView);

    EXPECT_FALSE(second.HoldsDataFolder());
    // Only the fixed middle of the message is checked.
    EXPECT_NE(second.DataFolderProblem().find(" is in use by "), std::string::npos) << second.DataFolderProblem();
    EXPECT_EQ(second.Settings().greeting, DefaultBotSettings().greeting) << "parrox.ini is not read";
    second.LoadPhraseBase();
    // No load is reported, because the second session reads no phrase base.
    EXPECT_TRUE(secondView.loads.empty());
    second.Table().SetCell(PhraseTable::PhraseColumn, 1, "second");
    EXPECT_FALSE(second.SavePhraseBase().saved);
    EXPECT_FALSE(second.SaveSettings());
    // The first session never saved, so the missing file shows that the second one wrote none.
    EXPECT_FALSE(fs::exists(Folder() / "cnt.bt"));
    EXPECT_EQ(LoadBotSettings(Folder()).greeting, "kept");
    // secondView is declared after `second` and so is destroyed first; detaching keeps `second`
    // from holding a dangling view.
    second.SetView(nullptr);
}

TEST_F(Session, ABaseNotReadWholeIsToldToTheViewAfterTheLoad)
{
    // An f2.bt alone, without its phrase file and count.
    WriteInFolder("f2.bt", "H\r\nA\r\n");
    Start();
    EXPECT_EQ(view.loads, (Lines{"loading", "loaded, not whole"}));
}

TEST_F(Session, WithoutReconnectEveryEndStopsTheBotWithItsReason)
{
    Start();
    ASSERT_NO_FATAL_FAILURE(SignOn());
    // Without reconnect, a dropped connection ends the run with END_CONNECTION_LOST.
    server.DropConnections();
    ASSERT_TRUE(WaitUntil([&] { return !view.stops.empty(); }));
    EXPECT_EQ(view.stops, std::vector<TSessionEnd>{END_CONNECTION_LOST});
    EXPECT_EQ(view.mainLog.back(), "Не удалось установить подключение с сервером !") << "logged before the stop";

    ConnectionSettings wrong = session->Connection();
    wrong.password = "wrong";
    // A sign-on with a wrong password is refused and becomes the second stop.
    session->SignOn(wrong);
    ASSERT_TRUE(WaitUntil([&] { return view.stops.size() == 2; }));
    EXPECT_EQ(view.stops[1], END_LOGIN_REFUSED);
}

TEST_F(Session, WithReconnectOnlyARefusedLoginStopsTheBot)
{
    options.reconnect = true;
    Start();
    EXPECT_TRUE(session->Reconnects());
    ASSERT_NO_FATAL_FAILURE(SignOn());
    server.DropConnections();
    // The retry only shows in the log; no stop reaches the view.
    ASSERT_TRUE(WaitUntil([&] { return view.Logged("Повторное подключение через "); }));
    EXPECT_TRUE(view.stops.empty());

    ConnectionSettings wrong = session->Connection();
    wrong.password = "wrong";
    session->SignOn(wrong);
    ASSERT_TRUE(WaitUntil([&] { return !view.stops.empty(); }));
    EXPECT_EQ(view.stops, std::vector<TSessionEnd>{END_LOGIN_REFUSED});
    EXPECT_TRUE(view.Logged("Сервер не принял номер или пароль"));
}

// Waiting for --reconnect is a state of its own; a refused login ends it, as it ends the retries.
TEST_F(Session, TheViewHearsEveryChangeOfWhereTheBotStandsWithTheServer)
{
    options.reconnect = true;
    Start();
    EXPECT_EQ(session->State(), BotState::Off);
    ASSERT_NO_FATAL_FAILURE(SignOn());
    EXPECT_EQ(session->State(), BotState::SignedOn);
    server.DropConnections();
    ASSERT_TRUE(WaitUntil([&] { return session->State() == BotState::WaitingToSignOnAgain; }));

    ConnectionSettings wrong = session->Connection();
    wrong.password = "wrong";
    session->SignOn(wrong);
    // SignOn sets SigningOn at once, before the server answers.
    EXPECT_EQ(session->State(), BotState::SigningOn);
    ASSERT_TRUE(WaitUntil([&] { return session->State() == BotState::Off; }));
    // The first Off is not in the list: only changes are reported, and the session starts Off.
    EXPECT_EQ(view.states, (std::vector<BotState>{BotState::SigningOn, BotState::SignedOn, BotState::WaitingToSignOnAgain,
                                                  BotState::SigningOn, BotState::Off}));
}

TEST_F(Session, TheBotLogTellsItsDecisionsAndNeverAPassword)
{
    // The category is off until a test turns it on.
    EXPECT_FALSE(lcBot().isDebugEnabled());
    EXPECT_FALSE(lcBot().isWarningEnabled());
    const LogCapture log("parrox.bot=true");
    options.proxy = ParseProxySetting("socks5://bob@127.0.0.1:1");
    options.proxy->password = "proxy secret";
    Start();
    session->SignOn();
    ASSERT_TRUE(WaitUntil([&] { return !view.stops.empty(); }));
    ConnectionSettings direct = session->Connection();
    direct.proxy.reset();
    session->SignOn(direct);
    ASSERT_TRUE(WaitUntil([&] { return session->Client().IsLoggedIn(); }));
    session->Table().SetCell(PhraseTable::PhraseColumn, 1, "hello");
    ReplyTo("hello", 1);
    ReplyTo("what?", 2);

    const std::string port = std::to_string(server.LoginPort());
    // The proxy is logged with its user but not its password.
    EXPECT_TRUE(log.Has(QtDebugMsg, "signing on as 123456 at 127.0.0.1:" + port + " through socks5://bob@127.0.0.1:1"))
        << log.All();
    EXPECT_TRUE(log.Has(QtDebugMsg, "signing on as 123456 at 127.0.0.1:" + port + " through no proxy")) << log.All();
    EXPECT_TRUE(log.Has(QtDebugMsg, "the bot stops: connection lost")) << log.All();
    EXPECT_TRUE(log.Has(QtDebugMsg, "reply to 222222 from row 1")) << log.All();
    EXPECT_TRUE(log.Has(QtDebugMsg, "reply to 222222 with the default reply")) << log.All();
    // Both the account password and the proxy password contain "secret", so one search covers
    // both.
    EXPECT_EQ(log.All().find("secret"), std::string::npos) << log.All();
}

// The server's notice is told in words in the bot's log, before the line of the failed
// connection: another client on the bot's UIN, or the notice's code.
TEST_F(Session, TheServersDisconnectNoticeIsLoggedInWords)
{
    struct Case {
        uint16_t code;
        const char* line;
        TSessionEnd end;
    };
    const Case cases[] = {
        {1, "Сервер закрыл подключение : с этим номером подключился другой клиент !", END_SIGNED_ON_ELSEWHERE},
        {2, "Сервер закрыл подключение (код 2) !", END_SERVER_NOTICE},
    };
    Start();
    // Counts the sign-ons, because the server's ready count keeps growing over the loop.
    int ready = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        view.mainLog.clear();
        ASSERT_NO_FATAL_FAILURE(SignOn(++ready));
        server.SendDisconnectNotice(c.code, "Bye");
        // Each notice stops the bot once, so the stop count equals the number of sign-ons so far.
        ASSERT_TRUE(WaitUntil([&] { return view.stops.size() == static_cast<size_t>(ready); }));
        EXPECT_EQ(view.stops.back(), c.end);
        // The notice line lies between the start line and the failed-connection line.
        EXPECT_EQ(view.mainLog, (Lines{"Бот успешно запущен ...", c.line, "Не удалось установить подключение с сервером !"}));
    }
}

TEST_F(Session, TheViewHearsWhereTheConnectionStands)
{
    options.reconnect = true;
    Start();
    ASSERT_NO_FATAL_FAILURE(SignOn());
    server.DropConnections();
    ASSERT_TRUE(WaitUntil([&] { return view.stages.size() == 4; }));
    // Under --reconnect an end is reported before the wait that follows it.
    EXPECT_EQ(view.stages, (Lines{"signing on", "signed on", "ended", "waiting"}));
    EXPECT_EQ(view.ends, std::vector<TSessionEnd>{END_CONNECTION_LOST});

    ConnectionSettings wrong = session->Connection();
    wrong.password = "wrong";
    session->SignOn(wrong);
    ASSERT_TRUE(WaitUntil([&] { return !view.stops.empty(); }));
    // A refused login ends without a new wait.
    EXPECT_EQ(view.stages, (Lines{"signing on", "signed on", "ended", "waiting", "signing on", "ended"}));
    EXPECT_EQ(view.ends, (std::vector<TSessionEnd>{END_CONNECTION_LOST, END_LOGIN_REFUSED}));
}

// A reload reads the files again into the table in use only when they were read whole; a base
// that is not is left where it is, as the operator may be between two edits.
TEST_F(Session, AReloadTakesOnlyABaseReadWholeAndMovesNothingAside)
{
    // The .bt files are in the ANSI codepage with CRLF lines.
    const std::string header = Utf8ToAnsi("Фраза:\r\n");
    const std::string replyHeader = Utf8ToAnsi("        Ответ бота :\r\n");
    WriteInFolder("cnt.bt", "2");
    WriteInFolder("f1.bt", header + "old\r\n");
    WriteInFolder("f2.bt", replyHeader + "old reply\r\n");
    Start();
    ASSERT_NO_FATAL_FAILURE(SignOn());
    EXPECT_EQ(ReplyTo("old", 1), "old reply");

    // f1.bt gains a row while cnt.bt still says 2, as in the middle of an edit.
    WriteInFolder("f1.bt", header + "old\r\nnew\r\n");
    WriteInFolder("parrox.ini", "[Replies]\nDefaultReply=reread\n");
    const PhraseBaseLoad halfEdited = session->ReloadFiles();
    EXPECT_FALSE(halfEdited.whole);
    EXPECT_EQ(halfEdited.problem, "f1.bt holds 3 lines, cnt.bt says 2");
    // The old table is still the one answering.
    EXPECT_EQ(ReplyTo("old", 2), "old reply");
    EXPECT_EQ(ReplyTo("new", 3), "reread") << "parrox.ini is read all the same";
    // Nothing is moved aside: the half-edited f1.bt stays in place.
    EXPECT_TRUE(fs::exists(Folder() / "f1.bt"));
    EXPECT_EQ(view.loads, (Lines{"loading", "loaded"})) << "the table stayed";

    // cnt.bt and f2.bt now agree with f1.bt, so the next reload is whole.
    WriteInFolder("cnt.bt", "3");
    WriteInFolder("f2.bt", replyHeader + "old reply\r\nnew reply\r\n");
    const PhraseBaseLoad edited = session->ReloadFiles();
    EXPECT_TRUE(edited.whole);
    EXPECT_EQ(ReplyTo("new", 4), "new reply");
    // A table just loaded counts as unchanged.
    EXPECT_FALSE(session->Table().Changed());
    EXPECT_EQ(view.loads, (Lines{"loading", "loaded", "loading", "loaded"}));
    EXPECT_EQ(server.ClientReadyCount(), 1) << "no new login";

    // With all three files gone the reload cannot be whole, and the table in use stays.
    for (const char* name : {"cnt.bt", "f1.bt", "f2.bt"}) {
        fs::remove(Folder() / name);
    }
    EXPECT_FALSE(session->ReloadFiles().whole) << "no base is no base to take";
    // The previous table still answers.
    EXPECT_EQ(ReplyTo("new", 5), "new reply");
}

}  // namespace
}  // namespace parrox::test
