#include "app/ExitForm.h"

#include "app/DialogHost.h"
#include "app/FlatButton.h"
#include "app/WindowDrag.h"

#include <QLabel>

#include <unistd.h>

Texitfrm::Texitfrm(DialogHost& host)
    : BorderlessDialog(host, QStringLiteral("!!!!")), endProcess_([] { ::_exit(0); })
{
    MakeDragSurface(LayPlate(QSize(290, 85)));
    MakeDragSurface(this);
    Label1 = PlaceQuestion(QStringLiteral("Вы действительно хотите выйти из программы ?"));
    MakeDragSurface(Label1);
    EncartaButton1 = AddButton(this, QStringLiteral("OK"), QRect(60, 48, 75, 22), [this] { EncartaButton1Click(); });
    EncartaButton2 =
        AddButton(this, QStringLiteral("Cancel"), QRect(155, 48, 75, 22), [this] { EncartaButton2Click(); });
    SetKeys(EncartaButton1, EncartaButton1, EncartaButton2);
}

void Texitfrm::SetProcessEnd(std::function<void()> endProcess)
{
    endProcess_ = std::move(endProcess);
}

void Texitfrm::EncartaButton1Click()
{
    if (!Host().SavePhraseBase()) {
        CloseToHost();
        return;
    }
    endProcess_();
}

void Texitfrm::EncartaButton2Click()
{
    CloseToHost();
}
