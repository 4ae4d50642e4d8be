#include "app/ChangeForm.h"

#include "app/FlatButton.h"
#include "app/Look.h"
#include "app/MainForm.h"
#include "app/PhraseTableModel.h"
#include "app/Pictures.h"
#include "app/WindowDrag.h"
#include "common/TextCodec.h"

#include <QLabel>
#include <QLineEdit>

namespace {
const QSize kPlateSize(580, 85);
constexpr int kPhraseLabelWidth = 551;
}  // namespace

Tchangefrm::Tchangefrm(Tmainfrm& mainfrm) : mainfrm_(mainfrm)
{
    look::MakeBorderless(this);
    setWindowTitle(QStringLiteral("Заменить фразу"));
    MakeDragSurface(pictures::ShapeWindowFromPicture(this, pictures::ShapedPlate(kPlateSize)));
    MakeDragSurface(this);
    Label1 = look::PlaceLabel(this, QStringLiteral("Заменить фразу :"), 18, 5);
    Label2 = new QLabel(this);
    Label2->setTextFormat(Qt::PlainText);
    Label2->setGeometry(18, 19, kPhraseLabelWidth, 15);
    look::MakeRed(Label2, true);
    Label3 = look::PlaceLabel(this, QStringLiteral("На :"), 18, 40);
    Edit1 = new QLineEdit(this);
    Edit1->setGeometry(48, 37, 500, 20);
    for (QWidget* surface : {static_cast<QWidget*>(Label1), static_cast<QWidget*>(Label2),
                             static_cast<QWidget*>(Label3)}) {
        MakeDragSurface(surface);
    }
    EncartaButton1 = new FlatButton(QStringLiteral("Заменить"), this);
    EncartaButton1->setGeometry(190, 60, 90, 20);
    EncartaButton2 = new FlatButton(QStringLiteral("Отмена"), this);
    EncartaButton2->setGeometry(300, 60, 90, 20);
    connect(EncartaButton1, &FlatButton::clicked, this, &Tchangefrm::EncartaButton1Click);
    connect(EncartaButton2, &FlatButton::clicked, this, &Tchangefrm::EncartaButton2Click);
}

void Tchangefrm::SetPhrase(const std::string& phrase)
{
    phrase_ = phrase;
    Label2->setText(AnsiToQString(phrase));
}

void Tchangefrm::EncartaButton1Click()
{
    const int row = mainfrm_.CurrentRow();
    mainfrm_.setEnabled(true);
    PhraseTableModel& base = mainfrm_.GridModel();
    base.SetCell(PhraseTable::PhraseColumn, row, AnsiLowerCase(phrase_));
    base.SetCell(PhraseTable::ReplyColumn, row, AnsiLowerCase(QStringToAnsi(Edit1->text())));
    hide();
}

void Tchangefrm::EncartaButton2Click()
{
    mainfrm_.setEnabled(true);
    hide();
}

void Tchangefrm::showEvent(QShowEvent* event)
{
    look::CentreOn(this, &mainfrm_);
    QWidget::showEvent(event);
}
