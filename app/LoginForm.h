#pragma once

#include "app/BorderlessDialog.h"

#include <string>

class FlatButton;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;

// The connection settings: UIN, password, login server and an optional proxy address. "Подключиться"
// hands them to the main window's client and starts the login.
class Tloginfrm : public BorderlessDialog {
    Q_OBJECT
public:
    // The server line that this dialog has beyond UIN and password makes it this much higher.
    static constexpr int kServerLineHeight = 24;
    static constexpr int kHeight = 130 + kServerLineHeight;
    static constexpr int kHeightAfterProxyClick = 147 + kServerLineHeight;

    explicit Tloginfrm(DialogHost& host);

    // The UIN edit's text as typed (Windows-1251), which the caption shows after a login.
    std::string UinText() const;

    void RzCheckBox1Click();
    void EncartaButton1Click();  // connect
    void EncartaButton2Click();  // cancel

    QLabel* Label1 = nullptr;
    QLineEdit* RzEdit1 = nullptr;  // UIN
    QLabel* Label2 = nullptr;
    QLineEdit* RzEdit2 = nullptr;  // password
    QLabel* ServerLabel = nullptr;
    QLineEdit* ServerEdit = nullptr;  // HOST or HOST:PORT
    QCheckBox* RzCheckBox1 = nullptr;
    QGroupBox* RzGroupBox1 = nullptr;
    QLabel* Label3 = nullptr;
    QLineEdit* Edit1 = nullptr;  // proxy host
    QLabel* Label4 = nullptr;
    QLineEdit* Edit2 = nullptr;  // proxy port
    FlatButton* EncartaButton1 = nullptr;
    FlatButton* EncartaButton2 = nullptr;
    QLabel* Label5 = nullptr;

private:
    void BuildProxyFrame();
    bool ApplyServer();
    bool ApplyProxy();
};
