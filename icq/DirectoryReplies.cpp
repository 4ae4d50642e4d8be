/*
 * Decodes the directory services' SNAC replies into TDirectoryReply values. DirectoryDecoder,
 * built on SnacReader over the packet and the SNAC length, switches on the SNAC id, and for
 * information replies on the meta subtype. It reads each layout field by field from Packet and
 * hands each finished record to Checked, or a reason to Dropped. IsDirectoryReply tells the caller
 * which SNACs to route here, peeking at an information reply's type without moving the read
 * position. DecodeDirectoryReply makes a fresh decoder for each SNAC.
 */
#include "icq/DirectoryReplies.h"

#include "common/TextCodec.h"
#include "icq/MessagePackets.h"
#include "icq/SnacReader.h"
#include "wire/InfoServiceNumbers.h"
#include "wire/ProtocolConstants.h"
#include "wire/TextNumbers.h"
#include "wire/UserInfoTables.h"

#include <algorithm>
#include <string>
#include <utility>

namespace {

// Shared drop reason for the meta replies whose status byte is not MetaSuccess.
constexpr const char* NotSuccessful = "a reply whose status is not success";
constexpr std::size_t ShortTextLength = 255;

// An item name that is a decimal number in the 32-bit range, or 0.
uint32_t DecimalOrZero(const std::string& Text)
{
    // For example, "123456789" gives 123456789, and "4294967296" has ten digits but is above
    // 0xFFFFFFFF, so it gives 0. An empty name, "12a" and any name of eleven or more digits also
    // give 0, and the length check keeps every value stoull sees within its range.
    if (Text.empty() || Text.size() > 10 ||
        !std::all_of(Text.begin(), Text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return 0;
    const uint64_t Value = std::stoull(Text);
    return Value > 0xFFFFFFFFu ? 0 : static_cast<uint32_t>(Value);
}

std::string ShortText(std::string Text)
{
    // This only shortens: a 300-byte text keeps its first 255 bytes, and shorter texts are
    // unchanged.
    Text.resize(std::min(Text.size(), ShortTextLength));
    return Text;
}

// Inherits privately from SnacReader, whose Packet, Intact, Skip, Checked and Dropped the decode
// methods below use.
class DirectoryDecoder : SnacReader<TDirectoryReply> {
public:
    DirectoryDecoder(TPacketBuffer& Packet, uint16_t Length) : SnacReader(Packet, Length) {}

    TDirectoryReply Decode(const TSnacHeader& Snac);

private:
    TDirectoryReply DecodeInfoReply();
    TDirectoryReply DecodeMetaReply();
    bool Successful();
    TDirectoryReply DecodeGeneralInfo(uint16_t Seq);
    TDirectoryReply DecodeWorkInfo(uint16_t Seq);
    TDirectoryReply DecodeMoreInfo(uint16_t Seq);
    TDirectoryReply DecodeMoreEmails(uint16_t Seq);
    TDirectoryReply DecodeInterests(uint16_t Seq);
    bool ReadBackgroundList(TStringList& List, std::string (*Name)(uint16_t));
    TDirectoryReply DecodeBackground(uint16_t Seq);
    TDirectoryReply DecodeShortInfo(uint16_t Seq);
    TDirectoryReply DecodeUserFound(bool Last);
    TDirectoryReply DecodeRandomUserFound();
    TDirectoryReply DecodeSmsAck();
    TDirectoryReply DecodeUnregister();
    TDirectoryReply DecodeServerList();
    bool ReadServerListItem(TSrvContactRec& Item);
    TDirectoryReply DecodeAuthRequest();
    TDirectoryReply DecodeAuthResponse();
    TDirectoryReply DecodeListChange();
    TDirectoryReply DecodeNewUin();
};

TDirectoryReply DirectoryDecoder::Decode(const TSnacHeader& Snac)
{
    // The switch keys on family and subtype together; any SNAC that is not listed gets a
    // record-less reply with a reason.
    switch (SnacId(Snac.Family, Snac.SubType)) {
    case SnacInfoReply:
        return DecodeInfoReply();
    case SnacServerList:
        return DecodeServerList();
    case SnacListChangeResult:
        return DecodeListChange();
    case SnacAuthRequest:
        return DecodeAuthRequest();
    case SnacAuthReply:
        return DecodeAuthResponse();
    case SnacRegistrationRefused:
        // The refusal has no fields to read; the record type alone carries it.
        return Checked(TNewUinRefusedRecord{});
    case SnacNewUin:
        return DecodeNewUin();
    default:
        return Dropped("not a reply of the directory services");
    }
}

TDirectoryReply DirectoryDecoder::DecodeInfoReply()
{
    // Only the meta type is decoded. ReadInfoReplyType has consumed the reply's head, so Packet
    // now stands at the meta fields.
    if (ReadInfoReplyType(Packet) != InfoReplyMeta)
        return Dropped("an information reply of another type");
    return DecodeMetaReply();
}

// Reply type 0x07DA: the echoed request sequence, then the subtype that names the reply.
TDirectoryReply DirectoryDecoder::DecodeMetaReply()
{
    // The sequence and the subtype are little-endian, unlike the big-endian fields of the SNACs
    // read further down. The sequence is passed on so the services can look up the UIN that was
    // asked about.
    const uint16_t Seq = static_cast<uint16_t>(ReadIntLE(Packet, 2));
    const uint16_t SubType = static_cast<uint16_t>(ReadIntLE(Packet, 2));
    switch (SubType) {
    case MetaReplyGeneralInfo:
        return DecodeGeneralInfo(Seq);
    case MetaReplyWorkInfo:
        return DecodeWorkInfo(Seq);
    case MetaReplyMoreInfo:
        return DecodeMoreInfo(Seq);
    // The about reply is a status byte followed by one zero-terminated text.
    case MetaReplyAboutInfo:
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
        // Both subtypes share one layout; only the last one sets SearchComplete.
        return DecodeUserFound(SubType == MetaReplyLastUserFound);
    case MetaReplyRandomUserFound:
        return DecodeRandomUserFound();
    case MetaReplySmsRefused:
        return Checked(TSmsRefusedRecord{});
    case MetaReplySmsAck:
        return DecodeSmsAck();
    case MetaReplyGeneralInfoSet:
        // The four set-replies carry only their status. A failure is not dropped but reported with
        // ChangedOk false.
        return Checked(TInfoChangedRecord{INFO_GENERAL, Successful()});
    case MetaReplyMoreInfoSet:
        return Checked(TInfoChangedRecord{INFO_MORE, Successful()});
    case MetaReplyAboutInfoSet:
        return Checked(TInfoChangedRecord{INFO_ABOUT, Successful()});
    case MetaReplyPasswordSet:
        return Checked(TInfoChangedRecord{INFO_PASSWORD, Successful()});
    case MetaReplyPermissionsSet:
        // The permissions reply is reported without reading any status.
        return Checked(TAuthorizationChangedRecord{});
    case MetaReplyUnregister:
        return DecodeUnregister();
    default:
        return Dropped("an information reply of an unknown subtype");
    }
}

bool DirectoryDecoder::Successful()
{
    // The status is one byte; only MetaSuccess counts as success.
    return ReadIntBE(Packet, 1) == MetaSuccess;
}

TDirectoryReply DirectoryDecoder::DecodeGeneralInfo(uint16_t Seq)
{
    if (!Successful())
        return Dropped(NotSuccessful);
    TGeneralInfoRecord Info;
    Info.Seq = Seq;
    // The eleven texts are zero-terminated and read in the order of this list, which is their
    // order on the wire.
    for (std::string* Text : {&Info.NickName, &Info.FirstName, &Info.LastName, &Info.Email, &Info.City, &Info.State,
                              &Info.Phone, &Info.Fax, &Info.Street, &Info.Cellular, &Info.Zip})
        *Text = ReadZText(Packet);
    // The country is a little-endian code named by CountryName. Then come one time-zone byte and
    // one publish byte, where only 1 means publish.
    Info.Country = CountryName(static_cast<uint16_t>(ReadIntLE(Packet, 2)));
    Info.TimeZone = static_cast<uint8_t>(ReadIntBE(Packet, 1));
    Info.PublishEmail = ReadIntBE(Packet, 1) == 1;
    return Checked(std::move(Info));
}

TDirectoryReply DirectoryDecoder::DecodeWorkInfo(uint16_t Seq)
{
    if (!Successful())
        return Dropped(NotSuccessful);
    TWorkInfoRecord Info;
    Info.Seq = Seq;
    // The work layout is six texts, a country code, three texts, an occupation code and the home
    // page.
    for (std::string* Text : {&Info.WCity, &Info.WState, &Info.WPhone, &Info.WFax, &Info.WAddress, &Info.WZip})
        *Text = ReadZText(Packet);
    Info.WCountry = CountryName(static_cast<uint16_t>(ReadIntLE(Packet, 2)));
    for (std::string* Text : {&Info.WCompany, &Info.WDepartment, &Info.WPosition})
        *Text = ReadZText(Packet);
    Info.WOccupation = OccupationName(static_cast<uint16_t>(ReadIntLE(Packet, 2)));
    Info.WHomePage = ReadZText(Packet);
    return Checked(std::move(Info));
}

TDirectoryReply DirectoryDecoder::DecodeMoreInfo(uint16_t Seq)
{
    if (!Successful())
        return Dropped(NotSuccessful);
    TMoreInfoRecord Info;
    Info.Seq = Seq;
    // Two-byte numbers are little-endian; single bytes are read with ReadIntBE, where byte order
    // makes no difference.
    Info.Age = static_cast<uint16_t>(ReadIntLE(Packet, 2));
    Info.Gender = static_cast<uint8_t>(ReadIntBE(Packet, 1));
    Info.HomePage = ReadZText(Packet);
    Info.BirthYear = static_cast<uint16_t>(ReadIntLE(Packet, 2));
    Info.BirthMonth = static_cast<uint8_t>(ReadIntBE(Packet, 1));
    Info.BirthDay = static_cast<uint8_t>(ReadIntBE(Packet, 1));
    // Three one-byte language codes, each turned into a name.
    for (std::string* Language : {&Info.Lang1, &Info.Lang2, &Info.Lang3})
        *Language = LanguageName(static_cast<uint8_t>(ReadIntBE(Packet, 1)));
    return Checked(std::move(Info));
}

TDirectoryReply DirectoryDecoder::DecodeMoreEmails(uint16_t Seq)
{
    if (!Successful())
        return Dropped(NotSuccessful);
    TMoreEmailsRecord Emails{Seq, {}};
    // A one-byte count allows at most 255 entries, and the loop also stops as soon as Intact()
    // turns false.
    const uint32_t Count = ReadIntBE(Packet, 1);
    for (uint32_t i = 0; i < Count && Intact(); ++i) {
        // Each entry begins with one byte that is skipped before the address text.
        Skip(1);
        Emails.Emails.push_back(ReadZText(Packet));
    }
    return Checked(std::move(Emails));
}

TDirectoryReply DirectoryDecoder::DecodeInterests(uint16_t Seq)
{
    if (!Successful())
        return Dropped(NotSuccessful);
    TInterestsRecord Interests{Seq, {}};
    const uint32_t Count = ReadIntBE(Packet, 1);
    for (uint32_t i = 0; i < Count && Intact(); ++i) {
        std::string Name = InterestName(static_cast<uint16_t>(ReadIntLE(Packet, 2)));
        // Each line reads "name=text", with the name taken from the little-endian interest code.
        Interests.Interests.push_back(Name + "=" + ReadZText(Packet));
    }
    return Checked(std::move(Interests));
}

// A code of 0x1FFF or more is not a background entry: the reply is not understood.
bool DirectoryDecoder::ReadBackgroundList(TStringList& List, std::string (*Name)(uint16_t))
{
    // Each entry is a little-endian code followed by a text, stored as "name=text".
    const uint32_t Count = ReadIntBE(Packet, 1);
    for (uint32_t i = 0; i < Count && Intact(); ++i) {
        const uint16_t Code = static_cast<uint16_t>(ReadIntLE(Packet, 2));
        // One bad code drops the whole reply, and the entries already read go with it.
        if (Code >= 0x1FFF)
            return false;
        List.push_back(Name(Code) + "=" + ReadZText(Packet));
    }
    return true;
}

TDirectoryReply DirectoryDecoder::DecodeBackground(uint16_t Seq)
{
    if (!Successful())
        return Dropped(NotSuccessful);
    TBackgroundRecord Background{Seq, {}, {}};
    // Past backgrounds come first, then affiliations, each with its own count. The second list is
    // read only if the first succeeded.
    if (!ReadBackgroundList(Background.Pasts, &PastName) ||
        !ReadBackgroundList(Background.Affiliations, &AffiliationName))
        return Dropped("a background entry with a code of 0x1FFF or more");
    return Checked(std::move(Background));
}

TDirectoryReply DirectoryDecoder::DecodeShortInfo(uint16_t Seq)
{
    TShortInfoRecord Info;
    Info.Seq = Seq;
    // A failed status is not dropped. It gives a record with empty texts and UserFound false, so
    // the short-info event still fires.
    if (!Successful())
        return Checked(std::move(Info));
    for (std::string* Text : {&Info.NickName, &Info.FirstName, &Info.LastName, &Info.Email})
        *Text = ReadZText(Packet);
    Info.UserFound = true;
    // An auth byte of 1 means no authorization is needed; any other value sets AuthRequired.
    Info.AuthRequired = ReadIntBE(Packet, 1) != 1;
    return Checked(std::move(Info));
}

TDirectoryReply DirectoryDecoder::DecodeUserFound(bool Last)
{
    // A failed search status gives a not-found record instead of a dropped reply.
    if (!Successful())
        return Checked(TUserNotFoundRecord{});
    Skip(2);
    TUserFoundRecord Found;
    // The UIN is four bytes little-endian, turned into decimal text.
    Found.UIN = Int64ToText(ReadIntLE(Packet, 4));
    for (std::string* Text : {&Found.Nick, &Found.FirstName, &Found.LastName, &Found.Email})
        *Text = ReadZText(Packet);
    // The sense of this flag is the reverse of the short-info byte: here a zero sets Authorize.
    Found.Authorize = ReadIntBE(Packet, 1) == 0;
    Found.Status = static_cast<uint16_t>(ReadIntLE(Packet, 2));
    Found.Gender = static_cast<uint8_t>(ReadIntBE(Packet, 1));
    Found.Age = static_cast<uint8_t>(ReadIntBE(Packet, 1));
    Found.SearchComplete = Last;
    return Checked(std::move(Found));
}

TDirectoryReply DirectoryDecoder::DecodeRandomUserFound()
{
    if (!Successful())
        return Checked(TUserNotFoundRecord{});
    TUserFoundRecord Found;
    Found.UIN = Int64ToText(ReadIntLE(Packet, 4));
    // A random search yields only a UIN and is always reported as the last result.
    Found.SearchComplete = true;
    return Checked(std::move(Found));
}

TDirectoryReply DirectoryDecoder::DecodeSmsAck()
{
    if (!Successful())
        return Dropped(NotSuccessful);
    // Twelve bytes are skipped before a little-endian length and that many bytes of XML.
    // Deliverable is true only for the exact tag text "Yes".
    Skip(12);
    const std::string Xml = ReadRun(Packet, static_cast<int32_t>(ReadIntLE(Packet, 2)));
    return Checked(TSmsAckRecord{ExtractTagText("source", Xml), ExtractTagText("network", Xml),
                                 ExtractTagText("message_id", Xml), ExtractTagText("deliverable", Xml) == "Yes"});
}

TDirectoryReply DirectoryDecoder::DecodeUnregister()
{
    // Here the status byte has two meaningful values; any other value is dropped.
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
TDirectoryReply DirectoryDecoder::DecodeServerList()
{
    uint16_t BlockLength = 0;
    ReadTlvInt(Packet, BlockLength);
    // Any other value means the leading block is missing, and the reply is dropped instead of
    // being read from a wrong offset.
    if (BlockLength != 6)
        return Dropped("a server contact list without its leading TLV block");
    Skip(4);
    // The item count is two bytes big-endian; a count of zero is dropped as an empty list.
    const uint32_t Count = ReadIntBE(Packet, 2);
    if (Count == 0)
        return Dropped("an empty server contact list");
    TServerListRecord List;
    // Items that ReadServerListItem rejects are not kept, but their bytes are still consumed, so
    // the items after them stay aligned.
    for (uint32_t i = 0; i < Count && Intact(); ++i) {
        TSrvContactRec Item;
        if (ReadServerListItem(Item))
            List.Items.push_back(std::move(Item));
    }
    return Checked(std::move(List));
}

// Returns whether the item is of a kind the list keeps: contact, group, permit, deny or ignore entry.
bool DirectoryDecoder::ReadServerListItem(TSrvContactRec& Item)
{
    // The item layout is a word-length name, then group id, item id, item type and the byte count
    // of its TLVs, all big-endian.
    const std::string Name = ReadWordText(Packet);
    Item.GroupId = static_cast<uint16_t>(ReadIntBE(Packet, 2));
    Item.ItemId = static_cast<uint16_t>(ReadIntBE(Packet, 2));
    Item.ItemType = static_cast<uint16_t>(ReadIntBE(Packet, 2));
    const uint32_t TlvBytes = ReadIntBE(Packet, 2);
    // TlvsEnd is fixed before any TLV is read, so it marks the item's end however the loop stops.
    const uint32_t TlvsEnd = Packet.Pos + TlvBytes;
    std::string Nickname;
    // Each TLV needs a 4-byte head, and fewer than 4 bytes left ends the loop. For example,
    // TlvBytes 10 with a first TLV of length 2 leaves 4, so a second head is read; if it claims
    // length 1, then 1+4 > 4 breaks the loop.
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
            // Every other TLV is skipped, but the awaiting-authorization type first marks the item
            // unauthorized; otherwise Authorized stays 1.
            if (Type == ServerListAwaitingAuthorization)
                Item.Authorized = 0;
            Skip(Length);
        }
        Left -= Length + 4;
    }
    // The next item starts where this one's TLVs end, however they ended.
    Packet.Pos = static_cast<uint16_t>(std::min<uint32_t>(TlvsEnd, PacketCapacity));
    const bool Group = Item.ItemType == ServerListGroup;
    // A group takes its group id as key and its UTF-8 item name as name. Every other item takes
    // the decimal value of its name (0 if it is not a number) as key and the nickname TLV as name,
    // which is empty if there was none.
    Item.Key = Group ? Item.GroupId : DecimalOrZero(Name);
    Item.Name = ShortText(Group ? Utf8ToAnsi(Name) : Nickname);
    Item.Phone = ShortText(Item.Phone);
    // Items of other types are still read but not kept.
    return Item.ItemType == ServerListContact || Group || Item.ItemType == ServerListPermit ||
           Item.ItemType == ServerListDeny || Item.ItemType == ServerListIgnore;
}

TDirectoryReply DirectoryDecoder::DecodeAuthRequest()
{
    // Eight bytes are skipped, then come a byte-length UIN and a word-length reason, converted
    // from UTF-8.
    Skip(8);
    TAuthRequestRecord Request;
    Request.UIN = ReadByteText(Packet);
    Request.Reason = Utf8ToAnsi(ReadRun(Packet, static_cast<int32_t>(ReadIntBE(Packet, 2))));
    return Checked(std::move(Request));
}

TDirectoryReply DirectoryDecoder::DecodeAuthResponse()
{
    Skip(2);
    uint16_t Type = 0;
    ReadTlvInt(Packet, Type);
    TAuthResponseRecord Response;
    Response.UIN = ReadByteText(Packet);
    // After the byte-length UIN comes one byte, where only 1 grants, and then a word-length
    // reason.
    Response.Granted = ReadIntBE(Packet, 1) == 1;
    Response.Reason = ReadWordText(Packet);
    return Checked(std::move(Response));
}

TDirectoryReply DirectoryDecoder::DecodeListChange()
{
    Skip(2);
    uint16_t Type = 0;
    ReadTlvInt(Packet, Type);
    const uint16_t Code = static_cast<uint16_t>(ReadIntBE(Packet, 2));
    // Codes other than 0, 2, 3 and 14 are reported as 10; for example, a code of 5 reaches the
    // event as 10.
    const bool Known = Code == 0 || Code == 2 || Code == 3 || Code == 14;
    return Checked(TListChangeRecord{Known ? Code : uint16_t{10}});
}

TDirectoryReply DirectoryDecoder::DecodeNewUin()
{
    // The reply must begin with type TlvMetaData; the new UIN is the four little-endian bytes
    // after 44 skipped bytes.
    if (ReadIntBE(Packet, 2) != TlvMetaData)
        return Dropped("a new-number reply without TLV 1");
    Skip(44);
    return Checked(TNewUinRecord{Int64ToText(ReadIntLE(Packet, 4))});
}

}  // namespace

bool IsDirectoryReply(const TSnacHeader& Snac, TPacketBuffer& Packet)
{
    switch (SnacId(Snac.Family, Snac.SubType)) {
    case SnacServerList:
    case SnacListChangeResult:
    case SnacAuthRequest:
    case SnacAuthReply:
    case SnacRegistrationRefused:
    case SnacNewUin:
        return true;
    case SnacInfoReply: {
        // The position is restored so that the decoder reads the reply type again from the same
        // place.
        const uint16_t Start = Packet.Pos;
        const bool Meta = ReadInfoReplyType(Packet) == InfoReplyMeta;
        Packet.Pos = Start;
        return Meta;
    }
    default:
        return false;
    }
}

TDirectoryReply DecodeDirectoryReply(const TSnacHeader& Snac, TPacketBuffer& Packet, uint16_t Length)
{
    // A new decoder is made for each SNAC, so nothing carries over between replies.
    return DirectoryDecoder(Packet, Length).Decode(Snac);
}
