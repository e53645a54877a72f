#include "nxwrapper/ORVNXTagTable.h"

#include <cstdint>
#include <map>
#include <random>

#include <gtest/gtest.h>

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
    ORVNXTagTable table;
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
