#include "transport/SOCKS4Socket.h"

#include "common/ICQLang.h"

#include <cstring>
#include <string>

namespace {

constexpr uint8_t RequestGranted = 90;
constexpr std::size_t ReplySize = 8;
// The 4a form: an address 0.0.0.x asks the proxy to resolve the name that follows the user id.
constexpr uint8_t NameFollows[4] = {0, 0, 0, 1};

}  // namespace

// A user id too long for the request area fails before anything is sent.
void TSOCKS4Socket::StartHandshake()
{
    ReplyCount = 0;
    if (ProxyAuth && ProxyUserID.size() > MaxUserIdLength) {
        FailHandshake(ErrorTextNumber::Socks4CannotConnect);
        return;
    }
    std::string request{4, 1, static_cast<char>(DestPort >> 8), static_cast<char>(DestPort & 0xFF)};
    char address[4];
    std::memcpy(address, ProxyResolve ? static_cast<const void*>(NameFollows) : &DestAddress, 4);
    request.append(address, 4);
    if (ProxyAuth)
        request += ProxyUserID;
    request += '\0';
    SendString(request);
    if (ProxyResolve)
        SendString(DestHost + '\0');
}

void TSOCKS4Socket::FeedHandshake(const uint8_t* Bytes, uint32_t Count)
{
    for (uint32_t i = 0; i < Count; ++i) {
        CollectReplyByte(Bytes[i]);
        if (ReplyCount < ReplySize)
            continue;
        ReplyCount = 0;
        if (Reply[1] != RequestGranted)
            FailHandshake(ErrorTextNumber::Socks4CannotConnect);
        else
            FinishHandshake(Bytes + i + 1, Count - i - 1);
        return;
    }
}
