#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

// The numbers and identifiers the engine puts on the wire or compares against.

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

// Framing.
constexpr uint8_t FlapStartByte = 0x2A;
constexpr uint8_t FlapChannelSignOn = 1;
constexpr uint8_t FlapChannelSnac = 2;
constexpr uint8_t FlapChannelSignOff = 4;

// A SNAC command as one number: the family in the high half, the subtype in the low half.
constexpr uint32_t SnacId(uint16_t family, uint16_t subType)
{
    return uint32_t{family} << 16 | subType;
}

// The server SNACs the client reads.
constexpr uint32_t SnacServerFamilies = SnacId(0x0001, 0x0003);
constexpr uint32_t SnacServerRates = SnacId(0x0001, 0x0007);
constexpr uint32_t SnacServerMotd = SnacId(0x0001, 0x0013);
constexpr uint32_t SnacContactOnline = SnacId(0x0003, 0x000B);
constexpr uint32_t SnacContactOffline = SnacId(0x0003, 0x000C);
constexpr uint32_t SnacMessageError = SnacId(0x0004, 0x0001);
constexpr uint32_t SnacIncomingMessage = SnacId(0x0004, 0x0007);
constexpr uint32_t SnacMessageAck = SnacId(0x0004, 0x000B);  // both ways: a peer's and ours
constexpr uint32_t SnacServerMessageAck = SnacId(0x0004, 0x000C);
constexpr uint32_t SnacPrivacyRights = SnacId(0x0009, 0x0003);
constexpr uint32_t SnacServerList = SnacId(0x0013, 0x0006);
constexpr uint32_t SnacListChangeResult = SnacId(0x0013, 0x000E);
constexpr uint32_t SnacAuthRequest = SnacId(0x0013, 0x0019);
constexpr uint32_t SnacAuthReply = SnacId(0x0013, 0x001B);
constexpr uint32_t SnacAddedYou = SnacId(0x0013, 0x001C);
constexpr uint32_t SnacInfoReply = SnacId(0x0015, 0x0003);
constexpr uint32_t SnacRegistrationRefused = SnacId(0x0017, 0x0001);
constexpr uint32_t SnacNewUin = SnacId(0x0017, 0x0005);

// Reply types of the server-side information reply, read big-endian from their little-endian bytes.
constexpr uint16_t InfoReplyStoredMessage = 0x4100;
constexpr uint16_t InfoReplyStoredMessagesEnd = 0x4200;
constexpr uint16_t InfoReplyMeta = 0xDA07;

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
constexpr uint8_t DirectConnectionTypeDirect = 0x04;
constexpr uint8_t DirectConnectionTypeSocks = 0x02;
constexpr uint8_t DirectConnectionTypeFirewalled = 0x01;
constexpr uint16_t PeerProtocolVersion = 8;
constexpr uint16_t InfoRequestDeleteOffline = 0x003E;
constexpr uint16_t TlvCapabilities = 0x0005;

// Text messages.
constexpr uint16_t MessageChannelPlainText = 1;
constexpr uint16_t TlvMessageFeatures = 0x0501;
constexpr uint8_t MessageFeatureText = 0x01;
constexpr uint16_t TlvMessageTextRecord = 0x0101;
constexpr uint16_t MessageCharsetAscii = 0;
constexpr uint16_t MessageCharsetSubset = 0;
constexpr uint16_t TlvStoreIfOffline = 0x0006;
