/*
 * Checks how the interface language is chosen: a --language value wins over parrox.ini, which wins
 * over the locale variables, and the locale gives Russian for none at all, C, POSIX and the
 * Russian, Ukrainian and Belarusian locales, English for any other. It also checks that only the
 * exact codes "ru" and "en" parse, and which of the engine's error languages each choice selects.
 */
#include "bot/InterfaceLanguage.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

constexpr auto Ru = InterfaceLanguage::Russian;
constexpr auto En = InterfaceLanguage::English;

TEST(InterfaceLanguage, ChosenByTheLocaleUnlessParroxIniOrTheCommandLineSaySo)
{
    // Each row is one scenario, and its name is printed when its choice is wrong. The rows show
    // that LANGUAGE is read first and only its first entry counts, that an empty first entry falls
    // back to the locale, and that LANGUAGE still counts beside an LC_ALL of C.
    const struct {
        const char* name;
        LocaleVariables locale;  // LANGUAGE, LC_ALL, LC_MESSAGES, LANG
        std::optional<InterfaceLanguage> commandLine;
        std::optional<InterfaceLanguage> settingsFile;
        InterfaceLanguage chosen;
    } cases[] = {
        {"no locale at all", {}, {}, {}, Ru},
        {"C", {"", "", "", "C"}, {}, {}, Ru},
        {"C.UTF-8", {"", "", "", "C.UTF-8"}, {}, {}, Ru},
        {"POSIX", {"", "", "", "POSIX"}, {}, {}, Ru},
        {"Russian", {"", "", "", "ru_RU.UTF-8"}, {}, {}, Ru},
        {"Ukrainian", {"", "", "", "uk_UA.UTF-8"}, {}, {}, Ru},
        {"Belarusian, Latin script", {"", "", "", "be_BY.UTF-8@latin"}, {}, {}, Ru},
        {"language alone", {"", "", "", "ru"}, {}, {}, Ru},
        {"American English", {"", "", "", "en_US.UTF-8"}, {}, {}, En},
        {"German", {"", "", "", "de_DE.UTF-8"}, {}, {}, En},
        {"Serbian", {"", "", "", "sr_RS@latin"}, {}, {}, En},
        {"LC_MESSAGES over LANG", {"", "", "de_DE.UTF-8", "ru_RU.UTF-8"}, {}, {}, En},
        {"LC_ALL over LC_MESSAGES", {"", "ru_RU.UTF-8", "en_US.UTF-8", "en_US.UTF-8"}, {}, {}, Ru},
        {"LC_MESSAGES set to C", {"", "", "POSIX", "de_DE.UTF-8"}, {}, {}, Ru},
        {"LANGUAGE over the locale", {"ru:en", "", "", "en_US.UTF-8"}, {}, {}, Ru},
        {"LANGUAGE's first entry", {"de_AT:ru", "", "", "ru_RU.UTF-8"}, {}, {}, En},
        {"LANGUAGE beside C, as Qt reads it", {"de", "C", "", ""}, {}, {}, En},
        {"an empty first entry stands for the locale", {":ru", "", "", "en_US.UTF-8"}, {}, {}, En},
        {"parrox.ini over the locale", {"", "", "", "en_US.UTF-8"}, {}, Ru, Ru},
        {"parrox.ini over no locale", {}, {}, En, En},
        {"--language over the locale", {"", "", "", "de_DE.UTF-8"}, Ru, {}, Ru},
        {"--language over parrox.ini", {"", "", "", "ru_RU.UTF-8"}, En, Ru, En},
        {"--language over parrox.ini the other way", {"", "", "", "en_US.UTF-8"}, Ru, En, Ru},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ChooseInterfaceLanguage(c.commandLine, c.settingsFile, c.locale), c.chosen) << c.name;
    }
}

TEST(InterfaceLanguage, CodesAndTheEnginesErrorTexts)
{
    EXPECT_EQ(ParseInterfaceLanguage("ru"), Ru);
    EXPECT_EQ(ParseInterfaceLanguage("en"), En);
    // Upper case, other languages, full names and locale forms are all rejected.
    for (const char* other : {"", "RU", "de", "english", "en_US"}) {
        EXPECT_EQ(ParseInterfaceLanguage(other), std::nullopt) << other;
    }
    EXPECT_STREQ(InterfaceLanguageCode(Ru), "ru");
    EXPECT_STREQ(InterfaceLanguageCode(En), "en");
    // The choice selects the engine's own error texts, the LANG_RU or the LANG_EN set.
    EXPECT_EQ(ErrorLanguageFor(Ru), LANG_RU);
    EXPECT_EQ(ErrorLanguageFor(En), LANG_EN);
}

}  // namespace
