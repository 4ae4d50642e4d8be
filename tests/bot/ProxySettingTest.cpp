/*
 * Checks that ParseProxySetting splits a proxy string of scheme, optional user, host and port into
 * a setting, and that it refuses every other form. It also checks that ProxySettingText builds the
 * same string back from a parsed setting. The round-trip test sets a password after parsing, so an
 * equal result shows that the text carries no password.
 */
#include "bot/ProxySetting.h"

#include <gtest/gtest.h>

namespace {

// One string that must parse, with every field expected from it.
struct GoodCase {
    const char* text;
    TProxyType type;
    bool resolveByProxy;
    const char* host;
    uint16_t port;
    const char* user;
};

TEST(ProxySetting, EachKindReadsItsAddressAndUser)
{
    // socks4 and socks4a both give P_SOCKS4 and differ only in resolveByProxy: false for socks4,
    // true for socks4a and every other kind.
    const GoodCase cases[] = {
        {"socks4://127.0.0.1:1080", P_SOCKS4, false, "127.0.0.1", 1080, ""},
        {"socks4a://proxy.example:1080", P_SOCKS4, true, "proxy.example", 1080, ""},
        {"socks5://bob@proxy.example:1080", P_SOCKS5, true, "proxy.example", 1080, "bob"},
        {"https://proxy.example:3128", P_HTTPS, true, "proxy.example", 3128, ""},
        {"http://al@10.0.0.1:8080", P_HTTP, true, "10.0.0.1", 8080, "al"},
    };
    for (const GoodCase& c : cases) {
        const auto setting = ParseProxySetting(c.text);
        ASSERT_TRUE(setting) << c.text;
        EXPECT_EQ(setting->type, c.type) << c.text;
        EXPECT_EQ(setting->resolveByProxy, c.resolveByProxy) << c.text;
        EXPECT_EQ(setting->host, c.host) << c.text;
        EXPECT_EQ(setting->port, c.port) << c.text;
        EXPECT_EQ(setting->user, c.user) << c.text;
    }
}

TEST(ProxySetting, OtherFormsAreRefused)
{
    // The refused forms: empty text, no separator, no host or port, port 0 or above 65535, an
    // upper-case scheme, an empty host or user, a user with a password, a path, an unknown scheme
    // and a space in the user.
    for (const char* text : {"", "socks5", "socks5://", "socks5://host", "socks5://host:0", "socks5://host:65536",
                             "SOCKS5://host:1", "socks5://:1", "socks5://@host:1", "socks5://u:p@host:1",
                             "http://host:80/path", "socks6://host:1", "socks5://a b@host:1"})
        EXPECT_FALSE(ParseProxySetting(text)) << text;
}

TEST(ProxySetting, TextNamesTheKindUserAndAddressButNeverThePassword)
{
    for (const char* text : {"socks4://127.0.0.1:1080", "socks4a://proxy.example:1080", "socks5://bob@proxy.example:1080",
                             "https://proxy.example:3128", "http://al@10.0.0.1:8080"}) {
        auto setting = ParseProxySetting(text);
        ASSERT_TRUE(setting) << text;
        // The password is set only after parsing, so the expected text, which is the input, still
        // has none.
        setting->password = "secret";
        EXPECT_EQ(ProxySettingText(*setting), text);
    }
}

}  // namespace
