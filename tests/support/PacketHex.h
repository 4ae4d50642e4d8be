#pragma once

#include "wire/PacketBuffer.h"

#include <string>
#include <string_view>

namespace parrox::test {

// Golden packets are written as hex bytes with blanks between them and "|" between fields,
// e.g. "2A 02 12 34 00 0A | 00 01 00 06". These helpers turn both sides into one canonical
// form (upper-case pairs, single blanks) so a failing test prints comparable strings.
std::string GoldenHex(std::string_view golden);
std::string HexOf(std::string_view bytes);
std::string HexOf(const TPacketBuffer& buffer);  // the first Pos bytes

std::string BytesOf(std::string_view golden);
// A parse-ready record holding the golden bytes (the rest reads as zero, Pos 0).
void LoadGolden(TPacketBuffer& buffer, std::string_view golden);

}  // namespace parrox::test
