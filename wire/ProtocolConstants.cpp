/*
 * Turns raw protocol numbers into the forms the engine and its log use. NormalizeStatus folds a
 * status word into one named status. CapabilityBytes returns a capability identifier's significant
 * bytes from the static table. SnacName, SnacContact and FlapChannelName look up log wording, and
 * the offset of a contact's UIN, for SNAC commands and FLAP channels. Each function is stateless;
 * the only shared data are the constant tables, which are never written after start-up.
 */
#include "wire/ProtocolConstants.h"

namespace {

// True only when every bit of `bits` is set in `status`, so a multi-bit status counts only when it
// is complete.
constexpr bool HasAll(uint32_t status, uint32_t bits)
{
    return (status & bits) == bits;
}

}  // namespace

// Tests run from the most bits to the fewest, so a combined status is not mistaken for one of its
// parts. For example, 0x13 is DoNotDisturb rather than Away, and 0x15 fails the 0x13 test (0x15 &
// 0x13 = 0x11) but passes the 0x11 test, giving Occupied. Bits in the high half are never tested,
// so 0x00080000 gives Online.
uint32_t NormalizeStatus(uint32_t status)
{
    // Offline is matched exactly before any bit test, because all-ones would otherwise pass the
    // first test and read as DoNotDisturb. A word such as 0xFFFF0000 is not Offline and falls
    // through to Online.
    if (status == StatusOffline) {
        return StatusOffline;
    }
    // The masks 0x13, 0x11 and 0x05 are the values of StatusDoNotDisturb, StatusOccupied and
    // StatusNotAvailable.
    if (HasAll(status, 0x13)) {
        return StatusDoNotDisturb;
    }
    if (HasAll(status, 0x11)) {
        return StatusOccupied;
    }
    if (HasAll(status, 0x05)) {
        return StatusNotAvailable;
    }
    // Single bits follow, in priority order. For example, 0x101 gives Away, because the away bit
    // is tested before the invisible bit.
    if (status & 0x10) {
        return StatusOccupied;
    }
    if (status & 0x01) {
        return StatusAway;
    }
    // Invisible is tested before 0x20 and 0x04, so 0x104 gives Invisible rather than NotAvailable.
    if (status & 0x100) {
        return StatusInvisible;
    }
    if (status & 0x20) {
        return StatusFreeForChat;
    }
    if (status & 0x04) {
        return StatusNotAvailable;
    }
    return StatusOnline;
}

// The AIM-style entries share the tail 4C 7F 11 D1 82 22 44 45 53 54 00 00; client
// signatures (mICQ, SIM, Licq) are the clients' own marker texts.
const std::array<TCapabilityEntry, CapabilityCount> CapabilityTable = {{
    {"CAP_AIM_VOICE", {0x09, 0x46, 0x13, 0x41, 0x4C, 0x7F, 0x11, 0xD1, 0x82, 0x22, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}, 16},
    {"CAP_AIM_SENDFILE", {0x09, 0x46, 0x13, 0x43, 0x4C, 0x7F, 0x11, 0xD1, 0x82, 0x22, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}, 16},
    {"CAP_AIM_ISICQ", {0x09, 0x46, 0x13, 0x44, 0x4C, 0x7F, 0x11, 0xD1, 0x82, 0x22, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}, 16},
    {"CAP_AIM_IMIMAGE", {0x09, 0x46, 0x13, 0x45, 0x4C, 0x7F, 0x11, 0xD1, 0x82, 0x22, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}, 16},
    {"CAP_AIM_BUDDYICON", {0x09, 0x46, 0x13, 0x46, 0x4C, 0x7F, 0x11, 0xD1, 0x82, 0x22, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}, 16},
    {"CAP_AIM_STOCKS", {0x09, 0x46, 0x13, 0x47, 0x4C, 0x7F, 0x11, 0xD1, 0x82, 0x22, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}, 16},
    {"CAP_AIM_GETFILE", {0x09, 0x46, 0x13, 0x48, 0x4C, 0x7F, 0x11, 0xD1, 0x82, 0x22, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}, 16},
    {"CAP_AIM_SERVERRELAY", {0x09, 0x46, 0x13, 0x49, 0x4C, 0x7F, 0x11, 0xD1, 0x82, 0x22, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}, 16},
    {"CAP_AIM_GAMES", {0x09, 0x46, 0x13, 0x4A, 0x4C, 0x7F, 0x11, 0xD1, 0x82, 0x22, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}, 16},
    {"CAP_AIM_SBUD", {0x09, 0x46, 0x13, 0x4B, 0x4C, 0x7F, 0x11, 0xD1, 0x82, 0x22, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}, 16},
    {"CAP_AIM_INTEROPERATE", {0x09, 0x46, 0x13, 0x4D, 0x4C, 0x7F, 0x11, 0xD1, 0x82, 0x22, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}, 16},
    {"CAP_UTF8", {0x09, 0x46, 0x13, 0x4E, 0x4C, 0x7F, 0x11, 0xD1, 0x82, 0x22, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}, 16},
    {"CAP_RTFMSGS", {0x97, 0xB1, 0x27, 0x51, 0x24, 0x3C, 0x43, 0x34, 0xAD, 0x22, 0xD6, 0xAB, 0xF7, 0x3F, 0x14, 0x92}, 16},
    {"CAP_STR_2001", {0xA0, 0xE9, 0x3F, 0x37, 0x4C, 0x7F, 0x11, 0xD1, 0x82, 0x22, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}, 16},
    {"CAP_STR_2002", {0x10, 0xCF, 0x40, 0xD1, 0x4C, 0x7F, 0x11, 0xD1, 0x82, 0x22, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}, 16},
    {"CAP_IS_2001", {0x2E, 0x7A, 0x64, 0x75, 0xFA, 0xDF, 0x4D, 0xC8, 0x88, 0x6F, 0xEA, 0x35, 0x95, 0xFD, 0xB6, 0xDF}, 16},
    {"CAP_IS_WEB", {0x56, 0x3F, 0xC8, 0x09, 0x0B, 0x6F, 0x41, 0xBD, 0x9F, 0x79, 0x42, 0x26, 0x09, 0xDF, 0xA2, 0xF3}, 16},
    {"CAP_LICQ", {'L', 'i', 'c', 'q', ' ', 'c', 'l', 'i', 'e', 'n', 't', ' ', 0x00, 0x00, 0x00, 0x00}, 16},
    {"CAP_AIM_CHAT", {0x74, 0x8F, 0x24, 0x20, 0x62, 0x87, 0x11, 0xD1, 0x82, 0x22, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}, 16},
    {"CAP_TRILL_CRYPT", {0xF2, 0xE7, 0xC7, 0xF4, 0xFE, 0xAD, 0x4D, 0xFB, 0xB2, 0x35, 0x36, 0x79, 0x8B, 0xDF, 0x00, 0x00}, 16},
    {"CAP_TRILL_UNK", {0x97, 0xB1, 0x27, 0x51, 0x24, 0x3C, 0x43, 0x34, 0xAD, 0x22, 0xD6, 0xAB, 0xF7, 0x3F, 0x14, 0x09}, 16},
    {"CAP_MICQ", {'m', 'I', 'C', 'Q', ' ', 0xA9, ' ', 'R', '.', 'K', '.', ' '}, 12},
    {"CAP_SIM", {0x97, 0xB1, 0x27, 0x51, 0x24, 0x3C, 0x43, 0x34, 0xAD, 0x22, 0xD6, 0xAB, 0xF7, 0x3F, 0x14}, 15},
    {"CAP_MACICQ", {0xDD, 0x16, 0xF2, 0x02, 0x84, 0xE6, 0x11, 0xD4, 0x90, 0xDB, 0x00, 0x10, 0x4B, 0x9B, 0x4B, 0x7D}, 16},
    {"CAP_KXICQ", {0x09, 0x49, 0x13, 0x49, 0x4C, 0x7F, 0x11, 0xD1, 0x82, 0x22, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}, 16},
    {"CAP_SIMNEW", {'S', 'I', 'M', ' ', 'c', 'l', 'i', 'e', 'n', 't', ' ', ' '}, 12},
}};

// The span points into the static CapabilityTable, so it stays valid for the whole program. Its
// size is the entry's Length, so the 12- and 15-byte signatures carry no trailing zero padding.
std::span<const uint8_t> CapabilityBytes(TCapability capability)
{
    const TCapabilityEntry& entry = CapabilityTable[capability];
    return {entry.Bytes.data(), entry.Length};
}

namespace {

// One row of the SNAC-to-log-name table.
struct SnacNameEntry {
    uint32_t Snac;
    std::string_view Name;
};

// The same text may name both directions of one exchange, such as a sent and an incoming message,
// so lookups go by number and never by name.
constexpr SnacNameEntry SnacNames[] = {
    {SnacClientReady, "client ready"},
    {SnacServerFamilies, "server families"},
    {SnacRateRequest, "rate request"},
    {SnacServerRates, "rate classes"},
    {SnacRateAck, "rate classes accepted"},
    {SnacRateChange, "rate change"},
    {SnacOwnInfoRequest, "own information request"},
    {SnacId(FamilyGeneric, 0x000F), "own information"},
    {SnacSetIdle, "idle time"},
    {SnacServerMotd, "message of the day"},
    {SnacFamilyVersions, "family versions"},
    {SnacServerFamilyVersions, "server family versions"},
    {SnacSetStatus, "status"},
    {SnacLocationRightsRequest, "location rights request"},
    {SnacSetUserInfo, "user information"},
    {SnacBuddyRightsRequest, "contact list rights request"},
    {SnacAddContact, "contact list"},
    {SnacContactOnline, "online notice"},
    {SnacContactOffline, "offline notice"},
    {SnacMessageError, "message error"},
    {SnacSetMessageParams, "message parameters"},
    {SnacMessageParamsRequest, "message parameters request"},
    {SnacSendMessage, "message"},
    {SnacIncomingMessage, "message"},
    {SnacMessageAck, "message acknowledgement"},
    {SnacServerMessageAck, "message accepted"},
    {SnacPrivacyRightsRequest, "privacy rights request"},
    {SnacPrivacyRights, "privacy rights"},
    {SnacVisibleList, "visible list"},
    {SnacInvisibleList, "invisible list"},
    {SnacServerListRequest, "server list request"},
    {SnacServerList, "server list"},
    {SnacListChangeResult, "list change result"},
    {SnacSendAuthRequest, "authorisation request"},
    {SnacAuthRequest, "authorisation request"},
    {SnacSendAuthReply, "authorisation reply"},
    {SnacAuthReply, "authorisation reply"},
    {SnacAddedYou, "added-you notice"},
    {SnacInfoRequest, "information request"},
    {SnacInfoReply, "information reply"},
    {SnacRegistrationRefused, "registration refused"},
    {SnacRegistrationRequest, "registration request"},
    {SnacNewUin, "new number"},
};

// The messaging family's SNACs that name a contact do so after the 8-byte cookie and the
// message channel; the contact list's notices open with it.
constexpr std::size_t MessageUinAt = 10;

}  // namespace

// Returns the name of the first entry whose number matches, found by a linear scan. A SNAC with no
// entry gives an empty view, which callers can test with empty().
std::string_view SnacName(uint32_t snac)
{
    for (const SnacNameEntry& entry : SnacNames) {
        if (entry.Snac == snac)
            return entry.Name;
    }
    return {};
}

// `incoming` only changes the result for the message acknowledgement, which travels both ways.
// Every other listed SNAC has a single preposition.
std::optional<TSnacContact> SnacContact(uint32_t snac, bool incoming)
{
    switch (snac) {
    case SnacSendMessage:
        return TSnacContact{MessageUinAt, "to"};
    case SnacIncomingMessage:
        return TSnacContact{MessageUinAt, "from"};
    case SnacMessageAck:
        // A peer's acknowledgement arriving names the sender ("from"), while one this client sends
        // names the recipient ("to").
        return TSnacContact{MessageUinAt, incoming ? "from" : "to"};
    case SnacServerMessageAck:
        return TSnacContact{MessageUinAt, "for"};
    case SnacContactOnline:
    case SnacContactOffline:
        // In online and offline notices the UIN text opens the data, so its offset is 0 rather
        // than MessageUinAt.
        return TSnacContact{0, "of"};
    default:
        return std::nullopt;
    }
}

// Only the four channels defined in PacketBuffer have names. Any other byte gives an empty view.
std::string_view FlapChannelName(uint8_t channel)
{
    switch (channel) {
    case FlapChannelSignOn:
        return "sign-on";
    case FlapChannelSnac:
        return "SNAC";
    case FlapChannelSignOff:
        return "sign-off";
    case FlapChannelKeepAlive:
        return "keep-alive";
    default:
        return {};
    }
}
