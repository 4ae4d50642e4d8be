#include "app/DeleteForm.h"

#include "app/DialogHost.h"

Tdeletefrm::Tdeletefrm(DialogHost& host)
    : QuestionDialog(host, {QStringLiteral("Удалить ?"), QStringLiteral("Удалить выбранную фразу ?"),
                            QStringLiteral("Удалить"), QRect(55, 48, 85, 22), QStringLiteral("Отмена"),
                            QRect(150, 48, 85, 22)})
{
}

void Tdeletefrm::Confirm()
{
    Host().DeleteCurrentPhrase();
    CloseToHost();
}
