#include "app/DeleteForm.h"

#include "app/FlatButton.h"
#include "app/Look.h"
#include "app/MainForm.h"
#include "app/Pictures.h"

#include <QLabel>

namespace {
const QSize kPlateSize(290, 85);
}

Tdeletefrm::Tdeletefrm(Tmainfrm& mainfrm) : mainfrm_(mainfrm)
{
    look::MakeBorderless(this);
    setWindowTitle(QStringLiteral("Удалить ?"));
    pictures::ShapeWindowFromPicture(this, pictures::ShapedPlate(kPlateSize));
    Label1 = new QLabel(QStringLiteral("Удалить выбранную фразу ?"), this);
    Label1->setGeometry(16, 8, 258, 32);
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignCenter);
    EncartaButton1 = new FlatButton(QStringLiteral("Удалить"), this);
    EncartaButton1->setGeometry(55, 48, 85, 22);
    EncartaButton2 = new FlatButton(QStringLiteral("Отмена"), this);
    EncartaButton2->setGeometry(150, 48, 85, 22);
    connect(EncartaButton1, &FlatButton::clicked, this, &Tdeletefrm::EncartaButton1Click);
    connect(EncartaButton2, &FlatButton::clicked, this, &Tdeletefrm::EncartaButton2Click);
}

void Tdeletefrm::EncartaButton1Click()
{
    mainfrm_.DeletePhraseRow(mainfrm_.CurrentRow());
    mainfrm_.setEnabled(true);
    hide();
    mainfrm_.RefreshPhraseCount();
}

void Tdeletefrm::EncartaButton2Click()
{
    mainfrm_.setEnabled(true);
    hide();
}

void Tdeletefrm::showEvent(QShowEvent* event)
{
    look::CentreOn(this, &mainfrm_);
    QWidget::showEvent(event);
}
