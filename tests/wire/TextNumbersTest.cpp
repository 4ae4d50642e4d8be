/*
 * Checks that TextToInt64 reads numbers leniently and that Int64ToText prints values back, using a
 * parameterized table of text inputs with their expected results.
 */
#include "wire/TextNumbers.h"

#include <gtest/gtest.h>

namespace {

struct TextCase {
    const char* text;
    int64_t value;
};

class TextToInt64Test : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextToInt64Test, ReadsLeniently)
{
    EXPECT_EQ(TextToInt64(GetParam().text), GetParam().value);
}

// Reading stops at the first character that is not a digit ("5abc" gives 5, "1 2" gives 1).
// Leading spaces are skipped, but a tab gives 0. "$", "x" and "0x"/"0X" introduce hex, and a sign
// may come first.
INSTANTIATE_TEST_SUITE_P(Cases, TextToInt64Test, ::testing::Values(
    TextCase{"4", 4}, TextCase{"", 0}, TextCase{"abc", 0}, TextCase{"5abc", 5}, TextCase{"12a", 12},
    TextCase{"   42", 42}, TextCase{"-3", -3}, TextCase{"+7", 7}, TextCase{"0", 0},
    TextCase{"$ff", 255}, TextCase{"x1F", 31}, TextCase{"0x10", 16}, TextCase{"0X10", 16},
    TextCase{"-0x10", -16}, TextCase{"3000000000", 3000000000LL},
    TextCase{"9223372036854775807", INT64_MAX},
    TextCase{"92233720368547758079", INT64_MAX},  // stops before the digit that would overflow
    TextCase{"-9223372036854775808", INT64_MIN}, TextCase{"1 2", 1}, TextCase{"\t5", 0}));

// A value taken from a uint32_t above the 32-bit signed range must print as its full positive
// decimal.
TEST(Int64ToTextTest, PrintsUinsAboveTheSignedRangeUnsigned)
{
    EXPECT_EQ(Int64ToText(int64_t(uint32_t(4000000000u))), "4000000000");
    EXPECT_EQ(Int64ToText(-5), "-5");
    EXPECT_EQ(Int64ToText(0), "0");
}

}  // namespace
