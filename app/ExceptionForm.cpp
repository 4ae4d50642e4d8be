/*
 * The edits start from the session's settings, and each text change in either edit copies both
 * texts into the session's settings. OK asks the session to save them and then closes the dialog.
 */
#include "app/ExceptionForm.h"

#include "app/Look.h"
#include "app/WindowDrag.h"
#include "bot/BotSession.h"
#include "common/TextCodec.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>

Texceptionfrm::Texceptionfrm(DialogHost& host, BotSession& session)
    : BorderlessDialog(host, tr("Настройки сообщений")), session_(session)
{
    const BotSettings& settings = session_.Settings();
    setFixedSize(573, 145);

    RzGroupBox1 = new QFrame(this);
    RzGroupBox1->setObjectName(QStringLiteral("RzGroupBox1"));
    RzGroupBox1->setStyleSheet(QStringLiteral("#RzGroupBox1 { border: 1px solid lime; }"));
    // The frame covers the whole window and draws its lime border; every other widget is placed
    // inside it.
    RzGroupBox1->setGeometry(rect());
    MakeDragSurface(RzGroupBox1);

    Label1 = look::PlaceLabel(RzGroupBox1,
                              tr("Если фраза не найдена в списке фраз , то бот напишет следующее :"), 10, 8);
    look::MakeBold(Label1);
    Label1->adjustSize();
    RzEdit1 = new QLineEdit(AnsiToQString(settings.defaultReply), RzGroupBox1);
    RzEdit1->setGeometry(10, 26, 553, 21);

    Label2 = look::PlaceLabel(RzGroupBox1,
                              tr("Если Вас добавят в контакт лист , то бот напишет следующее :"), 10, 56);
    look::MakeBold(Label2);
    Label2->adjustSize();
    RzEdit2 = new QLineEdit(AnsiToQString(settings.greeting), RzGroupBox1);
    RzEdit2->setGeometry(10, 74, 553, 21);
    // The cursor is moved to the start so that a long greeting shows its beginning when the dialog
    // opens.
    RzEdit2->setCursorPosition(0);

    EncartaButton1 =
        AddButton(RzGroupBox1, tr("OK"), QRect(246, 108, 80, 24), [this] { EncartaButton1Click(); });
    SetKeys(RzEdit1, EncartaButton1, EncartaButton1);
    for (QLineEdit* edit : {RzEdit1, RzEdit2}) {
        // The edits are connected only after they have been given their first texts, so building
        // the dialog does not write the settings back.
        connect(edit, &QLineEdit::textChanged, this, &Texceptionfrm::HandEditsToSession);
    }
}

void Texceptionfrm::HandEditsToSession()
{
    // The whole settings are copied so that fields this dialog does not edit keep their values,
    // and both texts are written on every change.
    BotSettings settings = session_.Settings();
    settings.defaultReply = QStringToAnsi(RzEdit1->text());
    settings.greeting = QStringToAnsi(RzEdit2->text());
    session_.SetSettings(settings);
}

void Texceptionfrm::EncartaButton1Click()
{
    // A file that cannot be written leaves the texts for this run only, as before there was one.
    session_.SaveSettings();
    // The dialog closes whatever SaveSettings does.
    CloseToHost();
}
