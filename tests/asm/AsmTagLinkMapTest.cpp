// The table of links by component tag, against a standard map: entries made,
// kept and dropped in any order, across growth and the table's wrap-around.

#include <cstdint>
#include <random>
#include <unordered_map>

#include <gtest/gtest.h>

#include "asm/AsmTagLinkMap.h"

namespace
{

AsmLink* FakeLink(uintptr_t n)
{
    return reinterpret_cast<AsmLink*>(n * 8 + 8);
}

TEST(AsmTagLinkMapTest, AgreesWithAStandardMapThroughInsertsAndErasures)
{
    AsmTagLinkMap map;
    std::unordered_map<int, AsmLink*> expected;
    std::mt19937 random(7);
    // Neighbouring tags as handed out, a few far apart, negative ones: erasing
    // every third shifts entries back over the holes, also past the table's end.
    std::uniform_int_distribution<int> far(INT32_MIN, INT32_MAX);
    for (int round = 0; round < 20000; ++round)
    {
        const int tag = round % 4 == 3 ? far(random) : round / 2 - 50;
        AsmLink* link = FakeLink(static_cast<uintptr_t>(round));
        const auto [entry, made] = map.TryEmplace(tag, link);
        const auto [reference, referenceMade] = expected.try_emplace(tag, link);
        ASSERT_EQ(made, referenceMade) << tag;
        ASSERT_EQ(*entry, reference->second) << tag;
        if (round % 3 == 0)
        {
            const int gone = round % 2 == 0 ? tag : tag - 7;
            const auto held = expected.find(gone);
            // Only the link it holds drops an entry.
            map.EraseIfLinkedTo(gone, FakeLink(1));
            if (held != expected.end())
            {
                map.EraseIfLinkedTo(gone, held->second);
                expected.erase(held);
            }
        }
    }
    ASSERT_EQ(map.size(), expected.size());
    for (const auto& [tag, link] : expected)
    {
        AsmLink* const* found = map.Find(tag);
        ASSERT_NE(found, nullptr) << tag;
        EXPECT_EQ(*found, link) << tag;
    }
    const auto sorted = map.SortedByTag();
    ASSERT_EQ(sorted.size(), expected.size());
    for (size_t i = 1; i < sorted.size(); ++i)
        EXPECT_LT(sorted[i - 1].first, sorted[i].first);
    for (int tag = -60; tag < 0; ++tag)
    {
        if (expected.count(tag) == 0)
        {
            EXPECT_EQ(map.Find(tag), nullptr) << tag;
        }
    }

    map.clear();
    EXPECT_EQ(map.size(), 0u);
    EXPECT_EQ(map.Find(1), nullptr);
    EXPECT_TRUE(map.TryEmplace(1, FakeLink(2)).second);
}

} // namespace
