/*
 * Converts text between Windows-1251 (or Windows-1252) byte strings, UTF-8, UTF-16 and QString,
 * and never throws. Each code page is decoded once through iconv, one byte at a time, into a
 * 256-entry table plus a reverse table over the basic plane, so later conversions are table
 * lookups. UTF-8 input is cut into sequences by lead byte, and each sequence goes alone through a
 * per-thread iconv decoder, so a broken sequence costs one '?' rather than the whole text. Case
 * folding uses a third table, built from the Windows-1251 tables and Qt's Unicode lower-casing.
 */
#include "common/TextCodec.h"

#include <array>
#include <cerrno>
#include <iconv.h>
#include <optional>
#include <vector>

namespace {

constexpr char kSubstitute = '?';
// Marks a basic-plane code point that no byte of the page decodes to.
constexpr int kUnmapped = -1;

// One iconv descriptor; conversions of a whole input, no state kept between calls.
class IconvConverter {
public:
    // iconv_open gives iconv_t(-1) on failure; the handle is kept anyway, and every Convert then
    // yields nothing.
    IconvConverter(const char* to, const char* from) : handle_(iconv_open(to, from)) {}
    ~IconvConverter()
    {
        if (IsOpen()) {
            iconv_close(handle_);
        }
    }
    IconvConverter(const IconvConverter&) = delete;
    IconvConverter& operator=(const IconvConverter&) = delete;

    // The whole input converted, or nothing when any of it is invalid or incomplete.
    std::optional<std::string> Convert(std::string_view input)
    {
        if (!IsOpen()) {
            return std::nullopt;
        }
        // Resets any conversion state left by an earlier call, so each input is converted from the
        // initial state.
        iconv(handle_, nullptr, nullptr, nullptr, nullptr);
        // Four output bytes per input byte, plus slack, is enough for UTF-32 from a single-byte
        // page or from UTF-8, where every character takes at least one input byte.
        std::string output(input.size() * 4 + 8, '\0');
        char* in = const_cast<char*>(input.data());
        size_t inLeft = input.size();
        char* out = output.data();
        size_t outLeft = output.size();
        // A failure, or input left unconsumed, gives nothing rather than a partial result.
        if (iconv(handle_, &in, &inLeft, &out, &outLeft) == size_t(-1) || inLeft != 0) {
            return std::nullopt;
        }
        output.resize(output.size() - outLeft);
        return output;
    }

private:
    bool IsOpen() const { return handle_ != iconv_t(-1); }

    iconv_t handle_;
};

// Reads little-endian groups of four bytes; a trailing group shorter than four bytes is ignored.
std::vector<char32_t> Utf32LeToCodePoints(const std::string& utf32)
{
    std::vector<char32_t> points;
    for (size_t i = 0; i + 4 <= utf32.size(); i += 4) {
        points.push_back(char32_t(uint8_t(utf32[i])) | char32_t(uint8_t(utf32[i + 1])) << 8 |
                         char32_t(uint8_t(utf32[i + 2])) << 16 | char32_t(uint8_t(utf32[i + 3])) << 24);
    }
    return points;
}

// A single-byte code page as two tables, both built once through iconv.
class SingleByteCodePage {
public:
    // fromBmp_ starts with every basic-plane code point unmapped and is filled from toUnicode_
    // below.
    explicit SingleByteCodePage(const char* name) : fromBmp_(0x10000, kUnmapped)
    {
        IconvConverter decoder("UTF-32LE", name);
        for (int byte = 0; byte < 256; ++byte) {
            const std::optional<std::string> utf32 = decoder.Convert(std::string(1, char(byte)));
            const std::vector<char32_t> points = utf32 ? Utf32LeToCodePoints(*utf32) : std::vector<char32_t>{};
            // A byte the code page leaves undefined stands for the control character of the same
            // number, as the platform the stored texts come from maps it; round trips keep it.
            toUnicode_[byte] = points.size() == 1 ? points[0] : char32_t(byte);
        }
        // Walking from 255 down lets a lower byte overwrite a higher one, so when two bytes decode
        // to the same code point, the lower byte is the one encoded; code points above 0xFFFF get
        // no reverse entry.
        for (int byte = 255; byte >= 0; --byte) {
            if (toUnicode_[byte] <= 0xFFFF) {
                fromBmp_[toUnicode_[byte]] = byte;
            }
        }
    }

    char32_t ToUnicode(uint8_t byte) const { return toUnicode_[byte]; }

    // The byte for a code point, or kUnmapped.
    int FromUnicode(char32_t point) const { return point <= 0xFFFF ? fromBmp_[point] : kUnmapped; }

    char FromUnicodeOrSubstitute(char32_t point) const
    {
        const int byte = FromUnicode(point);
        return byte == kUnmapped ? kSubstitute : char(byte);
    }

private:
    std::array<char32_t, 256> toUnicode_{};
    std::vector<int> fromBmp_;
};

// Built on first use; a function-local static is constructed once, even across threads.
const SingleByteCodePage& Windows1251()
{
    static const SingleByteCodePage page("WINDOWS-1251");
    return page;
}

const SingleByteCodePage& Windows1252()
{
    static const SingleByteCodePage page("WINDOWS-1252");
    return page;
}

const std::array<uint8_t, 256>& LowerCaseTable()
{
    // Each byte goes to Unicode, is lower-cased by Qt and comes back through the same page; when
    // the lower-case form has no Windows-1251 byte, the byte maps to itself.
    static const std::array<uint8_t, 256> table = [] {
        std::array<uint8_t, 256> lower{};
        const SingleByteCodePage& page = Windows1251();
        for (int byte = 0; byte < 256; ++byte) {
            const int mapped = page.FromUnicode(QChar::toLower(page.ToUnicode(uint8_t(byte))));
            lower[byte] = uint8_t(mapped == kUnmapped ? byte : mapped);
        }
        return lower;
    }();
    return table;
}

// Decodes one UTF-8 sequence and maps each resulting code point into the page, with '?' for any
// the page lacks.
std::string SequenceToPage(std::string_view sequence, const SingleByteCodePage& page)
{
    // iconv descriptors are not shared between threads; each thread keeps its own decoder.
    thread_local IconvConverter decoder("UTF-32LE", "UTF-8");
    const std::optional<std::string> utf32 = decoder.Convert(sequence);
    std::string out;
    if (!utf32) {
        // The broken sequence is one substitute; plain ASCII characters it swallowed stay.
        out += kSubstitute;
        // The lead byte is left out and only bytes below 0x80 of the rest are kept: the invalid
        // pair 0xC3 'A' fails in iconv and yields "?A", so the ASCII character after a broken lead
        // is not lost.
        for (char c : sequence.substr(1)) {
            if (uint8_t(c) < 0x80) {
                out += c;
            }
        }
        return out;
    }
    for (char32_t point : Utf32LeToCodePoints(*utf32)) {
        out += page.FromUnicodeOrSubstitute(point);
    }
    return out;
}

// Length claimed by a lead byte of at least 0xC0: 0xC0..0xDF gives 2, 0xE0..0xEF gives 3,
// 0xF0..0xF7 gives 4, 0xF8..0xFB gives 5, and 0xFC and above gives 6.
size_t Utf8SequenceLength(uint8_t lead)
{
    if (lead >= 0xFC) {
        return 6;
    }
    if (lead >= 0xF8) {
        return 5;
    }
    if (lead >= 0xF0) {
        return 4;
    }
    return lead >= 0xE0 ? 3 : 2;
}

std::string Utf8ToPage(std::string_view utf8, const SingleByteCodePage& page)
{
    std::string out;
    out.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        const uint8_t lead = uint8_t(utf8[i]);
        // A byte below 0xC0 cannot start a multi-byte sequence, so ASCII and stray continuation
        // bytes are copied unchanged.
        if (lead < 0xC0) {
            out += char(lead);
            ++i;
            continue;
        }
        const size_t length = Utf8SequenceLength(lead);
        // A sequence cut off by the end stops the conversion: with three bytes left and a lead
        // claiming four, those three are dropped.
        if (i + length > utf8.size()) {
            break;
        }
        out += SequenceToPage(utf8.substr(i, length), page);
        i += length;
    }
    return out;
}

}  // namespace

// Goes through the QString conversion, so both directions share the same Windows-1251 table.
std::string AnsiToUtf8(std::string_view ansi)
{
    return AnsiToQString(ansi).toStdString();
}

std::string Utf8ToAnsi(std::string_view utf8)
{
    return Utf8ToPage(utf8, Windows1251());
}

std::string Utf8SequenceToAnsi(std::string_view sequence)
{
    return SequenceToPage(sequence, Windows1251());
}

// 0 is treated as a terminator and gives nothing; any other unit outside the page becomes '?'.
std::string CodeUnitToAnsi(uint16_t unit)
{
    if (unit == 0) {
        return {};
    }
    return std::string(1, Windows1251().FromUnicodeOrSubstitute(unit));
}

std::string Ucs2BEToAnsi(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size() / 2);
    // Units are read high byte first, so bytes 0x04 0x10 form unit 0x0410; the loop condition
    // stops before an odd trailing byte.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        out += CodeUnitToAnsi(uint16_t(uint8_t(bytes[i]) << 8 | uint8_t(bytes[i + 1])));
    }
    return out;
}

std::string Utf8ToWindows1252(std::string_view utf8)
{
    return Utf8ToPage(utf8, Windows1252());
}

QString AnsiToQString(std::string_view ansi)
{
    const SingleByteCodePage& page = Windows1251();
    QString text;
    text.reserve(qsizetype(ansi.size()));
    // Each Windows-1251 byte decodes to a single basic-plane character, so one byte always gives
    // exactly one UTF-16 unit.
    for (char c : ansi) {
        text += QChar(char16_t(page.ToUnicode(uint8_t(c))));
    }
    return text;
}

std::string QStringToAnsi(const QString& text)
{
    const SingleByteCodePage& page = Windows1251();
    std::string out;
    out.reserve(size_t(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar unit = text[i];
        if (unit.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;  // a character outside the basic plane is one character, one substitute
            out += kSubstitute;
            continue;
        }
        out += page.FromUnicodeOrSubstitute(unit.unicode());
    }
    return out;
}

std::string AnsiLowerCase(std::string_view ansi)
{
    const std::array<uint8_t, 256>& lower = LowerCaseTable();
    // The table maps byte to byte, so the result has the input's length.
    std::string out(ansi.size(), '\0');
    for (size_t i = 0; i < ansi.size(); ++i) {
        out[i] = char(lower[uint8_t(ansi[i])]);
    }
    return out;
}

bool AnsiSameText(std::string_view a, std::string_view b)
{
    // The lower-case table maps one byte to one byte, so texts of different lengths can never
    // match.
    if (a.size() != b.size()) {
        return false;
    }
    const std::array<uint8_t, 256>& lower = LowerCaseTable();
    for (size_t i = 0; i < a.size(); ++i) {
        if (lower[uint8_t(a[i])] != lower[uint8_t(b[i])]) {
            return false;
        }
    }
    return true;
}
