/*
 * Tests TPeerTable, a table of peer records with a fixed capacity. Announce returns the record for
 * a UIN and makes it the newest. When the table is full it first drops the oldest record and
 * passes that record to the callback.
 */
#include "direct/PeerTable.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Builds the eviction callback, which records the UIN of each record the table forgets.
auto Forgotten(std::vector<uint32_t>& into)
{
    return [&into](TPeerRecord& record) { into.push_back(record.UIN); };
}

TEST(PeerTable, AnnouncingBeyondTheCapacityForgetsTheOneAnnouncedLongestAgo)
{
    TPeerTable table(3);
    std::vector<uint32_t> forgotten;
    for (uint32_t uin : {10, 20, 30})
        table.Announce(uin, Forgotten(forgotten)).Port = static_cast<uint16_t>(uin);
    TPeerRecord* twenty = table.Find(20);
    // Announcing 10 again makes it the newest without adding a record, so 20 and then 30 become
    // the oldest.
    table.Announce(10, Forgotten(forgotten));  // again: now the newest, nothing forgotten
    EXPECT_TRUE(forgotten.empty());
    table.Announce(40, Forgotten(forgotten));
    table.Announce(50, Forgotten(forgotten));
    EXPECT_EQ(forgotten, (std::vector<uint32_t>{20, 30}));
    EXPECT_EQ(table.Size(), 3u);
    EXPECT_EQ(table.Find(20), nullptr);
    ASSERT_NE(table.Find(10), nullptr);
    EXPECT_EQ(table.Find(10)->Port, 10);
    EXPECT_EQ(table.Find(50)->UIN, 50u);
    // The pointer was taken before 20 was forgotten and is only compared here, never dereferenced.
    EXPECT_NE(twenty, nullptr);
}

TEST(PeerTable, RecordsKeepTheirPlaceAndEraseFreesOne)
{
    TPeerTable table(2);
    std::vector<uint32_t> forgotten;
    TPeerRecord* first = &table.Announce(1, Forgotten(forgotten));
    table.Announce(2, Forgotten(forgotten));
    // Announcing an existing UIN returns the same record at the same address.
    EXPECT_EQ(&table.Announce(1, Forgotten(forgotten)), first);
    table.Erase(2);
    // Erasing a UIN that is not in the table changes nothing.
    table.Erase(7);
    table.Announce(3, Forgotten(forgotten));
    EXPECT_TRUE(forgotten.empty());
    EXPECT_EQ(table.Find(1), first);
    EXPECT_EQ(table.Size(), 2u);
}

}  // namespace
