#pragma once

#include "transport/SOCKSSocket.h"
#include "transport/Socks5ReplyReader.h"

#include <cstddef>

// SOCKS version 5 (RFC 1928) with user name and password authentication (RFC 1929); the
// destination goes as a domain name when the proxy resolves it (ProxyResolve), else as IPv4.
class TSOCKS5Socket : public TSOCKSSocket {
public:
    // The request areas hold 256 bytes: the connect request 7 bytes besides the host name, the
    // authentication request 3 besides the user name and the password.
    static constexpr std::size_t MaxHostLength = 249;
    static constexpr std::size_t MaxCredentialsLength = 253;

protected:
    void StartHandshake() override;
    void FeedHandshake(const uint8_t* Bytes, uint32_t Count) override;
    const char* ProxyKind() const override { return "SOCKS5"; }

private:
    bool CredentialsFit() const;
    void SendAuthentication();
    void SendConnectRequest();

    TSocks5ReplyReader replies;
};
