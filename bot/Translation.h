#pragma once

#include "bot/InterfaceLanguage.h"

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

class QTranslator;

// The program's own texts in the interface language. Each is written in the code as its source
// text, in a context named after the class or file that shows it, and looked up when it is shown:
// the windows' through Qt's tr() and QCoreApplication::translate, the bot's through BotText.
// lupdate reads both into translations/parrox_en.ts (BotText as an alias of translate, see
// CMakeLists.txt); the build compiles it into the program. Russian is the source language: the
// Russian texts are the program's own and need no translation. The few texts first written in
// English (the command line's, the `parrox:` lines on stderr and the service manager's status)
// are their own source; English gives them as they are.
//
// Texts made before an application object exists (the command line's errors and --help) are the
// source texts.

// `sourceText` (UTF-8) in the language of the installed InterfaceTranslation, as UTF-8.
// `disambiguation` tells two uses of one source text apart, or tells the translator what it is.
std::string BotText(const char* context, const char* sourceText, const char* disambiguation = nullptr);

// `text` with %1, %2, ... replaced by the arguments, as QString::arg does in one pass: what an
// argument holds is never read as a place of its own.
std::string WithArgs(std::string_view text, std::initializer_list<std::string_view> args);

// Puts the program's texts in `language` in place for its life (the application object must
// exist): the translation for English, none for Russian.
class InterfaceTranslation {
public:
    explicit InterfaceTranslation(InterfaceLanguage language);
    ~InterfaceTranslation();
    InterfaceTranslation(const InterfaceTranslation&) = delete;
    InterfaceTranslation& operator=(const InterfaceTranslation&) = delete;

    InterfaceLanguage Language() const { return language_; }
    // Whether the translation that the language needs is in place (always for Russian).
    bool Loaded() const;

private:
    InterfaceLanguage language_;
    std::unique_ptr<QTranslator> translator_;
};
