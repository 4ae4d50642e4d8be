#include "app/WindowDrag.h"

#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QObject>
#include <QWidget>
#include <QWindow>

#include <optional>

namespace {
// The move is handed to the window system once the held button has carried the pointer a few
// pixels: a window manager takes the pointer for a move, so a move begun at the press itself would
// swallow the release and the second click of a double click.
class DragFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* surface = static_cast<QWidget*>(watched);
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            pressedAt_ = DragStart(surface, static_cast<QMouseEvent*>(event));
            break;
        case QEvent::MouseMove:
            if (CarriedFar(static_cast<QMouseEvent*>(event))) {
                pressedAt_.reset();
                if (QWindow* handle = surface->window()->windowHandle()) {
                    handle->startSystemMove();
                }
                // Taken: the surfaces around this one must not start the same move again.
                return true;
            }
            break;
        case QEvent::MouseButtonRelease:
            pressedAt_.reset();
            break;
        default:
            break;
        }
        // The press still reaches the surface, so a grid selects the row under the pointer.
        return false;
    }

private:
    // Only the left button moves (the right one opens the pop-up menus), and a window disabled
    // for a dialog takes no input, moves included.
    static std::optional<QPoint> DragStart(const QWidget* surface, const QMouseEvent* press)
    {
        if (press->button() != Qt::LeftButton || !surface->isEnabled()) {
            return std::nullopt;
        }
        return press->globalPosition().toPoint();
    }

    bool CarriedFar(const QMouseEvent* move) const
    {
        return pressedAt_ && (move->buttons() & Qt::LeftButton) &&
               (move->globalPosition().toPoint() - *pressedAt_).manhattanLength() >= QApplication::startDragDistance();
    }

    std::optional<QPoint> pressedAt_;
};
}  // namespace

void MakeDragSurface(QWidget* surface)
{
    surface->installEventFilter(new DragFilter(surface));
}
