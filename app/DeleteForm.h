#pragma once

#include <QWidget>

class FlatButton;
class QLabel;
class Tmainfrm;

// Confirms the deletion of the grid's current row.
class Tdeletefrm : public QWidget {
    Q_OBJECT
public:
    explicit Tdeletefrm(Tmainfrm& mainfrm);

    void EncartaButton1Click();  // delete
    void EncartaButton2Click();  // cancel

    QLabel* Label1 = nullptr;
    FlatButton* EncartaButton1 = nullptr;
    FlatButton* EncartaButton2 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    Tmainfrm& mainfrm_;
};
