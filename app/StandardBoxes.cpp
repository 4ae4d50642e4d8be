#include "app/StandardBoxes.h"

#include "app/Look.h"

#include <QMessageBox>
#include <QPushButton>

namespace {
const QString kProgramTitle = QStringLiteral("Parrox");

QMessageBox* NewBox(QMessageBox::Icon icon, const QString& title, const QString& text,
                    QMessageBox::StandardButtons buttons)
{
    auto* box = new QMessageBox(icon, title, text, buttons);
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    return box;
}
}  // namespace

void ShowErrorBox(const QString& text)
{
    NewBox(QMessageBox::Critical, kProgramTitle, text, QMessageBox::Ok)->show();
}

void AskYesNo(const QString& text, std::function<void()> onYes)
{
    QMessageBox* box = NewBox(QMessageBox::Question, kProgramTitle, text, QMessageBox::Yes | QMessageBox::No);
    QObject::connect(box, &QMessageBox::finished, box, [box, onYes = std::move(onYes)](int) {
        if (box->clickedButton() == box->button(QMessageBox::Yes)) {
            onYes();
        }
    });
    box->show();
}

QWidget* ShowNoteBox(const QString& title, const QString& text)
{
    QMessageBox* box = NewBox(QMessageBox::NoIcon, title, text, QMessageBox::Ok);
    look::ApplyDarkLook(box);
    box->setStyleSheet(QStringLiteral("QMessageBox { background: black; border: 1px solid lime; }"
                                      "QLabel { color: lime; }"
                                      "QPushButton { background: black; color: lime; border: 1px solid lime;"
                                      " padding: 3px 16px; }"
                                      "QPushButton:hover { color: red; border-color: red; }"));
    box->show();
    return box;
}
