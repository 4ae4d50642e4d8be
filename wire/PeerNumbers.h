#pragma once

#include <cstdint>

// The numbers of the peer protocol, version 8: commands, message subcommands and the versions
// spoken. Message types are those of every channel (ProtocolConstants).

namespace PeerCommand {
// The acknowledgement of a peer init (01 00 00 00): passed on like any packet, and expected.
constexpr uint8_t InitAck = 0x01;
constexpr uint8_t Message = 0x02;
constexpr uint8_t Init2 = 0x03;
constexpr uint8_t Init = 0xFF;
}  // namespace PeerCommand

namespace PeerSubcommand {
constexpr uint16_t Cancel = 2000;
constexpr uint16_t Acknowledgement = 2010;
constexpr uint16_t Message = 2030;
}  // namespace PeerSubcommand

// Every auto-message request between peers has all of these bits of its type set.
constexpr uint16_t PeerAutoMessageRequestBits = 0x03E0;

// The version this client speaks, and the oldest a peer may speak.
constexpr uint16_t PeerProtocolVersion = 8;
constexpr uint16_t OldestPeerVersion = 7;
constexpr uint32_t PeerInitSize = 48;
