#pragma once

#include <QWidget>

class FlatButton;
class QLabel;
class Taddfrm;
class Tmainfrm;

// "The phrase is already in the list": replace the matching row with the add dialog's texts as
// typed, or go back to the add dialog.
class Tvalisfrm : public QWidget {
    Q_OBJECT
public:
    Tvalisfrm(Tmainfrm& mainfrm, Taddfrm& addfrm);

    void EncartaButton1Click();  // replace
    void EncartaButton2Click();  // cancel

    QLabel* Label1 = nullptr;
    FlatButton* EncartaButton1 = nullptr;
    FlatButton* EncartaButton2 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    Tmainfrm& mainfrm_;
    Taddfrm& addfrm_;
};
