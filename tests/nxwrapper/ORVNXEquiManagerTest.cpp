/*
 * Checks a shared cache that keeps, for a key object, a list of the objects added under it. The
 * tests fetch the same instance and use the fixture's three wrappers as key and values. The first
 * and last tests need an empty cache at their start.
 */
#include "nxwrapper/ORVNXEquiManager.h"

#include "ObjectModelTestSupport.h"
#include "nxwrapper/ORVNXObjectList.h"

class ORVNXEquiManagerTest : public WrapperLogTest
{
protected:
    TestWrapper m_local{nullptr, ORV_NXOBJECT_CLASSID_NXCOMPONENT, "L", 100};
    TestWrapper m_a{nullptr, ORV_NXOBJECT_CLASSID_NXCOMPONENT, "A", 201};
    TestWrapper m_b{nullptr, ORV_NXOBJECT_CLASSID_NXCOMPONENT, "B", 202};
};

TEST_F(ORVNXEquiManagerTest, AddGetClear)
{
    ORVNXEquiManager& cache = ORVNXEquiManager::GetInstance();
    EXPECT_EQ(cache.Get(&m_local), nullptr);
    EXPECT_EQ(cache.Get(nullptr), nullptr);
    cache.Add(nullptr, &m_a);
    cache.Add(&m_local, nullptr);
    EXPECT_EQ(cache.Get(&m_local), nullptr);

    // The null key and null value above left no entry behind, so these two values land at
    // positions 0 and 1, in the order of adding.
    cache.Add(&m_local, &m_a);
    cache.Add(&m_local, &m_b);
    ORVNXObjectList* list = cache.Get(&m_local);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->Size(), 2u);
    EXPECT_EQ(list->Get(0), &m_a);
    EXPECT_EQ(list->Get(1), &m_b);

    cache.Clear();
    EXPECT_EQ(cache.Get(&m_local), nullptr);
    EXPECT_FALSE(cache.IsComplete());
}

TEST_F(ORVNXEquiManagerTest, RebuildingTheMapAddsNoDuplicates)
{
    ORVNXEquiManager& cache = ORVNXEquiManager::GetInstance();
    for (int rebuild = 0; rebuild < 3; ++rebuild)
    {
        cache.Add(&m_local, &m_a);
        cache.Add(&m_local, &m_b);
        // Nine calls in three rounds leave two entries, because a value already listed under the
        // key is not appended again.
        cache.Add(&m_local, &m_a);
        cache.SetComplete();
    }
    EXPECT_EQ(cache.Get(&m_local)->Size(), 2u);
    EXPECT_TRUE(cache.IsComplete());
}

TEST_F(ORVNXEquiManagerTest, Dump)
{
    ORVNXEquiManager& cache = ORVNXEquiManager::GetInstance();
    ORVNXSysUtils_SetLogLevel(1);
    cache.Dump(0);
    EXPECT_EQ(Log(), "@@ INFO    : ----- ORVNXEquiManager Start -----\n"
                     "@@ INFO    : ----- ORVNXEquiManager End   -----\n");
    ClearLog();
    cache.Add(&m_local, &m_a);
    cache.Add(&m_local, &m_b);
    cache.Dump(2);
    // The argument 2 indents the text by two spaces. Key 100 is m_local, and 201 and 202 are m_a
    // and m_b from the fixture.
    EXPECT_EQ(Log(), "@@ INFO    :   ----- ORVNXEquiManager Start -----\n"
                     "@@ INFO    :   #0   100 ==> [201 | 202]\n"
                     "@@ INFO    :   ----- ORVNXEquiManager End   -----\n");
}
