#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The pure decoder of the server's rate classes: its rate information (SNAC 1,7: the classes with
// their levels, and which SNACs belong to which class) and its rate change notices (SNAC 1,10: what
// happened, and one class). Bytes in, a record out, no client, no clock. `Snac` holds the whole SNAC,
// header included, `Length` bytes of it and nothing beyond is read; a SNAC whose flags announce a
// leading block has it skipped. A SNAC that does not fit its layout gives a record with no classes
// and `DropReason` saying why.

// One rate class as the server counts it: levels fall with SNACs sent close together and rise with
// pauses (see RateLimiter); below the limit level the server refuses SNACs of the class, below the
// disconnect level it ends the session.
struct TRateClass {
    uint16_t Id = 0;
    uint32_t WindowSize = 0;
    uint32_t ClearLevel = 0;
    uint32_t AlertLevel = 0;
    uint32_t LimitLevel = 0;
    uint32_t DisconnectLevel = 0;
    uint32_t CurrentLevel = 0;
    uint32_t MaxLevel = 0;
    uint32_t LastTime = 0;  // milliseconds since the class's last SNAC; 0 where the layout has none
    uint8_t State = 0;
};

struct TRateMember {
    uint32_t Snac = 0;  // a SnacId
    uint16_t ClassId = 0;
};

struct TRateInfo {
    std::vector<TRateClass> Classes;
    std::vector<TRateMember> Members;
    const char* DropReason = nullptr;
};

struct TRateChange {
    uint16_t Code = 0;  // RateChangeParameters, ...Warning, ...Limit or ...Clear
    TRateClass Class;
    const char* DropReason = nullptr;
};

// The class records come in one of two layouts, with or without the time and state: the one after
// which one member list per class follows, each naming an announced class, ending where the SNAC
// ends, is taken.
TRateInfo DecodeRateInfo(const uint8_t* Snac, std::size_t Length);
// The class record is taken in the longer layout when the SNAC holds it, else in the shorter.
TRateChange DecodeRateChange(const uint8_t* Snac, std::size_t Length);
