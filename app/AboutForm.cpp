/*
 * Builds the about box once: a picture, a scrolling LED line with the web address and the authors,
 * a red version label, a read-only description and one OK button. The window, the picture, the LED
 * line and the description's viewport are all drag surfaces, so the borderless window can be moved
 * by any of them. OK only hides the box and gives input back to the host.
 */
#include "app/AboutForm.h"

#include "app/FlatButton.h"
#include "app/LedLine.h"
#include "app/Look.h"
#include "app/Pictures.h"
#include "bot/Responder.h"
#include "app/WindowDrag.h"

#include <QLabel>
#include <QPlainTextEdit>

namespace {
QString Description()
{
    return Taboutfrm::tr("Parrox - простой бот для аськи !\n"
                         "Просто введите номер ICQ и пароль .\n"
                         "\n"
                         "При получении сообщения бот проверит его по своей базе \n"
                         "фраз , если фраза найдена в списке ,тогда бот автоматически \n"
                         "ответит  !\n"
                         "\n"
                         "Бот идеально подходит для создания справочной системы !");
}

QString LedText()
{
    // The address is read by its data pointer and size, so it needs no terminating zero.
    return QString::fromLatin1(MakerWebAddress.data(), static_cast<int>(MakerWebAddress.size())) +
           Taboutfrm::tr("  ***  the Parrox developers  ***  ");
}
}  // namespace

Taboutfrm::Taboutfrm(DialogHost& host) : BorderlessDialog(host, tr("О программе"))
{
    setFixedSize(600, 230);
    // The selector names the class, so the lime border is drawn around the window and not around
    // its child widgets; WA_StyledBackground lets a plain QWidget subclass paint that style sheet.
    setStyleSheet(styleSheet() + QStringLiteral("Taboutfrm { border: 1px solid lime; }"));
    setAttribute(Qt::WA_StyledBackground);
    MakeDragSurface(this);

    Image1 = new QLabel(this);
    Image1->setPixmap(pictures::AboutPicture(QSize(128, 128)));
    Image1->setGeometry(12, 12, 128, 128);
    MakeDragSurface(Image1);

    RzLEDDisplay1 = new LedLine(LedText(), this);
    // The width is set here, but the height is the LED line's own fixed height.
    RzLEDDisplay1->setGeometry(152, 12, 436, RzLEDDisplay1->height());
    MakeDragSurface(RzLEDDisplay1);

    Label1 = look::PlaceLabel(this, tr("Версия %1").arg(QStringLiteral(PARROX_VERSION)), 152, 46);
    look::MakeRed(Label1, true);
    // The label is sized to its text only after it is styled, so that the size matches its final
    // font.
    Label1->adjustSize();

    Memo1 = new QPlainTextEdit(Description(), this);
    Memo1->setReadOnly(true);
    Memo1->setFrameShape(QFrame::NoFrame);
    Memo1->setStyleSheet(QStringLiteral("border: none;"));
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setGeometry(152, 66, 440, 122);
    // With no wrapping and both scroll bars off, a line wider than 440 pixels is cut off rather
    // than wrapped or scrolled.
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    // A QPlainTextEdit takes mouse input in its viewport, so the drag surface is the viewport and
    // not the edit itself.
    MakeDragSurface(Memo1->viewport());

    EncartaButton1 = AddButton(this, tr("OK"), QRect(260, 196, 80, 24), [this] { EncartaButton1Click(); });
    // The one button serves as the first field and also as the target of both Enter and Escape.
    SetKeys(EncartaButton1, EncartaButton1, EncartaButton1);
}

void Taboutfrm::EncartaButton1Click()
{
    CloseToHost();
}
