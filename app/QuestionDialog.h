#pragma once

#include "app/BorderlessDialog.h"

#include <QRect>
#include <QString>

class FlatButton;
class QLabel;

// What a yes/no question shows: its caption (which no title bar shows), the question, and the two
// buttons with their places on the plate.
struct Question {
    QString caption;
    QString text;
    QString confirm;
    QRect confirmPlace;
    QString cancel;
    QRect cancelPlace;
    // Whether a press on the plate or the question drags the dialog.
    bool draggable = false;
};

// A yes/no question on a small shaped plate (290 x 85): the question centred above two buttons.
// Enter presses the confirming button, Escape the cancelling one. What the buttons do is the
// dialog's own: Confirm, and Cancel, which by default gives the main window back.
class QuestionDialog : public BorderlessDialog {
    Q_OBJECT
public:
    void EncartaButton1Click();  // confirm
    void EncartaButton2Click();  // cancel

    QLabel* Label1 = nullptr;
    FlatButton* EncartaButton1 = nullptr;
    FlatButton* EncartaButton2 = nullptr;

protected:
    QuestionDialog(DialogHost& host, const Question& question);

    virtual void Confirm() = 0;
    virtual void Cancel();
};
