#pragma once

#include "app/BorderlessDialog.h"

class FlatButton;
class LedLine;
class QLabel;
class QPlainTextEdit;

// The about box: a picture, the scrolling LED line with the web address and the authors, the
// version label and a short description.
class Taboutfrm : public BorderlessDialog {
    Q_OBJECT
public:
    explicit Taboutfrm(DialogHost& host);

    void EncartaButton1Click();  // OK

    QLabel* Image1 = nullptr;
    LedLine* RzLEDDisplay1 = nullptr;
    QLabel* Label1 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    FlatButton* EncartaButton1 = nullptr;
};
