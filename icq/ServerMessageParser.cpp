/*
 * Turns the data part of one server SNAC into a typed record. DecodeServerSnac builds a
 * SnacDecoder for each SNAC, and Decode picks a reader by family and subtype. Every reader moves
 * the one shared Packet.Pos forward, so fields must be read in wire order. Overrunning reads are
 * not stopped as they happen; Checked compares the final position with DataLength and turns an
 * overrun into a dropped result. Rendezvous messages can also ask for a peer acknowledgement,
 * built from the SNAC's cookie-and-channel bytes and the peeked extension head.
 */
#include "icq/ServerMessageParser.h"

#include "common/TextCodec.h"
#include "icq/MessagePackets.h"
#include "icq/MessageTextSplits.h"
#include "icq/RtfText.h"
#include "wire/InfoServiceNumbers.h"
#include "wire/ProtocolConstants.h"
#include "wire/TextNumbers.h"
#include "wire/UserInfoTables.h"

#include <QTimeZone>

#include <algorithm>
#include <utility>

namespace {

// Length of the extension head that DecodeExtension peeks for the acknowledgement; DecodePeerAck
// skips the same number of bytes before the message type.
constexpr int ExtensionHeadSize = 47;
// Number of bytes AckRequest copies from just after the SNAC header into the acknowledgement
// request.
constexpr int SnacCookieAndChannelSize = 10;
constexpr const char* RunsPastData = "a field runs past the SNAC's data";
constexpr const char* NotSuccessful = "a reply whose status is not success";
// Cap in bytes for server-list names and phone numbers kept by ShortText.
constexpr std::size_t ShortTextLength = 255;

// True only when every bit of MessageTypeAutoRequestBits is set in Type; other bits set besides
// these do not change the answer.
bool IsAutoMessage(uint8_t Type)
{
    return (Type & MessageTypeAutoRequestBits) == MessageTypeAutoRequestBits;
}

bool Contains(const std::string& Text, const char* Part)
{
    return Text.find(Part) != std::string::npos;
}

// An item name that is a decimal number in the 32-bit range, or 0.
uint32_t DecimalOrZero(const std::string& Text)
{
    // Only 1 to 10 ASCII digits get past this check, so std::stoull below cannot throw; a 10-digit
    // value can still be too big, e.g. "4294967296" gives 0 at the next test.
    if (Text.empty() || Text.size() > 10 || !std::all_of(Text.begin(), Text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return 0;
    const uint64_t Value = std::stoull(Text);
    return Value > 0xFFFFFFFFu ? 0 : static_cast<uint32_t>(Value);
}

std::string ShortText(std::string Text)
{
    // Keeps at most the first 255 bytes; a shorter text comes back unchanged.
    Text.resize(std::min(Text.size(), ShortTextLength));
    return Text;
}

// The record stays default-constructed; DropReason points at a string literal, so it never
// dangles.
TServerSnac Dropped(const char* Why)
{
    TServerSnac Snac;
    Snac.DropReason = Why;
    return Snac;
}

// Reads one SNAC through a borrowed packet buffer; the buffer must outlive the decoder and its Pos
// is shared by all the readers below.
class SnacDecoder {
public:
    // Length is the offset in Packet where the server's data ends, not a byte count from the
    // current Pos.
    SnacDecoder(TPacketBuffer& Packet, uint16_t Length, bool ConvertToPlaintext)
        : Packet(Packet), DataLength(Length), ConvertToPlaintext(ConvertToPlaintext)
    {
    }

    TServerSnac Decode(const TSnacHeader& Snac);

private:
    bool Intact() const;
    TServerSnac Checked(TServerRecord Record) const;
    void Skip(uint32_t Count);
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
    TServerSnac DecodeMetaReply();
    bool Successful();
    TServerSnac DecodeGeneralInfo(uint16_t Seq);
    TServerSnac DecodeWorkInfo(uint16_t Seq);
    TServerSnac DecodeMoreInfo(uint16_t Seq);
    TServerSnac DecodeMoreEmails(uint16_t Seq);
    TServerSnac DecodeInterests(uint16_t Seq);
    bool ReadBackgroundList(TStringList& List, std::string (*Name)(uint16_t));
    TServerSnac DecodeBackground(uint16_t Seq);
    TServerSnac DecodeShortInfo(uint16_t Seq);
    TServerSnac DecodeUserFound(bool Last);
    TServerSnac DecodeRandomUserFound();
    TServerSnac DecodeSmsAck();
    TServerSnac DecodeUnregister();
    TServerSnac DecodeServerList();
    bool ReadServerListItem(TSrvContactRec& Item);
    TServerSnac DecodeAuthRequest();
    TServerSnac DecodeAuthResponse();
    TServerSnac DecodeListChange();
    TServerSnac DecodeNewUin();
    TPeerAckRequest AckRequest(const std::string& UIN, const std::string& ExtensionHead, uint8_t Type) const;
    // Fills the fields that come from the message header.
    static TServerRecord FileRequest(TFTRequestRec Request, const std::string& UIN, uint32_t Cookie1, uint16_t ID,
                                     uint16_t MsgSeq);
    static TServerRecord Url(const std::string& Text, const std::string& UIN);
    static TServerRecord WebPager(const std::string& Text);

    TPacketBuffer& Packet;
    // Intact compares Packet.Pos with this offset; Pos may equal it but must not pass it.
    uint16_t DataLength;
    // When set, message texts go through RtfToPlainText before they are stored.
    bool ConvertToPlaintext;
};

TServerSnac SnacDecoder::Decode(const TSnacHeader& Snac)
{
    // Each SNAC kind maps to one reader; any other family and subtype pair is dropped with a
    // reason.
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
    case SnacServerList:
        return DecodeServerList();
    case SnacListChangeResult:
        return DecodeListChange();
    case SnacAuthRequest:
        return DecodeAuthRequest();
    case SnacAuthReply:
        return DecodeAuthResponse();
    case SnacRegistrationRefused:
        // The refusal has no body to read; Checked still runs so the result has the same shape as
        // the others.
        return Checked(TNewUinRefusedRecord{});
    case SnacNewUin:
        return DecodeNewUin();
    default:
        return Dropped("unknown SNAC");
    }
}

// A field that ran past the frame was read from the zeroed rest of the record, not from the server.
bool SnacDecoder::Intact() const
{
    // Pos equal to DataLength is still intact: every byte was used and none past the end.
    return Packet.Pos <= DataLength;
}

TServerSnac SnacDecoder::Checked(TServerRecord Record) const
{
    // This is the one end-of-record check most readers rely on, so they can read every field first
    // and test only once.
    if (!Intact())
        return Dropped(RunsPastData);
    TServerSnac Snac;
    Snac.Record = std::move(Record);
    return Snac;
}

void SnacDecoder::Skip(uint32_t Count)
{
    // The sum is done in 32 bits and clamped to PacketCapacity before the cast, so a large Count
    // cannot wrap Pos back to a small value that would look intact.
    Packet.Pos = static_cast<uint16_t>(std::min<uint32_t>(Packet.Pos + Count, PacketCapacity));
}

std::string SnacDecoder::PeekRun(uint16_t Count) const
{
    // Does not move Pos; near the end of the buffer it returns fewer than Count bytes instead of
    // reading past PacketCapacity.
    const size_t Available = PacketCapacity - std::min<size_t>(Packet.Pos, PacketCapacity);
    return std::string(reinterpret_cast<const char*>(Packet.Data + std::min<size_t>(Packet.Pos, PacketCapacity)),
                       std::min<size_t>(Count, Available));
}

std::string SnacDecoder::PlainText(std::string Msg) const
{
    // Takes the message by value so the untouched path just moves it back out.
    return ConvertToPlaintext ? RtfToPlainText(Msg) : Msg;
}

TServerSnac SnacDecoder::DecodeOnlineNotice()
{
    TOnlineNoticeRecord Notice;
    // The sender's number, then two skipped bytes, then a count of TLVs that may come in any
    // order.
    Notice.UIN = ReadByteText(Packet);
    Skip(2);
    const uint32_t TlvCount = ReadIntBE(Packet, 2);
    // A notice with no TLVs carries no status, so it is dropped instead of giving an empty record.
    if (TlvCount == 0)
        return Dropped("an online notice without TLVs");
    // The Intact test ends the loop once reads run past the data, so a false large count cannot
    // keep it spinning.
    for (uint32_t i = 0; i < TlvCount && Intact(); ++i) {
        switch (ReadIntBE(Packet, 2)) {
        case TlvOnlineSince:
            // For these fixed-size TLVs only the length word is skipped and the value is read
            // straight after it.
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
            // IP addresses are read little-endian, unlike the other numbers in this notice.
            Notice.ExternalIP = ReadIntLE(Packet, 4);
            Notice.ExternalIPSeen = true;
            break;
        case TlvDirectConnection:
            Skip(2);
            Notice.InternalIP = ReadIntLE(Packet, 4);
            // The port takes 4 bytes on the wire; only the low 16 bits are kept.
            Notice.Port = static_cast<uint16_t>(ReadIntBE(Packet, 4));
            Notice.ConnectionKind = static_cast<uint8_t>(ReadIntBE(Packet, 1));
            // Two bytes are consumed and only the low 8 bits are kept.
            Notice.ProtoVer = static_cast<uint8_t>(ReadIntBE(Packet, 2));
            Notice.DCCookie = ReadIntLE(Packet, 4);
            Skip(8);
            Notice.ICQVersion = ReadIntBE(Packet, 4);
            Notice.MirandaVersion = ReadIntBE(Packet, 4);
            Skip(6);
            break;
        case TlvUserCapabilities:
            // ReadWordText reads the length word itself, so no Skip(2) comes before it.
            Notice.UserCaps = ReadWordText(Packet);
            break;
        default:
            // An unknown TLV is passed over by its own length, which keeps the reads after it
            // lined up.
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
    // These cookie parts are passed on so file requests can echo them back as Cookie1 and Cookie2.
    const uint32_t Cookie1 = ReadIntBE(Packet, 4);
    const uint16_t ID = static_cast<uint16_t>(ReadIntBE(Packet, 2));
    Skip(2);
    // The channel word chooses how the rest of the message is laid out.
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
    // Two skipped bytes, then a counted block of TLVs that are skipped by type and length before
    // the message TLV.
    Skip(2);
    const uint32_t TlvCount = ReadIntBE(Packet, 2);
    for (uint32_t i = 0; i < TlvCount && Intact(); ++i) {
        Skip(2);
        Skip(ReadIntBE(Packet, 2));
    }
    // The TLV right after that block must be the message block, or the message is dropped.
    if (ReadIntBE(Packet, 2) != TlvMessageBlock)
        return Dropped("a plain message without its message TLV");
    Skip(4);
    Skip(ReadIntBE(Packet, 2));
    Skip(2);
    // The length covers the two charset words as well as the text, so 4 is taken off; e.g. a
    // length of 9 leaves 5 text bytes.
    const int32_t TextLength = static_cast<int32_t>(ReadIntBE(Packet, 2)) - 4;
    const uint32_t Charset = ReadIntBE(Packet, 2);
    Skip(2);
    std::string Msg = ReadRun(Packet, TextLength);
    if (!Intact())
        return Dropped(RunsPastData);
    // UCS-2 text is turned into ANSI; any other charset value is kept as it arrived.
    if (Charset == MessageCharsetUcs2)
        Msg = Ucs2BEToAnsi(Msg);
    Msg = PlainText(std::move(Msg));
    // Tested after the RTF step, so a message that was only formatting is also dropped.
    if (Msg.empty())
        return Dropped("an empty message");
    return Checked(TMessageRecord{std::move(Msg), UIN});
}

TServerSnac SnacDecoder::DecodeRendezvousMessage(uint32_t Cookie1, uint16_t ID)
{
    const std::string UIN = ReadByteText(Packet);
    Skip(4);
    bool Found = false;
    // Looks at no more than six TLVs for the rendezvous TLV, skipping the others by their length.
    for (int i = 0; i < 6 && !Found && Intact(); ++i) {
        Found = ReadIntBE(Packet, 2) == TlvRendezvous;
        if (!Found)
            Skip(ReadIntBE(Packet, 2));
    }
    if (!Found)
        return Dropped("a rendezvous message without its rendezvous TLV");
    // Passes the rendezvous TLV's length word; the word after it must say this is a request.
    Skip(2);
    if (ReadIntBE(Packet, 2) != RendezvousRequest)
        return Dropped("a rendezvous that is not a request");
    Skip(24);
    bool AwayRequestTlvSeen = false;
    // At most six inner TLVs are read; only the extension TLV leads to a decoded message.
    for (int i = 0; i < 6 && Intact(); ++i) {
        switch (ReadIntBE(Packet, 2)) {
        case TlvRendezvousIp:
            // Skips the 2-byte length word plus the 4-byte address value.
            Skip(2 + 4);
            break;
        case TlvRendezvousPort:
        case TlvRendezvousAckType:
            Skip(2 + 2);
            break;
        case TlvRendezvousHostCheck:
            // Only the length word is skipped, so this TLV is taken to have no value; seeing it
            // stops DecodeExtension from making an auto-message record.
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
    // Peeked before the size byte is read, so the acknowledgement gets the head from its very
    // first byte.
    const std::string ExtensionHead = PeekRun(ExtensionHeadSize);
    if (ReadIntBE(Packet, 1) != MessageExtensionSize)
        return Dropped("a message extension of an unknown size");
    Skip(26);
    // MsgSeq is only used by file requests.
    const uint16_t MsgSeq = static_cast<uint16_t>(ReadIntBE(Packet, 2));
    Skip(16);
    const uint8_t Type = static_cast<uint8_t>(ReadIntBE(Packet, 1));
    const uint8_t Flags = static_cast<uint8_t>(ReadIntBE(Packet, 1));
    Skip(4);
    // Checked here so the text reads below start from a position known to be inside the data.
    if (!Intact())
        return Dropped(RunsPastData);
    // File requests return without an Ack, so the caller gets the request and no acknowledgement.
    if (Type == MessageTypeFile) {
        TFTRequestRec Request;
        Request.Description = ReadZText(Packet);
        Skip(4);
        Request.FileName = ReadZText(Packet);
        Request.FileSize = ReadIntLE(Packet, 4);
        return Checked(FileRequest(std::move(Request), UIN, Cookie1, ID, MsgSeq));
    }
    TServerSnac Decoded;
    // An auto-message request with flags 3 gives a TAutoMsgRecord only when no host-check TLV was
    // seen; it is acknowledged either way.
    if (IsAutoMessage(Type) && Flags == 3) {
        if (!AwayRequestTlvSeen)
            Decoded.Record = TAutoMsgRecord{UIN, ID, Type, ReadZText(Packet)};
    } else if (Type == MessageTypePlugin) {
        Decoded = DecodePluginMessage(UIN, Cookie1, ID, MsgSeq);
        // A dropped plugin or a plugin file request leaves at once; other plugin results fall
        // through to get an Ack.
        if (Decoded.DropReason || std::holds_alternative<TFileRequestRecord>(Decoded.Record))
            return Decoded;
    } else {
        std::string Msg = ReadZText(Packet);
        // AckFirst is set even when no record comes out, such as an empty text or a type other
        // than plain or URL.
        Decoded.AckFirst = true;
        if (Type == MessageTypePlain && !Msg.empty())
            Decoded.Record = TMessageRecord{PlainText(std::move(Msg)), UIN};
        else if (Type == MessageTypeUrl && !Msg.empty())
            Decoded.Record = Url(Msg, UIN);
    }
    if (!Intact())
        return Dropped(RunsPastData);
    // Every non-file result that gets here carries an Ack, including ones whose Record was left
    // empty.
    Decoded.Ack = AckRequest(UIN, ExtensionHead, Type);
    return Decoded;
}

// An unknown plugin gives no record; it is still acknowledged.
TServerSnac SnacDecoder::DecodePluginMessage(const std::string& UIN, uint32_t Cookie1, uint16_t ID, uint16_t MsgSeq)
{
    // The text before the plugin block is read only to move past it.
    ReadZText(Packet);
    Skip(20);
    const std::string Name = ReadLongTextLE(Packet);
    // Matching is by substring; "Request For Contacts" is tested before "Contacts" because the
    // longer name contains the shorter one.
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
        // ParseContactsBody fills the list straight into the record.
        ParseContactsBody(ReadLongTextLE(Packet), Contacts.Contacts);
        Decoded.Record = std::move(Contacts);
    } else if (Contains(Name, "Web Page Address (URL)")) {
        Skip(19);
        TUrlMessage Split = SplitUrlMessage(ReadLongTextLE(Packet));
        // The URL is capped at 255 bytes; the description keeps its full length.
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
    // Up to five tries: one byte equal to TlvRelayedMessage selects the long form; otherwise a
    // zero byte followed by TlvRelayedMessage selects the short form; otherwise the TLV is skipped
    // by its length word.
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
    // The long and short forms have different numbers of bytes before the message kind.
    Skip(LongForm ? 40 : 2);
    Skip(4);
    const uint16_t Kind = static_cast<uint16_t>(ReadIntLE(Packet, 2));
    std::string Msg = ReadZText(Packet);
    // Plugins are sent on before the empty-text test, and the text read above is thrown away.
    if (Kind == MessageTypePlugin)
        return DecodeRelayedPlugin();
    if (!Intact())
        return Dropped(RunsPastData);
    // An empty message of any kind is dropped, even one of an unknown kind.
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
    // Only SMS replies are decoded; the plugin name must contain "ICQSMS".
    if (!Contains(ReadLongTextLE(Packet), "ICQSMS"))
        return Dropped("a relayed plugin message other than an SMS");
    Skip(7);
    // A 4-byte little-endian length, then that many bytes of XML.
    const std::string Xml = ReadRun(Packet, static_cast<int32_t>(ReadIntLE(Packet, 4)));
    return Checked(TSmsReplyRecord{ExtractTagText("source", Xml), ExtractTagText("sender", Xml),
                                   ExtractTagText("time", Xml), Utf8ToAnsi(ExtractTagText("text", Xml))});
}

TServerSnac SnacDecoder::DecodePeerAck()
{
    // Reads the message ID out of the cookie area and then goes past the extension head to the
    // type and status bytes.
    Skip(4);
    const uint16_t ID = static_cast<uint16_t>(ReadIntBE(Packet, 2));
    Skip(4);
    const std::string UIN = ReadByteText(Packet);
    Skip(ExtensionHeadSize);
    const uint8_t Type = static_cast<uint8_t>(ReadIntBE(Packet, 1));
    Skip(1);
    const uint8_t Accept = static_cast<uint8_t>(ReadIntBE(Packet, 1));
    Skip(3);
    // Any status outside this list drops the acknowledgement.
    static constexpr uint8_t AcceptedValues[] = {0, 4, 9, 10, 12, 14};
    if (std::find(std::begin(AcceptedValues), std::end(AcceptedValues), Accept) == std::end(AcceptedValues))
        return Dropped("a peer acknowledgement with an unknown status");
    // A text follows only for auto-message types or a non-zero status; otherwise Msg stays empty.
    std::string Msg = IsAutoMessage(Type) || Accept != 0 ? ReadZText(Packet) : std::string();
    if (IsAutoMessage(Type))
        return Checked(TAutoMsgRecord{UIN, ID, Type, std::move(Msg)});
    return Checked(TPeerAckRecord{UIN, ID, Accept, std::move(Msg)});
}

TServerSnac SnacDecoder::DecodeServerAck()
{
    Skip(4);
    // Four bytes are read and only the low 16 bits are kept as the ID.
    const uint16_t ID = static_cast<uint16_t>(ReadIntBE(Packet, 4));
    Skip(2);
    return Checked(TServerAckRecord{ReadByteText(Packet), ID});
}

TServerSnac SnacDecoder::DecodeAddedYou()
{
    Skip(2);
    uint16_t Type = 0;
    ReadTlvInt(Packet, Type);
    // The value ReadTlvInt stored must equal TlvLeadingBlockVersion, or the notice is dropped.
    if (Type != TlvLeadingBlockVersion)
        return Dropped("an added-you notice without its leading TLV block");
    return Checked(TAddedYouRecord{ReadByteText(Packet)});
}

TServerSnac SnacDecoder::DecodeStoredMessages()
{
    // The reply must start with TlvMetaData; the 8 bytes after its type are then skipped.
    if (ReadIntBE(Packet, 2) != TlvMetaData)
        return Dropped("an information reply without TLV 1");
    Skip(8);
    // The reply type is little-endian on the wire; read big-endian, 0x0041 comes out as 0x4100.
    switch (ReadIntBE(Packet, 2)) {
    case InfoReplyStoredMessage:
        return DecodeStoredMessage();
    case InfoReplyStoredMessagesEnd:
        return Checked(TStoredMessagesEndRecord{});
    case InfoReplyMeta:
        return DecodeMetaReply();
    default:
        return Dropped("an information reply of an unknown type");
    }
}

TServerSnac SnacDecoder::DecodeStoredMessage()
{
    Skip(2);
    // The sender is a 4-byte little-endian number turned into decimal text.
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
        // A stored web-pager message keeps neither its date nor its number.
        return Checked(WebPager(Msg));
    default:
        return Dropped("a stored message of an unknown kind");
    }
}

// Reply type 0x07DA: the echoed request sequence, then the subtype that names the reply.
TServerSnac SnacDecoder::DecodeMetaReply()
{
    // Both words are little-endian; Seq is copied into every info record so the caller can match
    // it to its request.
    const uint16_t Seq = static_cast<uint16_t>(ReadIntLE(Packet, 2));
    const uint16_t SubType = static_cast<uint16_t>(ReadIntLE(Packet, 2));
    switch (SubType) {
    case MetaReplyGeneralInfo:
        return DecodeGeneralInfo(Seq);
    case MetaReplyWorkInfo:
        return DecodeWorkInfo(Seq);
    case MetaReplyMoreInfo:
        return DecodeMoreInfo(Seq);
    case MetaReplyAboutInfo:
        // About info tests its status here, the same way the other info readers test at their
        // start.
        if (!Successful())
            return Dropped(NotSuccessful);
        return Checked(TAboutInfoRecord{Seq, ReadZText(Packet)});
    case MetaReplyMoreEmails:
        return DecodeMoreEmails(Seq);
    case MetaReplyInterests:
        return DecodeInterests(Seq);
    case MetaReplyBackground:
        return DecodeBackground(Seq);
    case MetaReplyShortInfo:
        return DecodeShortInfo(Seq);
    case MetaReplyUserFound:
    case MetaReplyLastUserFound:
        return DecodeUserFound(SubType == MetaReplyLastUserFound);
    case MetaReplyRandomUserFound:
        return DecodeRandomUserFound();
    case MetaReplySmsRefused:
        return Checked(TSmsRefusedRecord{});
    case MetaReplySmsAck:
        return DecodeSmsAck();
    case MetaReplyGeneralInfoSet:
        // Set-replies report success inside the record instead of being dropped when they fail.
        return Checked(TInfoChangedRecord{INFO_GENERAL, Successful()});
    case MetaReplyMoreInfoSet:
        return Checked(TInfoChangedRecord{INFO_MORE, Successful()});
    case MetaReplyAboutInfoSet:
        return Checked(TInfoChangedRecord{INFO_ABOUT, Successful()});
    case MetaReplyPasswordSet:
        return Checked(TInfoChangedRecord{INFO_PASSWORD, Successful()});
    case MetaReplyPermissionsSet:
        return Checked(TAuthorizationChangedRecord{});
    case MetaReplyUnregister:
        return DecodeUnregister();
    default:
        return Dropped("an information reply of an unknown subtype");
    }
}

bool SnacDecoder::Successful()
{
    // Consumes one status byte, so each caller must call it exactly once, before reading the body.
    return ReadIntBE(Packet, 1) == MetaSuccess;
}

TServerSnac SnacDecoder::DecodeGeneralInfo(uint16_t Seq)
{
    if (!Successful())
        return Dropped(NotSuccessful);
    TGeneralInfoRecord Info;
    Info.Seq = Seq;
    // The texts are read in this fixed order, and each ZText read decides where the next one
    // starts.
    for (std::string* Text : {&Info.NickName, &Info.FirstName, &Info.LastName, &Info.Email, &Info.City, &Info.State,
                              &Info.Phone, &Info.Fax, &Info.Street, &Info.Cellular, &Info.Zip})
        *Text = ReadZText(Packet);
    // The country code is little-endian and is stored as the name CountryName gives.
    Info.Country = CountryName(static_cast<uint16_t>(ReadIntLE(Packet, 2)));
    Info.TimeZone = static_cast<uint8_t>(ReadIntBE(Packet, 1));
    // Only a byte of exactly 1 counts as publishing the e-mail.
    Info.PublishEmail = ReadIntBE(Packet, 1) == 1;
    return Checked(std::move(Info));
}

TServerSnac SnacDecoder::DecodeWorkInfo(uint16_t Seq)
{
    if (!Successful())
        return Dropped(NotSuccessful);
    TWorkInfoRecord Info;
    Info.Seq = Seq;
    for (std::string* Text : {&Info.WCity, &Info.WState, &Info.WPhone, &Info.WFax, &Info.WAddress, &Info.WZip})
        *Text = ReadZText(Packet);
    Info.WCountry = CountryName(static_cast<uint16_t>(ReadIntLE(Packet, 2)));
    for (std::string* Text : {&Info.WCompany, &Info.WDepartment, &Info.WPosition})
        *Text = ReadZText(Packet);
    Info.WOccupation = OccupationName(static_cast<uint16_t>(ReadIntLE(Packet, 2)));
    Info.WHomePage = ReadZText(Packet);
    return Checked(std::move(Info));
}

TServerSnac SnacDecoder::DecodeMoreInfo(uint16_t Seq)
{
    if (!Successful())
        return Dropped(NotSuccessful);
    TMoreInfoRecord Info;
    Info.Seq = Seq;
    Info.Age = static_cast<uint16_t>(ReadIntLE(Packet, 2));
    Info.Gender = static_cast<uint8_t>(ReadIntBE(Packet, 1));
    Info.HomePage = ReadZText(Packet);
    Info.BirthYear = static_cast<uint16_t>(ReadIntLE(Packet, 2));
    Info.BirthMonth = static_cast<uint16_t>(ReadIntBE(Packet, 1));
    Info.BirthDay = static_cast<uint16_t>(ReadIntBE(Packet, 1));
    for (std::string* Language : {&Info.Lang1, &Info.Lang2, &Info.Lang3})
        *Language = LanguageName(static_cast<uint8_t>(ReadIntBE(Packet, 1)));
    return Checked(std::move(Info));
}

TServerSnac SnacDecoder::DecodeMoreEmails(uint16_t Seq)
{
    if (!Successful())
        return Dropped(NotSuccessful);
    TMoreEmailsRecord Emails{Seq, {}};
    // A one-byte count; each address has one skipped byte in front of it.
    const uint32_t Count = ReadIntBE(Packet, 1);
    for (uint32_t i = 0; i < Count && Intact(); ++i) {
        Skip(1);
        Emails.Emails.push_back(ReadZText(Packet));
    }
    return Checked(std::move(Emails));
}

TServerSnac SnacDecoder::DecodeInterests(uint16_t Seq)
{
    if (!Successful())
        return Dropped(NotSuccessful);
    TInterestsRecord Interests{Seq, {}};
    const uint32_t Count = ReadIntBE(Packet, 1);
    for (uint32_t i = 0; i < Count && Intact(); ++i) {
        std::string Name = InterestName(static_cast<uint16_t>(ReadIntLE(Packet, 2)));
        // Each entry is stored as "name=text", with the name taken from the little-endian code.
        Interests.Interests.push_back(Name + "=" + ReadZText(Packet));
    }
    return Checked(std::move(Interests));
}

// A code of 0x1FFF or more is not a background entry: the reply is not understood.
bool SnacDecoder::ReadBackgroundList(TStringList& List, std::string (*Name)(uint16_t))
{
    // Entries read before a bad code stay in List, but the caller drops the whole reply.
    const uint32_t Count = ReadIntBE(Packet, 1);
    for (uint32_t i = 0; i < Count && Intact(); ++i) {
        const uint16_t Code = static_cast<uint16_t>(ReadIntLE(Packet, 2));
        if (Code >= 0x1FFF)
            return false;
        List.push_back(Name(Code) + "=" + ReadZText(Packet));
    }
    return true;
}

TServerSnac SnacDecoder::DecodeBackground(uint16_t Seq)
{
    if (!Successful())
        return Dropped(NotSuccessful);
    TBackgroundRecord Background{Seq, {}, {}};
    // The || stops after the first failure, so the affiliations are not read when the pasts fail.
    if (!ReadBackgroundList(Background.Pasts, &PastName) ||
        !ReadBackgroundList(Background.Affiliations, &AffiliationName))
        return Dropped("a background entry with a code of 0x1FFF or more");
    return Checked(std::move(Background));
}

TServerSnac SnacDecoder::DecodeShortInfo(uint16_t Seq)
{
    TShortInfoRecord Info;
    Info.Seq = Seq;
    // A failed lookup still returns a record, with UserFound left unset, instead of being dropped.
    if (!Successful())
        return Checked(std::move(Info));
    for (std::string* Text : {&Info.NickName, &Info.FirstName, &Info.LastName, &Info.Email})
        *Text = ReadZText(Packet);
    Info.UserFound = true;
    // Authorization is needed for any byte except 1.
    Info.AuthRequired = ReadIntBE(Packet, 1) != 1;
    return Checked(std::move(Info));
}

TServerSnac SnacDecoder::DecodeUserFound(bool Last)
{
    // A failure status becomes a not-found record, not a dropped SNAC.
    if (!Successful())
        return Checked(TUserNotFoundRecord{});
    Skip(2);
    TUserFoundRecord Found;
    Found.UIN = Int64ToText(ReadIntLE(Packet, 4));
    for (std::string* Text : {&Found.Nick, &Found.FirstName, &Found.LastName, &Found.Email})
        *Text = ReadZText(Packet);
    // Here a byte of 0 means Authorize, the opposite sense from the byte read in DecodeShortInfo.
    Found.Authorize = ReadIntBE(Packet, 1) == 0;
    Found.Status = static_cast<uint16_t>(ReadIntLE(Packet, 2));
    Found.Gender = static_cast<uint8_t>(ReadIntBE(Packet, 1));
    Found.Age = static_cast<uint8_t>(ReadIntBE(Packet, 1));
    // Set only for the last-user subtype, so the caller knows that no more results follow.
    Found.SearchComplete = Last;
    return Checked(std::move(Found));
}

TServerSnac SnacDecoder::DecodeRandomUserFound()
{
    if (!Successful())
        return Checked(TUserNotFoundRecord{});
    TUserFoundRecord Found;
    Found.UIN = Int64ToText(ReadIntLE(Packet, 4));
    // A random search gives one number only and always ends the search.
    Found.SearchComplete = true;
    return Checked(std::move(Found));
}

TServerSnac SnacDecoder::DecodeSmsAck()
{
    if (!Successful())
        return Dropped(NotSuccessful);
    Skip(12);
    // This XML length is a 2-byte little-endian word, where the relayed SMS uses 4 bytes.
    const std::string Xml = ReadRun(Packet, static_cast<int32_t>(ReadIntLE(Packet, 2)));
    // Deliverable is true only for the exact text "Yes".
    return Checked(TSmsAckRecord{ExtractTagText("source", Xml), ExtractTagText("network", Xml),
                                 ExtractTagText("message_id", Xml), ExtractTagText("deliverable", Xml) == "Yes"});
}

TServerSnac SnacDecoder::DecodeUnregister()
{
    // Success and a bad password give records; any other byte drops the reply.
    switch (ReadIntBE(Packet, 1)) {
    case MetaSuccess:
        return Checked(TUnregisterRecord{true});
    case MetaUnregisterBadPassword:
        return Checked(TUnregisterRecord{false});
    default:
        return Dropped("an unregistration result of an unknown value");
    }
}

// The list comes after the block that SNAC flag 0x8000 announces, whose length of 6 reads as the type.
TServerSnac SnacDecoder::DecodeServerList()
{
    uint16_t BlockLength = 0;
    ReadTlvInt(Packet, BlockLength);
    // Any other value means the leading block is missing and the list is dropped.
    if (BlockLength != 6)
        return Dropped("a server contact list without its leading TLV block");
    Skip(4);
    const uint32_t Count = ReadIntBE(Packet, 2);
    // A list that says it has zero items is dropped instead of giving an empty record.
    if (Count == 0)
        return Dropped("an empty server contact list");
    TServerListRecord List;
    for (uint32_t i = 0; i < Count && Intact(); ++i) {
        TSrvContactRec Item;
        // Items of other kinds are still read, which moves Pos past them, but are not kept.
        if (ReadServerListItem(Item))
            List.Items.push_back(std::move(Item));
    }
    return Checked(std::move(List));
}

// Returns whether the item is of a kind the list keeps: contact, group, permit, deny or ignore entry.
bool SnacDecoder::ReadServerListItem(TSrvContactRec& Item)
{
    const std::string Name = ReadWordText(Packet);
    Item.GroupId = static_cast<uint16_t>(ReadIntBE(Packet, 2));
    Item.ItemId = static_cast<uint16_t>(ReadIntBE(Packet, 2));
    Item.ItemType = static_cast<uint16_t>(ReadIntBE(Packet, 2));
    const uint32_t TlvBytes = ReadIntBE(Packet, 2);
    // Worked out before the loop so the position can be reset to it whatever the loop does.
    const uint32_t TlvsEnd = Packet.Pos + TlvBytes;
    std::string Nickname;
    // A TLV needs at least 4 bytes for its type and length, so fewer remaining bytes end the loop.
    for (uint32_t Left = TlvBytes; Left >= 4 && Intact();) {
        const uint32_t Type = ReadIntBE(Packet, 2);
        const uint32_t Length = ReadIntBE(Packet, 2);
        if (Length + 4 > Left)
            break;  // runs past the item's TLVs
        if (Type == ServerListNickname)
            Nickname = ReadRun(Packet, static_cast<int32_t>(Length));
        else if (Type == ServerListPhone)
            Item.Phone = Utf8ToAnsi(ReadRun(Packet, static_cast<int32_t>(Length)));
        else {
            if (Type == ServerListAwaitingAuthorization)
                Item.Authorized = 0;
            Skip(Length);
        }
        // Cannot underflow, because the test above made sure Length + 4 is no more than Left.
        Left -= Length + 4;
    }
    // The next item starts where this one's TLVs end, however they ended.
    Packet.Pos = static_cast<uint16_t>(std::min<uint32_t>(TlvsEnd, PacketCapacity));
    const bool Group = Item.ItemType == ServerListGroup;
    // Groups are keyed by GroupId; other items by their name as a number, e.g. "123456" gives
    // 123456 and a non-numeric name gives 0.
    Item.Key = Group ? Item.GroupId : DecimalOrZero(Name);
    // A group's name comes from the item name, converted from UTF-8; other items use the raw
    // nickname TLV, which is empty if none was seen.
    Item.Name = ShortText(Group ? Utf8ToAnsi(Name) : Nickname);
    Item.Phone = ShortText(Item.Phone);
    return Item.ItemType == ServerListContact || Group || Item.ItemType == ServerListPermit ||
           Item.ItemType == ServerListDeny || Item.ItemType == ServerListIgnore;
}

TServerSnac SnacDecoder::DecodeAuthRequest()
{
    // The 8 bytes before the number are skipped; the reason is a big-endian word length followed
    // by UTF-8 text.
    Skip(8);
    TAuthRequestRecord Request;
    Request.UIN = ReadByteText(Packet);
    Request.Reason = Utf8ToAnsi(ReadRun(Packet, static_cast<int32_t>(ReadIntBE(Packet, 2))));
    return Checked(std::move(Request));
}

TServerSnac SnacDecoder::DecodeAuthResponse()
{
    Skip(2);
    uint16_t Type = 0;
    ReadTlvInt(Packet, Type);
    TAuthResponseRecord Response;
    Response.UIN = ReadByteText(Packet);
    // Granted only for a byte of exactly 1.
    Response.Granted = ReadIntBE(Packet, 1) == 1;
    Response.Reason = ReadWordText(Packet);
    return Checked(std::move(Response));
}

TServerSnac SnacDecoder::DecodeListChange()
{
    Skip(2);
    uint16_t Type = 0;
    ReadTlvInt(Packet, Type);
    const uint16_t Code = static_cast<uint16_t>(ReadIntBE(Packet, 2));
    // Codes other than 0, 2, 3 and 14 are reported as 10; e.g. 5 becomes 10.
    const bool Known = Code == 0 || Code == 2 || Code == 3 || Code == 14;
    return Checked(TListChangeRecord{Known ? Code : uint16_t{10}});
}

TServerSnac SnacDecoder::DecodeNewUin()
{
    // After TlvMetaData, 44 bytes are skipped to reach the new number, which is 4 bytes
    // little-endian.
    if (ReadIntBE(Packet, 2) != TlvMetaData)
        return Dropped("a new-number reply without TLV 1");
    Skip(44);
    return Checked(TNewUinRecord{Int64ToText(ReadIntLE(Packet, 4))});
}

TPeerAckRequest SnacDecoder::AckRequest(const std::string& UIN, const std::string& ExtensionHead, uint8_t Type) const
{
    // Read from a fixed offset in the buffer rather than from Pos, so the bytes come from the
    // SNAC's own data whatever has been read so far.
    const auto* CookieAndChannel = reinterpret_cast<const char*>(Packet.Data + SnacHeaderSize);
    return {std::string(CookieAndChannel, SnacCookieAndChannelSize), UIN, ExtensionHead, Type};
}

TServerRecord SnacDecoder::FileRequest(TFTRequestRec Request, const std::string& UIN, uint32_t Cookie1, uint16_t ID,
                                       uint16_t MsgSeq)
{
    // Cookie2 takes the message ID, and the sender's text number is turned back into a 32-bit
    // integer.
    Request.ViaServer = 1;
    Request.Cookie1 = Cookie1;
    Request.Cookie2 = ID;
    Request.UIN = static_cast<uint32_t>(TextToInt64(UIN));
    Request.MsgSeq = MsgSeq;
    return TFileRequestRecord{std::move(Request)};
}

TServerRecord SnacDecoder::Url(const std::string& Text, const std::string& UIN)
{
    // SplitUrlMessage separates the description from the URL; neither one is capped here.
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

// Packet.Pos must be at the start of the SNAC data when this is called, and Length must be the
// offset where that data ends within Packet.
TServerSnac DecodeServerSnac(const TSnacHeader& Snac, TPacketBuffer& Packet, uint16_t Length, bool ConvertToPlaintext)
{
    return SnacDecoder(Packet, Length, ConvertToPlaintext).Decode(Snac);
}
