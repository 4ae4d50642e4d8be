#pragma once

#include <QString>

#include <functional>

class QWidget;

// The framework's standard error box: the text and one OK button. It is shown without waiting;
// input to the program's other windows waits until it is closed.
void ShowErrorBox(const QString& text);

// A question with Yes and No, shown without waiting; `onYes` runs when Yes is chosen.
void AskYesNo(const QString& text, std::function<void()> onYes);

// A box in the program's own look (black, lime) with one OK button, shown without waiting.
QWidget* ShowNoteBox(const QString& title, const QString& text);
