#include "bot/ProxySetting.h"

#include "bot/ServerAddress.h"

#include <algorithm>
#include <array>

namespace {

struct Kind {
    std::string_view name;
    TProxyType type;
    bool resolveByProxy;
};

// Printing takes the first row whose type and resolveByProxy both match. When no row matches both,
// it takes the first row of the same type: P_SOCKS5 with resolveByProxy false prints as "socks5".
constexpr std::array<Kind, 5> Kinds = {{{"socks4", P_SOCKS4, false},
                                        {"socks4a", P_SOCKS4, true},
                                        {"socks5", P_SOCKS5, true},
                                        {"https", P_HTTPS, true},
                                        {"http", P_HTTP, true}}};

bool ValidUser(std::string_view user)
{
    // Rejects ':', '@', '/' and blanks, so a user with a password attached, or a user that would
    // not read back the same, gives nothing.
    return !user.empty() && user.find_first_of(":@/ \t") == std::string_view::npos;
}

}  // namespace

std::optional<ProxySetting> ParseProxySetting(std::string_view text)
{
    const size_t scheme = text.find("://");
    if (scheme == std::string_view::npos)
        return std::nullopt;
    ProxySetting setting;
    const std::string_view kind = text.substr(0, scheme);
    const auto found = std::find_if(Kinds.begin(), Kinds.end(), [&](const Kind& k) { return k.name == kind; });
    if (found == Kinds.end())
        return std::nullopt;
    setting.type = found->type;
    setting.resolveByProxy = found->resolveByProxy;
    std::string_view rest = text.substr(scheme + 3);
    // The last '@' ends the user. "a@b@h:1" gives the user "a@b", which ValidUser then rejects.
    if (const size_t at = rest.rfind('@'); at != std::string_view::npos) {
        setting.user = std::string(rest.substr(0, at));
        if (!ValidUser(setting.user))
            return std::nullopt;
        rest = rest.substr(at + 1);
    }
    // The port is required: there is no port every kind of proxy shares.
    if (rest.find(':') == std::string_view::npos || rest.find('/') != std::string_view::npos)
        return std::nullopt;
    const auto address = ParseServerAddress(rest);
    if (!address)
        return std::nullopt;
    setting.host = address->host;
    setting.port = address->port;
    return setting;
}

std::string ProxySettingText(const ProxySetting& setting)
{
    auto kind = std::find_if(Kinds.begin(), Kinds.end(), [&](const Kind& k) {
        return k.type == setting.type && k.resolveByProxy == setting.resolveByProxy;
    });
    if (kind == Kinds.end())
        kind = std::find_if(Kinds.begin(), Kinds.end(), [&](const Kind& k) { return k.type == setting.type; });
    std::string text = kind == Kinds.end() ? "none" : std::string(kind->name);
    text += "://";
    if (!setting.user.empty())
        text += setting.user + '@';
    return text + ServerAddressText({setting.host, setting.port});
}
