/*
 * Checks the conversions between UTF-8, QString, UTF-16 code units and a single-byte code page,
 * and the case folding and case-insensitive comparison done on that code page. A parameterised
 * table drives Utf8ToAnsi through malformed and unmappable input. The other tests cover round
 * trips through both paths, the QString and code-unit converters, big-endian UTF-16 input and
 * Utf8ToWindows1252.
 */
#include "common/TextCodec.h"

#include <gtest/gtest.h>

namespace {

struct ConversionCase {
    const char* name;
    std::string input;
    std::string expected;
};

// Lets gtest print a failing parameter by its name rather than by its raw bytes.
std::ostream& operator<<(std::ostream& out, const ConversionCase& c)
{
    return out << c.name;
}

class Utf8ToAnsiTest : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(Utf8ToAnsiTest, ConvertsLeniently)
{
    EXPECT_EQ(Utf8ToAnsi(GetParam().input), GetParam().expected);
}

// A cut-off sequence at the very end is dropped. A lead byte followed by ASCII yields one '?' and
// the ASCII still comes through. A stray continuation byte passes unchanged. Every overlong,
// surrogate, six-byte or unmappable sequence, including one outside the basic plane, becomes
// exactly one '?'.
INSTANTIATE_TEST_SUITE_P(Cases, Utf8ToAnsiTest, ::testing::Values(
    ConversionCase{"Cyrillic", "\xD0\xB0", "\xE0"},
    ConversionCase{"CutOffSequenceDropped", "\x41\xC3", "A"},
    ConversionCase{"StrayContinuationByteKept", "\x80\x41", "\x80" "A"},
    ConversionCase{"Word", "Привет, мир", "\xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0"},
    ConversionCase{"YoAndEuro", "Ёё€", "\xA8\xB8\x88"},
    ConversionCase{"UnmappableBecomesSubstitute", "a\xE2\x88\x9E" "b", "a?b"},
    ConversionCase{"OutsideBasicPlaneIsOneSubstitute", "\xF0\x9F\x98\x80!", "?!"},
    ConversionCase{"BrokenSequenceKeepsAsciiItSwallowed", "\xC3\x41\x42", "?AB"},
    ConversionCase{"OverlongIsSubstitute", "\xC0\xAF", "?"},
    ConversionCase{"SixByteLeadIsSubstitute", "\xFC\x80\x80\x80\x80\x80x", "?x"},
    ConversionCase{"EncodedSurrogateIsSubstitute", "\xED\xA0\x80", "?"},
    ConversionCase{"Empty", "", ""}));

TEST(TextCodecTest, AnsiAndUtf8RoundTripEveryByte)
{
    std::string all;
    // Bytes 1 to 255. An equal result needs every one of them to map to its own character and
    // back.
    for (int byte = 1; byte < 256; ++byte) {
        all += char(byte);
    }
    EXPECT_EQ(Utf8ToAnsi(AnsiToUtf8(all)), all);
    EXPECT_EQ(QStringToAnsi(AnsiToQString(all)), all);
    EXPECT_EQ(AnsiToUtf8("\xCF\xF0\xE8\xE2\xE5\xF2"), "Привет");
}

TEST(TextCodecTest, QStringEdgeSubstitutesWhatTheCodePageLacks)
{
    EXPECT_EQ(QStringToAnsi(QStringLiteral("Подключиться")), Utf8ToAnsi("Подключиться"));
    // Two characters the code page lacks each become one '?', even though the second is a
    // surrogate pair inside the QString.
    EXPECT_EQ(QStringToAnsi(QString::fromUtf8("\xE4\xB8\xAD\xF0\x9F\x98\x80z")), "??z");
    EXPECT_EQ(QStringToAnsi(QString(QChar(0xD800)) + "a"), "?a");
    EXPECT_EQ(AnsiToQString("\xC0\xFF"), QStringLiteral("Ая"));
}

TEST(TextCodecTest, CodeUnitsAndBigEndianUtf16)
{
    EXPECT_EQ(CodeUnitToAnsi(0x0430), "\xE0");
    EXPECT_EQ(CodeUnitToAnsi(0), "");
    EXPECT_EQ(CodeUnitToAnsi(0x4E2D), "?");
    EXPECT_EQ(CodeUnitToAnsi(0xDC00), "?");
    // Five bytes. Units are read most significant byte first and the odd trailing byte is ignored.
    // Below, a zero unit is skipped and a lone byte gives nothing.
    EXPECT_EQ(Ucs2BEToAnsi(std::string("\x00\x41\x04\x30\x00", 5)), "A\xE0");
    EXPECT_EQ(Ucs2BEToAnsi(std::string("\x00\x00\x00\x42", 4)), "B");
    EXPECT_EQ(Ucs2BEToAnsi(std::string("\x04", 1)), "");
}

TEST(TextCodecTest, Windows1252ForWesternTexts)
{
    EXPECT_EQ(Utf8ToWindows1252("zurück õ ø"), "zur\xFC" "ck \xF5 \xF8");
    EXPECT_EQ(Utf8ToWindows1252("€я"), "\x80?");
}

TEST(TextCodecTest, LowerCaseFollowsUnicodeForEveryLetter)
{
    EXPECT_EQ(AnsiLowerCase(Utf8ToAnsi("ПРИВЕТ Hello ЁЖ ЇІЄҐЎЂЉЊЋЏ")), Utf8ToAnsi("привет hello ёж їієґўђљњћџ"));
    EXPECT_EQ(AnsiLowerCase("123 !?\x98"), "123 !?\x98");
}

TEST(TextCodecTest, SameTextIgnoresCaseOnly)
{
    EXPECT_TRUE(AnsiSameText(Utf8ToAnsi("ПрИвЕт"), Utf8ToAnsi("привет")));
    EXPECT_TRUE(AnsiSameText("", ""));
    EXPECT_FALSE(AnsiSameText(Utf8ToAnsi("привет"), Utf8ToAnsi("привет ")));
    // The two letters stay distinct: the comparison does not fold one into the other.
    EXPECT_FALSE(AnsiSameText(Utf8ToAnsi("е"), Utf8ToAnsi("ё")));
}

}  // namespace
