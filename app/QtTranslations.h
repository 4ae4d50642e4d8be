#pragma once

#include <memory>

class QTranslator;

// Qt's own Russian texts (the standard boxes' buttons, the edits' context menus) from the
// platform's Qt translations, so that every word the Russian interface shows is Russian. Returns
// nothing when the translations are not installed; the program then shows Qt's English texts.
std::unique_ptr<QTranslator> LoadQtRussian();
