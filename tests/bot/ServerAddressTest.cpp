/*
 * Tests ParseServerAddress on "host" and "host:port" texts. Without a port it gives 5190, and the
 * text ServerAddressText writes must parse back to the same host. Refused texts cover an empty
 * host or port, port 0 or 65536, signs, blanks, letters and a second colon.
 */
#include "bot/ServerAddress.h"

#include <gtest/gtest.h>

namespace {

TEST(ServerAddress, ReadsHostWithOrWithoutPort)
{
    const struct {
        const char* text;
        const char* host;
        uint16_t port;
    } cases[] = {
        {"login.icq.com", "login.icq.com", 5190},
        {"127.0.0.1:1", "127.0.0.1", 1},
        {"example.org:65535", "example.org", 65535},
    };
    for (const auto& good : cases) {
        const auto address = ParseServerAddress(good.text);
        ASSERT_TRUE(address) << good.text;
        EXPECT_EQ(address->host, good.host);
        EXPECT_EQ(address->port, good.port);
        // Round trip: the written form of a parsed address must read back with the same host.
        EXPECT_EQ(ParseServerAddress(ServerAddressText(*address))->host, good.host);
    }
}

TEST(ServerAddress, RefusesWhatIsNotHostAndPort)
{
    for (const char* bad : {"", ":5190", "host:", "host:0", "host:65536", "host:51x", "host: 5190", "two words",
                            "a:1:2", "host:-1", "host:+1"}) {
        EXPECT_FALSE(ParseServerAddress(bad)) << '"' << bad << '"';
    }
}

}  // namespace
