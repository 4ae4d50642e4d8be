#pragma once

#include <QIcon>
#include <QPixmap>

class QLabel;
class QWidget;

// The program's own drawn pictures, in its look: black, lime and red on white, where white is
// the transparent part of a shaped window.
namespace pictures {

// A black plate with rounded corners and a lime rim; the corners are white.
QPixmap ShapedPlate(QSize size);

// The about box's picture: a lime speech bubble with a red reply mark.
QPixmap AboutPicture(QSize size);

enum class MenuPicture { Connection, Messages, Phrases, Logs, Help };
QIcon MenuIcon(MenuPicture picture);

QIcon ProgramIcon();

// The standard boxes' pictures, drawn on a transparent ground: a red ring with an exclamation
// mark for an error, a lime ring with a question mark for a question.
enum class BoxPicture { Error, Question };
QIcon BoxIcon(BoxPicture picture);

// Lays `picture` over the whole of `window` and makes its white pixels transparent through the
// window mask. Returns the label that shows the picture.
QLabel* ShapeWindowFromPicture(QWidget* window, const QPixmap& picture);

}  // namespace pictures
