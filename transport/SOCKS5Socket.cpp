/*
 * Drives the client side of a SOCKS5 handshake. StartHandshake checks lengths and sends the method
 * offer. FeedHandshake passes each reply byte to the reply reader and sends the authentication or
 * connect request that the reader asks for. A refusal or an oversized value ends in FailHandshake,
 * and a complete connect reply hands the bytes after it to FinishHandshake.
 */
#include "transport/SOCKS5Socket.h"

#include "common/ICQLang.h"

#include <cstring>
#include <string>

namespace {

constexpr uint8_t Version = 5;
constexpr uint8_t NoAuthentication = 0;
constexpr uint8_t UserPassword = 2;
constexpr uint8_t ConnectCommand = 1;
enum AddressType : uint8_t { IPv4Address = 1, DomainName = 3 };

}  // namespace

// Values too long for their request areas fail before anything is sent.
void TSOCKS5Socket::StartHandshake()
{
    replies.Restart();
    if (ProxyResolve && DestHost.size() > MaxHostLength) {
        FailHandshake(ErrorTextNumber::Socks5CannotConnect);
        return;
    }
    if (ProxyAuth && !CredentialsFit()) {
        FailHandshake(ErrorTextNumber::Socks5AuthFailed);
        return;
    }
    // The greeting offers exactly one method: user name and password when ProxyAuth is set, else
    // none.
    SendString(std::string{Version, 1, static_cast<char>(ProxyAuth ? UserPassword : NoAuthentication)});
}

// The reply of a stage is judged as soon as its bytes are in; a failure ends the block.
void TSOCKS5Socket::FeedHandshake(const uint8_t* Bytes, uint32_t Count)
{
    for (uint32_t i = 0; i < Count; ++i) {
        switch (replies.Feed(Bytes[i])) {
        case TSocks5ReplyReader::Step::NeedMore:
            break;
        case TSocks5ReplyReader::Step::SendAuthentication:
            // The proxy may ask for a password even when none was offered.
            if (!CredentialsFit()) {
                FailHandshake(ErrorTextNumber::Socks5AuthFailed);
                return;
            }
            SendAuthentication();
            break;
        case TSocks5ReplyReader::Step::SendConnectRequest:
            SendConnectRequest();
            break;
        case TSocks5ReplyReader::Step::Refused:
            FailHandshake(replies.RefusalText());
            return;
        case TSocks5ReplyReader::Step::Connected:
            // Bytes after the connect reply belong to the tunnelled connection and are passed on;
            // e.g. Count 12 with the reply ending at i 9 passes the last 2 bytes.
            FinishHandshake(Bytes + i + 1, Count - i - 1);
            return;
        }
    }
}

bool TSOCKS5Socket::CredentialsFit() const
{
    // Keeping the sum within 253 also keeps each length within the single byte that carries it.
    return ProxyUserID.size() + ProxyPass.size() <= MaxCredentialsLength;
}

void TSOCKS5Socket::SendAuthentication()
{
    std::string request{1, static_cast<char>(ProxyUserID.size())};
    request += ProxyUserID;
    request += static_cast<char>(ProxyPass.size());
    const std::size_t passwordAt = request.size();
    request += ProxyPass;
    // The password's offset and length go along with the request; e.g. user "ab" and password
    // "xyz" put it at offset 5, length 3.
    SendWithSecret(request, passwordAt, ProxyPass.size());
}

void TSOCKS5Socket::SendConnectRequest()
{
    std::string request{Version, ConnectCommand, 0, static_cast<char>(ProxyResolve ? DomainName : IPv4Address)};
    if (ProxyResolve) {
        request += static_cast<char>(DestHost.size());
        request += DestHost;
    } else {
        char address[4];
        std::memcpy(address, &DestAddress, 4);
        request.append(address, 4);
    }
    // The port goes high byte first; e.g. 1080 gives 4 and 56.
    request += static_cast<char>(DestPort >> 8);
    request += static_cast<char>(DestPort & 0xFF);
    SendString(request);
}
