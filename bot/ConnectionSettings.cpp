/*
 * Carries connection settings between the command line and the ICQ client.
 * ConnectionFromCommandLine builds ConnectionSettings from the options and takes the client's
 * current login server and gateway wherever no option gives them. ApplyConnectionSettings then
 * copies the settings onto the client's properties.
 */
#include "bot/ConnectionSettings.h"

#include "bot/CommandLine.h"
#include "icq/ICQClient.h"

namespace {

// A user name turns the proxy's authentication on.
void ApplyProxySetting(TICQClient& client, const ProxySetting& setting)
{
    client.ProxyType = setting.type;
    client.ProxyResolve = setting.resolveByProxy;
    client.ProxyHost = setting.host;
    client.ProxyPort = setting.port;
    // Authentication is switched on only when there is a user name, whatever the password holds.
    client.ProxyAuth = !setting.user.empty();
    client.ProxyUserID = setting.user;
    client.ProxyPass = setting.password;
}

}  // namespace

ConnectionSettings ConnectionFromCommandLine(const CommandLineOptions& options, const TICQClient& client)
{
    ConnectionSettings settings;
    if (options.uin) {
        settings.uin = *options.uin;
        // The text is made from the number, so "--uin 007" shows as "7".
        settings.uinText = std::to_string(*options.uin);
    }
    settings.password = options.password;
    // The host and the port are taken together from the client only when --server is missing
    // altogether.
    settings.server = options.server.value_or(ServerAddress{client.ICQServer, client.ICQPort});
    settings.proxy = options.proxy;
    settings.gateway = options.gateway.value_or(client.ICQServerViaHTTP);
    settings.noDirect = options.noDirect;
    return settings;
}

void ApplyConnectionSettings(TICQClient& client, const ConnectionSettings& settings)
{
    client.UIN = settings.uin;
    client.Password = settings.password;
    client.ICQServer = settings.server.host;
    client.ICQPort = settings.server.port;
    if (settings.proxy) {
        ApplyProxySetting(client, *settings.proxy);
    } else {
        // Only the kind is reset, and the other proxy properties keep their earlier values.
        client.ProxyType = P_NONE;
    }
    client.ICQServerViaHTTP = settings.gateway;
    client.DisableDirectConnections = settings.noDirect;
}
