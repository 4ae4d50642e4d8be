#pragma once

#include <QString>

#include <functional>

class QWidget;

// Every box opens centred above `owner`, the window that raises it, and takes the focus, with or
// without a window manager.

// The framework's standard error box: the text and one OK button. It is shown without waiting;
// input to the program's other windows waits until it is closed.
void ShowErrorBox(QWidget* owner, const QString& text);

// A question with Yes and No, shown without waiting; `onYes` runs when Yes is chosen.
void AskYesNo(QWidget* owner, const QString& text, std::function<void()> onYes);

// A plain box with its own title and one OK button, shown without waiting.
QWidget* ShowPlainBox(QWidget* owner, const QString& title, const QString& text);

// A box in the program's own look (black, lime) with one OK button, shown without waiting.
QWidget* ShowNoteBox(QWidget* owner, const QString& title, const QString& text);
