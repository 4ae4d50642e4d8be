#include "app/DeleteForm.h"

#include "app/DialogHost.h"
#include "app/FlatButton.h"

#include <QLabel>

Tdeletefrm::Tdeletefrm(DialogHost& host) : BorderlessDialog(host, QStringLiteral("Удалить ?"))
{
    LayPlate(QSize(290, 85));
    Label1 = PlaceQuestion(QStringLiteral("Удалить выбранную фразу ?"));
    EncartaButton1 =
        AddButton(this, QStringLiteral("Удалить"), QRect(55, 48, 85, 22), [this] { EncartaButton1Click(); });
    EncartaButton2 =
        AddButton(this, QStringLiteral("Отмена"), QRect(150, 48, 85, 22), [this] { EncartaButton2Click(); });
    SetKeys(EncartaButton1, EncartaButton1, EncartaButton2);
}

void Tdeletefrm::EncartaButton1Click()
{
    Host().DeleteCurrentPhrase();
    CloseToHost();
}

void Tdeletefrm::EncartaButton2Click()
{
    CloseToHost();
}
