#pragma once

#include <cstdint>

// The scrambling of peer message packets (protocol version 8). Both work on the packet bytes after
// the command byte (Q, N of them), in place, with the key table and multiplier that every peer of
// the network uses. Scrambling needs N > 10; shorter packets are left alone.

// Scrambles with two random numbers from 0..65534: the first picks the checked byte, the second
// the checked table entry.
void ScramblePeerBytes(uint8_t* Bytes, uint32_t Count, uint32_t FirstRandom, uint32_t SecondRandom);
// The same with fresh random numbers.
void ScramblePeerBytes(uint8_t* Bytes, uint32_t Count);
// Restores the bytes and tells whether their check word verifies; short packets never do.
bool UnscramblePeerBytes(uint8_t* Bytes, uint32_t Count);
