#pragma once

#include <QWidget>

#include <functional>

class FlatButton;
class QLabel;
class Tmainfrm;

// The exit confirmation. "OK" saves the phrase base and ends the process at once.
class Texitfrm : public QWidget {
    Q_OBJECT
public:
    explicit Texitfrm(Tmainfrm& mainfrm);

    // How the process ends after a confirmed exit; by default at once, with status 0.
    void SetProcessEnd(std::function<void()> endProcess);

    void EncartaButton1Click();  // OK
    void EncartaButton2Click();  // Cancel

    QLabel* Label1 = nullptr;
    FlatButton* EncartaButton1 = nullptr;
    FlatButton* EncartaButton2 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    Tmainfrm& mainfrm_;
    std::function<void()> endProcess_;
};
