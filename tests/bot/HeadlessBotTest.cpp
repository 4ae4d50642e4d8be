/*
 * Runs the headless bot against a local OSCAR test server and checks what it does and writes: its
 * replies, its log lines on two streams, its finish status and its service-manager notifications.
 * The fixture accepts one account on the server, points the options at the server's login port and
 * a temporary data folder, and gives the bot two temporary stdio files, the first for progress
 * lines and the second for failures. A test adjusts the options, starts the bot, drives the
 * server, then waits for messages, lines or a finish status before comparing them.
 */
#include "bot/HeadlessBot.h"

#include "bot/BotSettings.h"
#include "common/TextCodec.h"
#include "support/NotifyListener.h"
#include "support/OscarTestServer.h"
#include "support/ScopedEnvironment.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

namespace parrox::test {
namespace {

namespace fs = std::filesystem;

// Flushes first so lines still in the stdio buffer are read too, and rewinds so each call returns
// everything written so far, not only what came since the last call.
std::string Contents(std::FILE* stream)
{
    std::fflush(stream);
    std::rewind(stream);
    std::string text;
    char chunk[4096];
    while (const size_t got = std::fread(chunk, 1, sizeof chunk, stream)) {
        text.append(chunk, got);
    }
    return text;
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

void WriteFile(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// A headless bot on a test server whose log lines go to two temporary files.
class Headless : public ::testing::Test {
protected:
    void SetUp() override
    {
        server.AcceptAccount(123456, "secret");
        options.server = ServerAddress{"127.0.0.1", server.LoginPort()};
        options.uin = 123456;
        options.password = "secret";
        options.headless = true;
        options.dataDir = dir.path().toStdString();
    }
    void StartBot()
    {
        // The callback records the bot's finish status; -1 means it has not finished yet, which
        // the tests wait on.
        bot = std::make_unique<HeadlessBot>(options, out.get(), err.get(), [this](int status) {
            finishedWith = status;
        });
        bot->Start();
        // Returns only once the server counts one ready client, so the tests drive a bot that has
        // signed on.
        ASSERT_TRUE(WaitUntil([&] { return server.ClientReadyCount() == 1; }));
    }
    fs::path Dir() const { return fs::path(dir.path().toStdString()); }

    OscarTestServer server;
    QTemporaryDir dir;
    CommandLineOptions options;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> out{std::tmpfile(), &std::fclose};
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> err{std::tmpfile(), &std::fclose};
    int finishedWith = -1;
    // Declared last, so it is destroyed first, before the streams it writes to, the data folder
    // and the server.
    std::unique_ptr<HeadlessBot> bot;
};

TEST_F(Headless, GreetsWithTheSettingsFileAndLogsTheAddition)
{
    // The settings file is written before the start; its greeting, in Windows-1251, is what a user
    // who adds the bot receives.
    ASSERT_TRUE(SaveBotSettings(Dir(), {"reply", Utf8ToAnsi("Добро пожаловать")}));
    StartBot();
    server.SendAddedYou(4242);
    ASSERT_TRUE(WaitUntil([&] { return server.TextMessageCount() == 1; }));
    EXPECT_EQ(server.TextMessages()[0].Text, Utf8ToAnsi("Добро пожаловать"));
    EXPECT_NE(Contents(out.get()).find(" UIN# 4242\n"), std::string::npos);
}

TEST_F(Headless, RowLimitBecomesALogLineAndTheMessageGoesUnanswered)
{
    PhraseTable table;
    // Rows 0 to 1001: the phrase at row 1001 lies past the thousand phrases the bot works with.
    table.SetRowCount(1002);
    table.SetCell(PhraseTable::PhraseColumn, 1001, "deep");
    table.SetCell(PhraseTable::ReplyColumn, 1001, "never sent");
    ASSERT_TRUE(table.Save(Dir()).saved);
    StartBot();
    server.SendChannel1Message(777, "deep");
    server.SendChannel1Message(777, "other");
    // "deep" was sent first, so had it been answered the single message would be "never sent"; the
    // default reply shows that only "other" got an answer.
    ASSERT_TRUE(WaitUntil([&] { return server.TextMessageCount() == 1; }));
    EXPECT_EQ(server.TextMessages()[0].Text, DefaultBotSettings().defaultReply);
    EXPECT_NE(Contents(out.get()).find(" Внимание сработало ограничение ! Извините , но Вы не можете работать со "
                                       "списком в котором более 1000 фраз !  Обратитесь к разработчику !\n"),
              std::string::npos);
}

// Without reconnect a lost session finishes the bot with StoppedStatus, and the failure goes only
// to the error stream.
TEST_F(Headless, LostSessionIsAnErrorLineAndEndsTheBotWithoutReconnect)
{
    StartBot();
    server.DropConnections();
    ASSERT_TRUE(WaitUntil([&] { return finishedWith != -1; }));
    EXPECT_EQ(finishedWith, HeadlessBot::StoppedStatus);
    EXPECT_NE(Contents(err.get()).find(" Не удалось установить подключение с сервером !\n"), std::string::npos);
    EXPECT_EQ(Contents(out.get()).find("Не удалось"), std::string::npos);
}

// Every line of a stream without its time stamp, which must be UTC.
std::vector<std::string> Texts(std::FILE* stream)
{
    // Every line must start with a UTC time stamp and one space; a line that does not is reported
    // but still kept. section(' ', 1) keeps everything after the first space, and empty parts are
    // skipped so the final line end adds no entry.
    const QRegularExpression stamp(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ "));
    std::vector<std::string> texts;
    for (const QString& line : QString::fromStdString(Contents(stream)).split('\n', Qt::SkipEmptyParts)) {
        EXPECT_TRUE(stamp.match(line).hasMatch()) << line.toStdString();
        texts.push_back(line.section(' ', 1).toStdString());
    }
    return texts;
}

TEST_F(Headless, LogsItsStartAFailureWithTheServerAndItsCauseAndTheStop)
{
    StartBot();
    server.DropConnections();
    ASSERT_TRUE(WaitUntil([&] { return finishedWith != -1; }));
    // Stop is still called, and succeeds, after the bot has finished by itself; its line is the
    // last on the progress stream.
    EXPECT_TRUE(bot->Stop());
    const std::string address = "127.0.0.1:" + std::to_string(server.LoginPort());
    EXPECT_EQ(Texts(out.get()), (std::vector<std::string>{
                                    "Parrox " PARROX_VERSION " запущен : сервер " + address +
                                        " , номер бота # 123456 , папка данных " + Dir().string(),
                                    "Бот успешно запущен ...", "Бот остановлен , база фраз не изменялась ."}));
    EXPECT_EQ(Texts(err.get()), (std::vector<std::string>{"Не удалось установить подключение с сервером !",
                                                          "Нет подключения к серверу " + address +
                                                              " : подключение не установлено или потеряно"}));
}

// The same run in English, with --reconnect waiting after the loss.
TEST_F(Headless, LogsInEnglishWhenAskedTo)
{
    // With reconnect the loss is not a finish: a line about signing on again appears instead, and
    // the bot stops only when Stop is called.
    options.language = InterfaceLanguage::English;
    options.reconnect = true;
    StartBot();
    server.SendAddedYou(4242);
    ASSERT_TRUE(WaitUntil([&] { return server.TextMessageCount() == 1; }));
    // No settings file was saved, so this is the bot's default English greeting.
    EXPECT_EQ(server.TextMessages()[0].Text,
              "Thanks for adding me to your contact list! I think you'll enjoy talking to me!");
    server.DropConnections();
    // Waits for the fourth line, the retry, so that it is written before Stop adds the fifth.
    ASSERT_TRUE(WaitUntil([&] { return Texts(out.get()).size() == 4; }));
    EXPECT_TRUE(bot->Stop());
    const std::string address = "127.0.0.1:" + std::to_string(server.LoginPort());
    const std::vector<std::string> lines = Texts(out.get());
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "Parrox " PARROX_VERSION " started: server " + address + ", bot UIN 123456, data folder " +
                            Dir().string());
    EXPECT_EQ(lines[1], "The bot has signed on...");
    EXPECT_EQ(lines[2], "Added the bot to a contact list: UIN# 4242");
    // Only the range of the wait, 4 to 6 seconds, is checked, not an exact value.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Signing on again in [4-6] s \\(attempt 1\\)\\.\\.\\.$"))
                    .match(QString::fromStdString(lines[3]))
                    .hasMatch())
        << lines[3];
    EXPECT_EQ(lines[4], "The bot stopped; the phrase base was not changed.");
    EXPECT_EQ(Texts(err.get()), (std::vector<std::string>{"Could not connect to the server!",
                                                          "No connection to the server " + address +
                                                              ": the connection could not be made or was lost"}));
}

TEST_F(Headless, AServerThatCannotBeReachedIsNamedInTheFailureLineWithItsProxy)
{
    // A loopback port where the test expects no server, so the sign-on fails before any server
    // takes part.
    options.server = ServerAddress{"127.0.0.1", 9};
    bot = std::make_unique<HeadlessBot>(options, out.get(), err.get(), [this](int status) { finishedWith = status; });
    bot->Start();
    ASSERT_TRUE(WaitUntil([&] { return finishedWith != -1; }));
    EXPECT_EQ(Texts(err.get()).back(), "Нет подключения к серверу 127.0.0.1:9 : подключение не установлено или потеряно");

    options.proxy = ParseProxySetting("socks5://bob@127.0.0.1:9");
    options.proxy->password = "proxy secret";
    finishedWith = -1;
    // The first bot is destroyed before the second is made, so only one runs at a time.
    bot.reset();
    bot = std::make_unique<HeadlessBot>(options, out.get(), err.get(), [this](int status) { finishedWith = status; });
    bot->Start();
    ASSERT_TRUE(WaitUntil([&] { return finishedWith != -1; }));
    EXPECT_EQ(Texts(err.get()).back(), "Нет подключения к серверу 127.0.0.1:9 через прокси socks5://bob@127.0.0.1:9 : "
                                       "подключение не установлено или потеряно");
    // "secret" is part of both the account password and the proxy password, so neither may appear
    // in either stream.
    EXPECT_EQ(Contents(out.get()).find("secret"), std::string::npos);
    EXPECT_EQ(Contents(err.get()).find("secret"), std::string::npos);
}

TEST_F(Headless, TheAdditionLineSaysWhatHappened)
{
    StartBot();
    server.SendAddedYou(4242);
    ASSERT_TRUE(WaitUntil([&] { return server.TextMessageCount() == 1; }));
    EXPECT_EQ(Texts(out.get()).back(), "Бота добавили в контакт лист : UIN# 4242");
}

// The first start leaves a base to edit; later runs write none that they did not change.
TEST_F(Headless, WritesTheFirstStartBaseAndNeverOverwritesTheOperatorsFiles)
{
    StartBot();
    // The first start finds no base and writes one: the header phrase and an empty row, each line
    // ended by CRLF.
    const std::string firstStart = ReadFile(Dir() / "f1.bt");
    EXPECT_EQ(firstStart, Utf8ToAnsi("Фраза:\r\n\r\n"));
    const std::string edited = Utf8ToAnsi("Фраза:\r\nhello\r\n");
    // The file is changed behind the running bot; since the bot changed nothing, its stop must
    // leave this edit in place.
    WriteFile(Dir() / "f1.bt", edited);
    EXPECT_TRUE(bot->Stop());
    bot.reset();
    EXPECT_EQ(ReadFile(Dir() / "f1.bt"), edited);
}

TEST_F(Headless, ARefusedLoginEndsWithItsOwnStatusWithOrWithoutReconnect)
{
    // A refusal ends the bot with RefusedStatus whether or not reconnect is asked for, so
    // reconnect does not retry a refused login.
    for (const bool reconnect : {false, true}) {
        SCOPED_TRACE(reconnect);
        options.reconnect = reconnect;
        options.password = "wrong";
        finishedWith = -1;
        bot = std::make_unique<HeadlessBot>(options, out.get(), err.get(), [this](int status) { finishedWith = status; });
        bot->Start();
        ASSERT_TRUE(WaitUntil([&] { return finishedWith != -1; }));
        EXPECT_EQ(finishedWith, HeadlessBot::RefusedStatus);
        EXPECT_NE(HeadlessBot::RefusedStatus, HeadlessBot::StoppedStatus);
        // The engine's own text of the refusal goes with the cause.
        const std::string failure = Texts(err.get()).back();
        // rfind from position 0 returns 0 only when the line starts with the text; what follows
        // the opening bracket is left unchecked.
        EXPECT_EQ(failure.rfind("Нет подключения к серверу 127.0.0.1:" + std::to_string(server.LoginPort()) +
                                    " : сервер не принял номер или пароль (",
                                0),
                  0u)
            << failure;
        EXPECT_EQ(failure.find("wrong"), std::string::npos) << "never the password";
        bot.reset();
    }
}

TEST_F(Headless, TellsTheServiceManagerWhereTheConnectionStands)
{
    NotifyListener manager;
    // NOTIFY_SOCKET points the bot's notifications at the listener for this test only, as in the
    // systemd notification protocol.
    const ScopedEnvironment environment({"WATCHDOG_USEC", "WATCHDOG_PID"}, {{"NOTIFY_SOCKET", manager.Name()}});
    options.reconnect = true;
    StartBot();
    const std::string ready = "READY=1\nSTATUS=signed on as 123456";
    ASSERT_TRUE(WaitUntil([&] { return manager.Received(ready); }));
    server.DropConnections();
    // Waits for the third message, the wait before signing on again, so that it is sent before
    // Stop adds STOPPING=1.
    ASSERT_TRUE(WaitUntil([&] { return manager.All().size() == 3; }));
    EXPECT_TRUE(bot->Stop());
    const std::vector<std::string>& all = manager.All();
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0], "STATUS=signing on as 123456 at 127.0.0.1:" + std::to_string(server.LoginPort()));
    EXPECT_EQ(all[1], ready);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^STATUS=waiting [4-6] s to sign on again$"))
                    .match(QString::fromStdString(all[2]))
                    .hasMatch())
        << all[2];
    EXPECT_EQ(all[3], "STOPPING=1");
}

}  // namespace
}  // namespace parrox::test
