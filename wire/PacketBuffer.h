#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// The one packet record every outgoing and incoming packet passes through, the FLAP and SNAC
// headers with the framing's numbers, and the stateless writers and readers over the record.
// Writes clip at the end of the record, and a length-prefixed value is cut before its length is
// written, so every length field counts exactly the bytes that follow. Reads above the read limit
// give 0 and empty texts, so a short or hostile packet never stops a parse.

// The FLAP frame's start byte and the channels the client builds or handles.
constexpr uint8_t FlapStartByte = 0x2A;
constexpr uint8_t FlapChannelSignOn = 1;
constexpr uint8_t FlapChannelSnac = 2;
constexpr uint8_t FlapChannelSignOff = 4;
constexpr uint8_t FlapChannelKeepAlive = 5;

constexpr int PacketCapacity = 8192;
constexpr int ReadLimit = 8100;
constexpr int FlapHeaderSize = 6;
constexpr int SnacHeaderSize = 10;

// Only the bytes a packet uses are ever written: a builder fills Data from Pos 0 and sends its
// first Pos bytes; LoadPacket copies a received packet in and sets End there. The readers take
// every byte from End on as zero, so reading past copied-in data yields zero bytes.
struct TPacketBuffer {
    // Left unfilled for a builder to write.
    TPacketBuffer() {}
    // Holds what LoadPacket puts in.
    TPacketBuffer(const void* bytes, std::size_t count);

    uint8_t Data[PacketCapacity];
    uint16_t Pos = 0;
    uint16_t End = PacketCapacity;
};

struct TFlapHeader {
    uint8_t Ident = FlapStartByte;
    uint8_t Channel = 0;
    uint16_t Sequence = 0;
    uint16_t Length = 0;
};

struct TSnacHeader {
    uint16_t Family = 0;
    uint16_t SubType = 0;
    uint16_t Flags = 0;
    uint32_t RequestId = 0;
};

// A SNAC command as one number: the family in the high half, the subtype in the low half.
constexpr uint32_t SnacId(uint16_t family, uint16_t subType)
{
    return uint32_t{family} << 16 | subType;
}
constexpr uint16_t FamilyOf(uint32_t snac)
{
    return static_cast<uint16_t>(snac >> 16);
}
constexpr uint16_t SubTypeOf(uint32_t snac)
{
    return static_cast<uint16_t>(snac);
}

// Copies in at most PacketCapacity bytes, ends the readable data after them and sets Pos to 0,
// ready to parse.
void LoadPacket(TPacketBuffer& buffer, const void* bytes, std::size_t count);

void ResetPacket(TPacketBuffer& buffer);
void WriteIntBE(TPacketBuffer& buffer, uint32_t value, int size);
void WriteIntLE(TPacketBuffer& buffer, uint32_t value, int size);
void WriteRaw(TPacketBuffer& buffer, const void* bytes, std::size_t count);
void WriteText(TPacketBuffer& buffer, std::string_view text);
void WriteByteText(TPacketBuffer& buffer, std::string_view text);
void WriteNumberText(TPacketBuffer& buffer, uint32_t number);
void WriteWordText(TPacketBuffer& buffer, std::string_view text);
void WriteZText(TPacketBuffer& buffer, std::string_view text);
// A TLV's type and length; its value is written after it.
void WriteTlvHeader(TPacketBuffer& buffer, uint16_t type, uint16_t length);
void WriteTlvInt(TPacketBuffer& buffer, uint16_t type, uint16_t size, uint32_t value);
void WriteTlvText(TPacketBuffer& buffer, uint16_t type, std::string_view text);
void WriteTlvRaw(TPacketBuffer& buffer, uint16_t type, uint16_t count, const void* bytes);
void BeginFlap(TPacketBuffer& buffer, uint8_t channel, uint16_t& sequence);
void EndFlap(TPacketBuffer& buffer);
void WriteSnacHeader(TPacketBuffer& buffer, uint16_t family, uint16_t subType, uint16_t flags,
                     uint32_t requestId);
// The start of every SNAC frame: BeginFlap on the SNAC channel, then the header with flags 0.
void BeginSnac(TPacketBuffer& buffer, uint16_t& sequence, uint32_t snac, uint32_t requestId = 0);

// The sequence number of a whole frame, and the next one of `sequence` written into it (advancing
// the counter): a frame that goes out later than it was built is numbered when it goes. A frame
// shorter than its header has no number: 0, and nothing written.
uint16_t FlapSequence(std::span<const uint8_t> frame);
void RenumberFlap(std::span<uint8_t> frame, uint16_t& sequence);

// Sizes above 4 give the low 32 bits of the value and still advance Pos by the whole size.
uint32_t ReadIntBE(TPacketBuffer& buffer, uint8_t size);
uint32_t ReadIntLE(TPacketBuffer& buffer, uint8_t size);
std::string ReadRun(TPacketBuffer& buffer, int32_t count);
std::string ReadByteText(TPacketBuffer& buffer);
std::string ReadWordText(TPacketBuffer& buffer);
std::string ReadLongTextLE(TPacketBuffer& buffer);
std::string ReadZText(TPacketBuffer& buffer);
std::string ReadTlvText(TPacketBuffer& buffer, uint16_t& type);
uint32_t ReadTlvInt(TPacketBuffer& buffer, uint16_t& type);
TSnacHeader ReadSnacHeader(TPacketBuffer& buffer);

uint16_t Swap16(uint16_t value);
uint32_t Swap32(uint32_t value);
