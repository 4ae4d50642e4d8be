#include "icq/ServerMessageParser.h"

#include "common/TextCodec.h"
#include "icq/MessagePackets.h"
#include "icq/MessageTextSplits.h"
#include "icq/RtfText.h"
#include "icq/SnacReader.h"
#include "wire/InfoServiceNumbers.h"
#include "wire/ProtocolConstants.h"
#include "wire/TextNumbers.h"

#include <QTimeZone>

#include <algorithm>
#include <utility>

namespace {

constexpr int ExtensionHeadSize = 47;
constexpr int SnacCookieAndChannelSize = 10;

bool IsAutoMessage(uint8_t Type)
{
    return (Type & MessageTypeAutoRequestBits) == MessageTypeAutoRequestBits;
}

bool Contains(const std::string& Text, const char* Part)
{
    return Text.find(Part) != std::string::npos;
}

class SnacDecoder : SnacReader<TServerSnac> {
public:
    SnacDecoder(TPacketBuffer& Packet, uint16_t Length, bool ConvertToPlaintext)
        : SnacReader(Packet, Length), ConvertToPlaintext(ConvertToPlaintext)
    {
    }

    TServerSnac Decode(const TSnacHeader& Snac);

private:
    std::string PeekRun(uint16_t Count) const;
    std::string PlainText(std::string Msg) const;

    TServerSnac DecodeOnlineNotice();
    TServerSnac DecodeOfflineNotice();
    TServerSnac DecodeMessageError();
    TServerSnac DecodeIncomingMessage();
    TServerSnac DecodePlainMessage();
    TServerSnac DecodeRendezvousMessage(uint32_t Cookie1, uint16_t ID);
    TServerSnac DecodeExtension(const std::string& UIN, uint32_t Cookie1, uint16_t ID, bool AwayRequestTlvSeen);
    TServerSnac DecodePluginMessage(const std::string& UIN, uint32_t Cookie1, uint16_t ID, uint16_t MsgSeq);
    TServerSnac DecodeRelayedMessage();
    TServerSnac DecodeRelayedPlugin();
    TServerSnac DecodePeerAck();
    TServerSnac DecodeServerAck();
    TServerSnac DecodeAddedYou();
    TServerSnac DecodeStoredMessages();
    TServerSnac DecodeStoredMessage();
    TPeerAckRequest AckRequest(const std::string& UIN, const std::string& ExtensionHead, uint8_t Type) const;
    // Fills the fields that come from the message header.
    static TServerRecord FileRequest(TFTRequestRec Request, const std::string& UIN, uint32_t Cookie1, uint16_t ID,
                                     uint16_t MsgSeq);
    static TServerRecord Url(const std::string& Text, const std::string& UIN);
    static TServerRecord WebPager(const std::string& Text);

    bool ConvertToPlaintext;
};

TServerSnac SnacDecoder::Decode(const TSnacHeader& Snac)
{
    switch (SnacId(Snac.Family, Snac.SubType)) {
    case SnacContactOnline:
        return DecodeOnlineNotice();
    case SnacContactOffline:
        return DecodeOfflineNotice();
    case SnacMessageError:
        return DecodeMessageError();
    case SnacIncomingMessage:
        return DecodeIncomingMessage();
    case SnacMessageAck:
        return DecodePeerAck();
    case SnacServerMessageAck:
        return DecodeServerAck();
    case SnacAddedYou:
        return DecodeAddedYou();
    case SnacInfoReply:
        return DecodeStoredMessages();
    default:
        return Dropped("unknown SNAC");
    }
}

std::string SnacDecoder::PeekRun(uint16_t Count) const
{
    const size_t Available = PacketCapacity - std::min<size_t>(Packet.Pos, PacketCapacity);
    return std::string(reinterpret_cast<const char*>(Packet.Data + std::min<size_t>(Packet.Pos, PacketCapacity)),
                       std::min<size_t>(Count, Available));
}

std::string SnacDecoder::PlainText(std::string Msg) const
{
    return ConvertToPlaintext ? RtfToPlainText(Msg) : Msg;
}

TServerSnac SnacDecoder::DecodeOnlineNotice()
{
    TOnlineNoticeRecord Notice;
    Notice.UIN = ReadByteText(Packet);
    Skip(2);
    const uint32_t TlvCount = ReadIntBE(Packet, 2);
    if (TlvCount == 0)
        return Dropped("an online notice without TLVs");
    for (uint32_t i = 0; i < TlvCount && Intact(); ++i) {
        switch (ReadIntBE(Packet, 2)) {
        case TlvOnlineSince:
            Skip(2);
            Notice.OnlineTime =
                QDateTime::fromSecsSinceEpoch(static_cast<int32_t>(ReadIntBE(Packet, 4)), QTimeZone::utc());
            break;
        case TlvIdleTime:
            Skip(2);
            Notice.IdleTime = static_cast<uint16_t>(ReadIntBE(Packet, 2));
            break;
        case TlvStatus:
            Skip(2);
            Notice.Status = ReadIntBE(Packet, 4);
            break;
        case TlvExternalIp:
            Skip(2);
            Notice.ExternalIP = ReadIntLE(Packet, 4);
            Notice.ExternalIPSeen = true;
            break;
        case TlvDirectConnection:
            Skip(2);
            Notice.InternalIP = ReadIntLE(Packet, 4);
            Notice.Port = static_cast<uint16_t>(ReadIntBE(Packet, 4));
            Notice.ConnectionKind = static_cast<uint8_t>(ReadIntBE(Packet, 1));
            Notice.ProtoVer = static_cast<uint8_t>(ReadIntBE(Packet, 2));
            Notice.DCCookie = ReadIntLE(Packet, 4);
            Skip(8);
            Notice.ICQVersion = ReadIntBE(Packet, 4);
            Notice.MirandaVersion = ReadIntBE(Packet, 4);
            Skip(6);
            break;
        case TlvUserCapabilities:
            Notice.UserCaps = ReadWordText(Packet);
            break;
        default:
            Skip(ReadIntBE(Packet, 2));
            break;
        }
    }
    return Checked(std::move(Notice));
}

TServerSnac SnacDecoder::DecodeOfflineNotice()
{
    return Checked(TOfflineNoticeRecord{ReadByteText(Packet)});
}

TServerSnac SnacDecoder::DecodeMessageError()
{
    return Checked(TMessageErrorRecord{static_cast<uint16_t>(ReadIntBE(Packet, 2))});
}

TServerSnac SnacDecoder::DecodeIncomingMessage()
{
    const uint32_t Cookie1 = ReadIntBE(Packet, 4);
    const uint16_t ID = static_cast<uint16_t>(ReadIntBE(Packet, 2));
    Skip(2);
    switch (ReadIntBE(Packet, 2)) {
    case MessageChannelPlainText:
        return DecodePlainMessage();
    case MessageChannelRendezvous:
        return DecodeRendezvousMessage(Cookie1, ID);
    case MessageChannelRelayed:
        return DecodeRelayedMessage();
    default:
        return Dropped("a message on an unknown channel");
    }
}

TServerSnac SnacDecoder::DecodePlainMessage()
{
    const std::string UIN = ReadByteText(Packet);
    Skip(2);
    const uint32_t TlvCount = ReadIntBE(Packet, 2);
    for (uint32_t i = 0; i < TlvCount && Intact(); ++i) {
        Skip(2);
        Skip(ReadIntBE(Packet, 2));
    }
    if (ReadIntBE(Packet, 2) != TlvMessageBlock)
        return Dropped("a plain message without its message TLV");
    Skip(4);
    Skip(ReadIntBE(Packet, 2));
    Skip(2);
    const int32_t TextLength = static_cast<int32_t>(ReadIntBE(Packet, 2)) - 4;
    const uint32_t Charset = ReadIntBE(Packet, 2);
    Skip(2);
    std::string Msg = ReadRun(Packet, TextLength);
    if (!Intact())
        return Dropped(RunsPastData);
    if (Charset == MessageCharsetUcs2)
        Msg = Ucs2BEToAnsi(Msg);
    Msg = PlainText(std::move(Msg));
    if (Msg.empty())
        return Dropped("an empty message");
    return Checked(TMessageRecord{std::move(Msg), UIN});
}

TServerSnac SnacDecoder::DecodeRendezvousMessage(uint32_t Cookie1, uint16_t ID)
{
    const std::string UIN = ReadByteText(Packet);
    Skip(4);
    bool Found = false;
    for (int i = 0; i < 6 && !Found && Intact(); ++i) {
        Found = ReadIntBE(Packet, 2) == TlvRendezvous;
        if (!Found)
            Skip(ReadIntBE(Packet, 2));
    }
    if (!Found)
        return Dropped("a rendezvous message without its rendezvous TLV");
    Skip(2);
    if (ReadIntBE(Packet, 2) != RendezvousRequest)
        return Dropped("a rendezvous that is not a request");
    Skip(24);
    bool AwayRequestTlvSeen = false;
    for (int i = 0; i < 6 && Intact(); ++i) {
        switch (ReadIntBE(Packet, 2)) {
        case TlvRendezvousIp:
            Skip(2 + 4);
            break;
        case TlvRendezvousPort:
        case TlvRendezvousAckType:
            Skip(2 + 2);
            break;
        case TlvRendezvousHostCheck:
            Skip(2);
            AwayRequestTlvSeen = true;
            break;
        case TlvRendezvousExtension:
            return DecodeExtension(UIN, Cookie1, ID, AwayRequestTlvSeen);
        default:
            Skip(ReadIntBE(Packet, 2));
            break;
        }
    }
    return Dropped("a rendezvous message without its extension");
}

TServerSnac SnacDecoder::DecodeExtension(const std::string& UIN, uint32_t Cookie1, uint16_t ID,
                                         bool AwayRequestTlvSeen)
{
    Skip(2);
    const std::string ExtensionHead = PeekRun(ExtensionHeadSize);
    if (ReadIntBE(Packet, 1) != MessageExtensionSize)
        return Dropped("a message extension of an unknown size");
    Skip(26);
    const uint16_t MsgSeq = static_cast<uint16_t>(ReadIntBE(Packet, 2));
    Skip(16);
    const uint8_t Type = static_cast<uint8_t>(ReadIntBE(Packet, 1));
    const uint8_t Flags = static_cast<uint8_t>(ReadIntBE(Packet, 1));
    Skip(4);
    if (!Intact())
        return Dropped(RunsPastData);
    if (Type == MessageTypeFile) {
        TFTRequestRec Request;
        Request.Description = ReadZText(Packet);
        Skip(4);
        Request.FileName = ReadZText(Packet);
        Request.FileSize = ReadIntLE(Packet, 4);
        return Checked(FileRequest(std::move(Request), UIN, Cookie1, ID, MsgSeq));
    }
    TServerSnac Decoded;
    if (IsAutoMessage(Type) && Flags == 3) {
        if (!AwayRequestTlvSeen)
            Decoded.Record = TAutoMsgRecord{UIN, ID, Type, ReadZText(Packet)};
    } else if (Type == MessageTypePlugin) {
        Decoded = DecodePluginMessage(UIN, Cookie1, ID, MsgSeq);
        if (Decoded.DropReason || std::holds_alternative<TFileRequestRecord>(Decoded.Record))
            return Decoded;
    } else {
        std::string Msg = ReadZText(Packet);
        Decoded.AckFirst = true;
        if (Type == MessageTypePlain && !Msg.empty())
            Decoded.Record = TMessageRecord{PlainText(std::move(Msg)), UIN};
        else if (Type == MessageTypeUrl && !Msg.empty())
            Decoded.Record = Url(Msg, UIN);
    }
    if (!Intact())
        return Dropped(RunsPastData);
    Decoded.Ack = AckRequest(UIN, ExtensionHead, Type);
    return Decoded;
}

// An unknown plugin gives no record; it is still acknowledged.
TServerSnac SnacDecoder::DecodePluginMessage(const std::string& UIN, uint32_t Cookie1, uint16_t ID, uint16_t MsgSeq)
{
    ReadZText(Packet);
    Skip(20);
    const std::string Name = ReadLongTextLE(Packet);
    if (Contains(Name, "File")) {
        Skip(19);
        TFTRequestRec Request;
        Request.Description = ReadLongTextLE(Packet);
        Request.ListenPort = static_cast<uint16_t>(ReadIntBE(Packet, 2));
        Skip(2);
        Request.FileName = ReadWordText(Packet);
        Request.FileSize = ReadIntBE(Packet, 4);
        return Checked(FileRequest(std::move(Request), UIN, Cookie1, ID, MsgSeq));
    }
    TServerSnac Decoded;
    if (Contains(Name, "Request For Contacts")) {
        Skip(19);
        Decoded.Record = TContactListRequestRecord{UIN, ReadLongTextLE(Packet)};
    } else if (Contains(Name, "Contacts")) {
        Skip(4);
        TContactsRecord Contacts{UIN, {}};
        ParseContactsBody(ReadLongTextLE(Packet), Contacts.Contacts);
        Decoded.Record = std::move(Contacts);
    } else if (Contains(Name, "Web Page Address (URL)")) {
        Skip(19);
        TUrlMessage Split = SplitUrlMessage(ReadLongTextLE(Packet));
        Split.URL.resize(std::min<size_t>(Split.URL.size(), 255));
        Decoded.Record = TUrlRecord{Split.Description, Split.URL, UIN};
    }
    if (!Intact())
        return Dropped(RunsPastData);
    return Decoded;
}

TServerSnac SnacDecoder::DecodeRelayedMessage()
{
    const std::string UIN = ReadByteText(Packet);
    bool Found = false;
    bool LongForm = false;
    for (int Attempt = 0; Attempt < 5 && !Found && Intact(); ++Attempt) {
        const uint32_t First = ReadIntBE(Packet, 1);
        if (First == TlvRelayedMessage) {
            Found = LongForm = true;
            break;
        }
        Found = ReadIntBE(Packet, 1) == TlvRelayedMessage && First == 0;
        if (!Found)
            Skip(ReadIntBE(Packet, 2));
    }
    if (!Found)
        return Dropped("a relayed message without its message TLV");
    Skip(LongForm ? 40 : 2);
    Skip(4);
    const uint16_t Kind = static_cast<uint16_t>(ReadIntLE(Packet, 2));
    std::string Msg = ReadZText(Packet);
    if (Kind == MessageTypePlugin)
        return DecodeRelayedPlugin();
    if (!Intact())
        return Dropped(RunsPastData);
    if (Msg.empty())
        return Dropped("an empty message");
    switch (Kind) {
    case MessageTypePlain:
        return Checked(TMessageRecord{PlainText(std::move(Msg)), UIN});
    case MessageTypeUrl:
        return Checked(Url(Msg, UIN));
    case MessageTypeWebPager:
        return Checked(WebPager(Msg));
    default:
        return Dropped("a relayed message of an unknown kind");
    }
}

TServerSnac SnacDecoder::DecodeRelayedPlugin()
{
    Skip(20);
    if (!Contains(ReadLongTextLE(Packet), "ICQSMS"))
        return Dropped("a relayed plugin message other than an SMS");
    Skip(7);
    const std::string Xml = ReadRun(Packet, static_cast<int32_t>(ReadIntLE(Packet, 4)));
    return Checked(TSmsReplyRecord{ExtractTagText("source", Xml), ExtractTagText("sender", Xml),
                                   ExtractTagText("time", Xml), Utf8ToAnsi(ExtractTagText("text", Xml))});
}

TServerSnac SnacDecoder::DecodePeerAck()
{
    Skip(4);
    const uint16_t ID = static_cast<uint16_t>(ReadIntBE(Packet, 2));
    Skip(4);
    const std::string UIN = ReadByteText(Packet);
    Skip(ExtensionHeadSize);
    const uint8_t Type = static_cast<uint8_t>(ReadIntBE(Packet, 1));
    Skip(1);
    const uint8_t Accept = static_cast<uint8_t>(ReadIntBE(Packet, 1));
    Skip(3);
    static constexpr uint8_t AcceptedValues[] = {0, 4, 9, 10, 12, 14};
    if (std::find(std::begin(AcceptedValues), std::end(AcceptedValues), Accept) == std::end(AcceptedValues))
        return Dropped("a peer acknowledgement with an unknown status");
    std::string Msg = IsAutoMessage(Type) || Accept != 0 ? ReadZText(Packet) : std::string();
    if (IsAutoMessage(Type))
        return Checked(TAutoMsgRecord{UIN, ID, Type, std::move(Msg)});
    return Checked(TPeerAckRecord{UIN, ID, Accept, std::move(Msg)});
}

TServerSnac SnacDecoder::DecodeServerAck()
{
    Skip(4);
    const uint16_t ID = static_cast<uint16_t>(ReadIntBE(Packet, 4));
    Skip(2);
    return Checked(TServerAckRecord{ReadByteText(Packet), ID});
}

TServerSnac SnacDecoder::DecodeAddedYou()
{
    Skip(2);
    uint16_t Type = 0;
    ReadTlvInt(Packet, Type);
    if (Type != TlvLeadingBlockVersion)
        return Dropped("an added-you notice without its leading TLV block");
    return Checked(TAddedYouRecord{ReadByteText(Packet)});
}

TServerSnac SnacDecoder::DecodeStoredMessages()
{
    const std::optional<uint16_t> ReplyType = ReadInfoReplyType(Packet);
    if (!ReplyType)
        return Dropped("an information reply without TLV 1");
    switch (*ReplyType) {
    case InfoReplyStoredMessage:
        return DecodeStoredMessage();
    case InfoReplyStoredMessagesEnd:
        return Checked(TStoredMessagesEndRecord{});
    default:
        return Dropped("an information reply of an unknown type");
    }
}

TServerSnac SnacDecoder::DecodeStoredMessage()
{
    Skip(2);
    const std::string UIN = Int64ToText(ReadIntLE(Packet, 4));
    const int Year = static_cast<int>(ReadIntLE(Packet, 2));
    const int Month = static_cast<int>(ReadIntLE(Packet, 1));
    const int Day = static_cast<int>(ReadIntLE(Packet, 1));
    const int Hour = static_cast<int>(ReadIntLE(Packet, 1));
    const int Minute = static_cast<int>(ReadIntLE(Packet, 1));
    const uint16_t Kind = static_cast<uint16_t>(ReadIntLE(Packet, 2));
    std::string Msg = ReadZText(Packet);
    if (!Intact())
        return Dropped(RunsPastData);
    Msg = PlainText(std::move(Msg));
    // Kept as the server sent it, without a time-zone conversion.
    const QDateTime DateTime(QDate(Year, Month, Day), QTime(Hour, Minute));
    switch (Kind) {
    case MessageTypePlain:
        return Checked(TStoredMessageRecord{DateTime, std::move(Msg), UIN});
    case MessageTypeUrl: {
        TUrlMessage Split = SplitUrlMessage(Msg);
        return Checked(TStoredUrlRecord{DateTime, std::move(Split.Description), std::move(Split.URL), UIN});
    }
    case MessageTypeWebPager:
        return Checked(WebPager(Msg));
    default:
        return Dropped("a stored message of an unknown kind");
    }
}

TPeerAckRequest SnacDecoder::AckRequest(const std::string& UIN, const std::string& ExtensionHead, uint8_t Type) const
{
    const auto* CookieAndChannel = reinterpret_cast<const char*>(Packet.Data + SnacHeaderSize);
    return {std::string(CookieAndChannel, SnacCookieAndChannelSize), UIN, ExtensionHead, Type};
}

TServerRecord SnacDecoder::FileRequest(TFTRequestRec Request, const std::string& UIN, uint32_t Cookie1, uint16_t ID,
                                       uint16_t MsgSeq)
{
    Request.ViaServer = 1;
    Request.Cookie1 = Cookie1;
    Request.Cookie2 = ID;
    Request.UIN = static_cast<uint32_t>(TextToInt64(UIN));
    Request.MsgSeq = MsgSeq;
    return TFileRequestRecord{std::move(Request)};
}

TServerRecord SnacDecoder::Url(const std::string& Text, const std::string& UIN)
{
    TUrlMessage Split = SplitUrlMessage(Text);
    return TUrlRecord{std::move(Split.Description), std::move(Split.URL), UIN};
}

TServerRecord SnacDecoder::WebPager(const std::string& Text)
{
    TWebPagerMessage Pager = SplitWebPagerMessage(Text);
    return TWebPagerRecord{std::move(Pager.PSender), std::move(Pager.PEmail), std::move(Pager.PSenderIP),
                           std::move(Pager.Msg)};
}

}  // namespace

TServerSnac DecodeServerSnac(const TSnacHeader& Snac, TPacketBuffer& Packet, uint16_t Length, bool ConvertToPlaintext)
{
    return SnacDecoder(Packet, Length, ConvertToPlaintext).Decode(Snac);
}
