#include "app/Look.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPalette>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace look {

namespace {
constexpr int kFontPixels = 11;
}

void ApplyDarkLook(QWidget* window)
{
    QPalette colours = window->palette();
    for (const auto role : {QPalette::Window, QPalette::Base, QPalette::Button, QPalette::AlternateBase}) {
        colours.setColor(role, kBlack);
    }
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        colours.setColor(role, kLime);
        colours.setColor(QPalette::Disabled, role, kLime.darker(200));
    }
    colours.setColor(QPalette::Highlight, kRed);
    colours.setColor(QPalette::HighlightedText, kBlack);
    window->setPalette(colours);
    window->setAutoFillBackground(true);
    QFont font = window->font();
    // Narrow faces first: the labels sit at fixed places sized for a small sans-serif face.
    font.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("Arial"), QStringLiteral("Nimbus Sans"),
                      QStringLiteral("Helvetica"), font.family()});
    font.setPixelSize(kFontPixels);
    window->setFont(font);
}

QLabel* PlaceLabel(QWidget* parent, const QString& text, int x, int y)
{
    auto* label = new QLabel(text, parent);
    label->move(x, y);
    label->adjustSize();
    return label;
}

void MakeBorderless(QWidget* dialog)
{
    // A dialog, not a plain window: only a dialog's tie to its owner reaches the window system
    // (WM_TRANSIENT_FOR), by which every window manager keeps it above the owner.
    dialog->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    ApplyDarkLook(dialog);
    dialog->setStyleSheet(QStringLiteral("QLineEdit, QPlainTextEdit, QComboBox { background: black; color: lime;"
                                         " border: 1px solid lime; selection-background-color: red; }"
                                         "QComboBox QAbstractItemView { background: black; color: lime;"
                                         " selection-background-color: red; }"
                                         "QLabel { color: lime; background: transparent; }") +
                         ControlStyle());
}

QString ControlStyle()
{
    return QStringLiteral(
        "QMenu { background: black; color: lime; border: 1px solid lime; }"
        "QMenu::item:selected { background: red; color: black; }"
        "QMenu::item:disabled { color: #008000; }"
        "QMenu::separator { height: 1px; background: lime; margin: 2px 4px; }"
        "QScrollBar { background: black; border: 1px solid #008000; }"
        "QScrollBar:vertical { width: 12px; }"
        "QScrollBar:horizontal { height: 12px; }"
        "QScrollBar::handle { background: lime; }"
        "QScrollBar::handle:hover { background: red; }"
        "QScrollBar::handle:vertical { min-height: 16px; }"
        "QScrollBar::handle:horizontal { min-width: 16px; }"
        "QScrollBar::add-line, QScrollBar::sub-line { width: 0px; height: 0px; border: none; }"
        "QScrollBar::add-page, QScrollBar::sub-page { background: black; }"
        "QCheckBox { color: lime; }"
        "QCheckBox::indicator { width: 9px; height: 9px; padding: 1px; border: 1px solid lime; background: black; }"
        "QCheckBox::indicator:hover { border-color: red; }"
        "QCheckBox::indicator:checked { background: lime; background-clip: content; }");
}

void MakeRed(QLabel* label, bool bold)
{
    label->setStyleSheet(QStringLiteral("color: red;"));
    if (bold) {
        MakeBold(label);
    }
}

void MakeBold(QWidget* widget)
{
    QFont font = widget->font();
    font.setBold(true);
    widget->setFont(font);
}

namespace {
// A click on the disabled owner activates it (the window manager does, and so does Qt itself on a
// bare X server); while the dialog is shown, it takes the activation straight back.
class HandActivationBack : public QObject {
public:
    explicit HandActivationBack(QWidget* dialog) : QObject(dialog), dialog_(dialog) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::WindowActivate && dialog_->isVisible()) {
            QMetaObject::invokeMethod(
                dialog_,
                [dialog = dialog_] {
                    if (dialog->isVisible()) {
                        dialog->raise();
                        dialog->activateWindow();
                    }
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    QWidget* dialog_;
};
}  // namespace

void KeepAboveOwner(QWidget* dialog, QWidget* owner)
{
    dialog->winId();
    owner->winId();
    dialog->windowHandle()->setTransientParent(owner->windowHandle());
    owner->installEventFilter(new HandActivationBack(dialog));
}

void CentreOn(QWidget* window, const QWidget* anchor)
{
    QRect area;
    if (anchor != nullptr) {
        area = anchor->frameGeometry();
    } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        area = screen->availableGeometry();
    }
    // The frame counts where the window system has given one, so the centres meet however the
    // window is framed.
    const QSize outer = window->frameGeometry().size();
    if (area.isValid()) {
        window->move(area.center() - QPoint(outer.width() / 2, outer.height() / 2));
    }
}

}  // namespace look
