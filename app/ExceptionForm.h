#pragma once

#include "app/BorderlessDialog.h"

#include <filesystem>
#include <string>

class FlatButton;
class QFrame;
class QLabel;
class QLineEdit;

// The reply settings: the default reply and the greeting, read by the responder whenever it needs
// them, so an edit counts from the next message on. They start as the settings file in the data
// folder holds them (the program's defaults at the first start); "OK" writes them there.
class Texceptionfrm : public BorderlessDialog {
    Q_OBJECT
public:
    Texceptionfrm(DialogHost& host, std::filesystem::path dataDir);

    // The two texts as they stand in the edits right now (Windows-1251).
    std::string DefaultReply() const;
    std::string Greeting() const;

    void EncartaButton1Click();  // OK

    QFrame* RzGroupBox1 = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* RzEdit1 = nullptr;  // the default reply
    QLabel* Label2 = nullptr;
    QLineEdit* RzEdit2 = nullptr;  // the greeting
    FlatButton* EncartaButton1 = nullptr;

private:
    std::filesystem::path dataDir_;
};
