#pragma once

#include <QWidget>

class FlatButton;
class QFrame;
class QLabel;
class QLineEdit;
class Tmainfrm;

// The reply settings: the default reply and the greeting, read by the responder whenever it needs
// them, so an edit counts from the next message on.
class Texceptionfrm : public QWidget {
    Q_OBJECT
public:
    explicit Texceptionfrm(Tmainfrm& mainfrm);

    void EncartaButton1Click();  // OK

    QFrame* RzGroupBox1 = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* RzEdit1 = nullptr;  // the default reply
    QLabel* Label2 = nullptr;
    QLineEdit* RzEdit2 = nullptr;  // the greeting
    FlatButton* EncartaButton1 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    Tmainfrm& mainfrm_;
};
