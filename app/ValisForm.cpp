/*
 * Asks whether a phrase already in the list should be replaced. Open keeps the pair, Confirm hands
 * it to the host to replace, and Cancel goes back to the add dialog.
 */
#include "app/ValisForm.h"

#include "app/DialogHost.h"

Tvalisfrm::Tvalisfrm(DialogHost& host)
    : QuestionDialog(host, {tr("Данная фраза уже в списке !"),
                            tr("Данная фраза уже есть в списке ! Заменить её ?"), tr("Заменить"),
                            QRect(55, 48, 85, 22), tr("Отмена"), QRect(150, 48, 85, 22)})
{
}

void Tvalisfrm::Open(const std::string& phrase, const std::string& reply)
{
    phrase_ = phrase;
    reply_ = reply;
    QuestionDialog::Open();
}

void Tvalisfrm::Confirm()
{
    Host().ReplacePhrase(phrase_, reply_);
    CloseToHost();
}

void Tvalisfrm::Cancel()
{
    // Hidden before the host reopens the add dialog.
    hide();
    Host().ReturnToAddDialog();
}
