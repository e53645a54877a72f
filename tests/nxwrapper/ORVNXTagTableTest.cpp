#include "nxwrapper/ORVNXTagTable.h"

#include <cstdint>
#include <map>
#include <random>

#include <gtest/gtest.h>

class ORVNXObject;

namespace
{
ORVNXObject* Wrapper(std::uintptr_t n)
{
    return reinterpret_cast<ORVNXObject*>(n * 16);
}
} // namespace

TEST(ORVNXTagTableTest, PutsFindsAndErasesLikeAMap)
{
    // Random puts and conditional erases over consecutive tags and a few
    // negative ones, filled up to the growth limit: long runs that wrap
    // around the end of the array and erasures inside them.
    ORVNXTagTable<ORVNXObject> table;
    std::map<int, ORVNXObject*> reference;
    std::mt19937 random(53);
    for (int step = 1; step < 30000; ++step)
    {
        const int tag = static_cast<int>(random() % 3000) - 20;
        const auto known = reference.find(tag);
        ORVNXObject* before = known == reference.end() ? nullptr : known->second;
        if (random() % 3 != 0)
        {
            EXPECT_EQ(table.Put(tag, Wrapper(step)), before);
            reference[tag] = Wrapper(step);
        }
        else
        {
            // Only the wrapper the entry holds takes it out.
            EXPECT_FALSE(table.EraseIf(tag, Wrapper(step)));
            EXPECT_EQ(table.EraseIf(tag, before), before != nullptr);
            reference.erase(tag);
        }
        if (step % 1000 == 0)
        {
            ASSERT_EQ(table.size(), reference.size());
            for (int probe = -20; probe < 2980; ++probe)
            {
                const auto entry = reference.find(probe);
                EXPECT_EQ(table.Find(probe), entry == reference.end() ? nullptr : entry->second) << probe;
            }
        }
    }
    table.clear();
    EXPECT_EQ(table.size(), 0u);
    EXPECT_EQ(table.Find(5), nullptr);
    EXPECT_FALSE(table.EraseIf(5, Wrapper(1)));
    EXPECT_EQ(table.Put(5, Wrapper(1)), nullptr);
    EXPECT_EQ(table.Find(5), Wrapper(1));
}

TEST(ORVNXTagTableTest, AgreesWithAStandardMapForTagsFarApartAndListsEveryEntry)
{
    // Neighbouring tags as handed out, a few far apart, negative ones: erasing
    // every third shifts entries back over the holes, also past the table's end.
    ORVNXTagTable<ORVNXObject> table;
    std::map<int, ORVNXObject*> expected;
    std::mt19937 random(7);
    std::uniform_int_distribution<int> far(INT32_MIN, INT32_MAX);
    for (int round = 0; round < 20000; ++round)
    {
        const int tag = round % 4 == 3 ? far(random) : round / 2 - 50;
        ORVNXObject* object = Wrapper(static_cast<std::uintptr_t>(round) + 2);
        const auto [reference, made] = expected.try_emplace(tag, object);
        if (!made)
            reference->second = object;
        ASSERT_EQ(table.Put(tag, object) == nullptr, made) << tag;
        ASSERT_EQ(table.Find(tag), object) << tag;
        if (round % 3 == 0)
        {
            const int gone = round % 2 == 0 ? tag : tag - 7;
            const auto held = expected.find(gone);
            // Only the object it holds drops an entry.
            EXPECT_FALSE(table.EraseIf(gone, Wrapper(1)));
            if (held != expected.end())
            {
                EXPECT_TRUE(table.EraseIf(gone, held->second));
                expected.erase(held);
            }
        }
    }
    ASSERT_EQ(table.size(), expected.size());
    for (const auto& [tag, object] : expected)
        EXPECT_EQ(table.Find(tag), object) << tag;
    for (int tag = -60; tag < 0; ++tag)
    {
        if (expected.count(tag) == 0)
        {
            EXPECT_EQ(table.Find(tag), nullptr) << tag;
        }
    }
    std::map<int, ORVNXObject*> listed;
    table.ForEach([&listed](int tag, ORVNXObject* object) { EXPECT_TRUE(listed.emplace(tag, object).second) << tag; });
    EXPECT_EQ(listed, expected);
}
