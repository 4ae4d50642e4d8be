#include "app/BotWindows.h"

#include "app/AboutForm.h"
#include "app/AddForm.h"
#include "app/ChangeForm.h"
#include "app/DeleteForm.h"
#include "app/ExceptionForm.h"
#include "app/ExitForm.h"
#include "app/LoginForm.h"
#include "app/Look.h"
#include "app/MainForm.h"
#include "app/ValisForm.h"
#include "common/TextCodec.h"

#include <QLineEdit>

BotWindows::BotWindows(const std::filesystem::path& baseDir, const std::optional<ServerAddress>& server)
    : mainfrm(std::make_unique<Tmainfrm>(baseDir))
{
    if (server) {
        mainfrm->Client().ICQServer = server->host;
        mainfrm->Client().ICQPort = server->port;
    }
    exitfrm = std::make_unique<Texitfrm>(*mainfrm);
    aboutfrm = std::make_unique<Taboutfrm>(*mainfrm);
    loginfrm = std::make_unique<Tloginfrm>(*mainfrm);
    addfrm = std::make_unique<Taddfrm>(*mainfrm);
    valisfrm = std::make_unique<Tvalisfrm>(*mainfrm, *addfrm);
    changefrm = std::make_unique<Tchangefrm>(*mainfrm);
    deletefrm = std::make_unique<Tdeletefrm>(*mainfrm);
    exceptionfrm = std::make_unique<Texceptionfrm>(*mainfrm);
    addfrm->SetValueExistsDialog(valisfrm.get());
    for (QWidget* dialog : std::initializer_list<QWidget*>{exitfrm.get(), aboutfrm.get(), loginfrm.get(), addfrm.get(),
                                                           valisfrm.get(), changefrm.get(), deletefrm.get(),
                                                           exceptionfrm.get()}) {
        look::KeepAboveOwner(dialog, mainfrm.get());
    }
    mainfrm->SetDialogs({exitfrm.get(), aboutfrm.get(), loginfrm.get(), addfrm.get(), changefrm.get(),
                         deletefrm.get(), exceptionfrm.get()});
}

BotWindows::~BotWindows() = default;

void BotWindows::SignOnAtStart(uint32_t uin, const std::string& password)
{
    mainfrm->N1Click();
    loginfrm->RzEdit1->setText(QString::number(uin));
    loginfrm->RzEdit2->setText(QString::fromStdString(password));
    loginfrm->EncartaButton1Click();
}
