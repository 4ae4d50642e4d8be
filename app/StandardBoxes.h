#pragma once

#include <QString>

#include <functional>

class QWidget;

// Every box opens centred above `owner`, the window that raises it, and takes the focus, with or
// without a window manager. Every box is drawn in the program's look: black, lime texts and
// buttons, a red rim and picture for an error.

// The framework's standard error box: the text and one OK button. It is shown without waiting;
// input to the program's other windows waits until it is closed. Without an owner (before any
// window is up) it stands alone, centred on the screen.
QWidget* ShowErrorBox(QWidget* owner, const QString& text);

// A question with Yes and No, shown without waiting; `onYes` runs when Yes is chosen. `detail`,
// when given, is a second, smaller text under the question.
void AskYesNo(QWidget* owner, const QString& text, std::function<void()> onYes, const QString& detail = {});

// A plain box with its own title and one OK button, shown without waiting.
QWidget* ShowPlainBox(QWidget* owner, const QString& title, const QString& text);
