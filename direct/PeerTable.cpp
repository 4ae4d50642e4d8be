/*
 * Keeps records in a list ordered by announcement, with a map from UIN to list iterator. Splicing
 * moves a record to the newest end without copying it, so references stay valid until Erase or
 * eviction.
 */
#include "direct/PeerTable.h"

TPeerTable::TPeerTable(std::size_t Capacity) : capacity(Capacity) {}

TPeerRecord& TPeerTable::Announce(uint32_t UIN, const std::function<void(TPeerRecord&)>& Forgetting)
{
    if (const auto found = byUin.find(UIN); found != byUin.end()) {
        byAge.splice(byAge.end(), byAge, found->second);
        return *found->second;
    }
    if (byUin.size() >= capacity && !byAge.empty()) {
        // Forgetting runs before Erase, so the callback still sees the record's fields.
        Forgetting(byAge.front());
        Erase(byAge.front().UIN);
    }
    TPeerRecord& record = byAge.emplace_back();
    record.UIN = UIN;
    byUin.emplace(UIN, std::prev(byAge.end()));
    return record;
}

TPeerRecord* TPeerTable::Find(uint32_t UIN)
{
    const auto found = byUin.find(UIN);
    return found == byUin.end() ? nullptr : &*found->second;
}

void TPeerTable::Erase(uint32_t UIN)
{
    const auto found = byUin.find(UIN);
    if (found == byUin.end())
        return;
    byAge.erase(found->second);
    byUin.erase(found);
}
