/*
 * Paints the program's pictures with QPainter onto pixmaps. Plates go on a white ground and icons
 * on a transparent one. ShapedPlate's output is meant for ShapeWindowFromPicture, which cuts every
 * exactly white pixel out of the window. AboutPicture also serves, at 64 x 64, as the program
 * icon.
 */
#include "app/Pictures.h"

#include "app/Look.h"

#include <QBitmap>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

namespace pictures {

namespace {
constexpr int kCornerRadius = 18;
constexpr int kIconSize = 16;

QPixmap WhiteCanvas(QSize size)
{
    QPixmap canvas(size);
    canvas.fill(Qt::white);
    return canvas;
}

void DrawIconGlyph(QPainter& painter, MenuPicture picture)
{
    // Every glyph starts with a lime 2-pixel pen. Some glyphs switch to red for their last stroke.
    painter.setPen(QPen(look::kLime, 2));
    switch (picture) {
    case MenuPicture::Connection:  // a plug
        painter.drawLine(3, 8, 13, 8);
        painter.setPen(QPen(look::kRed, 2));
        painter.drawLine(10, 4, 10, 12);
        break;
    case MenuPicture::Messages:  // an envelope
        painter.drawRect(2, 4, 12, 8);
        painter.drawLine(2, 4, 8, 9);
        painter.drawLine(14, 4, 8, 9);
        break;
    case MenuPicture::Phrases:  // lines of a list
        // Draws three lines, at y = 4, 8 and 12.
        for (int y = 4; y <= 12; y += 4) {
            painter.drawLine(3, y, 13, y);
        }
        break;
    case MenuPicture::Logs:  // a page with a red mark
        painter.drawRect(3, 2, 10, 12);
        painter.setPen(QPen(look::kRed, 2));
        painter.drawLine(5, 6, 11, 6);
        break;
    case MenuPicture::Help:  // a question mark
        // Qt arc angles are in sixteenths of a degree, so 180 * 16 draws the upper half of the
        // ellipse.
        painter.drawArc(4, 2, 8, 7, 0, 180 * 16);
        painter.drawLine(12, 5, 8, 10);
        painter.drawPoint(8, 13);
        break;
    }
}
}  // namespace

QPixmap ShapedPlate(QSize size)
{
    QPixmap plate = WhiteCanvas(size);
    QPainter painter(&plate);
    // Hard edges: the window mask is taken from exactly white pixels.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(look::kLime, 2));
    painter.setBrush(look::kBlack);
    // The rect is inset by 1 pixel so the 2-pixel rim stays inside the pixmap. For 290 x 85 it
    // starts at (1, 1) and measures 288 x 83.
    painter.drawRoundedRect(QRect(QPoint(1, 1), size - QSize(2, 2)), kCornerRadius, kCornerRadius);
    painter.setPen(QPen(look::kRed, 1));
    // The red line sits 6 pixels above the bottom and stops one corner radius short of each side.
    painter.drawLine(kCornerRadius, size.height() - 6, size.width() - kCornerRadius, size.height() - 6);
    return plate;
}

QPixmap AboutPicture(QSize size)
{
    QPixmap picture(size);
    picture.fill(look::kBlack);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The bubble is inset by 10% and is 80% wide and 60% tall. For 64 x 64 that is (6.4, 6.4,
    // 51.2, 38.4).
    const QRectF bubble(size.width() * 0.1, size.height() * 0.1, size.width() * 0.8, size.height() * 0.6);
    QPainterPath outline;
    outline.addRoundedRect(bubble, 16, 16);
    QPolygonF tail;
    // The tail runs from the bubble's bottom edge down to 90% of the height. simplified() merges
    // it with the bubble into one outline.
    tail << QPointF(bubble.left() + 20, bubble.bottom() - 1) << QPointF(bubble.left() + 10, size.height() * 0.9)
         << QPointF(bubble.left() + 45, bubble.bottom() - 1);
    outline.addPolygon(tail);
    painter.setPen(QPen(look::kLime, 3));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(outline.simplified());
    painter.setPen(QPen(look::kRed, 4));
    const QPointF centre = bubble.center();
    // These two red strokes meet to form a tick about the bubble's centre.
    painter.drawLine(centre + QPointF(-20, 0), centre + QPointF(-5, 12));
    painter.drawLine(centre + QPointF(-5, 12), centre + QPointF(22, -14));
    return picture;
}

QIcon MenuIcon(MenuPicture picture)
{
    QPixmap icon(kIconSize, kIconSize);
    icon.fill(Qt::transparent);
    QPainter painter(&icon);
    DrawIconGlyph(painter, picture);
    // Painting is ended before the pixmap is handed to QIcon.
    painter.end();
    return QIcon(icon);
}

QIcon ProgramIcon()
{
    return QIcon(AboutPicture(QSize(64, 64)));
}

QIcon BoxIcon(BoxPicture picture)
{
    constexpr int kSide = 64;
    QPixmap icon(kSide, kSide);
    icon.fill(Qt::transparent);
    QPainter painter(&icon);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QColor colour = picture == BoxPicture::Error ? look::kRed : look::kLime;
    painter.setPen(QPen(colour, 5));
    painter.drawEllipse(QRectF(4, 4, kSide - 8, kSide - 8));
    painter.setPen(QPen(colour, 6, Qt::SolidLine, Qt::RoundCap));
    if (picture == BoxPicture::Error) {
        painter.drawLine(QPointF(32, 15), QPointF(32, 37));
    } else {
        // The arc starts at -30 degrees and sweeps 210 degrees to form the hook of the question
        // mark.
        painter.drawArc(QRectF(22, 14, 20, 18), -30 * 16, 210 * 16);
        painter.drawLine(QPointF(38, 30), QPointF(32, 37));
    }
    painter.drawPoint(QPointF(32, 47));
    painter.end();
    return QIcon(icon);
}

QLabel* ShapeWindowFromPicture(QWidget* window, const QPixmap& picture)
{
    // The window is given the picture's exact size, so the mask and the label cover it one to one.
    window->setFixedSize(picture.size());
    auto* surface = new QLabel(window);
    surface->setPixmap(picture);
    surface->setGeometry(window->rect());
    // Lowering the label keeps it behind the window's other children.
    surface->lower();
    // MaskInColor leaves out of the mask only the pixels that are exactly white.
    window->setMask(picture.createMaskFromColor(Qt::white, Qt::MaskInColor));
    return surface;
}

}  // namespace pictures
