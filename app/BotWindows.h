#pragma once

#include <memory>

class BotSession;
class Taboutfrm;
class Taddfrm;
class Tchangefrm;
class Tdeletefrm;
class Texceptionfrm;
class Texitfrm;
class Tloginfrm;
class Tmainfrm;
class Tvalisfrm;

// The bot's nine windows, a view on the running bot: created once in this order (the main window
// first, which loads the phrase base) and only shown and hidden afterwards. The session must
// outlive them.
class BotWindows {
public:
    explicit BotWindows(BotSession& session);
    ~BotWindows();
    BotWindows(const BotWindows&) = delete;
    BotWindows& operator=(const BotWindows&) = delete;

    std::unique_ptr<Tmainfrm> mainfrm;
    std::unique_ptr<Texitfrm> exitfrm;
    std::unique_ptr<Taboutfrm> aboutfrm;
    std::unique_ptr<Tloginfrm> loginfrm;
    std::unique_ptr<Taddfrm> addfrm;
    std::unique_ptr<Tvalisfrm> valisfrm;
    std::unique_ptr<Tchangefrm> changefrm;
    std::unique_ptr<Tdeletefrm> deletefrm;
    std::unique_ptr<Texceptionfrm> exceptionfrm;
};
