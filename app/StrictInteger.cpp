/*
 * Parses a 32-bit integer from text strictly. The text may have leading spaces, one sign, and then
 * decimal digits or a hexadecimal prefix with up to eight hex digits. Anything else, including
 * trailing spaces, yields nullopt. DigitValue checks each digit against the base, and
 * SkipHexPrefix moves the shared position past a prefix before the digits are counted.
 */
#include "app/StrictInteger.h"

namespace {
constexpr int kMaxHexDigits = 8;

int DigitValue(char c, int base)
{
    int value = -1;
    if (c >= '0' && c <= '9') {
        value = c - '0';
    } else if (c >= 'a' && c <= 'f') {
        value = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
        value = c - 'A' + 10;
    }
    // A digit that is valid but too large for the base is rejected too: 'a' in base 10 is 10,
    // which is not below 10, so the result is -1.
    return value < base ? value : -1;
}

// Skips a hexadecimal prefix at `pos`; returns whether there was one.
bool SkipHexPrefix(std::string_view text, size_t& pos)
{
    if (pos < text.size() && (text[pos] == '$' || text[pos] == 'x' || text[pos] == 'X')) {
        ++pos;
        return true;
    }
    // The single-character prefixes are tested first; '0' is not among them, so "0x" falls through
    // to this test and does not stop at the '0'.
    if (pos + 1 < text.size() && text[pos] == '0' && (text[pos + 1] == 'x' || text[pos + 1] == 'X')) {
        pos += 2;
        return true;
    }
    return false;
}
}  // namespace

std::optional<int32_t> StrictTextToInt(std::string_view text)
{
    size_t pos = 0;
    while (pos < text.size() && text[pos] == ' ') {
        ++pos;
    }
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    const bool hex = SkipHexPrefix(text, pos);
    const int base = hex ? 16 : 10;
    // Every character left is counted as a digit, so the limit of eight applies to the text after
    // the prefix; "$123456789" has nine and is refused before any digit is read.
    const size_t digits = text.size() - pos;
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
        // The magnitude stops at INT32_MAX + 1, so the int64 never overflows, and "-2147483648"
        // still passes while "2147483648" fails below.
        if (!hex && magnitude > int64_t{INT32_MAX} + 1) {
            return std::nullopt;
        }
    }
    if (hex) {
        // Eight hexadecimal digits are the 32 bits as they stand: $FFFFFFFF is -1.
        const auto bits = static_cast<int32_t>(static_cast<uint32_t>(magnitude));
        // Negation is done modulo 2^32: "-$1" gives -1, "-$FFFFFFFF" gives 1, and "-$80000000"
        // stays INT32_MIN.
        return negative ? static_cast<int32_t>(0u - static_cast<uint32_t>(bits)) : bits;
    }
    const int64_t value = negative ? -magnitude : magnitude;
    if (value > INT32_MAX) {
        return std::nullopt;
    }
    return static_cast<int32_t>(value);
}
