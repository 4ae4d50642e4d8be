#pragma once

#include <cstdint>
#include <string>

// English names for the numeric codes of user-information replies. An unknown code gives the
// empty text.

std::string CountryName(uint16_t code);
std::string LanguageName(uint8_t code);
std::string OccupationName(uint16_t code);
std::string InterestName(uint16_t code);
std::string AffiliationName(uint16_t code);
std::string PastName(uint16_t code);
