/*
 * Turns golden packet text into raw bytes, and any bytes or packet buffer into one canonical hex
 * text, so that expected and actual packets compare as plain strings. LoadGolden decodes the text
 * and hands the bytes to LoadPacket.
 */
#include "support/PacketHex.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace parrox::test {

std::string BytesOf(std::string_view golden)
{
    std::string bytes;
    std::string digits;
    // Any character that is not a hex digit, such as a blank or "|", is skipped. A last odd digit
    // is dropped, so "2a 0" yields the single byte 0x2A.
    for (char c : golden) {
        if (std::isxdigit(static_cast<unsigned char>(c))) {
            digits.push_back(c);
        }
        if (digits.size() == 2) {
            bytes.push_back(static_cast<char>(std::stoi(digits, nullptr, 16)));
            digits.clear();
        }
    }
    return bytes;
}

std::string HexOf(std::string_view bytes)
{
    std::string hex;
    for (char c : bytes) {
        char pair[4];
        std::snprintf(pair, sizeof pair, "%02X", static_cast<unsigned char>(c));
        if (!hex.empty()) {
            hex.push_back(' ');
        }
        hex += pair;
    }
    return hex;
}

std::string HexOf(const TPacketBuffer& buffer)
{
    // Pos is clamped to PacketCapacity, so a Pos past the end never reads beyond Data.
    const std::size_t count = std::min<std::size_t>(buffer.Pos, PacketCapacity);
    return HexOf(std::string_view(reinterpret_cast<const char*>(buffer.Data), count));
}

std::string GoldenHex(std::string_view golden)
{
    return HexOf(BytesOf(golden));
}

void LoadGolden(TPacketBuffer& buffer, std::string_view golden)
{
    const std::string bytes = BytesOf(golden);
    LoadPacket(buffer, bytes.data(), bytes.size());
}

}  // namespace parrox::test
