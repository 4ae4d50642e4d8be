#pragma once

#include "icq/ServerRecords.h"
#include "wire/PacketBuffer.h"

#include <cstdint>

// The pure decoder of the server's SNACs of a running session (messages, acknowledgements, contact
// notices, stored messages, the replies of the other services, new-number registration): bytes in,
// one record out, no client, no connection, no events.
// `Packet` holds the whole SNAC with its read position just past the header; `Length` is the
// SNAC's size, header included. A field that would run past `Length`, a layout that does not match
// or an unknown SNAC gives a TDroppedRecord that says why; nothing beyond `Length` is ever used.
// `ConvertToPlaintext` turns rich-text bodies into plain text, as the client's setting asks.
TServerSnac DecodeServerSnac(const TSnacHeader& Snac, TPacketBuffer& Packet, uint16_t Length,
                             bool ConvertToPlaintext);
