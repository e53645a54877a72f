#include <cstdint>
#include <random>
#include <unordered_map>
#include <vector>

#include <gtest/gtest.h>

#include "asm/AsmNodeKeys.h"

namespace
{

const AsmNode* FakeNodeAddress(uint64_t n)
{
    // Node-like addresses: aligned, close together, never dereferenced.
    return reinterpret_cast<const AsmNode*>(static_cast<uintptr_t>(0x10000 + n * 0x4d0));
}

// Inserts, finds and erases in a random mix, growing and shrinking the
// table, answered as a standard map answers them: an erase that moves later
// entries up (also across the end of the table) must keep each of them found.
TEST(AsmNodeKeysTest, AnswersAsAMapDoesThroughGrowthAndErasure)
{
    AsmNodeKeys keys;
    std::unordered_map<const AsmNode*, uint64_t> expected;
    std::mt19937 random(7);
    for (int round = 0; round < 20000; ++round)
    {
        const AsmNode* node = FakeNodeAddress(random() % 3000);
        const int what = static_cast<int>(random() % 3);
        if (what == 0)
        {
            const uint64_t key = static_cast<uint64_t>(round);
            EXPECT_EQ(keys.Insert(node, key), expected.emplace(node, key).second);
        }
        else if (what == 1)
        {
            keys.Erase(node);
            expected.erase(node);
        }
        const uint64_t* found = keys.Find(node);
        const auto it = expected.find(node);
        ASSERT_EQ(found != nullptr, it != expected.end()) << round;
        if (found != nullptr)
        {
            EXPECT_EQ(*found, it->second);
        }
        if (round % 1000 == 0)
        {
            for (const auto& [each, key] : expected)
            {
                ASSERT_TRUE(keys.Find(each) != nullptr && *keys.Find(each) == key) << round;
            }
        }
    }
    EXPECT_EQ(keys.Size(), expected.size());
    keys.Clear();
    EXPECT_EQ(keys.Find(FakeNodeAddress(1)), nullptr);
    keys.Erase(FakeNodeAddress(1));
    EXPECT_EQ(keys.Size(), 0u);
    keys.Reserve(100);
    EXPECT_TRUE(keys.Insert(FakeNodeAddress(1), 5));
    EXPECT_FALSE(keys.Insert(FakeNodeAddress(1), 6));
    EXPECT_EQ(*keys.Find(FakeNodeAddress(1)), 5u);
    EXPECT_EQ(keys.Find(nullptr), nullptr);
}

} // namespace
