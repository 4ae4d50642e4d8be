#pragma once

#include "app/BorderlessDialog.h"

class FlatButton;
class QLabel;

// Confirms the deletion of the grid's current row.
class Tdeletefrm : public BorderlessDialog {
    Q_OBJECT
public:
    explicit Tdeletefrm(DialogHost& host);

    void EncartaButton1Click();  // delete
    void EncartaButton2Click();  // cancel

    QLabel* Label1 = nullptr;
    FlatButton* EncartaButton1 = nullptr;
    FlatButton* EncartaButton2 = nullptr;
};
