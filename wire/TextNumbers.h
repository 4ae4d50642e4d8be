#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The lenient text-to-number rule: leading blanks, an optional sign, decimal or hexadecimal
// ("$", "x", "0x") digits up to the first other character. Malformed text gives what was read
// so far (0 when nothing); reading stops before the value would leave the signed 64-bit range.
int64_t TextToInt64(std::string_view text);

// Decimal text, with a minus sign for negatives. UINs are passed with a zero high half.
std::string Int64ToText(int64_t value);

// The pieces that every number reader of the program shares, so all read a number's start alike.
// Skips leading blanks and an optional sign at `pos`; returns whether the sign was "-".
bool SkipBlanksAndSign(std::string_view text, size_t& pos);
// Skips a hexadecimal prefix ("$", "x", "X", "0x", "0X") at `pos`; returns whether there was one.
bool SkipHexPrefix(std::string_view text, size_t& pos);
// The value of `c` as a digit of `base` (10 or 16, either letter case), or -1.
int DigitValue(char c, int base);
