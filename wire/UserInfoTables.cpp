/*
 * Maps the numeric codes of user-information replies to English names through fixed code-and-name
 * tables, one per kind of field. Each public function picks its table and a lookup method.
 * Countries, languages, affiliations and past backgrounds are searched row by row because their
 * codes have gaps. Occupations and interests are indexed directly because their codes run without
 * gaps from the first row. Every lookup returns the empty string for a code no row matches, and
 * since the tables are constant, calls need no order and share no changing state.
 */
#include "wire/UserInfoTables.h"

#include <array>

namespace {

// One table row; every table uses this shape so the two lookup templates work on any of them.
struct InfoRow {
    // Sixteen bits hold the four-digit country codes such as 6722; language codes arriving as
    // uint8_t are compared after promotion.
    uint16_t code;
    // Points at a string literal with static lifetime; lookups copy it into the returned
    // std::string.
    const char* name;
};

// Codes are not contiguous (98 is followed by 101, and the last rows jump to four digits), so this
// table is only searched with FindName. Code 9999 returns the name "Unknown" rather than the empty
// string that a code with no row gives.
constexpr std::array<InfoRow, 243> kCountries = {{
    {1, "USA"}, {7, "Russia"}, {20, "Egypt"}, {27, "South Africa"}, {30, "Greece"}, {31, "Netherlands"},
    {32, "Belgium"}, {33, "France"}, {34, "Spain"}, {36, "Hungary"}, {39, "Italy"}, {40, "Romania"},
    {41, "Switzerland"}, {42, "Czech Republic"}, {43, "Austria"}, {44, "United Kingdom"}, {45, "Denmark"},
    {46, "Sweden"}, {47, "Norway"}, {48, "Poland"}, {49, "Germany"}, {51, "Peru"}, {52, "Mexico"},
    {53, "Cuba"}, {54, "Argentina"}, {55, "Brazil"}, {56, "Chile"}, {57, "Colombia"}, {58, "Venezuela"},
    {60, "Malaysia"}, {61, "Australia"}, {62, "Indonesia"}, {63, "Philippines"}, {64, "New Zealand"},
    {65, "Singapore"}, {66, "Thailand"}, {81, "Japan"}, {82, "Korea (Republic of)"}, {84, "Vietnam"},
    {86, "China"}, {90, "Turkey"}, {91, "India"}, {92, "Pakistan"}, {93, "Afghanistan"}, {94, "Sri Lanka"},
    {95, "Myanmar"}, {98, "Iran"}, {101, "Anguilla"}, {102, "Antigua"}, {103, "Bahamas"}, {104, "Barbados"},
    {105, "Bermuda"}, {106, "British Virgin Islands"}, {107, "Canada"}, {108, "Cayman Islands"},
    {109, "Dominica"}, {110, "Dominican Republic"}, {111, "Grenada"}, {112, "Jamaica"}, {113, "Montserrat"},
    {114, "Nevis"}, {115, "St. Kitts"}, {116, "St. Vincent and the Grenadines"}, {117, "Trinidad and Tobago"},
    {118, "Turks and Caicos Islands"}, {120, "Barbuda"}, {121, "Puerto Rico"}, {122, "Saint Lucia"},
    {123, "United States Virgin Islands"}, {212, "Morocco"}, {213, "Algeria"}, {216, "Tunisia"},
    {218, "Libya"}, {220, "Gambia"}, {221, "Senegal Republic"}, {222, "Mauritania"}, {223, "Mali"},
    {224, "Guinea"}, {225, "Ivory Coast"}, {226, "Burkina Faso"}, {227, "Niger"}, {228, "Togo"},
    {229, "Benin"}, {230, "Mauritius"}, {231, "Liberia"}, {232, "Sierra Leone"}, {233, "Ghana"},
    {234, "Nigeria"}, {235, "Chad"}, {236, "Central African Republic"}, {237, "Cameroon"},
    {238, "Cape Verde Islands"}, {239, "Sao Tome and Principe"}, {240, "Equatorial Guinea"}, {241, "Gabon"},
    {242, "Congo"}, {243, "Dem. Rep. of the Congo"}, {244, "Angola"}, {245, "Guinea-Bissau"},
    {246, "Diego Garcia"}, {247, "Ascension Island"}, {248, "Seychelle Islands"}, {249, "Sudan"},
    {250, "Rwanda"}, {251, "Ethiopia"}, {252, "Somalia"}, {253, "Djibouti"}, {254, "Kenya"},
    {255, "Tanzania"}, {256, "Uganda"}, {257, "Burundi"}, {258, "Mozambique"}, {260, "Zambia"},
    {261, "Madagascar"}, {262, "Reunion Island"}, {263, "Zimbabwe"}, {264, "Namibia"}, {265, "Malawi"},
    {266, "Lesotho"}, {267, "Botswana"}, {268, "Swaziland"}, {269, "Mayotte Island"}, {290, "St. Helena"},
    {291, "Eritrea"}, {297, "Aruba"}, {298, "Faeroe Islands"}, {299, "Greenland"}, {350, "Gibraltar"},
    {351, "Portugal"}, {352, "Luxembourg"}, {353, "Ireland"}, {354, "Iceland"}, {355, "Albania"},
    {356, "Malta"}, {357, "Cyprus"}, {358, "Finland"}, {359, "Bulgaria"}, {370, "Lithuania"}, {371, "Latvia"},
    {372, "Estonia"}, {373, "Moldova"}, {374, "Armenia"}, {375, "Belarus"}, {376, "Andorra"}, {377, "Monaco"},
    {378, "San Marino"}, {379, "Vatican City"}, {380, "Ukraine"}, {381, "Yugoslavia"}, {385, "Croatia"},
    {386, "Slovenia"}, {387, "Bosnia and Herzegovina"},
    {389, "F.Y.R.O.M. (Former Yugoslav Republic of Macedonia)"}, {500, "Falkland Islands"}, {501, "Belize"},
    {502, "Guatemala"}, {503, "El Salvador"}, {504, "Honduras"}, {505, "Nicaragua"}, {506, "Costa Rica"},
    {507, "Panama"}, {508, "St. Pierre and Miquelon"}, {509, "Haiti"}, {590, "Guadeloupe"}, {591, "Bolivia"},
    {592, "Guyana"}, {593, "Ecuador"}, {594, "French Guiana"}, {595, "Paraguay"}, {596, "Martinique"},
    {597, "Suriname"}, {598, "Uruguay"}, {599, "Netherlands Antilles"}, {670, "Saipan Island"}, {671, "Guam"},
    {672, "Christmas Island"}, {673, "Brunei"}, {674, "Nauru"}, {675, "Papua New Guinea"}, {676, "Tonga"},
    {677, "Solomon Islands"}, {678, "Vanuatu"}, {679, "Fiji Islands"}, {680, "Palau"},
    {681, "Wallis and Futuna Islands"}, {682, "Cook Islands"}, {683, "Niue"}, {684, "American Samoa"},
    {685, "Western Samoa"}, {686, "Kiribati Republic"}, {687, "New Caledonia"}, {688, "Tuvalu"},
    {689, "French Polynesia"}, {690, "Tokelau"}, {691, "Micronesia, Federated States of"},
    {692, "Marshall Islands"}, {705, "Kazakhstan"}, {706, "Kyrgyz Republic"}, {708, "Tajikistan"},
    {709, "Turkmenistan"}, {711, "Uzbekistan"}, {800, "International Freephone Service"},
    {850, "Korea (North)"}, {852, "Hong Kong"}, {853, "Macau"}, {855, "Cambodia"}, {856, "Laos"},
    {870, "INMARSAT"}, {871, "INMARSAT (Atlantic-East)"}, {872, "INMARSAT (Pacific)"},
    {873, "INMARSAT (Indian)"}, {874, "INMARSAT (Atlantic-West)"}, {880, "Bangladesh"},
    {886, "Taiwan, Republic of China"}, {960, "Maldives"}, {961, "Lebanon"}, {962, "Jordan"}, {963, "Syria"},
    {964, "Iraq"}, {965, "Kuwait"}, {966, "Saudi Arabia"}, {967, "Yemen"}, {968, "Oman"},
    {971, "United Arab Emirates"}, {972, "Israel"}, {973, "Bahrain"}, {974, "Qatar"}, {975, "Bhutan"},
    {976, "Mongolia"}, {977, "Nepal"}, {994, "Azerbaijan"}, {995, "Georgia"}, {2691, "Comoros"},
    {4101, "Liechtenstein"}, {4201, "Slovak Republic"}, {5399, "Guantanamo Bay"}, {5901, "French Antilles"},
    {6101, "Cocos-Keeling Islands"}, {6701, "Rota Island"}, {6702, "Tinian Island"},
    {6721, "Australian Antarctic Territory"}, {6722, "Norfolk Island"}, {9999, "Unknown"},
}};

// Codes 1 through 72 run contiguously but the final row uses 255, so LanguageName searches instead
// of indexing; 255 yields "Unknown".
constexpr std::array<InfoRow, 73> kLanguages = {{
    {1, "Arabic"}, {2, "Bhojpuri"}, {3, "Bulgarian"}, {4, "Burmese"}, {5, "Cantonese"}, {6, "Catalan"},
    {7, "Chinese"}, {8, "Croatian"}, {9, "Czech"}, {10, "Danish"}, {11, "Dutch"}, {12, "English"},
    {13, "Esperanto"}, {14, "Estonian"}, {15, "Farci"}, {16, "Finnish"}, {17, "French"}, {18, "Gaelic"},
    {19, "German"}, {20, "Greek"}, {21, "Hebrew"}, {22, "Hindi"}, {23, "Hungarian"}, {24, "Icelandic"},
    {25, "Indonesian"}, {26, "Italian"}, {27, "Japanese"}, {28, "Khmer"}, {29, "Korean"}, {30, "Lao"},
    {31, "Latvian"}, {32, "Lithuanian"}, {33, "Malay"}, {34, "Norwegian"}, {35, "Polish"}, {36, "Portuguese"},
    {37, "Romanian"}, {38, "Russian"}, {39, "Serbo-Croatian"}, {40, "Slovak"}, {41, "Slovenian"},
    {42, "Somali"}, {43, "Spanish"}, {44, "Swahili"}, {45, "Swedish"}, {46, "Tagalog"}, {47, "Tatar"},
    {48, "Thai"}, {49, "Turkish"}, {50, "Ukrainian"}, {51, "Urdu"}, {52, "Vietnamese"}, {53, "Yiddish"},
    {54, "Yoruba"}, {55, "Afrikaans"}, {56, "Bosnian"}, {57, "Persian"}, {58, "Albanian"}, {59, "Armenian"},
    {60, "Punjabi"}, {61, "Chamorro"}, {62, "Mongolian"}, {63, "Mandarin"}, {64, "Taiwanese"},
    {65, "Macedonian"}, {66, "Sindhi"}, {67, "Welsh"}, {68, "Azerbaijani"}, {69, "Kurdish"}, {70, "Gujarati"},
    {71, "Tamil"}, {72, "Belorussian"}, {255, "Unknown"},
}};

// Must stay contiguous from 1 in row order, because NameAt subtracts the first code and indexes; a
// gap or reordered row would return wrong names without any error.
constexpr std::array<InfoRow, 17> kOccupations = {{
    {1, "Academic"}, {2, "Administrative"}, {3, "Art/Entertainment"}, {4, "College Student"},
    {5, "Computers"}, {6, "Community & Social"}, {7, "Education"}, {8, "Engineering"},
    {9, "Financial Services"}, {10, "Government"}, {11, "High School Student"}, {12, "Home"},
    {13, "ICQ - Providing Help"}, {14, "Law"}, {15, "Managerial"}, {16, "Manufacturing"},
    {17, "Medical/Health"},
}};

// Also indexed by NameAt, so codes must stay contiguous from 100 in row order; 113 maps to index
// 13, "Music". Its codes do not overlap the occupation codes, although some names repeat.
constexpr std::array<InfoRow, 51> kInterests = {{
    {100, "Art"}, {101, "Cars"}, {102, "Celebrity Fans"}, {103, "Collections"}, {104, "Computers"},
    {105, "Culture & Literature"}, {106, "Fitness"}, {107, "Games"}, {108, "Hobbies"},
    {109, "ICQ - Providing Help"}, {110, "Internet"}, {111, "Lifestyle"}, {112, "Movies/TV"}, {113, "Music"},
    {114, "Outdoor Activities"}, {115, "Parenting"}, {116, "Pets/Animals"}, {117, "Religion"},
    {118, "Science/Technology"}, {119, "Skills"}, {120, "Sports"}, {121, "Web Design"},
    {122, "Nature and Environment"}, {123, "News & Media"}, {124, "Government"}, {125, "Business & Economy"},
    {126, "Mystics"}, {127, "Travel"}, {128, "Astronomy"}, {129, "Space"}, {130, "Clothing"},
    {131, "Parties"}, {132, "Women"}, {133, "Social science"}, {134, "60's"}, {135, "70's"}, {136, "80's"},
    {137, "50's"}, {138, "Finance and corporate"}, {139, "Entertainment"}, {140, "Consumer electronics"},
    {141, "Retail stores"}, {142, "Health and beauty"}, {143, "Media"}, {144, "Household products"},
    {145, "Mail order catalog"}, {146, "Business services"}, {147, "Audio and visual"},
    {148, "Sporting and athletic"}, {149, "Publishing"}, {150, "Home automation"},
}};

// Ends with 299 after 218, a gap that rules out indexing.
constexpr std::array<InfoRow, 20> kAffiliations = {{
    {200, "Alumni Org."}, {201, "Charity Org."}, {202, "Club/Social Org."}, {203, "Community Org."},
    {204, "Cultural Org."}, {205, "Fan Clubs"}, {206, "Fraternity/Sorority"}, {207, "Hobbyists Org."},
    {208, "International Org."}, {209, "Nature and Environment Org."}, {210, "Professional Org."},
    {211, "Scientific/Technical Org."}, {212, "Self Improvement Group"}, {213, "Spiritual/Religious Org."},
    {214, "Sports Org."}, {215, "Support Org."}, {216, "Trade and Business Org."}, {217, "Union"},
    {218, "Volunteer Org."}, {299, "Other"},
}};

// Same pattern as the affiliations: 300 to 306, then 399 for "Other".
constexpr std::array<InfoRow, 8> kPasts = {{
    {300, "Elementary School"}, {301, "High School"}, {302, "College"}, {303, "University"},
    {304, "Military"}, {305, "Past Work Place"}, {306, "Past Organization"}, {399, "Other"},
}};
// Linear search that returns the name of the first row whose code equals the argument; it assumes
// nothing about order or gaps and costs at most N comparisons.
template <size_t N>
std::string FindName(const std::array<InfoRow, N>& rows, uint16_t code)
{
    for (const InfoRow& row : rows) {
        if (row.code == code) {
            // The first match wins, so if a code were listed twice the later row would never be
            // returned.
            return row.name;
        }
    }
    // The empty result is the only signal of an unknown code; nothing is thrown.
    return {};
}

// Occupation and interest codes are consecutive from the first one, so the code is the index.
template <size_t N>
std::string NameAt(const std::array<InfoRow, N>& rows, uint16_t code)
{
    // Takes the first row's code as the base, so the template serves tables starting at 1 or at
    // 100.
    const uint16_t first = rows.front().code;
    // Testing code >= first before subtracting keeps the difference non-negative, and the upper
    // test rejects codes past the last row. For occupations, code 5 gives index 4 ("Computers"),
    // while 18 gives 17, which is not below 17, and so the empty string.
    return code >= first && code - first < int(N) ? rows[code - first].name : std::string();
}

}  // namespace

std::string CountryName(uint16_t code)
{
    // The largest row code is 9999, well inside uint16_t.
    return FindName(kCountries, code);
}

std::string LanguageName(uint8_t code)
{
    // Every uint8_t value from 0 to 255 can be compared, including the "Unknown" row at 255.
    return FindName(kLanguages, code);
}

std::string OccupationName(uint16_t code)
{
    // Constant-time lookup, correct only while the occupation table stays gapless.
    return NameAt(kOccupations, code);
}

std::string InterestName(uint16_t code)
{
    // Codes below 100, such as occupation codes, give the empty string here.
    return NameAt(kInterests, code);
}

std::string AffiliationName(uint16_t code)
{
    // Searched linearly because of the jump from 218 to 299.
    return FindName(kAffiliations, code);
}

std::string PastName(uint16_t code)
{
    // Searched linearly because of the jump from 306 to 399.
    return FindName(kPasts, code);
}
