#pragma once

#include <QWidget>

#include <string>

class FlatButton;
class QLabel;
class QLineEdit;
class Tmainfrm;

// Changes the reply of the current row; the phrase is shown but cannot be edited. Both are stored
// lower-cased.
class Tchangefrm : public QWidget {
    Q_OBJECT
public:
    explicit Tchangefrm(Tmainfrm& mainfrm);

    // Shows `phrase` (Windows-1251) in Label2; the change writes these bytes back, lower-cased.
    void SetPhrase(const std::string& phrase);

    void EncartaButton1Click();  // change
    void EncartaButton2Click();  // cancel

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;  // the phrase
    QLabel* Label3 = nullptr;
    QLineEdit* Edit1 = nullptr;  // the reply
    FlatButton* EncartaButton1 = nullptr;
    FlatButton* EncartaButton2 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    Tmainfrm& mainfrm_;
    std::string phrase_;
};
