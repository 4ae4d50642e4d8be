#include "transport/SOCKS5Socket.h"

#include <cstring>
#include <string>

namespace {

enum SOCKS5Text { NoMethodText = 16, AuthenticationText = 17, CannotConnectText = 18 };

constexpr uint8_t Version = 5;
constexpr uint8_t NoAuthentication = 0;
constexpr uint8_t UserPassword = 2;
constexpr uint8_t NoAcceptableMethod = 255;
constexpr uint8_t ConnectCommand = 1;
enum AddressType : uint8_t { IPv4Address = 1, DomainName = 3, IPv6Address = 4 };

}  // namespace

// Values too long for their request areas fail before anything is sent.
void TSOCKS5Socket::StartHandshake()
{
    stage = Stage::MethodSelection;
    ReplyCount = 0;
    if (ProxyResolve && DestHost.size() > MaxHostLength) {
        FailHandshake(CannotConnectText);
        return;
    }
    if (ProxyAuth && !CredentialsFit()) {
        FailHandshake(AuthenticationText);
        return;
    }
    SendString(std::string{Version, 1, static_cast<char>(ProxyAuth ? UserPassword : NoAuthentication)});
}

// The reply of a stage is judged as soon as its bytes are in; a failure ends the block.
void TSOCKS5Socket::FeedHandshake(const uint8_t* Bytes, uint32_t Count)
{
    for (uint32_t i = 0; i < Count; ++i) {
        CollectReplyByte(Bytes[i]);
        if (stage == Stage::MethodSelection && ReplyCount == 2) {
            ReplyCount = 0;
            if (Reply[1] == NoAcceptableMethod) {
                FailHandshake(NoMethodText);
                return;
            }
            // The proxy may ask for a password even when none was offered.
            if (Reply[1] == UserPassword && !CredentialsFit()) {
                FailHandshake(AuthenticationText);
                return;
            }
            stage = Reply[1] == UserPassword ? Stage::Authentication : Stage::ConnectReply;
            if (stage == Stage::Authentication)
                SendAuthentication();
            else
                SendConnectRequest();
        } else if (stage == Stage::Authentication && ReplyCount == 2) {
            ReplyCount = 0;
            if (Reply[1] != 0) {
                FailHandshake(AuthenticationText);
                return;
            }
            stage = Stage::ConnectReply;
            SendConnectRequest();
        } else if (stage == Stage::ConnectReply) {
            const int size = ConnectReplySize();
            if (size < 0 || (ReplyCount >= 2 && (Reply[0] != Version || Reply[1] != 0))) {
                FailHandshake(CannotConnectText);
                return;
            }
            if (size == 0 || ReplyCount < size)
                continue;
            ReplyCount = 0;
            FinishHandshake(Bytes + i + 1, Count - i - 1);
            return;
        }
    }
}

bool TSOCKS5Socket::CredentialsFit() const
{
    return ProxyUserID.size() + ProxyPass.size() <= MaxCredentialsLength;
}

void TSOCKS5Socket::SendAuthentication()
{
    std::string request{1, static_cast<char>(ProxyUserID.size())};
    request += ProxyUserID;
    request += static_cast<char>(ProxyPass.size());
    request += ProxyPass;
    SendString(request);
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
    request += static_cast<char>(DestPort >> 8);
    request += static_cast<char>(DestPort & 0xFF);
    SendString(request);
}

// Version, reply code, reserved, address type, the address, the port.
int TSOCKS5Socket::ConnectReplySize() const
{
    if (ReplyCount < 4)
        return 0;
    switch (Reply[3]) {
    case IPv4Address:
        return 4 + 4 + 2;
    case IPv6Address:
        return 4 + 16 + 2;
    case DomainName:
        return ReplyCount < 5 ? 0 : 4 + 1 + Reply[4] + 2;
    default:
        return -1;
    }
}
