/*
 * Reads a whole text as a 32-bit signed integer, decimal or hexadecimal after optional blanks and
 * a sign. It refuses any text with a stray byte, no digits or a value out of range.
 */
#include "bot/StrictInteger.h"

#include "wire/TextNumbers.h"

namespace {
constexpr int kMaxHexDigits = 8;
}  // namespace

std::optional<int32_t> StrictTextToInt(std::string_view text)
{
    size_t pos = 0;
    const bool negative = SkipBlanksAndSign(text, pos);
    const bool hex = SkipHexPrefix(text, pos);
    const int base = hex ? 16 : 10;
    const size_t digits = text.size() - pos;
    // More than eight hex digits is refused so that the magnitude always fits in 32 bits.
    if (digits == 0 || (hex && digits > kMaxHexDigits)) {
        return std::nullopt;
    }
    int64_t magnitude = 0;
    for (; pos < text.size(); ++pos) {
        const int digit = DigitValue(text[pos], base);
        if (digit < 0) {
            return std::nullopt;
        }
        magnitude = magnitude * base + digit;
        // The bound is INT32_MAX + 1 so that "-2147483648" is accepted; "2147483648" passes here
        // and is refused after the sign is applied.
        if (!hex && magnitude > int64_t{INT32_MAX} + 1) {
            return std::nullopt;
        }
    }
    if (hex) {
        // Eight hexadecimal digits are the 32 bits as they stand: $FFFFFFFF is -1.
        const auto bits = static_cast<int32_t>(static_cast<uint32_t>(magnitude));
        // Negation wraps modulo 2^32: "-$1" gives -1, and "-$FFFFFFFF" gives 1.
        return negative ? static_cast<int32_t>(0u - static_cast<uint32_t>(bits)) : bits;
    }
    const int64_t value = negative ? -magnitude : magnitude;
    if (value > INT32_MAX) {
        return std::nullopt;
    }
    return static_cast<int32_t>(value);
}
