#pragma once

#include "bot/InterfaceLanguage.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// How the bot answers, kept in parrox.ini in the data folder. The file is UTF-8 text of
// `Key=Value` lines under a `[Replies]` heading (and the interface language under `[Interface]`),
// so that an operator can edit it by hand; blank lines, lines starting with '#' or ';', headings
// and unknown keys are skipped, and a key that is missing keeps the program's default, as does a
// value that is no value of its key (with a warning). The texts are Windows-1251 bytes in memory.
struct BotSettings {
    // The highest row whose phrase is answered by default; a match further down brings up the
    // limit box.
    static constexpr int DefaultRowLimit = 1000;

    std::string defaultReply;  // sent when no phrase matches
    std::string greeting;      // sent to whoever adds the bot to a contact list
    // Whether the messages the server kept while the bot was away are asked for at each sign-on
    // and answered like those that arrive live.
    bool answerStoredMessages = false;
    // The highest row whose phrase is answered; 0 answers every row.
    int rowLimit = DefaultRowLimit;
    // The language of the window and the log; without it the locale chooses.
    std::optional<InterfaceLanguage> language = std::nullopt;
};

inline constexpr std::string_view BotSettingsFileName = "parrox.ini";

// The texts the program starts with, in the interface language.
BotSettings DefaultBotSettings();

// The settings that `utf8Text` holds, on top of the defaults.
BotSettings ParseBotSettings(std::string_view utf8Text);
// The file's whole text for `settings`.
std::string FormatBotSettings(const BotSettings& settings);

// Reads parrox.ini in `dataDir`. When the file does not exist yet it is first written with the
// defaults; a file that cannot be read, or a folder that cannot be written, gives the defaults.
BotSettings LoadBotSettings(const std::filesystem::path& dataDir);
// The interface language that parrox.ini in `dataDir` names, if the file exists and names one;
// nothing is written.
std::optional<InterfaceLanguage> ReadInterfaceLanguage(const std::filesystem::path& dataDir);
// Replaces parrox.ini in `dataDir` all-or-nothing; returns whether it was written.
bool SaveBotSettings(const std::filesystem::path& dataDir, const BotSettings& settings);
