#pragma once

#include <cstdint>
#include <string>

// A user's profile as the information service keeps it, in the two parts that SetGeneralInfo and
// SetMoreInfo send and that a full-information reply brings back. The entries of the
// user-information tables (the country, the languages) go out as codes and come back as names,
// so each part takes the type of its entries: a code when sent, a name when received.

template <typename Entry>
struct TGeneralProfile {
    std::string NickName, FirstName, LastName, Email, City, State, Phone, Fax, Street, Cellular, Zip;
    Entry Country{};
    uint8_t TimeZone = 0;
    bool PublishEmail = false;
};

template <typename Entry>
struct TMoreProfile {
    uint16_t Age = 0;
    uint8_t Gender = 0;
    std::string HomePage;
    uint16_t BirthYear = 0;
    uint8_t BirthMonth = 0;
    uint8_t BirthDay = 0;
    Entry Lang1{}, Lang2{}, Lang3{};
};
