#include "bot/HeadlessBot.h"

#include "bot/BotSettings.h"
#include "common/TextCodec.h"
#include "support/OscarTestServer.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdio>
#include <filesystem>
#include <memory>

namespace parrox::test {
namespace {

namespace fs = std::filesystem;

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
        bot = std::make_unique<HeadlessBot>(options, out.get(), err.get(), [this](int status) {
            finishedWith = status;
        });
        bot->Start();
        ASSERT_TRUE(WaitUntil([&] { return server.ClientReadyCount() == 1; }));
    }
    fs::path Dir() const { return fs::path(dir.path().toStdString()); }

    OscarTestServer server;
    QTemporaryDir dir;
    CommandLineOptions options;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> out{std::tmpfile(), &std::fclose};
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> err{std::tmpfile(), &std::fclose};
    int finishedWith = -1;
    std::unique_ptr<HeadlessBot> bot;
};

TEST_F(Headless, GreetsWithTheSettingsFileAndLogsTheAddition)
{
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
    table.SetRowCount(1002);
    table.SetCell(PhraseTable::PhraseColumn, 1001, "deep");
    table.SetCell(PhraseTable::ReplyColumn, 1001, "never sent");
    ASSERT_TRUE(table.Save(Dir()).saved);
    StartBot();
    server.SendChannel1Message(777, "deep");
    server.SendChannel1Message(777, "other");
    ASSERT_TRUE(WaitUntil([&] { return server.TextMessageCount() == 1; }));
    EXPECT_EQ(server.TextMessages()[0].Text, DefaultBotSettings().defaultReply);
    EXPECT_NE(Contents(out.get()).find(" Внимание сработало ограничение ! Извините , но Вы не можете работать со "
                                       "списком в котором более 1000 фраз !  Обратитесь к разработчику !\n"),
              std::string::npos);
}

TEST_F(Headless, LostSessionIsAnErrorLineAndEndsTheBotWithoutReconnect)
{
    StartBot();
    server.DropConnections();
    ASSERT_TRUE(WaitUntil([&] { return finishedWith != -1; }));
    EXPECT_EQ(finishedWith, HeadlessBot::StoppedStatus);
    EXPECT_NE(Contents(err.get()).find(" Не удалось установить подключение с сервером !\n"), std::string::npos);
    EXPECT_EQ(Contents(out.get()).find("Не удалось"), std::string::npos);
}

}  // namespace
}  // namespace parrox::test
