/*
 * The constructor makes the window borderless and keeps it above the host window. Open shows and
 * activates it, showEvent centres it and focuses the field given to SetKeys, and keyPressEvent
 * turns Enter and Escape into clicks on the buttons given to SetKeys. A subclass must call SetKeys
 * before the dialog is first shown, because showEvent uses firstField_ without checking it.
 * CloseToHost hides the dialog first and only then tells the host.
 */
#include "app/BorderlessDialog.h"

#include "app/DialogHost.h"
#include "app/FlatButton.h"
#include "app/Look.h"
#include "app/Pictures.h"

#include <QKeyEvent>
#include <QLabel>

BorderlessDialog::BorderlessDialog(DialogHost& host, const QString& caption, Centre centre)
    : host_(host), centre_(centre)
{
    look::MakeBorderless(this);
    setWindowTitle(caption);
    look::KeepAboveOwner(this, host_.HostWindow());
}

void BorderlessDialog::Open()
{
    show();
    raise();
    activateWindow();
}

QLabel* BorderlessDialog::LayPlate(QSize size)
{
    return pictures::ShapeWindowFromPicture(this, pictures::ShapedPlate(size));
}

QLabel* BorderlessDialog::PlaceQuestion(const QString& text)
{
    auto* question = new QLabel(text, this);
    question->setGeometry(16, 8, 258, 32);
    question->setWordWrap(true);
    question->setAlignment(Qt::AlignCenter);
    return question;
}

FlatButton* BorderlessDialog::AddButton(QWidget* parent, const QString& caption, const QRect& geometry,
                                        std::function<void()> click)
{
    auto* button = new FlatButton(caption, parent);
    button->setGeometry(geometry);
    // The dialog is the connection's context object, so the click handler is disconnected when the
    // dialog is destroyed.
    connect(button, &FlatButton::clicked, this, std::move(click));
    return button;
}

void BorderlessDialog::SetKeys(QWidget* firstField, FlatButton* confirm, FlatButton* cancel)
{
    firstField_ = firstField;
    confirm_ = confirm;
    cancel_ = cancel;
}

void BorderlessDialog::CloseToHost()
{
    hide();
    host_.DialogClosed();
}

void BorderlessDialog::showEvent(QShowEvent* event)
{
    // Centring runs on every show, so a dialog placed OnHost follows the host window if it has
    // moved since the last show.
    look::CentreOn(this, centre_ == Centre::OnHost ? host_.HostWindow() : nullptr);
    // A hidden window keeps this as the widget to focus when the window system activates it.
    firstField_->setFocus(Qt::OtherFocusReason);
    QWidget::showEvent(event);
}

void BorderlessDialog::keyPressEvent(QKeyEvent* event)
{
    FlatButton* pressed = nullptr;
    // Only unmodified keys and keypad keys are handled; a key such as Ctrl+Enter goes on to the
    // default handling.
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            auto* focused = qobject_cast<FlatButton*>(focusWidget());
            // If Tab has moved the focus to the cancel button, Enter presses that button and not
            // the confirming one.
            pressed = focused != nullptr ? focused : confirm_;
        } else if (event->key() == Qt::Key_Escape) {
            pressed = cancel_;
        }
    }
    if (pressed == nullptr) {
        QWidget::keyPressEvent(event);
        return;
    }
    // click() emits clicked just as a mouse press does, so the same handler runs.
    pressed->click();
}
