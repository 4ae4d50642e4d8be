/*
 * Tests error texts by language. ErrorTextTable, indexed by language, and ErrorText must give the
 * same bytes for numbers 1 to 25, each in its language's single-byte encoding. Numbers outside
 * that range, and language value 5, give the empty text. HttpHeaderTooLongText is checked the same
 * way for each language.
 */
#include "common/ICQLang.h"

#include <gtest/gtest.h>

namespace {

struct TextCase {
    TICQLangType language;
    int number;
    std::string expected;
};

class ErrorTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(ErrorTextTest, GivesTheLanguagesBytes)
{
    // The table and the function are both checked against the same bytes.
    EXPECT_EQ(ErrorTextTable[GetParam().language].Text(GetParam().number), GetParam().expected);
    EXPECT_EQ(ErrorText(GetParam().language, GetParam().number), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ErrorTextTest, ::testing::Values(
    TextCase{LANG_EN, 1, "Length of incoming packet exceeds maximum supported by protocol"},
    TextCase{LANG_EN, 12, "Could not connect"},
    TextCase{LANG_EN, 25, "Dat version not supported"},
    TextCase{LANG_RU, 6, "\xCD\xE5\xE2\xE5\xF0\xED\xFB\xE9 \xEF\xE0\xF0\xEE\xEB\xFC"},
    // two lines separated by LF CR, a blank before the final full stop
    TextCase{LANG_RU, 7, "\xC2\xF5\xEE\xE4 \xE2 \xF1\xE5\xF2\xFC ICQ \xEF\xF0\xEE\xE8\xF1\xF5\xEE\xE4\xE8\xF2 "
                         "\xF1\xEB\xE8\xF8\xEA\xEE\xEC \xF7\xE0\xF1\xF2\xEE,\n\r\xEF\xEE\xE4\xEE\xE6\xE4\xE8\xF2\xE5 "
                         "10 \xEC\xE8\xED\xF3\xF2 ."},
    TextCase{LANG_RU, 19, "HTTP \xEF\xF0\xEE\xEA\xF1\xE8 \xE2\xE5\xF0\xED\xF3\xEB\xE0 \xED\xE5\xE2\xE5\xF0\xED\xFB\xE9 "
                          "\xF1\xF2\xE0\xF2\xF3\xF1: "},
    TextCase{LANG_HU, 9, "Id\xF5t\xFAll\xE9p\xE9si hiba, kapcsol\xF3\x64\xE1s k\xF6zben"},
    TextCase{LANG_HU, 6, "Hib\xE1s jelsz\xF3"},
    TextCase{LANG_NO, 3, "Mottok en \xF8\x64\x65lagt datapakke"},
    TextCase{LANG_NO, 24, "Kan ikke \xE5pne databasefiler"},
    TextCase{LANG_DE, 19, "Http Proxy gab einen fehlerhaften Status zur\xFC\x63k: "},
    TextCase{LANG_DE, 20, "Http Proxy Puffer \xFC\x62\x65rlauf"}));

TEST(ErrorTextTest, NumbersOutsideTheTableGiveTheEmptyTextInEveryLanguage)
{
    for (TICQLangType language : {LANG_EN, LANG_RU, LANG_HU, LANG_NO, LANG_DE}) {
        // 0 and 26 lie just outside 1 to 25, and -1 and 1000 lie far outside.
        for (int number : {0, 26, -1, 1000}) {
            EXPECT_EQ(ErrorText(language, number), "") << language << " " << number;
        }
        for (int number = 1; number <= 25; ++number) {
            EXPECT_NE(ErrorText(language, number), "") << language << " " << number;
        }
    }
    // Language value 5 must give the empty text, as an out-of-range number does.
    EXPECT_EQ(ErrorText(TICQLangType(5), 1), "");
}

}  // namespace

namespace {

TEST(ErrorTextTest, HeaderTooLongHasATextInEveryLanguageAndCodePage)
{
    EXPECT_EQ(HttpHeaderTooLongText(LANG_EN), "Http proxy returned a header that is too long");
    EXPECT_EQ(HttpHeaderTooLongText(LANG_RU),
              "HTTP \xEF\xF0\xEE\xEA\xF1\xE8 \xE2\xE5\xF0\xED\xF3\xEB\xE0 \xF1\xEB\xE8\xF8\xEA\xEE\xEC "
              "\xE4\xEB\xE8\xED\xED\xFB\xE9 \xE7\xE0\xE3\xEE\xEB\xEE\xE2\xEE\xEA");
    // As above, the c after \xE9 is written as \x63 so the escape ends where it should.
    EXPECT_EQ(HttpHeaderTooLongText(LANG_HU), "A Http proxy t\xFAl hossz\xFA fejl\xE9\x63\x65t adott vissza");
    EXPECT_EQ(HttpHeaderTooLongText(LANG_NO), "Http proxy returnerte en for lang header");
    EXPECT_EQ(HttpHeaderTooLongText(LANG_DE), "Http Proxy gab einen zu langen Header zur\xFC\x63k");
    EXPECT_EQ(HttpHeaderTooLongText(TICQLangType(5)), "");
}

}  // namespace
