#include "app/BotWindows.h"

#include "app/AboutForm.h"
#include "app/AddForm.h"
#include "app/ChangeForm.h"
#include "app/DeleteForm.h"
#include "app/ExceptionForm.h"
#include "app/ExitForm.h"
#include "app/LoginForm.h"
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
    DialogHost& host = *mainfrm;
    exitfrm = std::make_unique<Texitfrm>(host);
    aboutfrm = std::make_unique<Taboutfrm>(host);
    loginfrm = std::make_unique<Tloginfrm>(host);
    addfrm = std::make_unique<Taddfrm>(host);
    valisfrm = std::make_unique<Tvalisfrm>(host);
    changefrm = std::make_unique<Tchangefrm>(host);
    deletefrm = std::make_unique<Tdeletefrm>(host);
    exceptionfrm = std::make_unique<Texceptionfrm>(host, baseDir);
    mainfrm->SetDialogs({exitfrm.get(), aboutfrm.get(), loginfrm.get(), addfrm.get(), changefrm.get(),
                         deletefrm.get(), exceptionfrm.get(), valisfrm.get()});
}

BotWindows::~BotWindows() = default;

void BotWindows::UseProxy(const std::optional<ProxySetting>& proxy, const std::optional<std::string>& gateway)
{
    if (proxy) {
        ApplyProxySetting(mainfrm->Client(), *proxy);
    }
    if (gateway) {
        mainfrm->Client().ICQServerViaHTTP = *gateway;
    }
    loginfrm->ShowClientProxy();
}

void BotWindows::SignOnAtStart(uint32_t uin, const std::string& password)
{
    mainfrm->N1Click();
    loginfrm->RzEdit1->setText(QString::number(uin));
    loginfrm->RzEdit2->setText(QString::fromStdString(password));
    loginfrm->EncartaButton1Click();
}
