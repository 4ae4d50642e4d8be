/*
 * Tests how connection settings reach a TICQClient. ConnectionFromCommandLine lays the
 * command-line options over the client's own server and gateway, and ApplyConnectionSettings
 * copies the proxy into the client's proxy fields.
 */
#include "bot/ConnectionSettings.h"

#include "bot/CommandLine.h"
#include "icq/ICQClient.h"

#include <gtest/gtest.h>

namespace {

TEST(ConnectionSettings, ApplyingAProxySetsTheClientAndAUserTurnsAuthenticationOn)
{
    TICQClient client;
    ConnectionSettings settings;
    // Field order as the checks show: kind, resolve flag, host, port, user, password. A non-empty
    // user turns ProxyAuth on.
    settings.proxy = ProxySetting{P_HTTPS, true, "127.0.0.1", 3128, "bob", "pw"};
    ApplyConnectionSettings(client, settings);
    EXPECT_EQ(client.ProxyType, P_HTTPS);
    EXPECT_TRUE(client.ProxyResolve);
    EXPECT_EQ(client.ProxyHost, "127.0.0.1");
    EXPECT_EQ(client.ProxyPort, 3128);
    EXPECT_TRUE(client.ProxyAuth);
    EXPECT_EQ(client.ProxyUserID, "bob");
    EXPECT_EQ(client.ProxyPass, "pw");
    // With an empty user, authentication is switched off again, and the resolve flag follows the
    // new setting.
    settings.proxy = ProxySetting{P_SOCKS4, false, "127.0.0.1", 1080, "", ""};
    ApplyConnectionSettings(client, settings);
    EXPECT_FALSE(client.ProxyAuth);
    EXPECT_FALSE(client.ProxyResolve);
}

TEST(ConnectionSettings, WithoutAProxyOnlyTheKindGoesBackToNone)
{
    TICQClient client;
    ConnectionSettings settings;
    settings.proxy = ProxySetting{P_SOCKS5, true, "10.1.2.3", 1080, "bob", "pw"};
    ApplyConnectionSettings(client, settings);
    // Without a proxy only ProxyType changes, to P_NONE; the earlier host and user stay in the
    // client.
    settings.proxy.reset();
    ApplyConnectionSettings(client, settings);
    EXPECT_EQ(client.ProxyType, P_NONE);
    EXPECT_EQ(client.ProxyHost, "10.1.2.3");
    EXPECT_EQ(client.ProxyUserID, "bob");
}

TEST(ConnectionSettings, TheCommandLineGoesOverTheClientsOwnServerAndGateway)
{
    const TICQClient client;
    // Default options give UIN 0 with empty text, and the server and gateway the client already
    // had.
    const ConnectionSettings plain = ConnectionFromCommandLine(CommandLineOptions{}, client);
    EXPECT_EQ(plain.uin, 0u);
    EXPECT_EQ(plain.uinText, "");
    EXPECT_EQ(ServerAddressText(plain.server), "login.icq.com:5190");
    EXPECT_EQ(plain.gateway, "http.proxy.icq.com");
    EXPECT_FALSE(plain.proxy);
    EXPECT_FALSE(plain.noDirect);

    CommandLineOptions options;
    options.uin = 4242;
    options.password = "pw";
    options.server = ServerAddress{"127.0.0.1", 9};
    // The proxy text parsed here is written back unchanged by ProxySettingText.
    options.proxy = ParseProxySetting("socks4://bob@127.0.0.1:1080");
    options.gateway = "gw.example";
    options.noDirect = true;
    const ConnectionSettings given = ConnectionFromCommandLine(options, client);
    EXPECT_EQ(given.uin, 4242u);
    EXPECT_EQ(given.uinText, "4242");
    EXPECT_EQ(given.password, "pw");
    EXPECT_EQ(ServerAddressText(given.server), "127.0.0.1:9");
    ASSERT_TRUE(given.proxy);
    EXPECT_EQ(ProxySettingText(*given.proxy), "socks4://bob@127.0.0.1:1080");
    EXPECT_EQ(given.gateway, "gw.example");
    EXPECT_TRUE(given.noDirect);
}

}  // namespace
