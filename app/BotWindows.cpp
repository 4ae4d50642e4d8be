/*
 * Creates the main window first, because every dialog is built with a reference to it as its
 * DialogHost. It then creates the dialogs, two of which also take the session, and hands them all
 * to the main window through SetDialogs. Destruction is defaulted here, where the form types are
 * complete.
 */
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

BotWindows::BotWindows(BotSession& session) : mainfrm(std::make_unique<Tmainfrm>(session))
{
    // The main window is itself the DialogHost that every dialog gets.
    DialogHost& host = *mainfrm;
    exitfrm = std::make_unique<Texitfrm>(host);
    aboutfrm = std::make_unique<Taboutfrm>(host);
    loginfrm = std::make_unique<Tloginfrm>(host, session);
    addfrm = std::make_unique<Taddfrm>(host);
    valisfrm = std::make_unique<Tvalisfrm>(host);
    changefrm = std::make_unique<Tchangefrm>(host);
    deletefrm = std::make_unique<Tdeletefrm>(host);
    exceptionfrm = std::make_unique<Texceptionfrm>(host, session);
    // The dialogs are listed in the order SetDialogs expects, which differs from the order they
    // are created in.
    mainfrm->SetDialogs({exitfrm.get(), aboutfrm.get(), loginfrm.get(), addfrm.get(), changefrm.get(),
                         deletefrm.get(), exceptionfrm.get(), valisfrm.get()});
}

BotWindows::~BotWindows() = default;
