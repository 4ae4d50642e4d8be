#include "app/StandardBoxes.h"

#include "app/Look.h"

#include <QMessageBox>
#include <QPushButton>

namespace {
const QString kProgramTitle = QStringLiteral("Parrox");

QMessageBox* NewBox(QWidget* owner, QMessageBox::Icon icon, const QString& title, const QString& text,
                    QMessageBox::StandardButtons buttons)
{
    // No parent widget: a child window would be disabled along with a disabled owner.
    auto* box = new QMessageBox(icon, title, text, buttons);
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    look::KeepAboveOwner(box, owner);
    // Without a window manager nobody else hands the focus back when the box goes.
    QObject::connect(box, &QMessageBox::finished, owner, [owner] { owner->activateWindow(); });
    return box;
}

void ShowInFront(QMessageBox* box, const QWidget* owner)
{
    box->show();
    look::CentreOn(box, owner);
    box->raise();
    box->activateWindow();
}
}  // namespace

void ShowErrorBox(QWidget* owner, const QString& text)
{
    ShowInFront(NewBox(owner, QMessageBox::Critical, kProgramTitle, text, QMessageBox::Ok), owner);
}

void AskYesNo(QWidget* owner, const QString& text, std::function<void()> onYes)
{
    QMessageBox* box =
        NewBox(owner, QMessageBox::Question, kProgramTitle, text, QMessageBox::Yes | QMessageBox::No);
    QObject::connect(box, &QMessageBox::finished, box, [box, onYes = std::move(onYes)](int) {
        if (box->clickedButton() == box->button(QMessageBox::Yes)) {
            onYes();
        }
    });
    ShowInFront(box, owner);
}

QWidget* ShowPlainBox(QWidget* owner, const QString& title, const QString& text)
{
    QMessageBox* box = NewBox(owner, QMessageBox::NoIcon, title, text, QMessageBox::Ok);
    ShowInFront(box, owner);
    return box;
}

QWidget* ShowNoteBox(QWidget* owner, const QString& title, const QString& text)
{
    QMessageBox* box = NewBox(owner, QMessageBox::NoIcon, title, text, QMessageBox::Ok);
    look::ApplyDarkLook(box);
    box->setStyleSheet(QStringLiteral("QMessageBox { background: black; border: 1px solid lime; }"
                                      "QLabel { color: lime; }"
                                      "QPushButton { background: black; color: lime; border: 1px solid lime;"
                                      " padding: 3px 16px; }"
                                      "QPushButton:hover { color: red; border-color: red; }"));
    ShowInFront(box, owner);
    return box;
}
