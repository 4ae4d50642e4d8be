/*
 * Scrambles a peer message in place under a check word. The check word packs a randomly chosen
 * byte offset, that byte inverted, a random key-table index and that entry inverted, all XORed
 * with a pattern taken from bytes 4 and 6. The scrambler XORs words with a key built from the
 * length and the check word, then stores the check word in the first four bytes. The unscrambler
 * reads it back, undoes the XOR from offset 4 on, and verifies the byte and table entry the check
 * encodes.
 */
#include "direct/PeerScramble.h"

#include <array>
#include <random>

namespace {

constexpr std::array<uint8_t, 256> KeyTable = {
#include "PeerKeyTable.inc"
};
constexpr uint32_t KeyMultiplier = 0x67657268;
// The checked offset is at least 10, so it needs at least 11 bytes to fall inside the data.
constexpr uint32_t ShortestScrambled = 11;

uint32_t WordAt(const uint8_t* Bytes, uint32_t Offset)
{
    return uint32_t{Bytes[Offset]} | uint32_t{Bytes[Offset + 1]} << 8 | uint32_t{Bytes[Offset + 2]} << 16 |
           uint32_t{Bytes[Offset + 3]} << 24;
}

void PutWord(uint8_t* Bytes, uint32_t Offset, uint32_t Word)
{
    for (int i = 0; i < 4; ++i)
        Bytes[Offset + i] = static_cast<uint8_t>(Word >> (8 * i));
}

uint32_t Mixed(const uint8_t* Bytes)
{
    // Bytes 4 and 6 each appear twice: 0xAB and 0xCD give 0xABCDABCD.
    return uint32_t{Bytes[4]} << 24 | uint32_t{Bytes[6]} << 16 | uint32_t{Bytes[4]} << 8 | Bytes[6];
}

// The offset is compared with a count of words, as every peer does, so only about the first
// quarter of the bytes changes; the last word touched still lies inside the packet.
void XorWords(uint8_t* Bytes, uint32_t Count, uint32_t Check, uint32_t First)
{
    const uint32_t key = KeyMultiplier * Count + Check;
    for (uint32_t i = First; i < (Count + 3) / 4; i += 4)
        PutWord(Bytes, i, WordAt(Bytes, i) ^ (key + KeyTable[i % 256]));
}

uint32_t RandomNumber()
{
    static std::mt19937 generator{std::random_device{}()};
    return std::uniform_int_distribution<uint32_t>(0, 65534)(generator);
}

}  // namespace

void ScramblePeerBytes(uint8_t* Bytes, uint32_t Count, uint32_t FirstRandom, uint32_t SecondRandom)
{
    if (Count < ShortestScrambled)
        return;
    // The offset stays below Count and below 255, so it fits the check's top byte. For example,
    // Count 100 and FirstRandom 500 give 500 % 90 = 50, so checked = 60.
    const uint32_t checked = 10 + FirstRandom % (Count < 255 ? Count - 10 : 245);
    const uint32_t x1 = Bytes[checked] ^ 0xFFu;
    const uint32_t x2 = SecondRandom % 220;
    const uint32_t x3 = KeyTable[x2] ^ 0xFFu;
    const uint32_t check = (checked << 24 | x1 << 16 | x2 << 8 | x3) ^ Mixed(Bytes);
    // The first word is XORed too, but PutWord then overwrites it with the check.
    XorWords(Bytes, Count, check, 0);
    PutWord(Bytes, 0, check);
}

void ScramblePeerBytes(uint8_t* Bytes, uint32_t Count)
{
    const uint32_t first = RandomNumber();
    ScramblePeerBytes(Bytes, Count, first, RandomNumber());
}

bool UnscramblePeerBytes(uint8_t* Bytes, uint32_t Count)
{
    if (Count < ShortestScrambled)
        return false;
    const uint32_t check = WordAt(Bytes, 0);
    // Starts at 4 because the first word holds the check and was never XORed back.
    XorWords(Bytes, Count, check, 4);
    const uint32_t c = Mixed(Bytes) ^ check;
    const uint32_t checked = c >> 24;
    if (checked < 10 || checked >= Count)
        return false;
    if (((c >> 16) & 0xFF) != (Bytes[checked] ^ 0xFFu))
        return false;
    const uint32_t x2 = (c >> 8) & 0xFF;
    // A table index of 220 or more skips the table comparison.
    return x2 >= 220 || (c & 0xFF) == (KeyTable[x2] ^ 0xFFu);
}
