#include "icq/MessagePackets.h"

#include "wire/ProtocolConstants.h"

#include <algorithm>
#include <random>

namespace {

constexpr double kSecondsPerDay = 86400.0;
constexpr double kUnixEpochDay = 25569.0;

// Bytes that follow the recipient in a message frame besides the text itself: TLV 0002 header,
// TLV 0501 with its value, TLV 0101 header, character set and subset, and the empty TLV 0006.
constexpr int kMessageTrailerSize = 4 + 5 + 4 + 4 + 4;

// Lengths in the frame are taken from what each inner record really holds, so a text is cut
// before it is written rather than letting the record clip it under a longer declared length.
std::string_view FitText(const TPacketBuffer& frame, std::string_view text)
{
    const int room = std::max(0, PacketCapacity - frame.Pos - kMessageTrailerSize);
    return text.substr(0, std::min(text.size(), size_t(room)));
}

std::string Tag(std::string_view opener, std::string_view name)
{
    std::string tag(opener);
    tag.append(name);
    tag += '>';
    return tag;
}

}  // namespace

uint32_t NewMessageCookieLow()
{
    thread_local std::mt19937 generator{std::random_device{}()};
    return std::uniform_int_distribution<uint32_t>(0, MaxMessageCookieLow)(generator);
}

void BuildTextMessage(TPacketBuffer& buffer, uint32_t cookieHigh, uint32_t cookieLow, uint16_t& sequence,
                      std::string_view text, uint32_t uin)
{
    BeginSnac(buffer, sequence, SnacSendMessage);
    WriteIntBE(buffer, cookieHigh, 4);
    WriteIntBE(buffer, cookieLow, 4);
    WriteIntBE(buffer, MessageChannelPlainText, 2);
    WriteNumberText(buffer, uin);

    // The text is cut to fit first, so the nested lengths are known before they are written.
    const std::string_view fitted = FitText(buffer, text);
    const auto textRecordSize = static_cast<uint16_t>(4 + fitted.size());
    WriteTlvHeader(buffer, TlvMessageBlock, static_cast<uint16_t>(5 + 4 + textRecordSize));
    WriteTlvInt(buffer, TlvMessageFeatures, 1, MessageFeatureText);
    WriteTlvHeader(buffer, TlvMessageTextRecord, textRecordSize);
    WriteIntBE(buffer, MessageCharsetAscii, 2);
    WriteIntBE(buffer, MessageCharsetSubset, 2);
    WriteText(buffer, fitted);
    WriteTlvInt(buffer, TlvStoreIfOffline, 0, 0);
    EndFlap(buffer);
}

void BuildPeerAck(TPacketBuffer& buffer, uint16_t& sequence, std::string_view cookieAndChannel, std::string_view uin,
                  std::string_view extensionHead, uint8_t type, std::string_view awayMessage)
{
    static constexpr uint8_t kEmptyTextAndColours[] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00,
                                                       0x00, 0xFF, 0xFF, 0xFF, 0x00};
    BeginSnac(buffer, sequence, SnacMessageAck);
    WriteRaw(buffer, cookieAndChannel.data(), cookieAndChannel.size());
    WriteByteText(buffer, uin);
    WriteIntBE(buffer, MessageAckReason, 2);
    WriteRaw(buffer, extensionHead.data(), extensionHead.size());
    WriteIntBE(buffer, 0, 4);
    if ((type & MessageTypeAutoRequestBits) == MessageTypeAutoRequestBits)
        WriteZText(buffer, awayMessage);
    else
        WriteRaw(buffer, kEmptyTextAndColours, sizeof kEmptyTextAndColours);
    EndFlap(buffer);
}

void ParseContactsBody(std::string_view body, std::vector<std::string>& contacts)
{
    const size_t firstEnd = body.find(MessageFieldSeparator);
    const size_t start = firstEnd == std::string_view::npos ? 0 : firstEnd + 1;
    int fields = 0;
    std::string uin;
    std::string nickname;
    for (size_t i = start; i < body.size(); ++i) {
        if (body[i] == MessageFieldSeparator) {
            ++fields;
        } else {
            (fields % 2 == 0 ? uin : nickname) += body[i];
        }
        if (fields == 2) {
            if (!uin.empty() && !nickname.empty()) {
                contacts.push_back(uin + "=" + nickname);
            }
            uin.clear();
            nickname.clear();
            fields = 0;
        }
    }
}

std::string ExtractTagText(std::string_view name, std::string_view text)
{
    const std::string opening = Tag("<", name);
    const std::string closing = Tag("</", name);
    const size_t open = text.find(opening);
    const size_t close = text.find(closing);
    if (open == std::string_view::npos || close == std::string_view::npos) {
        return {};
    }
    const size_t start = open + opening.size();
    return close >= start ? std::string(text.substr(start, close - start)) : std::string();
}

double UnixTimeToDateTime(int32_t seconds)
{
    return seconds / kSecondsPerDay + kUnixEpochDay;
}
