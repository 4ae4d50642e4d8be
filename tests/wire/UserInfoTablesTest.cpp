/*
 * Checks the user-info name lookups (country, language, occupation, interest, affiliation, past)
 * for known codes, for codes that map to an "Unknown" entry, and for codes with no entry, which
 * must give an empty string. A single parameterized suite drives them all through a common
 * function-pointer signature.
 */
#include "wire/UserInfoTables.h"

#include <gtest/gtest.h>

namespace {

// Holding the lookup as a function pointer lets one suite cover every table that maps a 16-bit
// code to a name.
struct NameCase {
    std::string (*lookup)(uint16_t);
    uint16_t code;
    const char* expected;
};

// LanguageName takes a uint8_t, so this wrapper narrows the code to fit the common signature.
// Every language case here is at most 255, so none wraps.
std::string LanguageByWideCode(uint16_t code)
{
    return LanguageName(uint8_t(code));
}

class UserInfoNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(UserInfoNameTest, FindsTheNameOrNothing)
{
    EXPECT_EQ(GetParam().lookup(GetParam().code), GetParam().expected);
}

// An empty result means the code is absent from the table. "Unknown" is a real entry (country
// 9999, language 255). Gaps inside a range also give empty: interests cover 100 to 150, while
// affiliation 219 and past 307 have no name.
INSTANTIATE_TEST_SUITE_P(Cases, UserInfoNameTest, ::testing::Values(
    NameCase{CountryName, 1, "USA"}, NameCase{CountryName, 7, "Russia"}, NameCase{CountryName, 9999, "Unknown"},
    NameCase{CountryName, 389, "F.Y.R.O.M. (Former Yugoslav Republic of Macedonia)"},
    NameCase{CountryName, 691, "Micronesia, Federated States of"}, NameCase{CountryName, 6722, "Norfolk Island"},
    NameCase{CountryName, 0, ""}, NameCase{CountryName, 19, ""}, NameCase{CountryName, 65535, ""},
    NameCase{LanguageByWideCode, 1, "Arabic"}, NameCase{LanguageByWideCode, 38, "Russian"},
    NameCase{LanguageByWideCode, 72, "Belorussian"}, NameCase{LanguageByWideCode, 255, "Unknown"},
    NameCase{LanguageByWideCode, 0, ""}, NameCase{LanguageByWideCode, 73, ""},
    NameCase{OccupationName, 1, "Academic"}, NameCase{OccupationName, 13, "ICQ - Providing Help"},
    NameCase{OccupationName, 17, "Medical/Health"}, NameCase{OccupationName, 0, ""},
    NameCase{OccupationName, 18, ""}, NameCase{OccupationName, 65535, ""},
    NameCase{InterestName, 100, "Art"}, NameCase{InterestName, 134, "60's"},
    NameCase{InterestName, 150, "Home automation"}, NameCase{InterestName, 99, ""}, NameCase{InterestName, 151, ""},
    NameCase{InterestName, 0, ""},
    NameCase{AffiliationName, 200, "Alumni Org."}, NameCase{AffiliationName, 299, "Other"},
    NameCase{AffiliationName, 219, ""},
    NameCase{PastName, 300, "Elementary School"}, NameCase{PastName, 399, "Other"}, NameCase{PastName, 307, ""}));

}  // namespace
