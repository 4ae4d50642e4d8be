/*
 * Looks the program's texts up in the translators Qt has installed, and fills numbered places in
 * them. InterfaceTranslation installs the embedded English translation for as long as it lives,
 * and installs none for Russian, the source language.
 */
#include "bot/Translation.h"

#include "bot/BotLog.h"

#include <QCoreApplication>
#include <QTranslator>

namespace {

// Built from translations/parrox_en.ts and embedded as a resource.
const char kEnglishTranslation[] = ":/i18n/parrox_en.qm";

}  // namespace

std::string BotText(const char* context, const char* sourceText, const char* disambiguation)
{
    return QCoreApplication::translate(context, sourceText, disambiguation).toStdString();
}

std::string WithArgs(std::string_view text, std::initializer_list<std::string_view> args)
{
    std::string filled;
    filled.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Past the end, next is NUL, so a trailing % is copied as it stands.
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        const bool place =
            text[i] == '%' && next >= '1' && next <= '9' && static_cast<size_t>(next - '0') <= args.size();
        if (place) {
            filled += *(args.begin() + (next - '1'));
            ++i;
        } else {
            filled += text[i];
        }
    }
    return filled;
}

InterfaceTranslation::InterfaceTranslation(InterfaceLanguage language) : language_(language)
{
    if (language_ == InterfaceLanguage::Russian) {
        return;
    }
    translator_ = std::make_unique<QTranslator>();
    // If the load or the install fails, the translator is dropped, so Loaded reports false and the
    // destructor removes nothing.
    if (!translator_->load(QString::fromLatin1(kEnglishTranslation)) ||
        !QCoreApplication::installTranslator(translator_.get())) {
        qCWarning(lcBot) << "the English texts" << kEnglishTranslation << "could not be put in place";
        translator_.reset();
    }
}

InterfaceTranslation::~InterfaceTranslation()
{
    if (translator_) {
        QCoreApplication::removeTranslator(translator_.get());
    }
}

bool InterfaceTranslation::Loaded() const
{
    return language_ == InterfaceLanguage::Russian || translator_ != nullptr;
}
