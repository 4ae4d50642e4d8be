#include "app/ValisForm.h"

#include "app/DialogHost.h"

Tvalisfrm::Tvalisfrm(DialogHost& host)
    : QuestionDialog(host, {QStringLiteral("Данная фраза уже в списке !"),
                            QStringLiteral("Данная фраза уже есть в списке ! Заменить её ?"), QStringLiteral("Заменить"),
                            QRect(55, 48, 85, 22), QStringLiteral("Отмена"), QRect(150, 48, 85, 22)})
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
    hide();
    Host().ReturnToAddDialog();
}
