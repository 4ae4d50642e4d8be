#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "wire/PacketBuffer.h"

// The outgoing plain-text message and the helpers that pick incoming message bodies apart.

// The largest cookie low half a sending client picks (just below 0xFFFFAA).
constexpr uint32_t MaxMessageCookieLow = 16777129;

// A fresh cookie low half, uniform over 0..MaxMessageCookieLow.
uint32_t NewMessageCookieLow();

// A complete FLAP channel-2 frame holding SNAC (4, 6): a channel-1 message to `uin` with the text
// in character set 0 and the request to keep it while the recipient is offline. A text too long
// for the record is cut so the whole frame, with lengths matching its bytes, still fits.
void BuildTextMessage(TPacketBuffer& buffer, uint32_t cookieHigh, uint32_t cookieLow, uint16_t& sequence,
                      std::string_view text, uint32_t uin);

// A complete FLAP channel-2 frame holding SNAC (4, 0B), the acknowledgement of a rendezvous message:
// the message's cookie and channel, the sender, the 47-byte extension head, both copied from the
// message, and, for an away-message request (type E0 and above), the away text; otherwise an empty
// text and the two colour words.
void BuildPeerAck(TPacketBuffer& buffer, uint16_t& sequence, std::string_view cookieAndChannel, std::string_view uin,
                  std::string_view extensionHead, uint8_t type, std::string_view awayMessage);

// Appends "UIN=nickname" for each contact of a contacts-message body
// (count FE uin FE nick FE uin FE nick FE ...). Pairs with an empty field are skipped.
void ParseContactsBody(std::string_view body, std::vector<std::string>& contacts);

// The text between "<name>" and the first "</name>"; empty when either is missing or out of order.
std::string ExtractTagText(std::string_view name, std::string_view text);

// Seconds since 1970-01-01 00:00 to a day count from 1899-12-30, the time of day as the fraction.
double UnixTimeToDateTime(int32_t seconds);
