// Both number readers against a plain reading of their rules: the lenient one of the count file,
// UINs and the codec, and the strict one of the dialogs.
#include "bot/StrictInteger.h"
#include "wire/TextNumbers.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

namespace {

constexpr std::string_view kDigits = "0123456789abcdef";

int Digit(char c, int base)
{
    // Only uppercase A to F are lowered; any other letter fails the lookup.
    const char lower = (c >= 'A' && c <= 'F') ? static_cast<char>(c - 'A' + 'a') : c;
    const size_t value = kDigits.find(lower);
    // In base 10, 'a' maps to 10, which is not below the base, so it gives -1.
    return value != std::string_view::npos && static_cast<int>(value) < base ? static_cast<int>(value) : -1;
}

struct Start {
    bool negative = false;
    int base = 10;
    size_t pos = 0;
};

// Skips spaces only, then one sign, then a '$', 'x' or '0x' hex prefix: "-$1F" is negative, base
// 16, with digits from position 2.
Start ReadStart(std::string_view text)
{
    Start start;
    while (start.pos < text.size() && text[start.pos] == ' ') {
        ++start.pos;
    }
    if (start.pos < text.size() && (text[start.pos] == '+' || text[start.pos] == '-')) {
        start.negative = text[start.pos++] == '-';
    }
    const std::string_view rest = text.substr(start.pos);
    if (!rest.empty() && (rest[0] == '$' || rest[0] == 'x' || rest[0] == 'X')) {
        start.base = 16;
        start.pos += 1;
    } else if (rest.size() >= 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')) {
        start.base = 16;
        start.pos += 2;
    }
    return start;
}

int64_t LenientReference(std::string_view text)
{
    const Start start = ReadStart(text);
    // Negative values may go one further, so "-9223372036854775808" reaches INT64_MIN.
    const __int128 limit = start.negative ? __int128{INT64_MAX} + 1 : __int128{INT64_MAX};
    __int128 value = 0;
    for (size_t i = start.pos; i < text.size(); ++i) {
        const int digit = Digit(text[i], start.base);
        // Stops at the first non-digit or at the digit that would pass the limit, keeping the
        // value read so far: "12ab" gives 12.
        if (digit < 0 || value * start.base + digit > limit) {
            break;
        }
        value = value * start.base + digit;
    }
    return static_cast<int64_t>(start.negative ? -value : value);
}

std::optional<int32_t> StrictReference(std::string_view text)
{
    const Start start = ReadStart(text);
    const size_t digits = text.size() - start.pos;
    // Rejects an input with no digits, or more than 8 hex digits; decimal has no digit-count
    // limit.
    if (digits == 0 || (start.base == 16 && digits > 8)) {
        return std::nullopt;
    }
    __int128 value = 0;
    for (size_t i = start.pos; i < text.size(); ++i) {
        const int digit = Digit(text[i], start.base);
        if (digit < 0) {
            return std::nullopt;
        }
        // Clamping at 2^40 keeps long decimal input from overflowing while staying outside int32
        // range.
        value = std::min<__int128>(value * start.base + digit, __int128{1} << 40);
    }
    if (start.base == 16) {
        const auto bits = static_cast<uint32_t>(value);
        // Hex keeps 32 bits and negates modulo 2^32: "$FFFFFFFF" gives -1 and "-$1" gives -1.
        return static_cast<int32_t>(start.negative ? 0u - bits : bits);
    }
    const __int128 signedValue = start.negative ? -value : value;
    if (signedValue < INT32_MIN || signedValue > INT32_MAX) {
        return std::nullopt;
    }
    return static_cast<int32_t>(signedValue);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // Any disagreement aborts, so the fuzzer records the input.
    if (TextToInt64(text) != LenientReference(text) || StrictTextToInt(text) != StrictReference(text)) {
        std::abort();
    }
    return 0;
}
