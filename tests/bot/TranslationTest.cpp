/*
 * Tests the translation helpers. WithArgs fills %1 to %9 places, and an InterfaceTranslation puts
 * English texts behind BotText only while it exists. The last test merges what lupdate finds in
 * the sources into a copy of the English .ts file. It reads the result back through ReadTsFile and
 * ElementText, and requires every message to be finished, with the same places as its source.
 */
#include "bot/Translation.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

// Places are filled in one pass: a %1 inside an argument is not filled again. A place with no
// argument, %0 and a lone % stay as written.
TEST(Translation, WithArgsFillsEachPlaceOnce)
{
    const struct {
        const char* text;
        std::initializer_list<std::string_view> args;
        const char* filled;
    } cases[] = {
        {"%1 and %2", {"a", "b"}, "a and b"},
        {"%2 before %1", {"a", "b"}, "b before a"},
        {"%1%1", {"x"}, "xx"},
        {"an argument's %1 stays", {"%1 %2"}, "an argument's %1 %2 stays"},
        {"no place for %2", {"a"}, "no place for %2"},
        {"100% sure, %0 and a trailing %", {"a"}, "100% sure, %0 and a trailing %"},
        {"", {"a"}, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WithArgs(c.text, c.args), c.filled) << c.text;
    }
}

TEST(Translation, EnglishIsInPlaceForTheLifeOfItsTranslationAndRussianNeedsNone)
{
    // The Russian source text serves as the key in context PhraseTable.
    const char* header = "Фраза:";
    {
        const InterfaceTranslation english(InterfaceLanguage::English);
        ASSERT_TRUE(english.Loaded()) << "the English texts are embedded in the program";
        EXPECT_EQ(BotText("PhraseTable", header), "Phrase:");
        EXPECT_EQ(BotText("LogExport", "ru", "the language code of the page"), "en");
    }
    // Once the English translation is destroyed, BotText gives back the source text.
    EXPECT_EQ(BotText("PhraseTable", header), header);
    const InterfaceTranslation russian(InterfaceLanguage::Russian);
    EXPECT_TRUE(russian.Loaded());
    // The Russian translation loads, yet the Russian source text comes back unchanged.
    EXPECT_EQ(BotText("PhraseTable", header), header);
}

struct Message {
    QString context;
    QString source;
    QString translation;
    QString type;  // "unfinished", "vanished", "obsolete" or none
};

// A source's or translation's text; lupdate writes a control character as <byte value="xd"/>.
QString ElementText(QXmlStreamReader& xml)
{
    QString text;
    const QString name = xml.name().toString();
    // Reads up to the end tag with the name the element started with, so a nested <byte> element
    // does not end the text.
    while (!xml.atEnd() && (xml.readNext() != QXmlStreamReader::EndElement || xml.name() != name)) {
        if (xml.isCharacters()) {
            text += xml.text();
        } else if (xml.isStartElement() && xml.name() == QLatin1String("byte")) {
            // mid(1) drops the leading "x" and the rest is read as hexadecimal: "xd" gives
            // character 13.
            text += QChar(xml.attributes().value(QLatin1String("value")).mid(1).toUShort(nullptr, 16));
        }
    }
    return text;
}

// <name> sets the context for the messages after it. Each <message> starts a record, and the
// <source> and <translation> that follow fill the last record.
std::vector<Message> ReadTsFile(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    QXmlStreamReader xml(&file);
    std::vector<Message> messages;
    QString context;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) {
            continue;
        }
        if (xml.name() == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (xml.name() == QLatin1String("message")) {
            messages.push_back({context, {}, {}, {}});
        } else if (xml.name() == QLatin1String("source")) {
            messages.back().source = ElementText(xml);
        } else if (xml.name() == QLatin1String("translation")) {
            // The type attribute is read before ElementText, while the reader still stands on the
            // translation's start tag.
            messages.back().type = xml.attributes().value(QLatin1String("type")).toString();
            messages.back().translation = ElementText(xml);
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return messages;
}

// Collects %1 to %9 as a set, so order and repeats do not count: "%1%1" and "%1" have the same
// places.
std::set<QString> Places(const QString& text)
{
    std::set<QString> places;
    for (const auto& match : QRegularExpression(QStringLiteral("%[1-9]")).globalMatch(text)) {
        places.insert(match.captured());
    }
    return places;
}

// What lupdate finds in the sources today, merged into a copy of the file in the repository, must
// leave nothing to do: every text translated and finished, none gone from the sources, and each
// translation with the places of its source and no Russian letter.
TEST(Translation, TheEnglishFileTranslatesEveryTextOfTheSources)
{
    const QString sources = QStringLiteral(PARROX_SOURCE_DIR);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString copy = dir.filePath(QStringLiteral("parrox_en.ts"));
    // lupdate writes into the copy, so the file in the repository stays as it is.
    ASSERT_TRUE(QFile::copy(sources + QStringLiteral("/translations/parrox_en.ts"), copy));
    QProcess lupdate;
    lupdate.setProcessChannelMode(QProcess::MergedChannels);
    // The options string is split at single blanks. The -I folders let lupdate resolve names, and
    // -ts names the file it merges into.
    lupdate.start(QStringLiteral(PARROX_LUPDATE),
                  QString::fromUtf8(PARROX_LUPDATE_OPTIONS).split(QLatin1Char(' ')) +
                      QStringList{QStringLiteral("-I"), sources, sources + QStringLiteral("/bot"),
                                  sources + QStringLiteral("/app"), QStringLiteral("-ts"), copy});
    ASSERT_TRUE(lupdate.waitForFinished(60000));
    const QString output = QString::fromUtf8(lupdate.readAll());
    ASSERT_EQ(lupdate.exitCode(), 0) << output.toStdString();
    // This lupdate warning means it met a qualified name it could not resolve.
    EXPECT_FALSE(output.contains(QStringLiteral("Qualifying with unknown"))) << output.toStdString();

    const std::vector<Message> messages = ReadTsFile(copy);
    const auto found = [&messages](const char* context, const char* source) {
        return std::any_of(messages.begin(), messages.end(), [&](const Message& m) {
            return m.context == QLatin1String(context) && m.source == QString::fromUtf8(source);
        });
    };
    // One text from BotText and one from tr() show that lupdate extracts both kinds.
    EXPECT_TRUE(found("HeadlessBot", "Бот остановлен , база фраз не изменялась .")) << "lupdate reads BotText";
    EXPECT_TRUE(found("Tmainfrm", "Фразы")) << "and tr()";
    const QRegularExpression cyrillic(QStringLiteral("\\p{Cyrillic}"));
    std::string problems;
    for (const Message& m : messages) {
        const std::string where = (m.context + QStringLiteral(": ") + m.source.left(60)).toStdString();
        // The checks run in order, so each message is listed once, with the first problem found.
        if (!m.type.isEmpty()) {
            problems += m.type.toStdString() + ": " + where + "\n";
        } else if (m.translation.isEmpty()) {
            problems += "empty: " + where + "\n";
        } else if (m.translation.contains(cyrillic)) {
            problems += "Russian letters in the translation: " + where + "\n";
        } else if (Places(m.source) != Places(m.translation)) {
            problems += "not the same %1, %2, ...: " + where + "\n";
        }
    }
    EXPECT_EQ(problems, "") << "update it: cmake --build build --target update_translations";
}

}  // namespace
