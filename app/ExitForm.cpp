#include "app/ExitForm.h"

#include "app/FlatButton.h"
#include "app/Look.h"
#include "app/MainForm.h"
#include "app/Pictures.h"
#include "app/WindowDrag.h"

#include <QLabel>

#include <unistd.h>

namespace {
const QSize kPlateSize(290, 85);
}

Texitfrm::Texitfrm(Tmainfrm& mainfrm) : mainfrm_(mainfrm), endProcess_([] { ::_exit(0); })
{
    look::MakeBorderless(this);
    setWindowTitle(QStringLiteral("!!!!"));
    MakeDragSurface(pictures::ShapeWindowFromPicture(this, pictures::ShapedPlate(kPlateSize)));
    MakeDragSurface(this);
    Label1 = new QLabel(QStringLiteral("Вы действительно хотите выйти из программы ?"), this);
    Label1->setGeometry(16, 8, 258, 32);
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignCenter);
    MakeDragSurface(Label1);
    EncartaButton1 = new FlatButton(QStringLiteral("OK"), this);
    EncartaButton1->setGeometry(60, 48, 75, 22);
    EncartaButton2 = new FlatButton(QStringLiteral("Cancel"), this);
    EncartaButton2->setGeometry(155, 48, 75, 22);
    connect(EncartaButton1, &FlatButton::clicked, this, &Texitfrm::EncartaButton1Click);
    connect(EncartaButton2, &FlatButton::clicked, this, &Texitfrm::EncartaButton2Click);
}

void Texitfrm::SetProcessEnd(std::function<void()> endProcess)
{
    endProcess_ = std::move(endProcess);
}

void Texitfrm::EncartaButton1Click()
{
    const PhraseBaseSave save = mainfrm_.SavePhraseBase();
    if (!save.saved) {
        EncartaButton2Click();
        mainfrm_.ShowSaveFailure(save.failure);
        return;
    }
    endProcess_();
}

void Texitfrm::EncartaButton2Click()
{
    mainfrm_.setEnabled(true);
    mainfrm_.show();
    hide();
}

void Texitfrm::showEvent(QShowEvent* event)
{
    look::CentreOn(this, &mainfrm_);
    QWidget::showEvent(event);
}
