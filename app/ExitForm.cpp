/*
 * Asks whether to exit. On confirming it saves the phrase base; if the save fails it returns to
 * the host, otherwise it ends the process once the host has finished reporting on the save.
 */
#include "app/ExitForm.h"

#include "app/DialogHost.h"

#include <unistd.h>

Texitfrm::Texitfrm(DialogHost& host)
    : QuestionDialog(host, {tr("!!!!"), tr("Вы действительно хотите выйти из программы ?"), tr("OK"),
                            QRect(60, 48, 75, 22), tr("Cancel"), QRect(155, 48, 75, 22), true}),
      endProcess_([] { ::_exit(0); })
{
}

void Texitfrm::SetProcessEnd(std::function<void()> endProcess)
{
    endProcess_ = std::move(endProcess);
}

void Texitfrm::Confirm()
{
    if (!Host().SavePhraseBase()) {
        CloseToHost();
        return;
    }
    // A copy of the end function is handed over, so a later SetProcessEnd does not change an exit
    // that is already under way.
    Host().WhenSaveTold(endProcess_);
}
