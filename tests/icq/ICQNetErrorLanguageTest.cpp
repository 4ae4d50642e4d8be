/*
 * Checks that a proxy's refusal reaches OnNetError as text in the language set on the connection
 * through ErrorLanguage. Each case starts a fresh loopback peer that plays the proxy, opens the
 * connection through it, waits for the start of the client's request and then sends the refusal.
 * After the connect-error callback has fired, exactly one reported text must match.
 */
#include "icq/ICQNet.h"

#include "common/ICQLang.h"
#include "support/LoopbackPeer.h"
#include "support/PacketHex.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using parrox::test::BytesOf;
using parrox::test::LoopbackPeer;
using parrox::test::WaitUntil;

// The connection hands its language to every socket it makes, so a proxy's refusal reaches the
// client in the client's language.
TEST(ICQNetErrorLanguage, ProxyRefusalsComeInTheConnectionsLanguage)
{
    // Each case pairs a proxy kind with the refusal its proxy sends back and the single error text
    // the connection must report for it.
    const struct {
        TProxyType type;
        std::string answer;
        std::string expected;
    } cases[] = {
        {P_SOCKS4, BytesOf("00 5B 00 00 00 00 00 00"), ErrorText(LANG_RU, 15)},
        {P_SOCKS5, BytesOf("05 FF"), ErrorText(LANG_RU, 16)},
        {P_HTTPS, "HTTP/1.0 403 Forbidden\r\n\r\n", ErrorText(LANG_RU, 19) + "403 forbidden"},
    };
    // The peer and connection are made anew on each pass, so one case's socket or callbacks cannot
    // leak into the next.
    for (const auto& c : cases) {
        LoopbackPeer proxy;
        TICQNet net;
        net.Host = "login.example";
        net.Port = 5190;
        net.ProxyType = c.type;
        net.ProxyHost = "127.0.0.1";
        net.ProxyPort = proxy.Port();
        net.ProxyResolve = true;
        net.ErrorLanguage = LANG_RU;
        std::vector<std::string> errors;
        bool failed = false;
        net.OnNetError = [&errors](TICQNet*, TErrorType, std::string text, int) { errors.push_back(text); };
        net.OnNetConnectError = [&failed](TICQNet*) { failed = true; };
        net.OpenConnection();
        // Three received bytes mean the client's request has started, so the refusal is sent only
        // after it and not in place of a greeting; streaming the type names the failing case.
        ASSERT_TRUE(WaitUntil([&] { return proxy.Received().size() >= 3; })) << c.type;
        proxy.Send(c.answer);
        // The connect-error callback marks the end of the attempt, so by then every error text for
        // it has been reported.
        ASSERT_TRUE(WaitUntil([&] { return failed; })) << c.type;
        // The whole vector is compared so that a second, duplicate report also fails; in the HTTPS
        // case the expected text is the localized text followed by the lowercased status.
        EXPECT_EQ(errors, std::vector<std::string>{c.expected}) << c.type;
    }
}

}  // namespace
