/*
 * The change dialog lays a 580 x 85 plate with rounded corners and makes the plate, the window and
 * its labels drag surfaces. Open stores the phrase's bytes, shows the phrase in a read-only label
 * and puts the current reply in the edit. Change passes the stored bytes and the edited reply to
 * the host, and both buttons then give input back.
 */
#include "app/ChangeForm.h"

#include "app/DialogHost.h"
#include "app/Look.h"
#include "app/WindowDrag.h"
#include "common/TextCodec.h"

#include <QLabel>
#include <QLineEdit>

namespace {
// The label starts at x = 18 and is 551 pixels wide, so it ends at 569, inside the 580-pixel
// plate.
constexpr int kPhraseLabelWidth = 551;
}  // namespace

Tchangefrm::Tchangefrm(DialogHost& host) : BorderlessDialog(host, tr("Заменить фразу"))
{
    MakeDragSurface(LayPlate(QSize(580, 85)));
    MakeDragSurface(this);
    Label1 = look::PlaceLabel(this, tr("Заменить фразу :"), 18, 5);
    Label2 = new QLabel(this);
    // Plain text format makes a phrase that looks like markup appear as its literal characters.
    Label2->setTextFormat(Qt::PlainText);
    Label2->setGeometry(18, 19, kPhraseLabelWidth, 15);
    look::MakeRed(Label2, true);
    Label3 = look::PlaceLabel(this, tr("На :"), 18, 40);
    Edit1 = new QLineEdit(this);
    Edit1->setGeometry(48, 37, 500, 20);
    for (QWidget* surface : {static_cast<QWidget*>(Label1), static_cast<QWidget*>(Label2),
                             static_cast<QWidget*>(Label3)}) {
        MakeDragSurface(surface);
    }
    // The buttons end above the plate's red rule, 6 pixels from its bottom edge.
    EncartaButton1 =
        AddButton(this, tr("Заменить"), QRect(190, 59, 90, 18), [this] { EncartaButton1Click(); });
    EncartaButton2 =
        AddButton(this, tr("Отмена"), QRect(300, 59, 90, 18), [this] { EncartaButton2Click(); });
    SetKeys(Edit1, EncartaButton1, EncartaButton2);
}

void Tchangefrm::Open(const std::string& phrase, const std::string& reply)
{
    // The original bytes are kept, so the host gets the phrase back exactly as it was and not
    // re-encoded from the label.
    phrase_ = phrase;
    Label2->setText(AnsiToQString(phrase));
    Edit1->setText(AnsiToQString(reply));
    // With the whole reply selected, the first key typed replaces the old reply.
    Edit1->selectAll();
    BorderlessDialog::Open();
}

void Tchangefrm::EncartaButton1Click()
{
    // The phrase change is passed on before the dialog closes and the host takes input again.
    Host().ChangeCurrentPhrase(phrase_, QStringToAnsi(Edit1->text()));
    CloseToHost();
}

void Tchangefrm::EncartaButton2Click()
{
    CloseToHost();
}
