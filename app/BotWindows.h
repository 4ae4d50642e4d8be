#pragma once

#include "bot/ProxySetting.h"
#include "bot/ServerAddress.h"

#include <filesystem>
#include <memory>
#include <optional>

class Taboutfrm;
class Taddfrm;
class Tchangefrm;
class Tdeletefrm;
class Texceptionfrm;
class Texitfrm;
class Tloginfrm;
class Tmainfrm;
class Tvalisfrm;

// The bot's nine windows, created once in this order (the main window first, which loads the
// phrase base) and only shown and hidden afterwards.
class BotWindows {
public:
    // `server`, when given, replaces the client's login server before the connection dialog
    // takes it as its default.
    explicit BotWindows(const std::filesystem::path& baseDir, const std::optional<ServerAddress>& server = {});
    ~BotWindows();
    BotWindows(const BotWindows&) = delete;
    BotWindows& operator=(const BotWindows&) = delete;

    // Sets the client's proxy and tunnel gateway, when given, and shows them in the connection
    // dialog, whose "Подключиться" then keeps them.
    void UseProxy(const std::optional<ProxySetting>& proxy, const std::optional<std::string>& gateway);

    // Fills the connection dialog and presses "Подключиться", as an operator would.
    void SignOnAtStart(uint32_t uin, const std::string& password);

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
