#include "icq/SnacReader.h"

#include "wire/InfoServiceNumbers.h"

namespace {

// The TLV's length, the chunk's length and the own UIN.
constexpr uint16_t InfoReplyHeadSize = 8;

}  // namespace

std::optional<uint16_t> ReadInfoReplyType(TPacketBuffer& Packet)
{
    if (ReadIntBE(Packet, 2) != TlvMetaData)
        return std::nullopt;
    Packet.Pos = static_cast<uint16_t>(std::min<uint32_t>(Packet.Pos + InfoReplyHeadSize, PacketCapacity));
    return static_cast<uint16_t>(ReadIntBE(Packet, 2));
}
