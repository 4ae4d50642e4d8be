#pragma once

#include "direct/PeerRecord.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <unordered_map>

// The contacts whose direct-connection data the service announced, found by UIN in constant
// time and bounded: a server, or anyone on its path, may announce any number of strangers, so
// once Capacity records are held the one announced longest ago makes room for the next. A
// record stays at the same address for as long as it is held.
class TPeerTable {
public:
    explicit TPeerTable(std::size_t Capacity);
    TPeerTable(const TPeerTable&) = delete;
    TPeerTable& operator=(const TPeerTable&) = delete;

    // The record of UIN, now the most recently announced; a new one (all fields but UIN at their
    // defaults) when there was none. Forgetting is called with the record about to make room
    // for it, before it goes.
    TPeerRecord& Announce(uint32_t UIN, const std::function<void(TPeerRecord&)>& Forgetting);
    TPeerRecord* Find(uint32_t UIN);
    void Erase(uint32_t UIN);
    std::size_t Size() const { return byUin.size(); }

private:
    const std::size_t capacity;
    std::list<TPeerRecord> byAge;  // the oldest announcement first
    std::unordered_map<uint32_t, std::list<TPeerRecord>::iterator> byUin;
};
