/*
 * Exercises ORVNXObjectList as a sortable, mergeable container of borrowed wrapper pointers. The
 * fixture's Make creates the wrappers and keeps them alive until the test ends, so a list may
 * repeat a pointer or hold null without owning anything. Sort depends on process-wide settings, so
 * the tests set these through ORVNXSysUtils before calling it. Results are read back from the
 * list, from the captured log and from the WrapperAbort thrown for a bad index.
 */
#include "nxwrapper/ORVNXObjectList.h"

#include <memory>
#include <vector>

#include "ObjectModelTestSupport.h"

namespace
{
// A wrapper with a chosen ordinal number and tag, not registered.
class Ordered : public TestWrapper
{
public:
    Ordered(std::uint32_t ordinal, int tag) : TestWrapper(nullptr, ORV_NXOBJECT_CLASSID_NXPART, "o", tag)
    {
        m_ordinalNumber = ordinal;
    }
};
} // namespace

class ORVNXObjectListTest : public WrapperLogTest
{
protected:
    Ordered* Make(std::uint32_t ordinal, int tag)
    {
        m_objects.push_back(std::make_unique<Ordered>(ordinal, tag));
        return m_objects.back().get();
    }
    // Holding the wrappers by unique_ptr keeps their addresses fixed while the vector grows, so
    // pointers handed out earlier stay good.
    std::vector<std::unique_ptr<Ordered>> m_objects;
};

TEST_F(ORVNXObjectListTest, SortOnlyAtHomeStableUnsignedAndCapped)
{
    ORVNXObjectList list;
    // 2147483648 is 2^31 and would be negative as a signed 32-bit number; it has to sort last, not
    // first.
    Ordered* big = Make(2147483648u, 1);
    Ordered* firstEqual = Make(5, 2);
    Ordered* small = Make(1, 3);
    Ordered* secondEqual = Make(5, 4);
    for (ORVNXObject* o : std::vector<ORVNXObject*>{big, firstEqual, small, secondEqual})
        list.Add(o);

    list.Sort(); // outside the development environment: unchanged, silent
    EXPECT_EQ(list.Get(0), big);
    EXPECT_EQ(Log(), "");

    ORVNXSysUtils_SetImAtHome(1);
    // Even at home this switch keeps Sort from touching the list.
    ORVNXSysUtils_InitGenericTestSwitch("DontSortObjectLists");
    list.Sort();
    EXPECT_EQ(list.Get(0), big);

    ORVNXSysUtils_InitGenericTestSwitch("");
    list.Sort();
    const std::vector<ORVNXObject*> expected{small, firstEqual, secondEqual, big};
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(list.Get(i), expected[i]) << i;
}

TEST_F(ORVNXObjectListTest, SortLimitAndProgress)
{
    ORVNXSysUtils_SetImAtHome(1);
    ORVNXSysUtils_SetLogLevel(1);
    ORVNXObjectList list;
    // Ordinals run from 5000 down to 1, so the input is fully reversed, and its size is the
    // largest that is still sorted.
    for (int i = 0; i < 5000; ++i)
        list.Add(Make(static_cast<std::uint32_t>(5000 - i), i));
    list.Sort();
    EXPECT_EQ(list.Get(0)->GetOrdinalNumber(), 1u);
    EXPECT_EQ(list.Get(4999)->GetOrdinalNumber(), 5000u);
    EXPECT_TRUE(LogHas("Start    sorting internal object map of size 5000"));
    EXPECT_TRUE(LogHas("ORVNXObjectList::Sort - Processing object [ 500|5000]"));
    EXPECT_TRUE(LogHas("ORVNXObjectList::Sort - Processing object [5000|5000]"));
    EXPECT_TRUE(LogHas("Finished sorting the map"));

    ClearLog();
    ORVNXSysUtils_SetLogLevel(5);
    // A sort would move this second ordinal 1 up to index 1; finding it at index 5000 proves the
    // list was left alone.
    list.Add(Make(1, 99999));
    list.Sort();
    EXPECT_EQ(list.Get(5000)->GetOrdinalNumber(), 1u); // 5001 entries: left as they are
    EXPECT_TRUE(LogHas("[INFOWARNING] do not sort huge object lists, actual size = 5001"));
}

TEST_F(ORVNXObjectListTest, SortKeepsRepeatedAndNullEntries)
{
    ORVNXSysUtils_SetImAtHome(1);
    ORVNXObjectList list;
    Ordered* a = Make(2, 1);
    Ordered* b = Make(1, 2);
    list.Add(a);
    list.Add(nullptr);
    list.Add(b);
    list.Add(a);
    list.Sort();
    ASSERT_EQ(list.Size(), 4u);
    EXPECT_EQ(list.Get(0), b);
    EXPECT_EQ(list.Get(1), a);
    EXPECT_EQ(list.Get(2), a);
    // Null entries go behind the real ones, and the repeated wrapper keeps both its places.
    EXPECT_EQ(list.Get(3), nullptr);
}

TEST_F(ORVNXObjectListTest, GetOutOfBoundsStopsTheRun)
{
    ORVNXObjectList list;
    for (std::uint64_t index : {0u, 1u})
    {
        try
        {
            list.Get(index);
            ADD_FAILURE() << index;
        }
        catch (const WrapperAbort& abort)
        {
            EXPECT_EQ(abort.message, "Index >" + std::to_string(index) + "< is out of array bounds");
            EXPECT_EQ(abort.returnCode, 210);
        }
        // The wrapper added after the first pass is cleared again, so Get(1) also meets an empty
        // list.
        list.Add(Make(1, 1));
        if (index == 0)
            list.Clear();
    }
}

TEST_F(ORVNXObjectListTest, MergeAndGetByTag)
{
    Ordered* a = Make(1, 10);
    Ordered* sameTag = Make(2, 10);
    Ordered* b = Make(3, 20);
    ORVNXObjectList list;
    list.Add(a);
    list.Merge(&list);
    EXPECT_EQ(list.Size(), 1u);

    ORVNXObjectList other;
    other.Add(nullptr);
    other.Add(b);
    other.Add(sameTag);
    other.Add(b);
    // Merge goes by tag: null is skipped, b is added, sameTag is dropped because a already has tag
    // 10, and the second b is a repeat.
    list.Merge(&other);
    ASSERT_EQ(list.Size(), 2u);
    EXPECT_EQ(list.Get(1), b);

    ORVNXObjectList fresh;
    fresh.Merge(&other);
    ASSERT_EQ(fresh.Size(), 2u);
    EXPECT_EQ(fresh.GetByTag(20), b);
    EXPECT_EQ(fresh.GetByTag(10), sameTag);
    EXPECT_EQ(fresh.GetByTag(30), nullptr);
    fresh.Add(nullptr);
    EXPECT_EQ(fresh.GetByTag(99), nullptr); // NULL entries are skipped
}

TEST_F(ORVNXObjectListTest, TidyAndDump)
{
    ORVNXObjectList* none = nullptr;
    ORVNXObjectList::Tidy(none);
    EXPECT_EQ(none, nullptr);
    auto* list = new ORVNXObjectList();
    list->Add(Make(1, 7));
    list->Add(nullptr);
    // The null entry counts towards >2< but gets no line of its own.
    list->Dump(1, 0);
    EXPECT_EQ(Log(), "@@ INFO    : Start    dumping object list with >2< entries\n"
                     "@@ INFO    : 0 - [7]  [o]\n"
                     "@@ INFO    : Finished dumping object list\n");
    ClearLog();
    list->Dump(0, 3);
    EXPECT_TRUE(LogHas("Start    dumping object list entry >1<"));
    EXPECT_TRUE(LogHas("dump of o level 3"));
    ORVNXObjectList::Tidy(list);
    EXPECT_EQ(list, nullptr);
}
