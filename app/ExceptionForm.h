#pragma once

#include "app/BorderlessDialog.h"

class BotSession;
class FlatButton;
class QFrame;
class QLabel;
class QLineEdit;

// The reply settings: the default reply and the greeting. It starts with the session's values
// (parrox.ini's) and hands every edit to the session at once, so an edit counts from the next
// message on; "OK" has the session write them to parrox.ini.
class Texceptionfrm : public BorderlessDialog {
    Q_OBJECT
public:
    Texceptionfrm(DialogHost& host, BotSession& session);

    void EncartaButton1Click();  // OK

    QFrame* RzGroupBox1 = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* RzEdit1 = nullptr;  // the default reply
    QLabel* Label2 = nullptr;
    QLineEdit* RzEdit2 = nullptr;  // the greeting
    FlatButton* EncartaButton1 = nullptr;

private:
    void HandEditsToSession();

    BotSession& session_;
};
