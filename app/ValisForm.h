#pragma once

#include "app/BorderlessDialog.h"

#include <string>

class FlatButton;
class QLabel;

// "The phrase is already in the list": replace the matching row with the pair as typed, or go
// back to the add dialog.
class Tvalisfrm : public BorderlessDialog {
    Q_OBJECT
public:
    explicit Tvalisfrm(DialogHost& host);

    // Asks about the add dialog's pair (Windows-1251), which a replace writes as it is.
    void Open(const std::string& phrase, const std::string& reply);

    void EncartaButton1Click();  // replace
    void EncartaButton2Click();  // cancel

    QLabel* Label1 = nullptr;
    FlatButton* EncartaButton1 = nullptr;
    FlatButton* EncartaButton2 = nullptr;

private:
    std::string phrase_;
    std::string reply_;
};
