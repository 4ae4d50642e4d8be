#include "icq/IcqLog.h"

#include "transport/TransportLog.h"
#include "wire/InfoServiceNumbers.h"
#include "wire/PacketBuffer.h"
#include "wire/ProtocolConstants.h"

#include <algorithm>
#include <cstdio>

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

}  // namespace

std::string LoggedFrame(const uint8_t* Frame, std::size_t Length, bool Incoming)
{
    std::string Shown(reinterpret_cast<const char*>(Frame), Length);
    const uint8_t Channel = Length > 1 ? Frame[1] : 0;
    char Head[64];
    if (Channel == FlapChannelSnac && Length >= SnacDataAt) {
        const uint16_t Family = WordAt(Shown, FlapHeaderSize);
        const uint16_t SubType = WordAt(Shown, FlapHeaderSize + 2);
        Mask(Shown, PasswordAt(Shown, SnacId(Family, SubType)), Shown.size());
        std::snprintf(Head, sizeof Head, "FLAP channel %u, SNAC (0x%02X, 0x%02X)", unsigned{Channel}, unsigned{Family},
                      unsigned{SubType});
    } else {
        if (Channel == FlapChannelSignOn)
            MaskSecretTlvs(Shown, FlapHeaderSize + SignOnVersionSize);
        else if (Channel == FlapChannelSignOff)
            MaskSecretTlvs(Shown, FlapHeaderSize);
        std::snprintf(Head, sizeof Head, "FLAP channel %u", unsigned{Channel});
    }
    return std::string(Incoming ? "<- " : "-> ") + Head + ", " + std::to_string(Length) +
           " bytes: " + LoggedBytes(reinterpret_cast<const uint8_t*>(Shown.data()), Shown.size());
}
