#pragma once

#include "icq/DirectoryRecords.h"
#include "wire/PacketBuffer.h"

#include <cstdint>

// The pure decoder of the directory services' replies: bytes in, one record out, no client, no
// connection, no events. Theirs are the server contact list (0x13, 0x06) and its change results
// (0x13, 0x0E), authorisation requests and replies (0x13, 0x19 / 0x1B), new-number registration
// (0x17, 0x01 / 0x05) and the information replies of type 0x07DA (0x15, 0x03); every other SNAC
// of the session goes to ServerMessageParser.
// `Packet` holds the whole SNAC with its read position just past the header.

// Whether the SNAC is one of theirs; reads the head of an information reply, and puts the read
// position back.
bool IsDirectoryReply(const TSnacHeader& Snac, TPacketBuffer& Packet);

// `Length` is the SNAC's size, header included. A field that would run past `Length`, a layout
// that does not match or a SNAC that is not theirs gives a TDirectoryReply without record that says
// why; nothing beyond `Length` is ever used.
TDirectoryReply DecodeDirectoryReply(const TSnacHeader& Snac, TPacketBuffer& Packet, uint16_t Length);
