/*
 * Reads and writes parrox.ini, a UTF-8 file of Key=Value lines whose reply texts are kept in
 * memory in the ANSI encoding. Loading starts from the defaults and applies each line in order, so
 * a missing key keeps its default and a repeated key's last value wins; unknown keys and bad
 * values are warned of and passed over. A file that does not exist is created with the defaults,
 * and saving replaces it through ReplaceFilesAllOrNothing. ReadInterfaceLanguage scans the same
 * lines for the Language key alone, silently.
 */
#include "bot/BotSettings.h"

#include "bot/BotLog.h"
#include "bot/FileReplace.h"
#include "bot/StrictInteger.h"
#include "bot/Translation.h"
#include "common/TextCodec.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <optional>
#include <system_error>

namespace {

constexpr std::string_view DefaultReplyKey = "DefaultReply";
constexpr std::string_view GreetingKey = "Greeting";
constexpr std::string_view AnswerStoredMessagesKey = "AnswerStoredMessages";
constexpr std::string_view RowLimitKey = "RowLimit";
constexpr std::string_view LanguageKey = "Language";
// A settings file is a few lines; anything larger is not read further.
constexpr std::streamsize SettingsReadLimit = 64 * 1024;

std::string_view TrimBlanks(std::string_view text)
{
    // Strips spaces and tabs at both ends, so two spaces, "x y" and a tab give "x y"; a line of
    // blanks only gives an empty view.
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

void WarnOfValue(std::string_view key, std::string_view value, const std::string& instead)
{
    qCWarning(lcBot) << "parrox.ini: the value" << QByteArrayView(value) << "of" << QByteArrayView(key)
                     << "is passed over, it reads as" << instead.c_str();
}

bool SwitchValue(std::string_view value)
{
    // Lowers only the file's characters, so the words passed in must be lowercase, and the lengths
    // must match: "TRUE" reads as true, while "yes" or "1" warns and reads as false.
    const auto is = [value](std::string_view word) {
        return std::equal(value.begin(), value.end(), word.begin(), word.end(),
                          [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
    };
    if (!is("true") && !is("false")) {
        WarnOfValue(AnswerStoredMessagesKey, value, "false");
    }
    return is("true");
}

int RowLimitValue(std::string_view value)
{
    const std::optional<int32_t> limit = StrictTextToInt(value);
    // Zero is accepted; a negative number or any text StrictTextToInt rejects, such as "-3" or
    // "abc", falls back to DefaultRowLimit with a warning.
    if (!limit || *limit < 0) {
        WarnOfValue(RowLimitKey, value, std::to_string(BotSettings::DefaultRowLimit));
        return BotSettings::DefaultRowLimit;
    }
    return *limit;
}

// An empty value leaves the choice to the locale.
std::optional<InterfaceLanguage> LanguageValue(std::string_view value)
{
    const std::optional<InterfaceLanguage> language = ParseInterfaceLanguage(value);
    // An empty value yields nothing silently; an unknown code warns and also yields nothing, so
    // the locale decides.
    if (!language && !value.empty()) {
        WarnOfValue(LanguageKey, value, "the locale's language");
    }
    return language;
}

struct KeyValue {
    std::string_view key;
    std::string_view value;
};

// The key and value of a `Key=Value` line; nothing for a comment or a line without '='.
std::optional<KeyValue> SplitLine(std::string_view line)
{
    // TrimBlanks strips only spaces and tabs, so the carriage return of a CRLF file must go here
    // or it would stay at the end of the value.
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    const size_t equals = line.find('=');
    // front() is reached only once '=' was found, so the line is not empty; a '#' or ';' comment
    // is skipped even if it holds '='. Section headers such as [Replies] have no '=', so sections
    // are not tracked and a key counts in any of them.
    if (equals == std::string_view::npos || line.front() == '#' || line.front() == ';') {
        return std::nullopt;
    }
    // "  RowLimit = 5 " splits into RowLimit and 5; any further '=' stays in the value.
    return KeyValue{TrimBlanks(line.substr(0, equals)), TrimBlanks(line.substr(equals + 1))};
}

void ApplyLine(BotSettings& settings, std::string_view line)
{
    const std::optional<KeyValue> split = SplitLine(line);
    if (!split) {
        return;
    }
    const auto [key, text] = *split;
    // Keys match exactly, case included; a later line with the same key overwrites the earlier
    // value.
    if (key == DefaultReplyKey) {
        settings.defaultReply = Utf8ToAnsi(text);
    } else if (key == GreetingKey) {
        settings.greeting = Utf8ToAnsi(text);
    } else if (key == AnswerStoredMessagesKey) {
        settings.answerStoredMessages = SwitchValue(text);
    } else if (key == RowLimitKey) {
        settings.rowLimit = RowLimitValue(text);
    } else if (key == LanguageKey) {
        settings.language = LanguageValue(text);
    } else {
        qCWarning(lcBot) << "parrox.ini: the unknown key" << QByteArrayView(key) << "is passed over";
    }
}

// A line break inside a reply would end its line early in the file.
std::string OneLine(const std::string& ansi)
{
    // After the UTF-8 conversion CR and LF can be replaced byte by byte, because no byte of a
    // multibyte UTF-8 sequence equals either of them.
    std::string line = AnsiToUtf8(ansi);
    for (char& c : line) {
        if (c == '\r' || c == '\n') {
            c = ' ';
        }
    }
    return line;
}

std::string KeyLine(std::string_view key, const std::string& value)
{
    return std::string(key) + "=" + value + "\n";
}

}  // namespace

BotSettings DefaultBotSettings()
{
    // The replies go through BotText, so they are in the interface language already chosen, then
    // into ANSI like replies read from the file.
    return {Utf8ToAnsi(BotText("BotSettings", "Я умный , но не настолько :)")),
            Utf8ToAnsi(BotText("BotSettings", "Спасибо что меня добавили в контакт лист ! "
                                              "Думаю Вам будет приятно со мной общаться !")),
            false, BotSettings::DefaultRowLimit};
}

BotSettings ParseBotSettings(std::string_view utf8Text)
{
    BotSettings settings = DefaultBotSettings();
    // Splits on '\n' only; a last line without a line break is taken whole through npos.
    while (!utf8Text.empty()) {
        const size_t end = utf8Text.find('\n');
        ApplyLine(settings, utf8Text.substr(0, end));
        utf8Text.remove_prefix(end == std::string_view::npos ? utf8Text.size() : end + 1);
    }
    return settings;
}

std::string FormatBotSettings(const BotSettings& settings)
{
    return "# Parrox bot settings (UTF-8). The replies are single lines.\n"
           "[Replies]\n" +
           KeyLine(DefaultReplyKey, OneLine(settings.defaultReply)) + KeyLine(GreetingKey, OneLine(settings.greeting)) +
           KeyLine(AnswerStoredMessagesKey, settings.answerStoredMessages ? "true" : "false") +
           KeyLine(RowLimitKey, std::to_string(settings.rowLimit)) +
           (settings.language ? "[Interface]\n" + KeyLine(LanguageKey, InterfaceLanguageCode(*settings.language)) : "");
}

BotSettings LoadBotSettings(const std::filesystem::path& dataDir)
{
    const std::filesystem::path file = dataDir / BotSettingsFileName;
    std::error_code error;
    // Only a file known to be missing is created with the defaults; if the existence check itself
    // fails, reading is tried and its failure warned of.
    if (!std::filesystem::exists(file, error) && !error) {
        const BotSettings defaults = DefaultBotSettings();
        if (!SaveBotSettings(dataDir, defaults)) {
            qCWarning(lcBot) << "parrox.ini could not be written in" << dataDir.c_str();
        }
        return defaults;
    }
    std::ifstream in(file, std::ios::binary);
    // One byte more than the limit is read, so a longer file shows as a gcount of 65537 and is cut
    // to 65536 bytes with a warning, while a file of exactly 65536 bytes passes silently.
    std::string text(static_cast<size_t>(SettingsReadLimit) + 1, '\0');
    in.read(text.data(), SettingsReadLimit + 1);
    // A file that cannot be opened reads zero bytes, so the text below is empty and parsing yields
    // the defaults.
    if (in.bad() || !in.is_open()) {
        qCWarning(lcBot) << "parrox.ini in" << dataDir.c_str() << "cannot be read: the replies are the defaults";
    }
    if (in.gcount() > SettingsReadLimit) {
        qCWarning(lcBot) << "parrox.ini: what follows its first" << SettingsReadLimit << "bytes is passed over";
    }
    text.resize(static_cast<size_t>(std::min<std::streamsize>(in.gcount(), SettingsReadLimit)));
    return ParseBotSettings(text);
}

// Only the one key, without the warnings that LoadBotSettings gives: the language is needed before
// anything else of the file is read.
std::optional<InterfaceLanguage> ReadInterfaceLanguage(const std::filesystem::path& dataDir)
{
    std::ifstream in(dataDir / BotSettingsFileName, std::ios::binary);
    // Reads at most the limit and says nothing of what lies beyond; a missing file gives no text
    // and so no language.
    std::string text(static_cast<size_t>(SettingsReadLimit), '\0');
    in.read(text.data(), SettingsReadLimit);
    text.resize(static_cast<size_t>(in.gcount()));
    std::optional<InterfaceLanguage> language;
    for (std::string_view rest = text; !rest.empty();) {
        const size_t end = rest.find('\n');
        const std::optional<KeyValue> split = SplitLine(rest.substr(0, end));
        // Every Language line is applied, so the last one wins, and an unparsable last value
        // clears an earlier one.
        if (split && split->key == LanguageKey) {
            language = ParseInterfaceLanguage(split->value);
        }
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    }
    return language;
}

bool SaveBotSettings(const std::filesystem::path& dataDir, const BotSettings& settings)
{
    // A one-file batch for ReplaceFilesAllOrNothing; the false it returns is what SaveSettings and
    // LoadBotSettings warn of.
    return ReplaceFilesAllOrNothing(dataDir, {{std::string(BotSettingsFileName), FormatBotSettings(settings)}});
}
