/*
 * Checks how the two reply texts edited in the exception form persist. Clicking EncartaButton1
 * writes them to the settings file in the fixture's folder, and they survive Restart. An edit
 * without that click changes only the running session's settings. Stored texts are ANSI, so
 * expectations go through Utf8ToAnsi.
 */
#include "BotWindowsFixture.h"

#include "app/ExceptionForm.h"
#include "app/FlatButton.h"
#include "app/MainForm.h"
#include "bot/BotSettings.h"
#include "common/TextCodec.h"

#include <QLineEdit>

namespace {

using ReplySettings = BotWindowsFixture;

TEST_F(ReplySettings, OkKeepsTheTextsInTheSettingsFileForTheNextRun)
{
    // A fresh folder must start from the default reply, so the later check proves the click wrote
    // the file.
    EXPECT_EQ(LoadBotSettings(Folder()).defaultReply, DefaultBotSettings().defaultReply) << "the first start";
    Main().N23Click();
    windows->exceptionfrm->RzEdit1->setText(QStringLiteral("Не понял"));
    windows->exceptionfrm->RzEdit2->setText(QStringLiteral("Привет, я бот"));
    Click(windows->exceptionfrm->EncartaButton1);
    // The file is read directly, not through the windows, matching how headless mode sees it.
    EXPECT_EQ(LoadBotSettings(Folder()).greeting, Utf8ToAnsi("Привет, я бот")) << "what headless mode reads";

    Restart();
    EXPECT_EQ(windows->exceptionfrm->RzEdit1->text(), QStringLiteral("Не понял"));
    EXPECT_EQ(Session().Settings().defaultReply, Utf8ToAnsi("Не понял"));
    EXPECT_EQ(Session().Settings().greeting, Utf8ToAnsi("Привет, я бот"));
}

TEST_F(ReplySettings, AnEditWithoutOkLastsForThisRunOnly)
{
    Main().N23Click();
    windows->exceptionfrm->RzEdit1->setText(QStringLiteral("Не понял"));
    // The edit reaches the live session at once, without any click.
    EXPECT_EQ(Session().Settings().defaultReply, Utf8ToAnsi("Не понял"));
    Restart();
    EXPECT_EQ(Session().Settings().defaultReply, DefaultBotSettings().defaultReply);
}

}  // namespace
