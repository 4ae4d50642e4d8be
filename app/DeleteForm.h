#pragma once

#include "app/QuestionDialog.h"

// Confirms the deletion of the grid's current row.
class Tdeletefrm : public QuestionDialog {
    Q_OBJECT
public:
    explicit Tdeletefrm(DialogHost& host);

protected:
    void Confirm() override;
};
