#pragma once

#include "common/ICQTypes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A proxy the operator names as KIND://[USER@]HOST:PORT, KIND one of socks4, socks4a, socks5,
// https, http (the HTTP tunnel). The password never appears in the text: it comes from a file.
struct ProxySetting {
    TProxyType type = P_NONE;
    bool resolveByProxy = true;  // false only for socks4, which sends an address
    std::string host;
    uint16_t port = 0;
    std::string user;
    std::string password;
};

// Reads the text; anything else than the form above (a password in it included) gives nothing.
std::optional<ProxySetting> ParseProxySetting(std::string_view text);
// The setting in the form above, as the logs show it (never the password).
std::string ProxySettingText(const ProxySetting& setting);
