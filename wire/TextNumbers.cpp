/*
 * Parses lenient integer text into int64 values and formats them back as decimal. The helpers read
 * a number's start in a fixed order: blanks and sign, then the hexadecimal prefix, then digits.
 * Each advances the shared position only past what it recognizes.
 */
#include "wire/TextNumbers.h"

#include <limits>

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
    // A letter above the base is rejected here, so 'a' in base 10 gives -1.
    return value < base ? value : -1;
}

bool SkipBlanksAndSign(std::string_view text, size_t& pos)
{
    while (pos < text.size() && text[pos] == ' ') {
        ++pos;
    }
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        // A sign after the hex prefix is not read, so "-$10" gives -16 but "$-10" gives 0.
        return text[pos++] == '-';
    }
    return false;
}

bool SkipHexPrefix(std::string_view text, size_t& pos)
{
    if (pos < text.size() && (text[pos] == '$' || text[pos] == 'x' || text[pos] == 'X')) {
        ++pos;
        return true;
    }
    // A lone "0" is not a prefix and is left to be read as a decimal digit.
    if (pos + 1 < text.size() && text[pos] == '0' && (text[pos + 1] == 'x' || text[pos + 1] == 'X')) {
        pos += 2;
        return true;
    }
    return false;
}

int64_t TextToInt64(std::string_view text)
{
    size_t i = 0;
    const bool negative = SkipBlanksAndSign(text, i);
    const int base = SkipHexPrefix(text, i) ? 16 : 10;
    // The magnitude is gathered unsigned so that the limit check itself cannot overflow.
    const uint64_t limit = negative ? uint64_t(std::numeric_limits<int64_t>::max()) + 1
                                    : uint64_t(std::numeric_limits<int64_t>::max());
    uint64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        const int digit = DigitValue(text[i], base);
        // Stops before the digit that would pass the limit. For "9223372036854775808",
        // (limit-8)/10 is one below the magnitude read so far, so the result is
        // 922337203685477580.
        if (digit < 0 || magnitude > (limit - uint64_t(digit)) / uint64_t(base)) {
            break;
        }
        magnitude = magnitude * uint64_t(base) + uint64_t(digit);
    }
    // Negating the unsigned magnitude lets 2^63, allowed only for negative text, become the int64
    // minimum.
    return negative ? int64_t(0 - magnitude) : int64_t(magnitude);
}

std::string Int64ToText(int64_t value)
{
    return std::to_string(value);
}
