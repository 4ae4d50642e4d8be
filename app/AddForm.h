#pragma once

#include "app/BorderlessDialog.h"

#include <string>

class FlatButton;
class QLabel;
class QLineEdit;

// Adds a (phrase, reply) pair; a phrase already in the base leads to the question whether to
// replace it. The edits keep their texts from one use to the next.
class Taddfrm : public BorderlessDialog {
    Q_OBJECT
public:
    explicit Taddfrm(DialogHost& host);

    // Opens with `phrase` (Windows-1251) in the phrase edit; the reply edit keeps its text.
    void OpenWithPhrase(const std::string& phrase);

    void EncartaButton1Click();  // add
    void EncartaButton2Click();  // cancel

    QLabel* Label1 = nullptr;
    QLineEdit* RzEdit1 = nullptr;  // phrase
    QLabel* Label2 = nullptr;
    QLineEdit* RzEdit2 = nullptr;  // reply
    FlatButton* EncartaButton1 = nullptr;
    FlatButton* EncartaButton2 = nullptr;
};
