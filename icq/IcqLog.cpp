#include "icq/IcqLog.h"

#include "transport/TransportLog.h"
#include "wire/InfoServiceNumbers.h"
#include "wire/PacketBuffer.h"
#include "wire/ProtocolConstants.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <optional>

Q_LOGGING_CATEGORY(lcIcq, "parrox.icq", QtFatalMsg)

namespace {

constexpr std::size_t SignOnVersionSize = 4;
constexpr std::size_t SnacDataAt = FlapHeaderSize + SnacHeaderSize;
// In an information request: the TLV's head, the chunk's length, the own UIN, the request type and
// sequence come before the little-endian subtype, and the request's fields follow it.
constexpr std::size_t InfoRequestSubTypeAt = SnacDataAt + 14;
constexpr std::size_t InfoRequestFieldsAt = InfoRequestSubTypeAt + 2;

uint16_t WordAt(const std::string& Bytes, std::size_t At)
{
    return static_cast<uint16_t>(static_cast<uint8_t>(Bytes[At]) << 8 | static_cast<uint8_t>(Bytes[At + 1]));
}

void Mask(std::string& Bytes, std::size_t From, std::size_t Count)
{
    if (From >= Bytes.size())
        return;
    Count = std::min(Count, Bytes.size() - From);
    Bytes.replace(From, Count, Count, '*');
}

// The values of the password and cookie TLVs in the run of TLVs that starts at `At`.
void MaskSecretTlvs(std::string& Bytes, std::size_t At)
{
    while (At + 4 <= Bytes.size()) {
        const uint16_t Type = WordAt(Bytes, At);
        const std::size_t Length = WordAt(Bytes, At + 2);
        At += 4;
        if (Type == TlvPassword || Type == TlvCookie)
            Mask(Bytes, At, Length);
        At += Length;
    }
}

// Where the password of a request that carries one in clear starts; npos in every other SNAC.
std::size_t PasswordAt(const std::string& Bytes, uint32_t Snac)
{
    if (Snac == SnacRegistrationRequest)
        return SnacDataAt;
    if (Snac != SnacInfoRequest || Bytes.size() < InfoRequestFieldsAt)
        return std::string::npos;
    const uint16_t SubType = static_cast<uint16_t>(static_cast<uint8_t>(Bytes[InfoRequestSubTypeAt]) |
                                                   static_cast<uint8_t>(Bytes[InfoRequestSubTypeAt + 1]) << 8);
    return SubType == MetaSetPassword || SubType == MetaUnregister ? InfoRequestFieldsAt : std::string::npos;
}

// The UIN a SNAC names, when it stands whole within the frame as a byte text of the characters a
// UIN or screen name holds; anything else, such as a line break, is not put into a log line.
std::string ContactOf(const std::string& Bytes, uint32_t Snac, bool Incoming)
{
    const std::optional<TSnacContact> Contact = SnacContact(Snac, Incoming);
    if (!Contact)
        return {};
    std::size_t At = SnacDataAt;
    if (WordAt(Bytes, FlapHeaderSize + 4) & SnacFlagLeadingBlock) {
        if (At + 2 > Bytes.size())
            return {};
        At += 2 + WordAt(Bytes, At);
    }
    At += Contact->UinAt;
    if (At >= Bytes.size())
        return {};
    const std::size_t Size = static_cast<uint8_t>(Bytes[At]);
    if (Size == 0 || Size > Bytes.size() - At - 1)
        return {};
    const std::string Uin = Bytes.substr(At + 1, Size);
    const bool Plain = std::all_of(Uin.begin(), Uin.end(), [](char C) {
        return std::isalnum(static_cast<unsigned char>(C)) || C == '@' || C == '.' || C == '_' || C == '-';
    });
    return Plain ? " " + std::string(Contact->Preposition) + " " + Uin : std::string();
}

// "04,06 message to 123456": family and subtype in hexadecimal, what the SNAC is and whom it names.
std::string SnacHead(const std::string& Bytes, uint32_t Snac, bool Incoming)
{
    char Numbers[16];
    std::snprintf(Numbers, sizeof Numbers, "%02X,%02X", unsigned{FamilyOf(Snac)}, unsigned{SubTypeOf(Snac)});
    const std::string_view Name = SnacName(Snac);
    if (Name.empty())
        return Numbers;
    return std::string(Numbers) + " " + std::string(Name) + ContactOf(Bytes, Snac, Incoming);
}

}  // namespace

std::string LoggedFrame(const uint8_t* Frame, std::size_t Length, bool Incoming)
{
    std::string Shown(reinterpret_cast<const char*>(Frame), Length);
    const uint8_t Channel = Length > 1 ? Frame[1] : 0;
    std::string Name;
    if (Channel == FlapChannelSnac && Length >= SnacDataAt) {
        const uint16_t Family = WordAt(Shown, FlapHeaderSize);
        const uint16_t SubType = WordAt(Shown, FlapHeaderSize + 2);
        Mask(Shown, PasswordAt(Shown, SnacId(Family, SubType)), Shown.size());
        Name = SnacHead(Shown, SnacId(Family, SubType), Incoming);
    } else {
        if (Channel == FlapChannelSignOn)
            MaskSecretTlvs(Shown, FlapHeaderSize + SignOnVersionSize);
        else if (Channel == FlapChannelSignOff)
            MaskSecretTlvs(Shown, FlapHeaderSize);
        Name = Channel == FlapChannelSnac ? "SNAC cut short" : std::string(FlapChannelName(Channel));
        if (Name.empty())
            Name = "unknown frame";
    }
    return std::string(Incoming ? "<- " : "-> ") + Name + " (FLAP channel " + std::to_string(Channel) + ", " +
           std::to_string(Length) + " bytes): " +
           LoggedBytes(reinterpret_cast<const uint8_t*>(Shown.data()), Shown.size());
}
