#include "app/AddForm.h"

#include "app/FlatButton.h"
#include "app/Look.h"
#include "app/MainForm.h"
#include "app/PhraseTableModel.h"
#include "app/ValisForm.h"
#include "common/TextCodec.h"

#include <QLabel>
#include <QLineEdit>

namespace {
// A fresh base holds the header row and one empty entry row; the first add removes that row.
constexpr int kFreshBaseRowsAfterAdd = 3;
}  // namespace

Taddfrm::Taddfrm(Tmainfrm& mainfrm) : mainfrm_(mainfrm)
{
    look::MakeBorderless(this);
    setWindowTitle(QStringLiteral("Добавление фразы"));
    setFixedSize(420, 130);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(styleSheet() + QStringLiteral("Taddfrm { border: 1px solid lime; }"));
    Label1 = look::PlaceLabel(this, QStringLiteral("Фраза :"), 10, 8);
    RzEdit1 = new QLineEdit(this);
    RzEdit1->setGeometry(10, 24, 400, 21);
    Label2 = look::PlaceLabel(this, QStringLiteral("Ответ бота :"), 10, 52);
    RzEdit2 = new QLineEdit(this);
    RzEdit2->setGeometry(10, 68, 400, 21);
    EncartaButton1 = new FlatButton(QStringLiteral("Добавить"), this);
    EncartaButton1->setGeometry(110, 98, 90, 24);
    EncartaButton2 = new FlatButton(QStringLiteral("Отмена"), this);
    EncartaButton2->setGeometry(220, 98, 90, 24);
    connect(EncartaButton1, &FlatButton::clicked, this, &Taddfrm::EncartaButton1Click);
    connect(EncartaButton2, &FlatButton::clicked, this, &Taddfrm::EncartaButton2Click);
}

void Taddfrm::SetValueExistsDialog(Tvalisfrm* valisfrm)
{
    valisfrm_ = valisfrm;
}

void Taddfrm::EncartaButton1Click()
{
    const std::string phrase = QStringToAnsi(RzEdit1->text());
    PhraseTableModel& base = mainfrm_.GridModel();
    if (mainfrm_.Table().Find(phrase) < 0) {
        base.AppendRow();
        const int last = mainfrm_.Table().RowCount() - 1;
        base.SetCell(PhraseTable::PhraseColumn, last, AnsiLowerCase(phrase));
        base.SetCell(PhraseTable::ReplyColumn, last, AnsiLowerCase(QStringToAnsi(RzEdit2->text())));
        mainfrm_.setEnabled(true);
        hide();
    } else {
        hide();
        valisfrm_->show();
    }
    RemoveEmptyFirstEntry();
    mainfrm_.RefreshPhraseCount();
}

void Taddfrm::RemoveEmptyFirstEntry()
{
    const PhraseTable& table = mainfrm_.Table();
    if (table.RowCount() == kFreshBaseRowsAfterAdd && table.Cell(PhraseTable::PhraseColumn, 1).empty() &&
        table.Cell(PhraseTable::ReplyColumn, 1).empty()) {
        mainfrm_.DeletePhraseRow(1);
    }
}

void Taddfrm::EncartaButton2Click()
{
    mainfrm_.setEnabled(true);
    hide();
}

void Taddfrm::showEvent(QShowEvent* event)
{
    look::CentreOn(this, nullptr);
    QWidget::showEvent(event);
}
