#pragma once

#include <QColor>
#include <QString>

class QLabel;
class QWidget;

// The program's look: black surfaces, lime texts, red for what needs attention.
namespace look {

inline const QColor kBlack{0, 0, 0};
inline const QColor kLime{0, 255, 0};
inline const QColor kRed{255, 0, 0};

// Black background, lime texts and edits for a window and everything in it.
void ApplyDarkLook(QWidget* window);

// A label of the program's look placed at x, y in its parent.
QLabel* PlaceLabel(QWidget* parent, const QString& text, int x, int y);

// Frameless, black, lime texts and lime-framed edits: how every dialog of the bot is shown.
void MakeBorderless(QWidget* dialog);

// Style rules for the parts the platform would draw in its own white: menus (the menu bar's, the
// pop-up ones and the edits' context menus), scroll bars and check boxes.
QString ControlStyle();

// Red text, as for warnings and counts; bold when asked.
void MakeRed(QLabel* label, bool bold = false);
void MakeBold(QWidget* widget);

// Keeps `dialog` above `owner` in the window system's stacking and, while it is shown, gives it
// back the focus that a click on the disabled owner takes, so that the dialog that holds the way
// back can be neither buried nor left without the keyboard.
void KeepAboveOwner(QWidget* dialog, QWidget* owner);

// Centres `window` on `anchor` (or on the screen when `anchor` is null).
void CentreOn(QWidget* window, const QWidget* anchor);

}  // namespace look
