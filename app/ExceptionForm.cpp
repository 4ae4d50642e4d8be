#include "app/ExceptionForm.h"

#include "app/FlatButton.h"
#include "app/Look.h"
#include "app/MainForm.h"
#include "app/WindowDrag.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>

Texceptionfrm::Texceptionfrm(Tmainfrm& mainfrm) : mainfrm_(mainfrm)
{
    look::MakeBorderless(this);
    setWindowTitle(QStringLiteral("Настройки сообщений"));
    setFixedSize(573, 145);

    RzGroupBox1 = new QFrame(this);
    RzGroupBox1->setObjectName(QStringLiteral("RzGroupBox1"));
    RzGroupBox1->setStyleSheet(QStringLiteral("#RzGroupBox1 { border: 1px solid lime; }"));
    RzGroupBox1->setGeometry(rect());
    MakeDragSurface(RzGroupBox1);

    Label1 = look::PlaceLabel(RzGroupBox1,
                              QStringLiteral("Если фраза не найдена в списке фраз , то бот напишет следующее :"), 10, 8);
    look::MakeBold(Label1);
    Label1->adjustSize();
    RzEdit1 = new QLineEdit(QStringLiteral("Я умный , но не настолько :)"), RzGroupBox1);
    RzEdit1->setGeometry(10, 26, 553, 21);

    Label2 = look::PlaceLabel(RzGroupBox1,
                              QStringLiteral("Если Вас добавят в контакт лист , то бот напишет следующее :"), 10, 56);
    look::MakeBold(Label2);
    Label2->adjustSize();
    RzEdit2 = new QLineEdit(
        QStringLiteral("Спасибо что меня добавили в контакт лист ! Думаю Вам будет приятно со мной общаться !"),
        RzGroupBox1);
    RzEdit2->setGeometry(10, 74, 553, 21);
    RzEdit2->setCursorPosition(0);

    EncartaButton1 = new FlatButton(QStringLiteral("OK"), RzGroupBox1);
    EncartaButton1->setGeometry(246, 108, 80, 24);
    connect(EncartaButton1, &FlatButton::clicked, this, &Texceptionfrm::EncartaButton1Click);
}

void Texceptionfrm::EncartaButton1Click()
{
    mainfrm_.setEnabled(true);
    mainfrm_.show();
    mainfrm_.raise();
    mainfrm_.activateWindow();
    hide();
}

void Texceptionfrm::showEvent(QShowEvent* event)
{
    look::CentreOn(this, &mainfrm_);
    QWidget::showEvent(event);
}
