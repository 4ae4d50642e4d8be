/*
 * Picks the interface language, preferring the command line, then the settings file, then the
 * locale read from the environment. It maps the choice to a two-letter code or to the engine's
 * error-text language.
 */
#include "bot/InterfaceLanguage.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>

namespace {

std::string Variable(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// "ru" of "ru_RU.UTF-8", "be" of "be_BY@latin", "c" of "C.UTF-8".
std::string LanguagePart(std::string_view name)
{
    // A name with none of these separators is kept whole and lowercased, so "POSIX" gives "posix".
    std::string part(name.substr(0, name.find_first_of("_-.@")));
    std::transform(part.begin(), part.end(), part.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return part;
}

std::string_view FirstSet(const LocaleVariables& locale)
{
    // An empty value counts as unset; with all three empty the result is empty, which
    // LanguageOfLocale maps to Russian.
    for (const std::string* value : {&locale.lcAll, &locale.lcMessages, &locale.lang}) {
        if (!value->empty()) {
            return *value;
        }
    }
    return {};
}

}  // namespace

std::optional<InterfaceLanguage> ParseInterfaceLanguage(std::string_view code)
{
    if (code == "ru") {
        return InterfaceLanguage::Russian;
    }
    if (code == "en") {
        return InterfaceLanguage::English;
    }
    return std::nullopt;
}

const char* InterfaceLanguageCode(InterfaceLanguage language)
{
    return language == InterfaceLanguage::English ? "en" : "ru";
}

LocaleVariables LocaleVariables::FromEnvironment()
{
    return {Variable("LANGUAGE"), Variable("LC_ALL"), Variable("LC_MESSAGES"), Variable("LANG")};
}

InterfaceLanguage LanguageOfLocale(const LocaleVariables& locale)
{
    // Only the text before the first ':' counts; an empty first entry, as in ":en" or an unset
    // LANGUAGE, falls back to the locale.
    std::string_view first = std::string_view(locale.language).substr(0, locale.language.find(':'));
    if (first.empty()) {
        first = FirstSet(locale);
    }
    // No locale at all, C and POSIX keep the program's own language.
    static constexpr std::array<std::string_view, 6> kRussian = {"", "c", "posix", "ru", "uk", "be"};
    const std::string language = LanguagePart(first);
    return std::find(kRussian.begin(), kRussian.end(), language) != kRussian.end() ? InterfaceLanguage::Russian
                                                                                   : InterfaceLanguage::English;
}

InterfaceLanguage ChooseInterfaceLanguage(std::optional<InterfaceLanguage> commandLine,
                                          std::optional<InterfaceLanguage> settingsFile,
                                          const LocaleVariables& locale)
{
    // value_or takes its argument already computed, so the locale is read even when the command
    // line decides; only the result follows the order.
    return commandLine.value_or(settingsFile.value_or(LanguageOfLocale(locale)));
}

TICQLangType ErrorLanguageFor(InterfaceLanguage language)
{
    return language == InterfaceLanguage::English ? LANG_EN : LANG_RU;
}
