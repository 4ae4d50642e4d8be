/*
 * Tests the RTF-to-plain-text conversion and the helpers under it. Table-driven cases go through
 * one parameterised test of RtfToPlainText, in three groups: well-formed messages, inputs returned
 * unchanged because they are not taken as RTF, and balanced inputs whose last construct is cut
 * short. Further tests call the lower layers directly: ParseRtfGroup with its position cursor,
 * IsBalancedRtf with its working copy, SkipRtfDestination and HexToInt. Bounds on the output size
 * and on the cursor after parsing check that fixed and randomly generated texts never drive the
 * parser far past the input's end.
 */
#include "icq/RtfText.h"

#include <gtest/gtest.h>

#include <random>

using namespace std::string_literals;

namespace {

// One conversion case. name labels the instantiated test, rtf is the input, and plain is the exact
// expected output, compared byte for byte.
struct RtfCase {
    const char* name;
    std::string rtf;
    std::string plain;
};

// Lets gtest print a failing parameter by its name instead of dumping the struct's raw bytes.
std::ostream& operator<<(std::ostream& out, const RtfCase& c)
{
    return out << c.name;
}

class RtfToPlainTextTest : public ::testing::TestWithParam<RtfCase> {};

TEST_P(RtfToPlainTextTest, Converts)
{
    EXPECT_EQ(RtfToPlainText(GetParam().rtf), GetParam().plain);
}

// Expected outputs hold raw bytes, so the comparisons are of byte strings, not decoded text. The
// upper-case hex case yields the low byte of the -16 that HexToInt gives for E0, pinned at the end
// of this file.
INSTANTIATE_TEST_SUITE_P(Messages, RtfToPlainTextTest, ::testing::Values(
    RtfCase{"TypicalClientMessage",
            "{\\rtf1\\ansi\\ansicpg1251\\deff0\\deflang1049{\\fonttbl{\\f0\\fnil\\fcharset204 Tahoma;}}\r\n"
            "{\\colortbl ;\\red0\\green0\\blue0;}\r\n\\viewkind4\\uc1\\pard\\cf1\\f0\\fs20 Hello\\par\r\n}",
            "Hello\r\n"},
    RtfCase{"Tab", "{\\rtf1 a\\tab b}", "a\tb"},
    RtfCase{"Line", "{\\rtf1 a\\line b}", "a\r\nb"},
    RtfCase{"HexEscapes", "{\\rtf1 \\'e0\\'e1}", "\xE0\xE1"},
    RtfCase{"UpperCaseHexCountsAsMinusOne", "{\\rtf1 \\'E0}", "\xF0"},
    RtfCase{"NonBreakingSpace", "{\\rtf1 x\\~y}", "x y"},
    RtfCase{"UnicodeEscapeDropsItsDelimiter", "{\\rtf1 \\u1072?}", "\xE0"},
    RtfCase{"NegativeUnicodeEscapeWraps", "{\\rtf1 \\u-1?}", "?"},
    RtfCase{"UnicodeEscapeKeepsTextAfterDelimiter", "{\\rtf1 \\u1072?bc}", "\xE0" "bc"},
    RtfCase{"StarredDestinationDropped", "{\\rtf1 {\\*\\generator x;}Hi}", "Hi"},
    RtfCase{"ControlWordSpaceIsDelimiter", "{\\rtf1 \\b bold\\b0  text}", "bold text"},
    RtfCase{"EscapedSymbols", "{\\rtf1 \\{a\\}\\\\b\\-}", "{a}\\b-"},
    RtfCase{"NestedGroupTextKept", "{\\rtf1 a{b{c}}d}", "abcd"},
    RtfCase{"ColourTableTailDropped", "{\\rtf1 {\\colortbl red;green}x}", "x"},
    RtfCase{"FontEntryDroppedBeforeBrace", "{\\rtf1 {\\f0 Arial;}x}", "x"},
    RtfCase{"SemicolonTextKeptWithoutBrace", "{\\rtf1 \\b a;\\b0 b}", "a;b"},
    RtfCase{"LineBreaksOfTheSourceVanish", "{\\rtf1 a\r\nb\nc}", "abc"},
    RtfCase{"TextAfterTopGroupIgnored", "{\\rtf1 a}b{c}", "a"},
    RtfCase{"EscapedBackslashBeforeTheClosingBrace", "{\\rtf1 C:\\\\}", "C:\\"},
    RtfCase{"EscapedBackslashThenEscapedBrace", "{\\rtf1 a\\\\\\{b}", "a\\{b"}));

// Each input comes back unchanged. The cases are an extra or a missing closing brace, an
// upper-case header, no header at all, and a closing brace hidden by its own escape, which leaves
// the group unbalanced.
INSTANTIATE_TEST_SUITE_P(NotRtf, RtfToPlainTextTest, ::testing::Values(
    RtfCase{"Unbalanced", "{\\rtf1 a}}", "{\\rtf1 a}}"},
    RtfCase{"NeverClosed", "{\\rtf1 a", "{\\rtf1 a"},
    RtfCase{"WrongCase", "{\\RTF1 a}", "{\\RTF1 a}"},
    RtfCase{"PlainText", "hello\r\n", "hello\r\n"},
    RtfCase{"EscapedBraceHidesFromBalance", "{\\rtf1 \\}", "{\\rtf1 \\}"},
    RtfCase{"Empty", "", ""}));

// Balanced texts whose last construct is cut off by the closing brace or the end.
INSTANTIATE_TEST_SUITE_P(CutOff, RtfToPlainTextTest, ::testing::Values(
    RtfCase{"HexEscapeTakesTheBrace", "{\\rtf1 a\\'e}", std::string("a\xDF")},
    RtfCase{"HexEscapeWithoutDigits", "{\\rtf1 a\\'}", std::string("a\xFF")},
    RtfCase{"ControlWordAtEnd", "{\\rtf1 a\\par}", "a\r\n"},
    RtfCase{"ParameterSignOnly", "{\\rtf1 a\\u-}", "a"},
    RtfCase{"StarAtEnd", "{\\rtf1 a{\\*}b}", "ab"},
    RtfCase{"DestinationWithEscapedBackslashBeforeBrace", "{\\rtf1 {\\*\\\\}b}", "b"},
    RtfCase{"GroupAfterControlWordEndsTheText", "{\\rtf1 \\f{\\x}}", ""}));

TEST(RtfTextTest, ParsingStopsAtTheEndOfACutOffWorkingCopy)
{
    // Each cut ends mid-construct without a closing brace. ParseRtfGroup is called directly, so no
    // balance check runs first. The position may pass the string's size, but by at most three
    // bytes.
    const std::string cuts[] = {"{a\\", "{a\\'", "{a\\'e", "{a\\par", "{a\\u12", "{a\\*{", "{a{b", "{\\f{x"};
    // The s suffix keeps the embedded zero byte in the second expectation; a plain literal would
    // stop at it.
    const std::string expected[] = {"a", "a\0"s, "a\x0E", "a\r\n", "a\x0C", "a", "ab", ""};
    for (size_t i = 0; i < std::size(cuts); ++i) {
        size_t position = 0;
        EXPECT_EQ(ParseRtfGroup(cuts[i], position), expected[i]) << cuts[i];
        EXPECT_LE(position, cuts[i].size() + 3) << cuts[i];
    }
}

TEST(RtfTextTest, GroupsBeyondTheNestingLimitAreDropped)
{
    // Nesting is counted with the top group included. Here the top group plus kMaxRtfNesting - 1
    // braces reaches exactly the limit, and the inner text is kept.
    const std::string within = "{\\rtf1 " + std::string(kMaxRtfNesting - 1, '{') + "deep" +
                               std::string(kMaxRtfNesting - 1, '}') + "x}";
    EXPECT_EQ(RtfToPlainText(within), "deepx");
    // One level more than the limit drops the whole inner group. That group holds an escaped
    // brace, a hex escape and a star, and none of them may close it early. Only the text outside,
    // before and after, survives.
    const std::string beyond = "{\\rtf1 a" + std::string(kMaxRtfNesting, '{') + "deep\\}\\'7d\\*}" +
                               std::string(kMaxRtfNesting - 1, '}') + "b}";
    EXPECT_EQ(RtfToPlainText(beyond), "ab");
    // A million nesting levels must still finish and keep only the top group's text.
    const std::string huge = "{\\rtf1 " + std::string(1000000, '{') + std::string(1000000, '}') + "z}";
    EXPECT_EQ(RtfToPlainText(huge), "z");
}

TEST(RtfTextTest, ArbitraryInputStaysInsideTheText)
{
    // Braces, backslashes, escape characters, digits and line breaks are mixed with ordinary
    // letters, so short random strings often hit escapes, cut-offs and unbalanced braces. The
    // fixed seed makes every run draw the same strings.
    constexpr std::string_view kAlphabet = "{}\\'*~-09aefu;? \r\n";
    std::mt19937 random(2026);
    for (int round = 0; round < 20000; ++round) {
        // Odd rounds start with part of a header and even rounds with a bare brace, so the draws
        // cover both kinds of prefix.
        std::string text = round % 2 ? "{\\rtf" : "{";
        const size_t length = random() % 48;
        for (size_t i = 0; i < length; ++i) {
            text += kAlphabet[random() % kAlphabet.size()];
        }
        const std::string plain = RtfToPlainText(text);
        // Twice the input size is a loose ceiling that would catch runaway output.
        EXPECT_LE(plain.size(), text.size() * 2) << text;
        size_t position = 0;
        ParseRtfGroup(text, position);
        EXPECT_LE(position, text.size() + 2) << text;
    }
}

// Line breaks of the source vanish from the working copy, as the LineBreaksOfTheSourceVanish case
// above shows through the full conversion.
TEST(RtfTextTest, BalanceCheckFillsTheWorkingCopyWithoutLineBreaks)
{
    std::string working;
    // The escaped brace does not count, so only the opening brace is open and the text is
    // unbalanced.
    EXPECT_FALSE(IsBalancedRtf("{\\rtf1\r\n a\\}", working));
    // An escaped backslash ends its escape: the brace after it closes the group.
    EXPECT_TRUE(IsBalancedRtf("{\\rtf1\r\n a\\\\}", working));
    EXPECT_TRUE(IsBalancedRtf("{\\rtf1\r\n a}", working));
    EXPECT_EQ(working, "{\\rtf1 a}");
}

TEST(RtfTextTest, DestinationSkipTogglesOnBackslashes)
{
    // Each call starts on the star. In the first text, the two backslashes form one escape, and
    // the scan stops at the brace at index 4. In the second, the escaped brace at index 3 is
    // skipped, and the real brace at index 5 ends the scan. In the third, a lone opening brace
    // runs to the end, size 3.
    size_t position = 1;
    SkipRtfDestination("\\*\\\\}rest", position);
    EXPECT_EQ(position, 4u);
    position = 1;
    SkipRtfDestination("\\*\\}x}", position);
    EXPECT_EQ(position, 5u);
    position = 1;
    SkipRtfDestination("\\*{", position);
    EXPECT_EQ(position, 3u);
}

TEST(RtfTextTest, HexDigitsAreLowerCaseOnly)
{
    // Only lower-case letters count as hex digits. An upper-case pair gives a value outside
    // 0..255, here -16, whose low byte 0xF0 is what the converter emits for \'E0. Empty input
    // yields zero.
    EXPECT_EQ(HexToInt("e0"), 224);
    EXPECT_EQ(HexToInt("E0"), -16);
    EXPECT_EQ(uint8_t(HexToInt("E0")), 0xF0);
    EXPECT_EQ(HexToInt(""), 0);
    EXPECT_EQ(HexToInt("ff"), 255);
}

}  // namespace
