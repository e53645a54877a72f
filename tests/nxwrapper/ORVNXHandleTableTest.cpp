/*
 * Compares a hash table keyed by pointers with a std::map that receives the same operations. A
 * long random run covers inserting, finding and erasing at two fill limits, and a second test
 * covers the null key and clearing. Keys are made-up addresses that serve only as values and are
 * not dereferenced.
 */
#include "nxwrapper/ORVNXHandleTable.h"

#include <cstdint>
#include <map>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace
{
// Multiplying by 16 gives distinct addresses with the alignment typical of heap objects. 0 would
// give null, which the table refuses as a key, so callers count from 1.
void* Handle(std::uintptr_t n)
{
    return reinterpret_cast<void*>(n * 16);
}

// The table holds exactly what the reference map holds.
void ExpectSame(const ORVNXHandleTable<int>& table, const std::map<void*, int>& reference)
{
    ASSERT_EQ(table.size(), reference.size());
    std::map<void*, int> walked;
    // A failed emplace means that the walk met the same key twice, which the size check alone
    // could miss.
    for (const auto& [key, value] : table)
        EXPECT_TRUE(walked.emplace(key, value).second);
    EXPECT_EQ(walked, reference);
    // The walk does not use lookup, so each key is also searched for: an entry can be stored and
    // still be unreachable by find.
    for (const auto& [key, value] : reference)
    {
        const auto found = table.find(key);
        ASSERT_NE(found, table.end());
        EXPECT_EQ(found->second, value);
    }
}
} // namespace

TEST(ORVNXHandleTableTest, InsertsFindsAndErasesLikeAMap)
{
    // Random inserts and erases over a small key range: long probe runs that
    // wrap around the end of the array and erasures inside them, in a table
    // of the default fill and in one filled to seven eighths.
    for (const unsigned fullEighths : {6u, 7u})
    {
        SCOPED_TRACE(fullEighths);
        ORVNXHandleTable<int> table(fullEighths);
        std::map<void*, int> reference;
        // The fixed seed repeats the same sequence on every run, so a failure can be reproduced.
        std::mt19937 random(53);
        for (int step = 0; step < 20000; ++step)
        {
            void* key = Handle(1 + random() % 3000);
            if (random() % 3 != 0)
            {
                const auto [slot, made] = table.try_emplace(key);
                EXPECT_EQ(made, reference.count(key) == 0);
                if (made)
                    slot->second = step;
                // Like try_emplace, this keeps the value of a key already present, so both sides
                // hold the step of the first insertion.
                reference.emplace(key, step);
            }
            else if (const auto found = table.find(key); found != table.end())
            {
                ASSERT_EQ(reference.erase(key), 1u);
                table.erase(found);
            }
            else
                EXPECT_EQ(reference.count(key), 0u);
            if (step % 1000 == 0)
                ExpectSame(table, reference);
        }
        ExpectSame(table, reference);
        // These keys lie above the range used, so the search must end without a match even in a
        // well-filled table.
        for (std::uintptr_t n = 3001; n < 3100; ++n)
            EXPECT_EQ(table.find(Handle(n)), table.end());
    }
}

TEST(ORVNXHandleTableTest, NullIsNoKeyAndClearEmpties)
{
    ORVNXHandleTable<int> table;
    EXPECT_EQ(table.find(nullptr), table.end());
    EXPECT_FALSE(table.try_emplace(nullptr).second);
    EXPECT_EQ(table.size(), 0u);
    for (std::uintptr_t n = 1; n <= 500; ++n)
        table.try_emplace(Handle(n)).first->second = static_cast<int>(n);
    EXPECT_EQ(table.find(nullptr), table.end());
    table.clear();
    EXPECT_EQ(table.size(), 0u);
    EXPECT_EQ(table.begin(), table.end());
    EXPECT_EQ(table.find(Handle(1)), table.end());
    // The table must be usable after clear, and none of the 500 old entries may reappear.
    table.try_emplace(Handle(7)).first->second = 7;
    ExpectSame(table, {{Handle(7), 7}});
}
