#pragma once

#include <QWidget>

class FlatButton;
class LedLine;
class QLabel;
class QPlainTextEdit;
class Tmainfrm;

// The about box: a picture, the scrolling LED line with the web address and the authors, the
// version label and a short description.
class Taboutfrm : public QWidget {
    Q_OBJECT
public:
    explicit Taboutfrm(Tmainfrm& mainfrm);

    void EncartaButton1Click();  // OK

    QLabel* Image1 = nullptr;
    LedLine* RzLEDDisplay1 = nullptr;
    QLabel* Label1 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    FlatButton* EncartaButton1 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    Tmainfrm& mainfrm_;
};
