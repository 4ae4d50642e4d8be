#pragma once

#include "app/BorderlessDialog.h"

#include <functional>

class FlatButton;
class QLabel;

// The exit confirmation. "OK" saves the phrase base and ends the process at once.
class Texitfrm : public BorderlessDialog {
    Q_OBJECT
public:
    explicit Texitfrm(DialogHost& host);

    // How the process ends after a confirmed exit; by default at once, with status 0.
    void SetProcessEnd(std::function<void()> endProcess);

    void EncartaButton1Click();  // OK
    void EncartaButton2Click();  // Cancel

    QLabel* Label1 = nullptr;
    FlatButton* EncartaButton1 = nullptr;
    FlatButton* EncartaButton2 = nullptr;

private:
    std::function<void()> endProcess_;
};
