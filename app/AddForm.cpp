/*
 * The add dialog is centred on the screen rather than on the host. It has a phrase edit, a reply
 * edit and Add and Cancel buttons, and Add passes the Windows-1251 bytes of both edits to the
 * host.
 */
#include "app/AddForm.h"

#include "app/DialogHost.h"
#include "app/Look.h"
#include "common/TextCodec.h"

#include <QLabel>
#include <QLineEdit>

Taddfrm::Taddfrm(DialogHost& host) : BorderlessDialog(host, tr("Добавление фразы"), Centre::OnScreen)
{
    setFixedSize(420, 130);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(styleSheet() + QStringLiteral("Taddfrm { border: 1px solid lime; }"));
    Label1 = look::PlaceLabel(this, tr("Фраза :"), 10, 8);
    RzEdit1 = new QLineEdit(this);
    RzEdit1->setGeometry(10, 24, 400, 21);
    Label2 = look::PlaceLabel(this, tr("Ответ бота :"), 10, 52);
    RzEdit2 = new QLineEdit(this);
    RzEdit2->setGeometry(10, 68, 400, 21);
    EncartaButton1 =
        AddButton(this, tr("Добавить"), QRect(110, 98, 90, 24), [this] { EncartaButton1Click(); });
    EncartaButton2 =
        AddButton(this, tr("Отмена"), QRect(220, 98, 90, 24), [this] { EncartaButton2Click(); });
    SetKeys(RzEdit1, EncartaButton1, EncartaButton2);
}

void Taddfrm::OpenWithPhrase(const std::string& phrase)
{
    // Only the phrase is replaced; whatever the reply edit held from the last use stays.
    RzEdit1->setText(AnsiToQString(phrase));
    Open();
}

void Taddfrm::EncartaButton1Click()
{
    // The dialog is hidden first. When AddPhrase returns false, the host has opened the replace
    // question instead and that question keeps the input, so DialogClosed is called only on
    // success.
    hide();
    if (Host().AddPhrase(QStringToAnsi(RzEdit1->text()), QStringToAnsi(RzEdit2->text()))) {
        Host().DialogClosed();
    }
}

void Taddfrm::EncartaButton2Click()
{
    CloseToHost();
}
