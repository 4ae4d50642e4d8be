/*
 * Builds a yes/no plate from a Question: a 290 x 85 shaped plate, the question text, and two
 * buttons where the Question places them. The confirm button runs the subclass's Confirm. The
 * cancel button runs Cancel, which by default hands control back through CloseToHost.
 */
#include "app/QuestionDialog.h"

#include "app/FlatButton.h"
#include "app/WindowDrag.h"

#include <QLabel>

#include <initializer_list>

namespace {
const QSize kPlateSize(290, 85);
}  // namespace

QuestionDialog::QuestionDialog(DialogHost& host, const Question& question)
    : BorderlessDialog(host, question.caption)
{
    QLabel* plate = LayPlate(kPlateSize);
    Label1 = PlaceQuestion(question.text);
    if (question.draggable) {
        // When dragging is allowed, the plate, the dialog and the label all move the dialog, so a
        // press anywhere but on the buttons drags it.
        for (QWidget* surface : std::initializer_list<QWidget*>{plate, this, Label1}) {
            MakeDragSurface(surface);
        }
    }
    EncartaButton1 = AddButton(this, question.confirm, question.confirmPlace, [this] { EncartaButton1Click(); });
    EncartaButton2 = AddButton(this, question.cancel, question.cancelPlace, [this] { EncartaButton2Click(); });
    SetKeys(EncartaButton1, EncartaButton1, EncartaButton2);
}

void QuestionDialog::EncartaButton1Click()
{
    Confirm();
}

void QuestionDialog::EncartaButton2Click()
{
    Cancel();
}

void QuestionDialog::Cancel()
{
    CloseToHost();
}
