#include "icq/ServerMessageParser.h"

#include "icq/ICQClient.h"
#include "icq/LoginPackets.h"
#include "icq/MessagePackets.h"
#include "icq/MessageTextSplits.h"
#include "icq/RtfText.h"
#include "common/TextCodec.h"
#include "icq/TextNumbers.h"

#include <QTimeZone>

#include <algorithm>

namespace {

constexpr int ExtensionHeadSize = 47;
constexpr int SnacCookieAndChannelSize = 10;
constexpr uint8_t PluginMessage = 0x1A;

bool IsAutoMessage(uint8_t Type)
{
    return (Type & 0xE0) == 0xE0;
}

std::string DottedAddress(uint32_t WireOrder)
{
    return std::to_string(WireOrder & 0xFF) + "." + std::to_string(WireOrder >> 8 & 0xFF) + "." +
           std::to_string(WireOrder >> 16 & 0xFF) + "." + std::to_string(WireOrder >> 24 & 0xFF);
}

bool Contains(const std::string& Text, const char* Part)
{
    return Text.find(Part) != std::string::npos;
}

}  // namespace

TServerMessageParser::TServerMessageParser(TICQClient& Client, TPacketBuffer& Packet, uint16_t DataLength)
    : Client(Client), Packet(Packet), DataLength(DataLength)
{
}

void TServerMessageParser::Handle(const TSnacHeader& Snac)
{
    switch (uint32_t{Snac.Family} << 16 | Snac.SubType) {
    case 0x0003000B:
        return HandleOnlineNotice();
    case 0x0003000C:
        return HandleOfflineNotice();
    case 0x00040001:
        return HandleIcbmError();
    case 0x00040007:
        return HandleIncomingMessage();
    case 0x0004000B:
        return HandlePeerAck();
    case 0x0004000C:
        return HandleServerAck();
    case 0x0013001C:
        return HandleAddedYou();
    case 0x00150003:
        return HandleStoredMessages();
    default:
        return;
    }
}

// A field that ran past the frame was read from the zeroed rest of the record, not from the server.
bool TServerMessageParser::Intact() const
{
    return Packet.Pos <= DataLength;
}

void TServerMessageParser::Skip(uint32_t Count)
{
    Packet.Pos = static_cast<uint16_t>(std::min<uint32_t>(Packet.Pos + Count, PacketCapacity));
}

std::string TServerMessageParser::PeekRun(uint16_t Count) const
{
    const size_t Available = PacketCapacity - std::min<size_t>(Packet.Pos, PacketCapacity);
    return std::string(reinterpret_cast<const char*>(Packet.Data + std::min<size_t>(Packet.Pos, PacketCapacity)),
                       std::min<size_t>(Count, Available));
}

void TServerMessageParser::HandleOnlineNotice()
{
    const std::string UIN = ReadByteText(Packet);
    Skip(2);
    const uint32_t TlvCount = ReadIntBE(Packet, 2);
    if (TlvCount == 0)
        return;
    QDateTime OnlineTime;
    uint16_t IdleTime = 0, Port = 0;
    uint32_t Status = 0, ExternalIP = 0, InternalIP = 0, ICQVersion = 0, MirandaVersion = 0;
    uint8_t ProtoVer = 0, ConnectionKind = 0;
    uint32_t PeerCookie = 0;
    bool DirectDataSeen = false;
    std::string UserCaps;
    for (uint32_t i = 0; i < TlvCount && Intact(); ++i) {
        switch (ReadIntBE(Packet, 2)) {
        case 0x0003:
            Skip(2);
            OnlineTime = QDateTime::fromSecsSinceEpoch(static_cast<int32_t>(ReadIntBE(Packet, 4)), QTimeZone::utc());
            break;
        case 0x0004:
            Skip(2);
            IdleTime = static_cast<uint16_t>(ReadIntBE(Packet, 2));
            break;
        case 0x0006:
            Skip(2);
            Status = ReadIntBE(Packet, 4);
            break;
        case 0x000A:
            Skip(2);
            ExternalIP = ReadIntLE(Packet, 4);
            DirectDataSeen = true;
            break;
        case 0x000C:
            Skip(2);
            InternalIP = ReadIntLE(Packet, 4);
            Port = static_cast<uint16_t>(ReadIntBE(Packet, 4));
            ConnectionKind = static_cast<uint8_t>(ReadIntBE(Packet, 1));
            ProtoVer = static_cast<uint8_t>(ReadIntBE(Packet, 2));
            PeerCookie = ReadIntLE(Packet, 4);
            Skip(8);
            ICQVersion = ReadIntBE(Packet, 4);
            MirandaVersion = ReadIntBE(Packet, 4);
            Skip(6);
            break;
        case 0x000D:
            UserCaps = ReadWordText(Packet);
            break;
        default:
            Skip(ReadIntBE(Packet, 2));
            break;
        }
    }
    if (!Intact())
        return;
    // Handed over once the whole notice is read, so the connection kind is known whichever of its
    // two TLVs comes first.
    if (DirectDataSeen)
        Client.AddDirectPeer(static_cast<uint32_t>(TextToInt64(UIN)), ConnectionKind, PeerCookie, ExternalIP,
                             InternalIP, Port);
    if (Client.OnStatusChange)
        Client.OnStatusChange(&Client, UIN, Status);
    if (Client.OnOnlineInfo)
        Client.OnOnlineInfo(&Client, UIN, Port, DottedAddress(InternalIP), DottedAddress(ExternalIP), OnlineTime,
                            IdleTime, ICQVersion, MirandaVersion, ProtoVer, UserCaps);
}

void TServerMessageParser::HandleOfflineNotice()
{
    const std::string UIN = ReadByteText(Packet);
    if (Intact() && Client.OnUserOffline)
        Client.OnUserOffline(&Client, UIN);
}

void TServerMessageParser::HandleIcbmError()
{
    const uint16_t Code = static_cast<uint16_t>(ReadIntBE(Packet, 2));
    if (Intact() && Client.OnICBMError)
        Client.OnICBMError(&Client, Code);
}

void TServerMessageParser::HandleIncomingMessage()
{
    const uint32_t Cookie1 = ReadIntBE(Packet, 4);
    const uint16_t ID = static_cast<uint16_t>(ReadIntBE(Packet, 2));
    Skip(2);
    switch (ReadIntBE(Packet, 2)) {
    case 1:
        return HandlePlainMessage();
    case 2:
        return HandleRendezvousMessage(Cookie1, ID);
    case 4:
        return HandleRelayedMessage();
    default:
        return;
    }
}

void TServerMessageParser::HandlePlainMessage()
{
    const std::string UIN = ReadByteText(Packet);
    Skip(2);
    const uint32_t TlvCount = ReadIntBE(Packet, 2);
    for (uint32_t i = 0; i < TlvCount && Intact(); ++i) {
        Skip(2);
        Skip(ReadIntBE(Packet, 2));
    }
    if (ReadIntBE(Packet, 2) != 2)
        return;
    Skip(4);
    Skip(ReadIntBE(Packet, 2));
    Skip(2);
    const int32_t TextLength = static_cast<int32_t>(ReadIntBE(Packet, 2)) - 4;
    const uint32_t Charset = ReadIntBE(Packet, 2);
    Skip(2);
    std::string Msg = ReadRun(Packet, TextLength);
    if (!Intact())
        return;
    if (Charset == 2)
        Msg = Ucs2BEToAnsi(Msg);
    Msg = PlainText(std::move(Msg));
    if (!Msg.empty())
        RaiseText(Msg, UIN);
}

void TServerMessageParser::HandleRendezvousMessage(uint32_t Cookie1, uint16_t ID)
{
    const std::string UIN = ReadByteText(Packet);
    Skip(4);
    bool Found = false;
    for (int i = 0; i < 6 && !Found && Intact(); ++i) {
        Found = ReadIntBE(Packet, 2) == 5;
        if (!Found)
            Skip(ReadIntBE(Packet, 2));
    }
    if (!Found)
        return;
    Skip(2);
    if (ReadIntBE(Packet, 2) != 0)
        return;  // not a request
    Skip(24);
    bool AwayRequestTlvSeen = false;
    for (int i = 0; i < 6 && Intact(); ++i) {
        switch (ReadIntBE(Packet, 2)) {
        case 0x0003:
            Skip(2 + 4);
            break;
        case 0x0005:
        case 0x000A:
            Skip(2 + 2);
            break;
        case 0x000F:
            Skip(2);
            AwayRequestTlvSeen = true;
            break;
        case 0x2711:
            return HandleExtension(UIN, Cookie1, ID, AwayRequestTlvSeen);
        default:
            Skip(ReadIntBE(Packet, 2));
            break;
        }
    }
}

void TServerMessageParser::HandleExtension(const std::string& UIN, uint32_t Cookie1, uint16_t ID,
                                           bool AwayRequestTlvSeen)
{
    Skip(2);
    const std::string ExtensionHead = PeekRun(ExtensionHeadSize);
    if (ReadIntBE(Packet, 1) != 0x1B)
        return;
    Skip(26);
    const uint16_t MsgSeq = static_cast<uint16_t>(ReadIntBE(Packet, 2));
    Skip(16);
    const uint8_t Type = static_cast<uint8_t>(ReadIntBE(Packet, 1));
    const uint8_t Flags = static_cast<uint8_t>(ReadIntBE(Packet, 1));
    Skip(4);
    if (!Intact())
        return;
    if (IsAutoMessage(Type) && Flags == 3) {
        if (!AwayRequestTlvSeen) {
            const std::string Msg = ReadZText(Packet);
            if (!Intact())
                return;
            if (Client.OnAutoMsgResponse)
                Client.OnAutoMsgResponse(&Client, UIN, ID, Type, Msg);
        }
        return SendAck(UIN, ExtensionHead, Type);
    }
    if (Type == 3) {
        TFTRequestRec Request;
        Request.Description = ReadZText(Packet);
        Skip(4);
        Request.FileName = ReadZText(Packet);
        Request.FileSize = ReadIntLE(Packet, 4);
        if (!Intact())
            return;
        return RaiseFileRequest(Request, UIN, Cookie1, ID, MsgSeq);
    }
    if (Type == PluginMessage)
        return HandlePluginMessage(UIN, Cookie1, ID, MsgSeq, ExtensionHead, Type);
    const std::string Msg = ReadZText(Packet);
    if (!Intact())
        return;
    SendAck(UIN, ExtensionHead, Type);
    if (Msg.empty())
        return;
    if (Type == 1)
        RaiseText(PlainText(Msg), UIN);
    else if (Type == 4)
        RaiseUrl(Msg, UIN);
}

void TServerMessageParser::HandlePluginMessage(const std::string& UIN, uint32_t Cookie1, uint16_t ID,
                                               uint16_t MsgSeq, const std::string& ExtensionHead, uint8_t Type)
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
        if (!Intact())
            return;
        return RaiseFileRequest(Request, UIN, Cookie1, ID, MsgSeq);
    }
    if (Contains(Name, "Request For Contacts")) {
        Skip(19);
        const std::string Reason = ReadLongTextLE(Packet);
        if (!Intact())
            return;
        if (Client.OnContactListRequest)
            Client.OnContactListRequest(&Client, UIN, Reason);
    } else if (Contains(Name, "Contacts")) {
        Skip(4);
        const std::string Body = ReadLongTextLE(Packet);
        if (!Intact())
            return;
        TStringList Contacts;
        ParseContactsBody(Body, Contacts);
        if (Client.OnContactListRecv)
            Client.OnContactListRecv(&Client, UIN, std::move(Contacts));
    } else if (Contains(Name, "Web Page Address (URL)")) {
        Skip(19);
        const std::string Body = ReadLongTextLE(Packet);
        if (!Intact())
            return;
        TUrlMessage Url = SplitUrlMessage(Body);
        Url.URL.resize(std::min<size_t>(Url.URL.size(), 255));
        if (Client.OnURLRecv)
            Client.OnURLRecv(&Client, Url.Description, Url.URL, UIN);
    } else if (!Intact()) {
        return;
    }
    SendAck(UIN, ExtensionHead, Type);
}

void TServerMessageParser::HandleRelayedMessage()
{
    const std::string UIN = ReadByteText(Packet);
    bool Found = false;
    bool LongForm = false;
    for (int Attempt = 0; Attempt < 5 && !Found && Intact(); ++Attempt) {
        const uint32_t First = ReadIntBE(Packet, 1);
        if (First == 5) {
            Found = LongForm = true;
            break;
        }
        Found = ReadIntBE(Packet, 1) == 5 && First == 0;
        if (!Found)
            Skip(ReadIntBE(Packet, 2));
    }
    if (!Found)
        return;
    Skip(LongForm ? 40 : 2);
    Skip(4);
    const uint16_t Kind = static_cast<uint16_t>(ReadIntLE(Packet, 2));
    std::string Msg = ReadZText(Packet);
    if (Kind == PluginMessage)
        return HandleRelayedPlugin();
    if (!Intact() || Msg.empty())
        return;
    if (Kind == 1)
        RaiseText(PlainText(std::move(Msg)), UIN);
    else if (Kind == 4)
        RaiseUrl(Msg, UIN);
    else if (Kind == 13)
        RaiseWebPager(Msg);
}

void TServerMessageParser::HandleRelayedPlugin()
{
    Skip(20);
    if (!Contains(ReadLongTextLE(Packet), "ICQSMS"))
        return;
    Skip(7);
    const std::string Xml = ReadRun(Packet, static_cast<int32_t>(ReadIntLE(Packet, 4)));
    if (!Intact())
        return;
    if (Client.OnSMSReply)
        Client.OnSMSReply(&Client, ExtractTagText("source", Xml), ExtractTagText("sender", Xml),
                          ExtractTagText("time", Xml), Utf8ToAnsi(ExtractTagText("text", Xml)));
}

void TServerMessageParser::HandlePeerAck()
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
        return;
    const std::string Msg = IsAutoMessage(Type) || Accept != 0 ? ReadZText(Packet) : std::string();
    if (!Intact())
        return;
    if (IsAutoMessage(Type)) {
        if (Client.OnAutoMsgResponse)
            Client.OnAutoMsgResponse(&Client, UIN, ID, Type, Msg);
    } else if (Client.OnAdvancedMsgAck) {
        Client.OnAdvancedMsgAck(&Client, UIN, ID, Accept, Msg);
    }
}

void TServerMessageParser::HandleServerAck()
{
    Skip(4);
    const uint16_t ID = static_cast<uint16_t>(ReadIntBE(Packet, 4));
    Skip(2);
    const std::string UIN = ReadByteText(Packet);
    if (Intact() && Client.OnMsgAck)
        Client.OnMsgAck(&Client, UIN, ID);
}

void TServerMessageParser::HandleAddedYou()
{
    Skip(2);
    uint16_t Type = 0;
    ReadTlvInt(Packet, Type);
    if (Type != 1)
        return;
    const std::string UIN = ReadByteText(Packet);
    if (Intact() && Client.OnAddedYou)
        Client.OnAddedYou(&Client, UIN);
}

void TServerMessageParser::HandleStoredMessages()
{
    if (ReadIntBE(Packet, 2) != 1)
        return;
    Skip(8);
    // The reply type is little-endian on the wire; read big-endian, 0x0041 comes out as 0x4100.
    const uint32_t ReplyType = ReadIntBE(Packet, 2);
    if (ReplyType == 0x4100)
        return HandleStoredMessage();
    if (ReplyType != 0x4200 || !Intact())
        return;
    Client.MetaSeq = 2;
    TPacketBuffer Request;
    BuildDeleteOfflineMessages(Request, Client.FlapSeq, Client.UIN, Client.MetaSeq);
    Client.SendPacket(Request);
}

void TServerMessageParser::HandleStoredMessage()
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
        return;
    Msg = PlainText(std::move(Msg));
    // Kept as the server sent it, without a time-zone conversion.
    const QDateTime DateTime(QDate(Year, Month, Day), QTime(Hour, Minute));
    if (Kind == 1) {
        if (Client.OnOfflineMsgRecv)
            Client.OnOfflineMsgRecv(&Client, DateTime, Msg, UIN);
    } else if (Kind == 4) {
        const TUrlMessage Url = SplitUrlMessage(Msg);
        if (Client.OnOfflineURLRecv)
            Client.OnOfflineURLRecv(&Client, DateTime, Url.Description, Url.URL, UIN);
    } else if (Kind == 13) {
        RaiseWebPager(Msg);
    }
}

std::string TServerMessageParser::PlainText(std::string Msg) const
{
    return Client.ConvertToPlaintext ? RtfToPlainText(Msg) : Msg;
}

void TServerMessageParser::RaiseFileRequest(TFTRequestRec& Request, const std::string& UIN, uint32_t Cookie1,
                                           uint16_t ID, uint16_t MsgSeq)
{
    Request.ViaServer = 1;
    Request.Cookie1 = Cookie1;
    Request.Cookie2 = ID;
    Request.UIN = static_cast<uint32_t>(TextToInt64(UIN));
    Request.MsgSeq = MsgSeq;
    if (Client.OnFTRequest)
        Client.OnFTRequest(&Client, Request);
}

void TServerMessageParser::RaiseText(const std::string& Msg, const std::string& UIN)
{
    if (Client.OnMessageRecv)
        Client.OnMessageRecv(&Client, Msg, UIN);
}

void TServerMessageParser::RaiseUrl(const std::string& Text, const std::string& UIN)
{
    const TUrlMessage Url = SplitUrlMessage(Text);
    if (Client.OnURLRecv)
        Client.OnURLRecv(&Client, Url.Description, Url.URL, UIN);
}

void TServerMessageParser::RaiseWebPager(const std::string& Text)
{
    const TWebPagerMessage Pager = SplitWebPagerMessage(Text);
    if (Client.OnWPagerRecv)
        Client.OnWPagerRecv(&Client, Pager.PSender, Pager.PEmail, Pager.PSenderIP, Pager.Msg);
}

void TServerMessageParser::SendAck(const std::string& UIN, const std::string& ExtensionHead, uint8_t Type)
{
    static constexpr uint8_t EmptyTextAndColours[] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00,
                                                      0x00, 0xFF, 0xFF, 0xFF, 0x00};
    TPacketBuffer Ack;
    BeginFlap(Ack, 2, Client.FlapSeq);
    WriteSnacHeader(Ack, 0x0004, 0x000B, 0, 0);
    WriteRaw(Ack, Packet.Data + SnacHeaderSize, SnacCookieAndChannelSize);
    WriteByteText(Ack, UIN);
    WriteIntBE(Ack, 0x0003, 2);
    WriteRaw(Ack, ExtensionHead.data(), ExtensionHead.size());
    WriteIntBE(Ack, 0, 4);
    if (IsAutoMessage(Type))
        WriteZText(Ack, Client.AutoAwayMessage);
    else
        WriteRaw(Ack, EmptyTextAndColours, sizeof EmptyTextAndColours);
    EndFlap(Ack);
    Client.SendPacket(Ack);
}
