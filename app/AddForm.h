#pragma once

#include <QWidget>

class FlatButton;
class QLabel;
class QLineEdit;
class Tmainfrm;
class Tvalisfrm;

// Adds a (phrase, reply) pair, lower-cased; a phrase already in the base passes to the
// already-exists dialog. The edits keep their texts from one use to the next.
class Taddfrm : public QWidget {
    Q_OBJECT
public:
    explicit Taddfrm(Tmainfrm& mainfrm);

    // The already-exists dialog is created after this one.
    void SetValueExistsDialog(Tvalisfrm* valisfrm);

    void EncartaButton1Click();  // add
    void EncartaButton2Click();  // cancel

    QLabel* Label1 = nullptr;
    QLineEdit* RzEdit1 = nullptr;  // phrase
    QLabel* Label2 = nullptr;
    QLineEdit* RzEdit2 = nullptr;  // reply
    FlatButton* EncartaButton1 = nullptr;
    FlatButton* EncartaButton2 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void RemoveEmptyFirstEntry();

    Tmainfrm& mainfrm_;
    Tvalisfrm* valisfrm_ = nullptr;
};
