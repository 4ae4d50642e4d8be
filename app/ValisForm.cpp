#include "app/ValisForm.h"

#include "app/DialogHost.h"
#include "app/FlatButton.h"

#include <QLabel>

Tvalisfrm::Tvalisfrm(DialogHost& host) : BorderlessDialog(host, QStringLiteral("Данная фраза уже в списке !"))
{
    LayPlate(QSize(290, 85));
    Label1 = PlaceQuestion(QStringLiteral("Данная фраза уже есть в списке ! Заменить её ?"));
    EncartaButton1 =
        AddButton(this, QStringLiteral("Заменить"), QRect(55, 48, 85, 22), [this] { EncartaButton1Click(); });
    EncartaButton2 =
        AddButton(this, QStringLiteral("Отмена"), QRect(150, 48, 85, 22), [this] { EncartaButton2Click(); });
    SetKeys(EncartaButton1, EncartaButton1, EncartaButton2);
}

void Tvalisfrm::Open(const std::string& phrase, const std::string& reply)
{
    phrase_ = phrase;
    reply_ = reply;
    BorderlessDialog::Open();
}

void Tvalisfrm::EncartaButton1Click()
{
    Host().ReplacePhrase(phrase_, reply_);
    CloseToHost();
}

void Tvalisfrm::EncartaButton2Click()
{
    hide();
    Host().ReturnToAddDialog();
}
