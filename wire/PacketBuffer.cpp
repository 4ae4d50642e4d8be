/*
 * Writes and reads protocol fields in the fixed buffer Data at the cursor Pos. Every writer clips
 * to the room left, and length-prefixed writers shorten the value first so the prefix matches the
 * bytes written. Readers see zero past End and stop advancing once Pos passes ReadLimit. BeginFlap
 * or BeginSnac starts a frame with a zero length and bumps the caller's sequence counter. The
 * field writers then fill the frame, and EndFlap runs last to patch the length into the header.
 */
#include "wire/PacketBuffer.h"

#include "wire/TextNumbers.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int MaxByteTextLength = 0xFF;

// Bytes past the loaded data and outside the record read as zero, so no reader can reach past Data.
uint8_t ByteAt(const TPacketBuffer& buffer, int index)
{
    return index < std::min<int>(buffer.End, PacketCapacity) ? buffer.Data[index] : 0;
}

// Pos saturates rather than wrapping, so a parser can never be sent back to the start.
void Advance(TPacketBuffer& buffer, int count)
{
    buffer.Pos = static_cast<uint16_t>(std::min(buffer.Pos + count, 0xFFFF));
}

// The value's byte `index` counted from the least significant; bytes above the 32-bit value are 0.
uint8_t ValueByte(uint32_t value, int index)
{
    return index < 4 ? static_cast<uint8_t>(value >> (8 * index)) : 0;
}

// Both integer writers clip to the room left and keep the value's low-order bytes.
int ClippedSize(const TPacketBuffer& buffer, int size)
{
    // With 1 byte left, a 2-byte write of 0x1234 puts only 0x34.
    return std::clamp(size, 0, std::max(PacketCapacity - buffer.Pos, 0));
}

// The part of a length-prefixed value that still fits after its `overhead` bytes, so that a
// length field never counts bytes that were cut off at the end of the record.
std::size_t FittingCount(const TPacketBuffer& buffer, std::size_t count, int overhead)
{
    // With 10 bytes left and a 4-byte TLV header, 6 bytes remain for the value; the max keeps the
    // room from going negative.
    const int room = std::max(PacketCapacity - buffer.Pos - overhead, 0);
    return std::min(count, static_cast<std::size_t>(room));
}

std::string_view FittingText(const TPacketBuffer& buffer, std::string_view text, int overhead)
{
    return text.substr(0, FittingCount(buffer, text.size(), overhead));
}

}  // namespace

TPacketBuffer::TPacketBuffer(const void* bytes, std::size_t count)
{
    LoadPacket(*this, bytes, count);
}

void LoadPacket(TPacketBuffer& buffer, const void* bytes, std::size_t count)
{
    // Input longer than the buffer is cut. End marks how much is loaded, and Pos returns to the
    // start.
    count = std::min<std::size_t>(count, PacketCapacity);
    std::memcpy(buffer.Data, bytes, count);
    buffer.End = static_cast<uint16_t>(count);
    buffer.Pos = 0;
}

void ResetPacket(TPacketBuffer& buffer)
{
    // Only the cursor moves back; End and the bytes in Data stay as they are.
    buffer.Pos = 0;
}

void WriteIntBE(TPacketBuffer& buffer, uint32_t value, int size)
{
    size = ClippedSize(buffer, size);
    for (int k = 0; k < size; ++k) {
        // Most significant byte first: 0x1234 with size 3 gives 00 12 34.
        buffer.Data[buffer.Pos + k] = ValueByte(value, size - 1 - k);
    }
    Advance(buffer, size);
}

void WriteIntLE(TPacketBuffer& buffer, uint32_t value, int size)
{
    size = ClippedSize(buffer, size);
    for (int k = 0; k < size; ++k) {
        // Least significant byte first: 0x1234 with size 2 gives 34 12.
        buffer.Data[buffer.Pos + k] = ValueByte(value, k);
    }
    Advance(buffer, size);
}

void WriteRaw(TPacketBuffer& buffer, const void* bytes, std::size_t count)
{
    if (count == 0 || buffer.Pos >= PacketCapacity) {
        return;
    }
    const std::size_t room = PacketCapacity - buffer.Pos;
    count = std::min(count, room);
    std::memcpy(buffer.Data + buffer.Pos, bytes, count);
    Advance(buffer, static_cast<int>(count));
}

void WriteText(TPacketBuffer& buffer, std::string_view text)
{
    WriteRaw(buffer, text.data(), text.size());
}

void WriteByteText(TPacketBuffer& buffer, std::string_view text)
{
    // A one-byte length cannot count more; the rest is cut so the length matches the bytes.
    text = FittingText(buffer, text.substr(0, MaxByteTextLength), 1);
    WriteIntBE(buffer, static_cast<uint32_t>(text.size()), 1);
    WriteText(buffer, text);
}

void WriteNumberText(TPacketBuffer& buffer, uint32_t number)
{
    WriteByteText(buffer, Int64ToText(number));
}

void WriteWordText(TPacketBuffer& buffer, std::string_view text)
{
    text = FittingText(buffer, text, 2);
    WriteIntBE(buffer, static_cast<uint32_t>(text.size()), 2);
    WriteText(buffer, text);
}

void WriteZText(TPacketBuffer& buffer, std::string_view text)
{
    // An empty text is just a zero length, with no terminator.
    if (text.empty()) {
        WriteIntLE(buffer, 0, 2);
        return;
    }
    // The overhead of three bytes is the 2-byte length and the terminator. The length counts the
    // terminator, so "ab" goes out as 03 00 61 62 00.
    text = FittingText(buffer, text, 3);
    WriteIntLE(buffer, static_cast<uint32_t>(text.size() + 1), 2);
    WriteText(buffer, text);
    WriteIntBE(buffer, 0, 1);
}

void WriteTlvHeader(TPacketBuffer& buffer, uint16_t type, uint16_t length)
{
    WriteIntBE(buffer, type, 2);
    WriteIntBE(buffer, length, 2);
}

void WriteTlvInt(TPacketBuffer& buffer, uint16_t type, uint16_t size, uint32_t value)
{
    // The value's size is shortened to what fits after the 4-byte header, so the TLV length
    // matches the bytes written.
    size = static_cast<uint16_t>(FittingCount(buffer, size, 4));
    WriteTlvHeader(buffer, type, size);
    WriteIntBE(buffer, value, size);
}

void WriteTlvText(TPacketBuffer& buffer, uint16_t type, std::string_view text)
{
    text = FittingText(buffer, text, 4);
    WriteTlvHeader(buffer, type, static_cast<uint16_t>(text.size()));
    WriteText(buffer, text);
}

void WriteTlvRaw(TPacketBuffer& buffer, uint16_t type, uint16_t count, const void* bytes)
{
    count = static_cast<uint16_t>(FittingCount(buffer, count, 4));
    WriteTlvHeader(buffer, type, count);
    WriteRaw(buffer, bytes, count);
}

void BeginFlap(TPacketBuffer& buffer, uint8_t channel, uint16_t& sequence)
{
    // The frame always starts at offset 0. Its length field goes out as zero, and EndFlap fills it
    // in.
    ResetPacket(buffer);
    WriteIntBE(buffer, FlapStartByte, 1);
    WriteIntBE(buffer, channel, 1);
    WriteIntBE(buffer, sequence, 2);
    WriteIntBE(buffer, 0, 2);
    // The counter advances once per frame, after its current value has gone into the header.
    ++sequence;
}

void EndFlap(TPacketBuffer& buffer)
{
    // Without a complete header there is no length field to patch.
    if (buffer.Pos < FlapHeaderSize) {
        return;
    }
    // The length counts only the bytes after the header and is stored big-endian in bytes 4 and 5;
    // ten bytes of body give 00 0A.
    const int length = buffer.Pos - FlapHeaderSize;
    buffer.Data[4] = static_cast<uint8_t>(length >> 8);
    buffer.Data[5] = static_cast<uint8_t>(length);
}

void WriteSnacHeader(TPacketBuffer& buffer, uint16_t family, uint16_t subType, uint16_t flags,
                     uint32_t requestId)
{
    WriteIntBE(buffer, family, 2);
    WriteIntBE(buffer, subType, 2);
    WriteIntBE(buffer, flags, 2);
    WriteIntBE(buffer, requestId, 4);
}

void BeginSnac(TPacketBuffer& buffer, uint16_t& sequence, uint32_t snac, uint32_t requestId)
{
    BeginFlap(buffer, FlapChannelSnac, sequence);
    // The combined snac value is split into family and subtype; flags go out as zero.
    WriteSnacHeader(buffer, FamilyOf(snac), SubTypeOf(snac), 0, requestId);
}

uint16_t FlapSequence(std::span<const uint8_t> frame)
{
    if (frame.size() < FlapHeaderSize)
        return 0;
    // The sequence number sits big-endian in bytes 2 and 3; a frame too short to hold it yields 0.
    return static_cast<uint16_t>(frame[2] << 8 | frame[3]);
}

void RenumberFlap(std::span<uint8_t> frame, uint16_t& sequence)
{
    if (frame.size() < FlapHeaderSize)
        return;
    // Overwrites the frame's sequence with the counter's value and advances the counter, as
    // BeginFlap does.
    frame[2] = static_cast<uint8_t>(sequence >> 8);
    frame[3] = static_cast<uint8_t>(sequence);
    ++sequence;
}

uint32_t ReadIntBE(TPacketBuffer& buffer, uint8_t size)
{
    // A zero size, or a cursor past ReadLimit, reads 0 and leaves Pos where it is.
    if (size == 0 || buffer.Pos > ReadLimit) {
        return 0;
    }
    uint32_t value = 0;
    for (int k = 0; k < size; ++k) {
        // For sizes above 4 the early bytes shift out, leaving the last four read.
        value = (value << 8) | ByteAt(buffer, buffer.Pos + k);
    }
    Advance(buffer, size);
    return value;
}

uint32_t ReadIntLE(TPacketBuffer& buffer, uint8_t size)
{
    if (size == 0 || buffer.Pos > ReadLimit) {
        return 0;
    }
    uint32_t value = 0;
    // Only the first four bytes shape the value, but Pos still moves by the full size.
    for (int k = 0; k < std::min<int>(size, 4); ++k) {
        value |= uint32_t(ByteAt(buffer, buffer.Pos + k)) << (8 * k);
    }
    Advance(buffer, size);
    return value;
}

std::string ReadRun(TPacketBuffer& buffer, int32_t count)
{
    std::string text;
    // Stops when count runs out, at the capacity, or right after the cursor passes ReadLimit.
    // Bytes past End come back as zero.
    while (count > 0 && buffer.Pos < PacketCapacity) {
        text.push_back(static_cast<char>(ByteAt(buffer, buffer.Pos)));
        ++buffer.Pos;
        --count;
        if (buffer.Pos > ReadLimit) {
            break;
        }
    }
    return text;
}

std::string ReadByteText(TPacketBuffer& buffer)
{
    return ReadRun(buffer, static_cast<int32_t>(ReadIntBE(buffer, 1)));
}

std::string ReadWordText(TPacketBuffer& buffer)
{
    return ReadRun(buffer, static_cast<int32_t>(ReadIntBE(buffer, 2)));
}

std::string ReadLongTextLE(TPacketBuffer& buffer)
{
    // A length with the top bit set counts as negative and reads nothing.
    return ReadRun(buffer, static_cast<int32_t>(ReadIntLE(buffer, 4)));
}

std::string ReadZText(TPacketBuffer& buffer)
{
    const int32_t length = static_cast<int32_t>(ReadIntLE(buffer, 2));
    if (length == 0) {
        return {};
    }
    // The stored length counts the terminator, so the text is one byte shorter.
    std::string text = ReadRun(buffer, length - 1);
    Advance(buffer, 1);  // the terminator
    return text;
}

std::string ReadTlvText(TPacketBuffer& buffer, uint16_t& type)
{
    type = static_cast<uint16_t>(ReadIntBE(buffer, 2));
    return ReadWordText(buffer);
}

uint32_t ReadTlvInt(TPacketBuffer& buffer, uint16_t& type)
{
    type = static_cast<uint16_t>(ReadIntBE(buffer, 2));
    const uint32_t length = ReadIntBE(buffer, 2);
    // Only the low byte of the length picks the read size, so a length of 0 reads nothing and
    // returns 0.
    return ReadIntBE(buffer, static_cast<uint8_t>(length % 256));
}

TSnacHeader ReadSnacHeader(TPacketBuffer& buffer)
{
    // Each field is read at an offset from Pos without moving it, and Pos then moves once by the
    // whole header size.
    const auto field = [&](int offset, int size) {
        uint32_t value = 0;
        for (int k = 0; k < size; ++k) {
            value = (value << 8) | ByteAt(buffer, buffer.Pos + offset + k);
        }
        return value;
    };
    TSnacHeader header;
    header.Family = static_cast<uint16_t>(field(0, 2));
    header.SubType = static_cast<uint16_t>(field(2, 2));
    header.Flags = static_cast<uint16_t>(field(4, 2));
    header.RequestId = field(6, 4);
    Advance(buffer, SnacHeaderSize);
    return header;
}

uint16_t Swap16(uint16_t value)
{
    // 0x1234 becomes 0x3412.
    return static_cast<uint16_t>((value << 8) | (value >> 8));
}

uint32_t Swap32(uint32_t value)
{
    // 0x11223344 becomes 0x44332211.
    return (value << 24) | ((value << 8) & 0x00FF0000u) | ((value >> 8) & 0x0000FF00u) | (value >> 24);
}
