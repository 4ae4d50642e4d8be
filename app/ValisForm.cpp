#include "app/ValisForm.h"

#include "app/AddForm.h"
#include "app/FlatButton.h"
#include "app/Look.h"
#include "app/MainForm.h"
#include "app/PhraseTableModel.h"
#include "app/Pictures.h"
#include "common/TextCodec.h"

#include <QLabel>
#include <QLineEdit>

namespace {
const QSize kPlateSize(290, 85);
}

Tvalisfrm::Tvalisfrm(Tmainfrm& mainfrm, Taddfrm& addfrm) : mainfrm_(mainfrm), addfrm_(addfrm)
{
    look::MakeBorderless(this);
    setWindowTitle(QStringLiteral("Данная фраза уже в списке !"));
    pictures::ShapeWindowFromPicture(this, pictures::ShapedPlate(kPlateSize));
    Label1 = new QLabel(QStringLiteral("Данная фраза уже есть в списке ! Заменить её ?"), this);
    Label1->setGeometry(16, 8, 258, 32);
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignCenter);
    EncartaButton1 = new FlatButton(QStringLiteral("Заменить"), this);
    EncartaButton1->setGeometry(55, 48, 85, 22);
    EncartaButton2 = new FlatButton(QStringLiteral("Отмена"), this);
    EncartaButton2->setGeometry(150, 48, 85, 22);
    connect(EncartaButton1, &FlatButton::clicked, this, &Tvalisfrm::EncartaButton1Click);
    connect(EncartaButton2, &FlatButton::clicked, this, &Tvalisfrm::EncartaButton2Click);
}

void Tvalisfrm::EncartaButton1Click()
{
    const std::string phrase = QStringToAnsi(addfrm_.RzEdit1->text());
    const int row = mainfrm_.Table().Find(phrase);
    // The main window stayed disabled since the add, so the row is still there; a base edited
    // some other way in between is left alone.
    if (row >= 0) {
        PhraseTableModel& base = mainfrm_.GridModel();
        base.SetCell(PhraseTable::PhraseColumn, row, phrase);
        base.SetCell(PhraseTable::ReplyColumn, row, QStringToAnsi(addfrm_.RzEdit2->text()));
    }
    mainfrm_.setEnabled(true);
    hide();
}

void Tvalisfrm::EncartaButton2Click()
{
    addfrm_.show();
    hide();
}

void Tvalisfrm::showEvent(QShowEvent* event)
{
    look::CentreOn(this, &mainfrm_);
    QWidget::showEvent(event);
}
