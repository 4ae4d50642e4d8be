#pragma once

#include "bot/ProxySetting.h"
#include "bot/ServerAddress.h"

#include <cstdint>
#include <optional>
#include <string>

struct CommandLineOptions;
class TICQClient;

// How the bot signs on: its UIN and password, the login server, the way there (a proxy, the HTTP
// tunnel's gateway) and whether it listens for peers. The command line fills it at start and the
// connection dialog at each "Подключиться"; ApplyConnectionSettings is the one place where either
// reaches the client. Texts are Windows-1251 bytes.
struct ConnectionSettings {
    uint32_t uin = 0;
    std::string uinText;  // the UIN as the operator gave it, which the caption shows after a login
    std::string password;
    ServerAddress server;
    std::optional<ProxySetting> proxy;  // none: straight to the server
    std::string gateway;                // the HTTP tunnel's gateway
    bool noDirect = false;              // no listening port for peers
};

// The client's own login server and gateway, with the command line's values over them.
ConnectionSettings ConnectionFromCommandLine(const CommandLineOptions& options, const TICQClient& client);

// Sets the client's connection properties. Without a proxy only the proxy kind goes back to none:
// the proxy's other properties stay, as the connection dialog leaves them when its box is cleared.
void ApplyConnectionSettings(TICQClient& client, const ConnectionSettings& settings);
