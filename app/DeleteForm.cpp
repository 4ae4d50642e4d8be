/*
 * Asks whether to delete the selected phrase; on confirming it has the host delete the grid's
 * current row and then gives input back.
 */
#include "app/DeleteForm.h"

#include "app/DialogHost.h"

Tdeletefrm::Tdeletefrm(DialogHost& host)
    : QuestionDialog(host, {tr("Удалить ?"), tr("Удалить выбранную фразу ?"),
                            tr("Удалить"), QRect(55, 48, 85, 22), tr("Отмена"),
                            QRect(150, 48, 85, 22)})
{
}

void Tdeletefrm::Confirm()
{
    Host().DeleteCurrentPhrase();
    CloseToHost();
}
