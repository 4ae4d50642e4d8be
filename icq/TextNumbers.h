#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The lenient text-to-number rule: leading blanks, an optional sign, decimal or hexadecimal
// ("$", "x", "0x") digits up to the first other character. Malformed text gives what was read
// so far (0 when nothing); reading stops before the value would leave the signed 64-bit range.
int64_t TextToInt64(std::string_view text);

// Decimal text, with a minus sign for negatives. UINs are passed with a zero high half.
std::string Int64ToText(int64_t value);
