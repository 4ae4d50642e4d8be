#pragma once

#include "app/QuestionDialog.h"

#include <functional>

// The exit confirmation. "OK" saves the phrase base and ends the process at once.
class Texitfrm : public QuestionDialog {
    Q_OBJECT
public:
    explicit Texitfrm(DialogHost& host);

    // How the process ends after a confirmed exit; by default at once, with status 0.
    void SetProcessEnd(std::function<void()> endProcess);

protected:
    void Confirm() override;

private:
    std::function<void()> endProcess_;
};
