/*
 * Follows the SOCKS5 replies through three stages. head holds a reply's first bytes and count its
 * length so far. Each stage resets count when it passes, and the Done stage ignores every further
 * byte. A refusal or a finished connect leaves the reader in Done, so Restart is needed before it
 * can judge another handshake.
 */
#include "transport/Socks5ReplyReader.h"

#include "common/ICQLang.h"

namespace {

constexpr uint8_t Version = 5;
constexpr uint8_t UserPassword = 2;
constexpr uint8_t NoAcceptableMethod = 255;
enum AddressType : uint8_t { IPv4Address = 1, DomainName = 3, IPv6Address = 4 };

}  // namespace

void TSocks5ReplyReader::Restart()
{
    stage = Stage::MethodSelection;
    count = 0;
    refusalText = 0;
}

TSocks5ReplyReader::Step TSocks5ReplyReader::Feed(uint8_t Byte)
{
    if (stage == Stage::Done)
        return Step::NeedMore;
    // Bytes past the fifth are counted but not stored, which is enough to measure the reply's
    // length.
    if (count < head.size())
        head[count] = Byte;
    ++count;
    switch (stage) {
    case Stage::MethodSelection:
        return JudgeMethodSelection();
    case Stage::Authentication:
        return JudgeAuthentication();
    case Stage::ConnectReply:
        return JudgeConnectReply();
    case Stage::Done:
        break;
    }
    return Step::NeedMore;
}

// Version, method. A reply of another protocol version is no SOCKS5 answer at all.
TSocks5ReplyReader::Step TSocks5ReplyReader::JudgeMethodSelection()
{
    if (count < 2)
        return Step::NeedMore;
    if (head[0] != Version || head[1] == NoAcceptableMethod)
        return Refuse(ErrorTextNumber::Socks5NoMethod);
    count = 0;
    // Any accepted method other than user name and password, such as none, goes straight to the
    // connect request.
    stage = head[1] == UserPassword ? Stage::Authentication : Stage::ConnectReply;
    return stage == Stage::Authentication ? Step::SendAuthentication : Step::SendConnectRequest;
}

// Sub-negotiation version, status.
TSocks5ReplyReader::Step TSocks5ReplyReader::JudgeAuthentication()
{
    if (count < 2)
        return Step::NeedMore;
    // Only the status byte is judged; zero is success, and the sub-negotiation version byte is not
    // checked.
    if (head[1] != 0)
        return Refuse(ErrorTextNumber::Socks5AuthFailed);
    count = 0;
    stage = Stage::ConnectReply;
    return Step::SendConnectRequest;
}

// Judged as soon as its first bytes are in, so that a refusal does not wait for an address.
TSocks5ReplyReader::Step TSocks5ReplyReader::JudgeConnectReply()
{
    const int size = ConnectReplySize();
    if (size < 0 || (count >= 2 && (head[0] != Version || head[1] != 0)))
        return Refuse(ErrorTextNumber::Socks5CannotConnect);
    if (size == 0 || count < static_cast<uint32_t>(size))
        return Step::NeedMore;
    count = 0;
    stage = Stage::Done;
    return Step::Connected;
}

// Version, reply code, reserved, address type, the address, the port.
int TSocks5ReplyReader::ConnectReplySize() const
{
    if (count < 4)
        return 0;
    switch (head[3]) {
    case IPv4Address:
        return 4 + 4 + 2;
    case IPv6Address:
        return 4 + 16 + 2;
    case DomainName:
        // A domain reply's length comes from its length byte; e.g. 11 gives 4 + 1 + 11 + 2 = 18
        // bytes.
        return count < 5 ? 0 : 4 + 1 + head[4] + 2;
    default:
        return -1;
    }
}

TSocks5ReplyReader::Step TSocks5ReplyReader::Refuse(int Text)
{
    stage = Stage::Done;
    refusalText = Text;
    return Step::Refused;
}
