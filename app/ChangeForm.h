#pragma once

#include "app/BorderlessDialog.h"

#include <string>

class FlatButton;
class QLabel;
class QLineEdit;

// Changes the reply of the current row; the phrase is shown but cannot be edited. Both are stored
// lower-cased.
class Tchangefrm : public BorderlessDialog {
    Q_OBJECT
public:
    explicit Tchangefrm(DialogHost& host);

    // Shows `phrase` in Label2 and `reply` in the edit, wholly selected (Windows-1251); the
    // change writes the phrase's bytes back, lower-cased.
    void Open(const std::string& phrase, const std::string& reply);

    void EncartaButton1Click();  // change
    void EncartaButton2Click();  // cancel

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;  // the phrase
    QLabel* Label3 = nullptr;
    QLineEdit* Edit1 = nullptr;  // the reply
    FlatButton* EncartaButton1 = nullptr;
    FlatButton* EncartaButton2 = nullptr;

private:
    std::string phrase_;
};
