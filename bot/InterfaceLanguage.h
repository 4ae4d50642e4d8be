#pragma once

#include "common/ICQTypes.h"

#include <optional>
#include <string>
#include <string_view>

// The language the program speaks to a person: Russian, in which its texts are written, or
// English, their first translation. The locale chooses it as Qt reads the locale; `--language`
// and `Language=` under `[Interface]` in parrox.ini choose over the locale, the command line over
// the file.
enum class InterfaceLanguage { Russian, English };

// "ru" or "en"; nothing for any other text.
std::optional<InterfaceLanguage> ParseInterfaceLanguage(std::string_view code);
// "ru" or "en".
const char* InterfaceLanguageCode(InterfaceLanguage language);

// The locale's variables as the environment holds them, empty where they are not set.
struct LocaleVariables {
    std::string language;    // LANGUAGE: the languages by preference, separated by ':'
    std::string lcAll;       // LC_ALL
    std::string lcMessages;  // LC_MESSAGES
    std::string lang;        // LANG

    static LocaleVariables FromEnvironment();
};

// The user's first language as Qt reads it (the first entry of LANGUAGE, an empty entry standing
// for the locale; without LANGUAGE the locale, which is the first of LC_ALL, LC_MESSAGES and LANG
// that is set) decides: Russian for Russian, Ukrainian and Belarusian and where no locale is set
// (C or POSIX), English for every other language.
InterfaceLanguage LanguageOfLocale(const LocaleVariables& locale);

InterfaceLanguage ChooseInterfaceLanguage(std::optional<InterfaceLanguage> commandLine,
                                          std::optional<InterfaceLanguage> settingsFile,
                                          const LocaleVariables& locale);

// The engine's error texts in the same language.
TICQLangType ErrorLanguageFor(InterfaceLanguage language);
