#pragma once

#include "wire/PacketBuffer.h"
#include "wire/PeerNumbers.h"

#include <cstdint>
#include <string>
#include <string_view>

// The packets of the peer protocol, version 8. A builder fills the record from Pos 0 with the
// packet bytes only (the 16-bit length that frames them on the wire is added when sending); the
// readers are pure: bytes after the frame's length in, a value out.

struct TPeerInit {
    uint16_t Version = 0;
    uint32_t ReceiverUIN = 0;
    uint16_t Port = 0;  // low 16 bits of the first port field
    uint32_t SenderUIN = 0;
    uint8_t ConnectionType = 0;
    uint16_t SecondPort = 0;
    uint32_t Cookie = 0;  // most significant byte first on the wire
};

// A message packet after unscrambling. Text holds a text message's text; an extended message
// carries its plug-in Name and Body (for "File": the description, and the port, name and size).
struct TPeerMessage {
    uint16_t Subcommand = 0;
    uint16_t Sequence = 0;
    uint16_t Type = 0;
    std::string Text;
    std::string Name;
    std::string Body;
    uint16_t FilePort = 0;
    std::string FileName;
    uint32_t FileSize = 0;
};

// The peer init this side sends: connection type 4, both ports the same.
void BuildPeerInit(TPacketBuffer& buffer, uint32_t receiverUin, uint32_t senderUin, uint16_t port,
                   uint32_t externalIp, uint32_t internalIp, uint32_t cookie);
void BuildPeerInitAck(TPacketBuffer& buffer);
// Answering is the side that accepted the connection.
void BuildPeerInit2(TPacketBuffer& buffer, bool answering);
// The 40-byte acknowledgement of a message, scrambled.
void BuildPeerMessageAck(TPacketBuffer& buffer, uint16_t sequence);
// The answer to an auto-message request: the request's type and sequence and the text, scrambled.
void BuildPeerAutoMessageResponse(TPacketBuffer& buffer, uint16_t sequence, uint16_t type, std::string_view text);

// False when the packet is too short to be a peer init.
bool ReadPeerInit(const uint8_t* packet, uint32_t length, TPeerInit& init);
// Unscrambles a copy; false unless it is a message packet whose check word verifies.
bool ReadPeerMessage(const uint8_t* packet, uint32_t length, TPeerMessage& message);
