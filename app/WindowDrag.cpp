#include "app/WindowDrag.h"

#include <QEvent>
#include <QMouseEvent>
#include <QObject>
#include <QWidget>
#include <QWindow>

namespace {
class DragFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::MouseButtonPress) {
            return false;
        }
        // Only the left button: the window manager grabs the pointer for the move, which would
        // swallow the right button's pop-up menu.
        if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) {
            return false;
        }
        QWindow* handle = static_cast<QWidget*>(watched)->window()->windowHandle();
        if (handle != nullptr) {
            handle->startSystemMove();
        }
        // The press still reaches the surface, so a grid selects the row under the pointer.
        return false;
    }
};
}  // namespace

void MakeDragSurface(QWidget* surface)
{
    surface->installEventFilter(new DragFilter(surface));
}
