#pragma once

#include "wire/PacketBuffer.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

// The numbers and identifiers the engine puts on the wire or compares against: each named once,
// here, and used by name wherever a packet is built or read. The FLAP framing's numbers are in
// PacketBuffer, the information service's in InfoServiceNumbers, the peer protocol's in
// PeerNumbers.

// Status words: the low half is the status, the high half carries flags.
constexpr uint32_t StatusOnline = 0x00000000;
constexpr uint32_t StatusAway = 0x00000001;
constexpr uint32_t StatusNotAvailable = 0x00000005;
constexpr uint32_t StatusOccupied = 0x00000011;
constexpr uint32_t StatusDoNotDisturb = 0x00000013;
constexpr uint32_t StatusFreeForChat = 0x00000020;
constexpr uint32_t StatusInvisible = 0x00000100;
constexpr uint32_t StatusOffline = 0xFFFFFFFF;
constexpr uint32_t StatusFlagBirthday = 0x00080000;

// Reduces any status word to one of the status values above; flags never count.
uint32_t NormalizeStatus(uint32_t status);

// Capabilities, in table order. Only four are ever sent; none is compared on receipt.
enum TCapability {
    CAP_AIM_VOICE, CAP_AIM_SENDFILE, CAP_AIM_ISICQ, CAP_AIM_IMIMAGE, CAP_AIM_BUDDYICON, CAP_AIM_STOCKS,
    CAP_AIM_GETFILE, CAP_AIM_SERVERRELAY, CAP_AIM_GAMES, CAP_AIM_SBUD, CAP_AIM_INTEROPERATE, CAP_UTF8,
    CAP_RTFMSGS, CAP_STR_2001, CAP_STR_2002, CAP_IS_2001, CAP_IS_WEB, CAP_LICQ, CAP_AIM_CHAT,
    CAP_TRILL_CRYPT, CAP_TRILL_UNK, CAP_MICQ, CAP_SIM, CAP_MACICQ, CAP_KXICQ, CAP_SIMNEW
};
constexpr std::size_t CapabilityCount = CAP_SIMNEW + 1;
constexpr std::size_t CapabilitySize = 16;

struct TCapabilityEntry {
    std::string_view Name;
    std::array<uint8_t, CapabilitySize> Bytes;
    std::size_t Length;  // 12 to 16; a few clients are known by a shorter prefix
};

extern const std::array<TCapabilityEntry, CapabilityCount> CapabilityTable;

// The identifier's own bytes (its Length, not always 16).
std::span<const uint8_t> CapabilityBytes(TCapability capability);

// What this client announces itself as at login.
constexpr std::string_view ClientIdText = "ICQ Inc. - Product of ICQ (TM).2001b.5.15.1.3634.85";
constexpr uint16_t ClientIdNumber = 0x010A;
constexpr uint16_t ClientMajorVersion = 5;
constexpr uint16_t ClientMinorVersion = 15;
constexpr uint16_t ClientLesserVersion = 1;
constexpr uint16_t ClientBuild = 3634;
constexpr uint32_t ClientDistribution = 85;
constexpr std::string_view ClientLanguage = "en";
constexpr std::string_view ClientCountry = "us";
constexpr uint32_t SignOnProtocolVersion = 0x00000001;
// A server's hello on channel 1 is that version alone.
constexpr uint16_t HelloLength = 4;

// The service's fixed table that the login password is combined with.
constexpr std::array<uint8_t, 16> PasswordTable = {0xF3, 0x26, 0x81, 0xC4, 0x39, 0x86, 0xDB, 0x92,
                                                   0x71, 0xA3, 0xB9, 0xE6, 0x53, 0x7A, 0x95, 0x7C};

// SNAC families.
constexpr uint16_t FamilyGeneric = 0x0001;
constexpr uint16_t FamilyLocation = 0x0002;
constexpr uint16_t FamilyBuddyList = 0x0003;
constexpr uint16_t FamilyMessaging = 0x0004;
constexpr uint16_t FamilyInvitation = 0x0006;
constexpr uint16_t FamilyPrivacy = 0x0009;
constexpr uint16_t FamilyUserLookup = 0x000A;
constexpr uint16_t FamilyUsageStats = 0x000B;
constexpr uint16_t FamilyServerList = 0x0013;
constexpr uint16_t FamilyInformation = 0x0015;
constexpr uint16_t FamilyRegistration = 0x0017;

struct TFamilyVersion {
    uint16_t Family;
    uint16_t Version;
};

// The families this client speaks, in the order it announces them and declares itself ready.
constexpr std::array<TFamilyVersion, 10> ClientFamilies = {{{FamilyGeneric, 3}, {FamilyServerList, 2},
                                                            {FamilyLocation, 1}, {FamilyBuddyList, 1},
                                                            {FamilyInformation, 1}, {FamilyMessaging, 1},
                                                            {FamilyInvitation, 1}, {FamilyPrivacy, 1},
                                                            {FamilyUserLookup, 1}, {FamilyUsageStats, 1}}};

// The SNAC commands (SnacId), both ways, by family.
constexpr uint32_t SnacClientReady = SnacId(FamilyGeneric, 0x0002);
constexpr uint32_t SnacServerFamilies = SnacId(FamilyGeneric, 0x0003);
constexpr uint32_t SnacRateRequest = SnacId(FamilyGeneric, 0x0006);
constexpr uint32_t SnacServerRates = SnacId(FamilyGeneric, 0x0007);
constexpr uint32_t SnacRateAck = SnacId(FamilyGeneric, 0x0008);
constexpr uint32_t SnacRateChange = SnacId(FamilyGeneric, 0x000A);
constexpr uint32_t SnacOwnInfoRequest = SnacId(FamilyGeneric, 0x000E);
constexpr uint32_t SnacSetIdle = SnacId(FamilyGeneric, 0x0011);
constexpr uint32_t SnacServerMotd = SnacId(FamilyGeneric, 0x0013);
constexpr uint32_t SnacFamilyVersions = SnacId(FamilyGeneric, 0x0017);
constexpr uint32_t SnacServerFamilyVersions = SnacId(FamilyGeneric, 0x0018);
constexpr uint32_t SnacSetStatus = SnacId(FamilyGeneric, 0x001E);
constexpr uint32_t SnacLocationRightsRequest = SnacId(FamilyLocation, 0x0002);
constexpr uint32_t SnacSetUserInfo = SnacId(FamilyLocation, 0x0004);
constexpr uint32_t SnacBuddyRightsRequest = SnacId(FamilyBuddyList, 0x0002);
constexpr uint32_t SnacAddContact = SnacId(FamilyBuddyList, 0x0004);
constexpr uint32_t SnacContactOnline = SnacId(FamilyBuddyList, 0x000B);
constexpr uint32_t SnacContactOffline = SnacId(FamilyBuddyList, 0x000C);
constexpr uint32_t SnacMessageError = SnacId(FamilyMessaging, 0x0001);
constexpr uint32_t SnacSetMessageParams = SnacId(FamilyMessaging, 0x0002);
constexpr uint32_t SnacMessageParamsRequest = SnacId(FamilyMessaging, 0x0004);
constexpr uint32_t SnacSendMessage = SnacId(FamilyMessaging, 0x0006);
constexpr uint32_t SnacIncomingMessage = SnacId(FamilyMessaging, 0x0007);
constexpr uint32_t SnacMessageAck = SnacId(FamilyMessaging, 0x000B);  // both ways: a peer's and ours
constexpr uint32_t SnacServerMessageAck = SnacId(FamilyMessaging, 0x000C);
constexpr uint32_t SnacPrivacyRightsRequest = SnacId(FamilyPrivacy, 0x0002);
constexpr uint32_t SnacPrivacyRights = SnacId(FamilyPrivacy, 0x0003);
constexpr uint32_t SnacVisibleList = SnacId(FamilyPrivacy, 0x0005);
constexpr uint32_t SnacInvisibleList = SnacId(FamilyPrivacy, 0x0007);
constexpr uint32_t SnacServerListRequest = SnacId(FamilyServerList, 0x0004);
constexpr uint32_t SnacServerList = SnacId(FamilyServerList, 0x0006);
constexpr uint32_t SnacListChangeResult = SnacId(FamilyServerList, 0x000E);
constexpr uint32_t SnacSendAuthRequest = SnacId(FamilyServerList, 0x0018);
constexpr uint32_t SnacAuthRequest = SnacId(FamilyServerList, 0x0019);
constexpr uint32_t SnacSendAuthReply = SnacId(FamilyServerList, 0x001A);
constexpr uint32_t SnacAuthReply = SnacId(FamilyServerList, 0x001B);
constexpr uint32_t SnacAddedYou = SnacId(FamilyServerList, 0x001C);
constexpr uint32_t SnacInfoRequest = SnacId(FamilyInformation, 0x0002);
constexpr uint32_t SnacInfoReply = SnacId(FamilyInformation, 0x0003);
constexpr uint32_t SnacRegistrationRefused = SnacId(FamilyRegistration, 0x0001);
constexpr uint32_t SnacRegistrationRequest = SnacId(FamilyRegistration, 0x0004);
constexpr uint32_t SnacNewUin = SnacId(FamilyRegistration, 0x0005);

// What a SNAC is, in the words of the protocol log ("rate classes", "message"); empty for one
// this client neither sends nor reads.
std::string_view SnacName(uint32_t snac);
// Where the UIN a SNAC names stands as a byte text, counted from its data after any leading
// block, and how the log names it ("to", "from", "of"); none for a SNAC that names no contact.
struct TSnacContact {
    std::size_t UinAt;
    std::string_view Preposition;
};
std::optional<TSnacContact> SnacContact(uint32_t snac, bool incoming);
// The FLAP channel's name ("sign-on", "keep-alive"); empty for an unknown channel.
std::string_view FlapChannelName(uint8_t channel);

// A SNAC whose flags have this bit opens with a block of TLVs: its length, then the family's
// version in the one TLV below.
constexpr uint16_t SnacFlagLeadingBlock = 0x8000;
constexpr uint16_t TlvLeadingBlockVersion = 0x0001;

// The server's rate classes (SnacServerRates, and one class in SnacRateChange). Each class: its
// number (16 bits), then 32 bits each of window size, clear, alert, limit, disconnect, current and
// maximum levels and the milliseconds since its last SNAC, then its state (8 bits); servers of the
// generic family before version 3 leave out the last two. Then per class its number, a count and
// that many (family, subtype) pairs, 16 bits each.
constexpr int RateClassSize = 35;
constexpr int RateClassSizeWithoutTime = 30;
constexpr int RateMemberSize = 4;
// What a rate change notice says happened to its class.
constexpr uint16_t RateChangeParameters = 1;
constexpr uint16_t RateChangeWarning = 2;
constexpr uint16_t RateChangeLimit = 3;
constexpr uint16_t RateChangeClear = 4;
// Servers count a SNAC that no class lists in this class.
constexpr uint16_t DefaultRateClass = 1;

// The login packet's TLVs, and the login server's reply.
constexpr uint16_t TlvUin = 0x0001;
constexpr uint16_t TlvPassword = 0x0002;
constexpr uint16_t TlvClientIdText = 0x0003;
constexpr uint16_t TlvErrorUrl = 0x0004;  // the login was refused; the page that says why
constexpr uint16_t TlvServiceAddress = 0x0005;
constexpr uint16_t TlvCookie = 0x0006;
constexpr uint16_t TlvLoginErrorCode = 0x0008;
constexpr uint16_t TlvClientCountry = 0x000E;
constexpr uint16_t TlvClientLanguage = 0x000F;
constexpr uint16_t TlvClientDistribution = 0x0014;
constexpr uint16_t TlvClientIdNumber = 0x0016;
constexpr uint16_t TlvClientMajorVersion = 0x0017;
constexpr uint16_t TlvClientMinorVersion = 0x0018;
constexpr uint16_t TlvClientLesserVersion = 0x0019;
constexpr uint16_t TlvClientBuild = 0x001A;

// Error codes of a refused login (TlvLoginErrorCode).
constexpr uint16_t LoginErrorBadPassword = 0x0005;
constexpr uint16_t LoginErrorRateLimit = 0x0018;
constexpr uint16_t LoginErrorRateLimitReconnect = 0x001D;

// The server's disconnect notice on channel 4 during a session: a reason code and a text.
constexpr uint16_t TlvDisconnectReason = 0x0009;
constexpr uint16_t TlvDisconnectText = 0x000B;
constexpr uint16_t DisconnectOtherLogin = 0x0001;  // the same number signed on elsewhere

// A contact's user-information block (online notices and message senders), and the own one the
// client sets with its status.
constexpr uint16_t TlvUserClass = 0x0001;
constexpr uint16_t TlvOnlineSince = 0x0003;
constexpr uint16_t TlvIdleTime = 0x0004;
constexpr uint16_t TlvStatus = 0x0006;
constexpr uint16_t TlvStatusErrorCode = 0x0008;
constexpr uint16_t TlvExternalIp = 0x000A;
constexpr uint16_t TlvDirectConnection = 0x000C;
constexpr uint16_t TlvUserCapabilities = 0x000D;
// The location service's user information: the capabilities this client announces.
constexpr uint16_t TlvCapabilities = 0x0005;

// The direct-connection block, the own one the client sets with its status and a contact's in
// its online notice, and the peer init: how the client can be reached, and two fixed words.
constexpr uint8_t DirectConnectionTypeFirewalled = 0x01;
constexpr uint8_t DirectConnectionTypeSocks = 0x02;
constexpr uint8_t DirectConnectionTypeDirect = 0x04;
constexpr uint32_t DirectConnectionWebPort = 0x50;
constexpr uint32_t DirectConnectionFeatures = 3;

// Session set-up.
constexpr uint16_t ToolId = 0x0110;
constexpr uint16_t ToolIdLocation = 0x0101;  // the family-2 row of the client-ready table
constexpr uint16_t ToolVersion = 0x047B;
constexpr std::array<uint16_t, 5> AcknowledgedRateClasses = {1, 2, 3, 4, 5};
constexpr uint32_t MessageParamsChannel = 0;
constexpr uint16_t MessageParamsFlags = 3;
constexpr uint16_t MaxMessageSize = 8000;
constexpr uint16_t MaxSenderWarning = 999;
constexpr uint16_t MaxReceiverWarning = 999;
constexpr uint32_t MinMessageInterval = 0;
constexpr uint32_t AwayIdleSeconds = 60;

// Messages: the channels, and the TLVs of a channel-1 message.
constexpr uint16_t MessageChannelPlainText = 1;
constexpr uint16_t MessageChannelRendezvous = 2;
constexpr uint16_t MessageChannelRelayed = 4;
constexpr uint16_t TlvMessageBlock = 0x0002;
constexpr uint16_t TlvMessageFeatures = 0x0501;
constexpr uint8_t MessageFeatureText = 0x01;
constexpr uint16_t TlvMessageTextRecord = 0x0101;
constexpr uint16_t MessageCharsetAscii = 0;
constexpr uint16_t MessageCharsetUcs2 = 2;
constexpr uint16_t MessageCharsetSubset = 0;
constexpr uint16_t TlvStoreIfOffline = 0x0006;
// The reason word of the acknowledgement of a rendezvous message: channel-specific data follow.
constexpr uint16_t MessageAckReason = 0x0003;
// The byte that ends the fields of URL, web-pager and contacts message texts.
constexpr char MessageFieldSeparator = '\xFE';

// A rendezvous message (channel 2): its TLV, and the TLVs inside it.
constexpr uint16_t TlvRendezvous = 0x0005;
constexpr uint16_t TlvRendezvousIp = 0x0003;
constexpr uint16_t TlvRendezvousPort = 0x0005;
constexpr uint16_t TlvRendezvousAckType = 0x000A;
constexpr uint16_t TlvRendezvousHostCheck = 0x000F;
constexpr uint16_t TlvRendezvousExtension = 0x2711;
constexpr uint16_t RendezvousRequest = 0;
constexpr uint8_t MessageExtensionSize = 0x1B;
// A relayed message (channel 4): its TLV.
constexpr uint16_t TlvRelayedMessage = 0x0005;

// Message types, the same on every channel, in stored messages and between peers.
constexpr uint8_t MessageTypePlain = 0x01;
constexpr uint8_t MessageTypeFile = 0x03;
constexpr uint8_t MessageTypeUrl = 0x04;
constexpr uint8_t MessageTypeWebPager = 0x0D;
constexpr uint8_t MessageTypePlugin = 0x1A;
// The away-message requests (E8 to EC) all have these bits set.
constexpr uint8_t MessageTypeAutoRequestBits = 0xE0;
