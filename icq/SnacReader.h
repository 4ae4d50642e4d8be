#pragma once

#include "wire/PacketBuffer.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>

// What the decoders of the server's SNACs share (ServerMessageParser for the session,
// DirectoryReplies for the directory services): reading never uses a byte past the SNAC's own
// length, and a decode ends in a `Result` (TServerSnac, TDirectoryReply) that holds either a record
// or the reason why the SNAC was dropped.

inline constexpr const char* RunsPastData = "a field runs past the SNAC's data";

template <typename Result>
class SnacReader {
protected:
    using Record = decltype(Result::Record);

    // `Length` is the SNAC's size, header included.
    SnacReader(TPacketBuffer& Packet, uint16_t Length) : Packet(Packet), DataLength(Length) {}

    // A field that ran past the frame was read from the rest of the buffer, not from the server: the
    // decode that sees this drops the SNAC.
    bool Intact() const { return Packet.Pos <= DataLength; }
    void Skip(uint32_t Count)
    {
        Packet.Pos = static_cast<uint16_t>(std::min<uint32_t>(Packet.Pos + Count, PacketCapacity));
    }
    static Result Dropped(const char* Why)
    {
        Result Decoded;
        Decoded.DropReason = Why;
        return Decoded;
    }
    Result Checked(Record Value) const
    {
        if (!Intact())
            return Dropped(RunsPastData);
        Result Decoded;
        Decoded.Record = std::move(Value);
        return Decoded;
    }

    TPacketBuffer& Packet;
    const uint16_t DataLength;
};

// Reads the head of an information reply (SNAC 0x15, 0x03): TLV 1, its length, the chunk's length
// and the own UIN, then the reply type. The type is little-endian on the wire and read big-endian,
// so 0x0041 comes out as 0x4100. Nothing when the reply does not start with TLV 1.
std::optional<uint16_t> ReadInfoReplyType(TPacketBuffer& Packet);
