// Child-name queries and the caches that keep their answers.

#include "asm/AsmLeafNXPart.h"
#include "asm/AsmNodeNXProd.h"
#include "tests/asm/AsmTestSupport.h"

namespace
{

class AsmStructUtilsTest : public AsmTest
{
protected:
    void SetUp() override
    {
        AsmTest::SetUp();
        // Marking a node as component is allowed in the QLN patch mode.
        OrvMDManager::SetQlnMode(ORV_QLN_MODE_IMPORT_PATCH);
    }
};

TEST_F(AsmStructUtilsTest, DirectChildrenAndComponents)
{
    AsmNodeNXProd product("/w/p.prt");
    AsmLeafNXPart component("/w/A.prt");
    component.SetIsComponent(1);
    new AsmLink(&product, &component, 1);

    // The flags are not part of the key: the first answer for node and name stands.
    EXPECT_EQ(AsmStructUtils::HasChildWithName(product, "A.prt", 0, 0, 0), 0);
    EXPECT_EQ(AsmStructUtils::HasChildWithName(product, "A.prt", 1, 0, 0), 0);
    AsmStructUtils::ClearHasChildWithNameCaches();
    EXPECT_EQ(AsmStructUtils::HasChildWithName(product, "A.prt", 1, 0, 0), 1);
    EXPECT_EQ(AsmStructUtils::HasChildWithName(product, "A.prt", 0, 0, 0), 1);
    EXPECT_EQ(AsmStructUtils::HasChildWithName(product, "a.prt", 1, 0, 0), 0); // case counts
}

TEST_F(AsmStructUtilsTest, RecursionStopsAtClassifiedChildrenAndCachesAreClearedApart)
{
    AsmNodeNXProd top("/w/top.prt");
    AsmNodeNXProd middle("/w/mid.prt");
    AsmLeafNXPart deep("/w/deep.prt");
    new AsmLink(&top, &middle, 1);
    new AsmLink(&middle, &deep, 1);
    middle.SetClassification(CLASSIF_BY_SIZE);

    EXPECT_EQ(AsmStructUtils::HasChildWithName(top, "deep.prt", 0, 0, 0), 0); // cache II
    EXPECT_EQ(AsmStructUtils::HasChildWithName(top, "deep.prt", 0, 1, 1), 0); // cache I, stops at middle
    AsmStructUtils::ClearNodeSizes();                                         // empties cache I only
    EXPECT_EQ(AsmStructUtils::HasChildWithName(top, "deep.prt", 0, 1, 0), 0); // still cache II
    middle.SetClassification(CLASSIF_NOT_DEFINED);
    EXPECT_EQ(AsmStructUtils::HasChildWithName(top, "deep.prt", 0, 1, 1), 1); // cache I answers afresh
    AsmStructUtils::ClearHasChildWithNameCaches();
    EXPECT_EQ(AsmStructUtils::HasChildWithName(top, "deep.prt", 0, 1, 0), 1);

    // A new link empties both caches.
    AsmLeafNXPart other("/w/other.prt");
    EXPECT_EQ(AsmStructUtils::HasChildWithName(top, "other.prt", 0, 1, 0), 0);
    new AsmLink(&middle, &other, 1);
    EXPECT_EQ(AsmStructUtils::HasChildWithName(top, "other.prt", 0, 1, 0), 1);
}

TEST_F(AsmStructUtilsTest, CycleEndsTheSearchAndCacheHitsAreTraced)
{
    AsmNodeNXProd a("/w/a.prt");
    AsmNodeNXProd b("/w/b.prt");
    new AsmLink(&a, &b, 1);
    new AsmLink(&b, &a, 1);
    EXPECT_EQ(AsmStructUtils::HasChildWithName(a, "none.prt", 1, 1, 0), 0);

    SetTestSwitch("HasChildWithName");
    ClearLogs();
    EXPECT_EQ(AsmStructUtils::HasChildWithName(a, "none.prt", 1, 1, 0), 0);
    EXPECT_NE(Log().find("a.prt has a child none.prt ? : 0 (via cache II)"), std::string::npos) << Log();
}

} // namespace
