/*
 * Paints the whole button itself: a black fill, a lime frame and caption that turn red while hot_
 * is set by the pointer entering, and a second inner frame while the button is pressed or has the
 * focus. The size hint is the caption's size plus fixed padding.
 */
#include "app/FlatButton.h"

#include "app/Look.h"

#include <QPainter>

FlatButton::FlatButton(const QString& caption, QWidget* parent) : QAbstractButton(parent)
{
    setText(caption);
    setCursor(Qt::PointingHandCursor);
    // Strong focus lets the button take focus by Tab and by click, and the dialogs' Enter handling
    // relies on that focus.
    setFocusPolicy(Qt::StrongFocus);
}

QSize FlatButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    // The caption gets 24 pixels of padding in width and 10 in height.
    return {metrics.horizontalAdvance(text()) + 24, metrics.height() + 10};
}

void FlatButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QColor ink = hot_ ? look::kRed : look::kLime;
    painter.fillRect(rect(), look::kBlack);
    painter.setPen(ink);
    // The rectangle is shrunk by one pixel because drawRect with a one-pixel pen covers one pixel
    // more than its width and height.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    if (isDown() || hasFocus()) {
        painter.drawRect(rect().adjusted(2, 2, -3, -3));
    }
    painter.drawText(rect(), Qt::AlignCenter, text());
}

void FlatButton::enterEvent(QEnterEvent* event)
{
    hot_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void FlatButton::leaveEvent(QEvent* event)
{
    hot_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}
