/*
 * Tests StrictTextToInt, which takes the whole text as a 32-bit signed number or refuses it. It
 * allows leading blanks and one sign, then decimal digits or hexadecimal ones after "$", "x", "X"
 * or "0x". Hexadecimal keeps the bit pattern, so $FFFFFFFF gives -1. Decimal outside the int32
 * range, nine hexadecimal digits, trailing blanks or any other character are refused.
 */
#include "bot/StrictInteger.h"

#include <gtest/gtest.h>

namespace {

TEST(StrictInteger, AcceptsWholeDecimalAndHexadecimalNumbers)
{
    const struct {
        const char* text;
        int32_t value;
    } cases[] = {
        {"123456", 123456},       {"  42", 42},          {"+7", 7},
        {"-2147483648", INT32_MIN}, {"2147483647", INT32_MAX}, {"70000", 70000},
        {"$ff", 255},             {"x10", 16},           {"X1F", 31},
        {"0x7FFFFFFF", INT32_MAX}, {"$FFFFFFFF", -1},    {"-$10", -16},
        {"0", 0},                 {"007", 7},
    };
    for (const auto& good : cases) {
        EXPECT_EQ(StrictTextToInt(good.text), good.value) << good.text;
    }
}

TEST(StrictInteger, RefusesEverythingElse)
{
    for (const char* bad : {"", " ", "-", "$", "0x", "12a", "12 ", "2147483648", "-2147483649", "$123456789",
                            "1.5", "--1", "0x-1", "abc", "99999999999999999999"}) {
        EXPECT_FALSE(StrictTextToInt(bad)) << '"' << bad << '"';
    }
}

}  // namespace
