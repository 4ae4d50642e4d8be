#pragma once

#include "app/QuestionDialog.h"

#include <string>

// "The phrase is already in the list": replace the matching row with the pair as typed, or go
// back to the add dialog.
class Tvalisfrm : public QuestionDialog {
    Q_OBJECT
public:
    explicit Tvalisfrm(DialogHost& host);

    // Asks about the add dialog's pair (Windows-1251), which a replace writes as it is.
    void Open(const std::string& phrase, const std::string& reply);

protected:
    void Confirm() override;
    void Cancel() override;

private:
    std::string phrase_;
    std::string reply_;
};
