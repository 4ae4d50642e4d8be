/*
 * Builds and parses the peer protocol's handshake and message packets on a TPacketBuffer. Builders
 * reset the buffer and write each field in wire order, mostly little-endian, with the cookie and
 * file port most significant byte first. Message builders share one header from BeginPeerMessage
 * and end by scrambling every byte after the command byte. Readers check the length first, step
 * over unused fields by advancing Pos, and unscramble a message before reading it. Only packets
 * with subcommand Message get their text or extended body parsed.
 */
#include "direct/PeerPackets.h"

#include "direct/PeerScramble.h"
#include "wire/PeerNumbers.h"
#include "wire/ProtocolConstants.h"

namespace {

// Written after the subcommand; ReadPeerMessage steps over it without reading it.
constexpr uint16_t MessageHeaderWord = 14;
// Fixed skips in an extended message: from just past the type to the plug-in name, and from the
// end of the name to the body.
constexpr int SkipBeforeExtendedName = 27;
constexpr int SkipBeforeExtendedBody = 19;

// The part every message packet shares, up to and including the flags; the check word is left 0
// for scrambling to fill.
void BeginPeerMessage(TPacketBuffer& buffer, uint16_t subcommand, uint16_t sequence, uint16_t type)
{
    ResetPacket(buffer);
    // Header layout: command at offset 0, check word 1..4, subcommand 5..6, header word 7..8,
    // sequence 9..10, twelve zero bytes 11..22, type 23..24, status and flags 25..28, so 29 bytes
    // in all.
    WriteIntLE(buffer, PeerCommand::Message, 1);
    WriteIntLE(buffer, 0, 4);
    WriteIntLE(buffer, subcommand, 2);
    WriteIntLE(buffer, MessageHeaderWord, 2);
    WriteIntLE(buffer, sequence, 2);
    // These three zero words are the 12 bytes that ReadPeerMessage skips in one step before the
    // type.
    WriteIntLE(buffer, 0, 4);
    WriteIntLE(buffer, 0, 4);
    WriteIntLE(buffer, 0, 4);
    WriteIntLE(buffer, type, 2);
    WriteIntLE(buffer, 0, 2);  // status
    WriteIntLE(buffer, 0, 2);  // flags
}

void ScrambleMessage(TPacketBuffer& buffer)
{
    // The command byte stays readable. Pos is the packet length, so the 40-byte acknowledgement
    // has 39 bytes scrambled.
    ScramblePeerBytes(buffer.Data + 1, buffer.Pos - 1u);
}

void ReadExtended(TPacketBuffer& packet, TPeerMessage& message)
{
    // Called with Pos just past the type field, offset 25.
    packet.Pos += SkipBeforeExtendedName;
    message.Name = ReadLongTextLE(packet);
    packet.Pos += SkipBeforeExtendedBody;
    message.Body = ReadLongTextLE(packet);
    // Only a "File" plug-in carries a port, name and size after its body; any other name stops at
    // the body.
    if (message.Name != "File")
        return;
    // The port is big-endian, unlike the surrounding fields, and is followed by two bytes that are
    // not kept.
    message.FilePort = static_cast<uint16_t>(ReadIntBE(packet, 2));
    packet.Pos += 2;
    message.FileName = ReadZText(packet);
    message.FileSize = ReadIntLE(packet, 4);
}

}  // namespace

void BuildPeerInit(TPacketBuffer& buffer, uint32_t receiverUin, uint32_t senderUin, uint16_t port,
                   uint32_t externalIp, uint32_t internalIp, uint32_t cookie)
{
    ResetPacket(buffer);
    WriteIntLE(buffer, PeerCommand::Init, 1);
    WriteIntLE(buffer, PeerProtocolVersion, 2);
    // The length field counts the packet minus its first five bytes, which are the command byte,
    // the version and this field itself.
    WriteIntLE(buffer, PeerInitSize - 5, 2);
    WriteIntLE(buffer, receiverUin, 4);
    WriteIntLE(buffer, 0, 2);
    // The port is widened to four bytes here and at the second port field; ReadPeerInit keeps only
    // the low 16 bits of each.
    WriteIntLE(buffer, port, 4);
    WriteIntLE(buffer, senderUin, 4);
    // The addresses' in-memory bytes are copied without reordering, unlike the integer fields
    // around them.
    WriteRaw(buffer, &externalIp, 4);
    WriteRaw(buffer, &internalIp, 4);
    WriteIntLE(buffer, DirectConnectionTypeDirect, 1);
    WriteIntLE(buffer, port, 4);
    // Big-endian, matching the ReadIntBE in ReadPeerInit.
    WriteIntBE(buffer, cookie, 4);
    WriteIntLE(buffer, DirectConnectionWebPort, 4);
    WriteIntLE(buffer, DirectConnectionFeatures, 4);
    WriteIntLE(buffer, 0, 4);
}

void BuildPeerInitAck(TPacketBuffer& buffer)
{
    ResetPacket(buffer);
    // The command value is written as four little-endian bytes, which make up the whole packet.
    WriteIntLE(buffer, PeerCommand::InitAck, 4);
}

void BuildPeerInit2(TPacketBuffer& buffer, bool answering)
{
    constexpr uint32_t Marker = 0x00040001;
    ResetPacket(buffer);
    WriteIntLE(buffer, PeerCommand::Init2, 1);
    WriteIntLE(buffer, 10, 4);
    WriteIntLE(buffer, PeerCommand::InitAck, 4);
    // The two sides mirror each other: the answering side writes 1 and puts the marker in the
    // earlier slot; the calling side writes 0 and puts it in the last slot.
    WriteIntLE(buffer, answering ? 1 : 0, 4);
    WriteIntLE(buffer, 0, 4);
    WriteIntLE(buffer, 0, 4);
    WriteIntLE(buffer, answering ? Marker : 0, 4);
    WriteIntLE(buffer, 0, 4);
    WriteIntLE(buffer, answering ? 0 : Marker, 4);
}

void BuildPeerMessageAck(TPacketBuffer& buffer, uint16_t sequence)
{
    BeginPeerMessage(buffer, PeerSubcommand::Acknowledgement, sequence, MessageTypePlain);
    WriteIntLE(buffer, 1, 2);  // an empty text: its length counts the terminating 0 byte
    WriteIntLE(buffer, 0, 1);
    WriteIntLE(buffer, 0, 4);           // text colour
    WriteIntLE(buffer, 0x00FFFFFF, 4);  // background colour
    ScrambleMessage(buffer);
}

void BuildPeerAutoMessageResponse(TPacketBuffer& buffer, uint16_t sequence, uint16_t type, std::string_view text)
{
    // Uses the same header as the acknowledgement, but echoes the request's type instead of the
    // plain type, and has only the text after the flags, with no colours.
    BeginPeerMessage(buffer, PeerSubcommand::Acknowledgement, sequence, type);
    WriteZText(buffer, text);
    ScrambleMessage(buffer);
}

bool ReadPeerInit(const uint8_t* packet, uint32_t length, TPeerInit& init)
{
    // Checking the full size first keeps every fixed-offset read below inside the packet.
    if (length < PeerInitSize)
        return false;
    TPacketBuffer buffer(packet, length);
    buffer.Pos = 1;
    init.Version = static_cast<uint16_t>(ReadIntLE(buffer, 2));
    buffer.Pos += 2;
    init.ReceiverUIN = ReadIntLE(buffer, 4);
    buffer.Pos += 2;
    init.Port = static_cast<uint16_t>(ReadIntLE(buffer, 4));
    init.SenderUIN = ReadIntLE(buffer, 4);
    // Steps over the external and internal addresses, four bytes each.
    buffer.Pos += 8;
    init.ConnectionType = static_cast<uint8_t>(ReadIntLE(buffer, 1));
    init.SecondPort = static_cast<uint16_t>(ReadIntLE(buffer, 4));
    init.Cookie = ReadIntBE(buffer, 4);
    return true;
}

bool ReadPeerMessage(const uint8_t* packet, uint32_t length, TPeerMessage& message)
{
    // The length is confirmed nonzero before packet[0] is read, and a packet larger than the
    // buffer's capacity is refused before it is copied.
    if (length == 0 || length > PacketCapacity || packet[0] != PeerCommand::Message)
        return false;
    TPacketBuffer buffer(packet, length);
    // Covers the same span that ScrambleMessage scrambles: everything after the command byte.
    if (!UnscramblePeerBytes(buffer.Data + 1, length - 1))
        return false;
    // Offset 5 is just past the command byte and the check word.
    buffer.Pos = 5;
    message.Subcommand = static_cast<uint16_t>(ReadIntLE(buffer, 2));
    buffer.Pos += 2;
    message.Sequence = static_cast<uint16_t>(ReadIntLE(buffer, 2));
    buffer.Pos += 12;
    message.Type = static_cast<uint16_t>(ReadIntLE(buffer, 2));
    // Other subcommands return only the header fields; Text, Name, Body and the file fields keep
    // whatever the caller's message already held.
    if (message.Subcommand != PeerSubcommand::Message)
        return true;
    if (message.Type == MessageTypePlain) {
        buffer.Pos += 4;  // status and flags
        message.Text = ReadZText(buffer);
    } else if (message.Type == MessageTypePlugin) {
        ReadExtended(buffer, message);
    }
    return true;
}
