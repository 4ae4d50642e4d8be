/*
 * Tests how the bot's settings text is parsed, written and kept in a folder. ParseBotSettings
 * turns INI-style text into a BotSettings, keeps DefaultBotSettings for anything absent, and logs
 * a warning on the parrox.bot category for each thing it passes over. FormatBotSettings writes
 * text that parses back to the same values. LoadBotSettings reads parrox.ini from a folder and
 * writes the defaults there when the file is absent; SaveBotSettings and ReadInterfaceLanguage use
 * the same file. Warnings can be seen only while a LogCapture turns the category on, so every case
 * that checks them makes its own capture.
 */
#include "bot/BotSettings.h"

#include "bot/BotLog.h"
#include "bot/Translation.h"
#include "common/TextCodec.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Reads the file as raw bytes, so that comparing it with FormatBotSettings output also checks the
// line endings.
std::string ReadBytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The settings functions take a std::filesystem path, while QTemporaryDir gives a QString.
fs::path DirOf(const QTemporaryDir& dir)
{
    return fs::path(dir.path().toStdString());
}

TEST(BotSettings, DefaultsAreTheProgramsStartTexts)
{
    const BotSettings defaults = DefaultBotSettings();
    // The expected texts pass through Utf8ToAnsi because the settings hold text in that encoding,
    // while the literals in this source are UTF-8.
    EXPECT_EQ(defaults.defaultReply, Utf8ToAnsi("Я умный , но не настолько :)"));
    EXPECT_EQ(defaults.greeting,
              Utf8ToAnsi("Спасибо что меня добавили в контакт лист ! Думаю Вам будет приятно со мной общаться !"));
}

TEST(BotSettings, ParsesKeysAndSkipsEverythingElse)
{
    struct Case {
        const char* text;
        const char* defaultReply;  // UTF-8; nullptr: the default
        const char* greeting;
    };
    // Case by case: empty text keeps both defaults. A [Replies] heading is accepted. Blanks around
    // keys and values and a trailing CR are dropped, and an empty value gives an empty greeting,
    // not the default. Lines starting with # or ;, unknown keys and a heading that contains '='
    // change nothing. A line without '=' or with an empty key is skipped. The value is split at
    // the first '=' only, so "a=b" stays whole. For a repeated key the last one wins.
    const Case cases[] = {
        {"", nullptr, nullptr},
        {"[Replies]\nDefaultReply=Нет, не знаю\nGreeting=Привет\n", "Нет, не знаю", "Привет"},
        {"DefaultReply = with blanks  \r\nGreeting=\r\n", "with blanks", ""},
        {"# DefaultReply=comment\n; Greeting=comment\nUnknown=x\n[Greeting=heading]\n", nullptr, nullptr},
        {"no equals sign\n=empty key\nGreeting=a=b", nullptr, "a=b"},
        {"DefaultReply=first\nDefaultReply=last", "last", nullptr},
    };
    const BotSettings defaults = DefaultBotSettings();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const BotSettings settings = ParseBotSettings(c.text);
        // A null expectation means the field must still equal the default.
        EXPECT_EQ(settings.defaultReply, c.defaultReply ? Utf8ToAnsi(c.defaultReply) : defaults.defaultReply);
        EXPECT_EQ(settings.greeting, c.greeting ? Utf8ToAnsi(c.greeting) : defaults.greeting);
    }
}

TEST(BotSettings, ReadsWhetherStoredMessagesAreAnsweredAndTheRowLimit)
{
    struct Case {
        const char* text;
        bool answerStoredMessages;
        int rowLimit;
        const char* warning;  // nullptr: none
    };
    // The defaults are false and 1000. "TRUE" with blanks counts as true, RowLimit 0 is accepted,
    // and a later repeat overrides an earlier one. "yes", an empty value, a negative number, a
    // non-number and a number past the int range fall back to the default, and each gives a
    // warning. The expected text for the empty value and the overflowing number leaves out the
    // quoted-value part.
    const Case cases[] = {
        {"", false, 1000, nullptr},
        {"[Replies]\nAnswerStoredMessages=true\nRowLimit=0\n", true, 0, nullptr},
        {"AnswerStoredMessages = TRUE \r\nRowLimit = 250000\r\n", true, 250000, nullptr},
        {"AnswerStoredMessages=true\nAnswerStoredMessages=false\nRowLimit=5", false, 5, nullptr},
        {"AnswerStoredMessages=yes", false, 1000,
         "the value \"yes\" of \"AnswerStoredMessages\" is passed over, it reads as false"},
        {"AnswerStoredMessages=", false, 1000, "of \"AnswerStoredMessages\" is passed over, it reads as false"},
        {"RowLimit=-1", false, 1000, "the value \"-1\" of \"RowLimit\" is passed over, it reads as 1000"},
        {"RowLimit=many", false, 1000, "the value \"many\" of \"RowLimit\" is passed over, it reads as 1000"},
        {"RowLimit=99999999999", false, 1000, "of \"RowLimit\" is passed over, it reads as 1000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A fresh capture for each case, so the check that nothing was logged sees only this
        // case's parse.
        const parrox::test::LogCapture log("parrox.bot=true");
        const BotSettings settings = ParseBotSettings(c.text);
        EXPECT_EQ(settings.answerStoredMessages, c.answerStoredMessages);
        EXPECT_EQ(settings.rowLimit, c.rowLimit);
        if (c.warning) {
            EXPECT_TRUE(log.Has(QtWarningMsg, c.warning)) << log.All();
        } else {
            EXPECT_EQ(log.All(), "");
        }
    }
    EXPECT_FALSE(DefaultBotSettings().answerStoredMessages);
    EXPECT_EQ(DefaultBotSettings().rowLimit, 1000);
}

TEST(BotSettings, FormattedTextReadsBackAndKeepsEachReplyOnOneLine)
{
    // Aggregate order as used here and below: defaultReply, greeting, answerStoredMessages,
    // rowLimit.
    const BotSettings written{Utf8ToAnsi("Ответ\r\nв две строки"), Utf8ToAnsi("Привет !")};
    const std::string text = FormatBotSettings(written);
    // The CR LF inside the reply is written as two spaces, so the reply stays on one line. Reading
    // it back therefore gives the two-space text, not the original line break.
    EXPECT_NE(text.find("DefaultReply=Ответ  в две строки\n"), std::string::npos);
    const BotSettings read = ParseBotSettings(text);
    EXPECT_EQ(read.defaultReply, Utf8ToAnsi("Ответ  в две строки"));
    EXPECT_EQ(read.greeting, written.greeting);

    const BotSettings switched{"a", "b", true, 0};
    // The exact layout: a comment line, the [Replies] heading, then the four keys in a fixed
    // order, each ending in LF only.
    EXPECT_EQ(FormatBotSettings(switched),
              "# Parrox bot settings (UTF-8). The replies are single lines.\n[Replies]\nDefaultReply=a\nGreeting=b\n"
              "AnswerStoredMessages=true\nRowLimit=0\n");
    EXPECT_TRUE(ParseBotSettings(FormatBotSettings(switched)).answerStoredMessages);
    EXPECT_EQ(ParseBotSettings(FormatBotSettings(switched)).rowLimit, 0);
}

TEST(BotSettings, TheInterfaceLanguageIsReadUnderItsHeadingAndWrittenOnlyWhenSet)
{
    struct Case {
        const char* text;
        std::optional<InterfaceLanguage> language;
        const char* warning;  // nullptr: none
    };
    // The language is read only under [Interface]: "en" and "ru" are accepted with blanks trimmed.
    // An empty value gives no language without a warning, while an unknown code such as "de" gives
    // none with a warning.
    const Case cases[] = {
        {"[Replies]\nGreeting=hi\n", std::nullopt, nullptr},
        {"[Interface]\nLanguage=en\n", InterfaceLanguage::English, nullptr},
        {"[Interface]\nLanguage = ru \r\n", InterfaceLanguage::Russian, nullptr},
        {"[Interface]\nLanguage=\n", std::nullopt, nullptr},
        {"[Interface]\nLanguage=de\n", std::nullopt,
         "the value \"de\" of \"Language\" is passed over, it reads as the locale's language"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const parrox::test::LogCapture log("parrox.bot=true");
        EXPECT_EQ(ParseBotSettings(c.text).language, c.language);
        if (c.warning) {
            EXPECT_TRUE(log.Has(QtWarningMsg, c.warning)) << log.All();
        } else {
            EXPECT_EQ(log.All(), "");
        }
    }

    BotSettings english = DefaultBotSettings();
    english.language = InterfaceLanguage::English;
    const std::string text = FormatBotSettings(english);
    // The [Interface] section is written after RowLimit, and only when a language is set (checked
    // on the next lines).
    EXPECT_EQ(text.substr(text.find("RowLimit=")), "RowLimit=1000\n[Interface]\nLanguage=en\n");
    EXPECT_EQ(ParseBotSettings(text).language, InterfaceLanguage::English);
    EXPECT_EQ(FormatBotSettings(DefaultBotSettings()).find("[Interface]"), std::string::npos);

    QTemporaryDir dir;
    // With no parrox.ini, ReadInterfaceLanguage gives no language and, unlike LoadBotSettings,
    // creates no file.
    EXPECT_EQ(ReadInterfaceLanguage(DirOf(dir)), std::nullopt);
    EXPECT_FALSE(fs::exists(DirOf(dir) / "parrox.ini")) << "nothing is written";
    ASSERT_TRUE(SaveBotSettings(DirOf(dir), english));
    EXPECT_EQ(ReadInterfaceLanguage(DirOf(dir)), InterfaceLanguage::English);
}

TEST(BotSettings, FirstLoadWritesTheDefaultsInTheInterfaceLanguage)
{
    // While this English translation exists, the first load writes the defaults in English instead
    // of the texts DefaultBotSettings gives in the first test.
    const InterfaceTranslation english(InterfaceLanguage::English);
    QTemporaryDir dir;
    const BotSettings first = LoadBotSettings(DirOf(dir));
    EXPECT_EQ(first.defaultReply, "I'm smart, but not that smart :)");
    EXPECT_EQ(first.greeting, "Thanks for adding me to your contact list! I think you'll enjoy talking to me!");
    // The file written on first load is exactly the formatted form of what was loaded.
    EXPECT_EQ(ReadBytes(DirOf(dir) / "parrox.ini"), FormatBotSettings(first));
}

TEST(BotSettings, FirstLoadWritesTheDefaultsAndLaterLoadsReadTheFile)
{
    QTemporaryDir dir;
    const fs::path file = DirOf(dir) / "parrox.ini";
    const BotSettings first = LoadBotSettings(DirOf(dir));
    EXPECT_EQ(first.defaultReply, DefaultBotSettings().defaultReply);
    EXPECT_EQ(ReadBytes(file), FormatBotSettings(DefaultBotSettings()));

    // Once parrox.ini exists, a load reads it instead of writing the defaults again.
    ASSERT_TRUE(SaveBotSettings(DirOf(dir), {"hello", "welcome"}));
    const BotSettings later = LoadBotSettings(DirOf(dir));
    EXPECT_EQ(later.defaultReply, "hello");
    EXPECT_EQ(later.greeting, "welcome");
}

TEST(BotSettings, UnwritableFolderGivesTheDefaults)
{
    // Root ignores permission bits, so the chmod below would not make the folder unwritable.
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root writes into any folder";
    }
    QTemporaryDir dir;
    // 0500 leaves the owner read and search rights only. LoadBotSettings cannot create parrox.ini,
    // yet it returns the defaults rather than failing. The mode is set back to 0700 afterwards so
    // that QTemporaryDir can remove the folder.
    ASSERT_EQ(::chmod(dir.path().toLocal8Bit().constData(), 0500), 0);
    const BotSettings settings = LoadBotSettings(DirOf(dir));
    EXPECT_EQ(settings.greeting, DefaultBotSettings().greeting);
    EXPECT_FALSE(fs::exists(DirOf(dir) / "parrox.ini"));
    ::chmod(dir.path().toLocal8Bit().constData(), 0700);
}

// The bot's log is off by default; turned on, it says what the settings file had that was not used.
TEST(BotSettings, WhatIsPassedOverIsAWarningOfTheBotsLog)
{
    // The category is off until a LogCapture turns it on.
    EXPECT_FALSE(lcBot().isWarningEnabled());
    const parrox::test::LogCapture log("parrox.bot=true");
    // The misspelled key is reported as unknown, but the commented-out line is not.
    ParseBotSettings("[Replies]\nGreting=typo\n# Comment=x\n");
    EXPECT_TRUE(log.Has(QtWarningMsg, "the unknown key \"Greting\" is passed over")) << log.All();
    EXPECT_FALSE(log.Has(QtWarningMsg, "Comment")) << "comments and headings are no keys";

    QTemporaryDir dir;
    // The Greeting line followed by 64 KiB of '#' makes the file longer than 65536 bytes. Only the
    // first 65536 bytes are parsed, so the greeting is still read and the rest earns a warning.
    std::ofstream(DirOf(dir) / "parrox.ini") << "Greeting=hi\n" << std::string(64 * 1024, '#');
    EXPECT_EQ(LoadBotSettings(DirOf(dir)).greeting, "hi");
    EXPECT_TRUE(log.Has(QtWarningMsg, "what follows its first 65536 bytes is passed over")) << log.All();

    fs::create_directory(DirOf(dir) / "unreadable");
    // A folder named parrox.ini exists but cannot be read as a file, so the load falls back to the
    // defaults and warns.
    fs::create_directory(DirOf(dir) / "unreadable" / "parrox.ini");
    EXPECT_EQ(LoadBotSettings(DirOf(dir) / "unreadable").greeting, DefaultBotSettings().greeting);
    EXPECT_TRUE(log.Has(QtWarningMsg, "cannot be read")) << log.All();
}

}  // namespace
