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

    // The flags are part of the key: each answer fits its own flags, in any order.
    EXPECT_EQ(AsmStructUtils::HasChildWithName(product, "A.prt", 0, 0, 0), 0);
    EXPECT_EQ(AsmStructUtils::HasChildWithName(product, "A.prt", 1, 0, 0), 1);
    EXPECT_EQ(AsmStructUtils::HasChildWithName(product, "A.prt", 0, 0, 0), 0);
    EXPECT_EQ(AsmStructUtils::HasChildWithName(product, "a.prt", 1, 0, 0), 0); // case counts
}

TEST_F(AsmStructUtilsTest, CachedAnswersFollowEveryChange)
{
    AsmNodeNXProd top("/w/top.prt");
    AsmNodeNXProd middle("/w/mid.prt");
    AsmLeafNXPart deep("/w/deep.prt");
    new AsmLink(&top, &middle, 1);
    AsmLink* lower = new AsmLink(&middle, &deep, 1);
    middle.SetClassification(CLASSIF_BY_SIZE);

    EXPECT_EQ(AsmStructUtils::HasChildWithName(top, "deep.prt", 0, 0, 0), 0); // not recursive
    EXPECT_EQ(AsmStructUtils::HasChildWithName(top, "deep.prt", 0, 1, 1), 0); // stops at the classified middle
    EXPECT_EQ(AsmStructUtils::HasChildWithName(top, "deep.prt", 0, 1, 0), 1);
    middle.SetClassification(CLASSIF_NOT_DEFINED);
    EXPECT_EQ(AsmStructUtils::HasChildWithName(top, "deep.prt", 0, 1, 1), 1);

    // Taking a link out, renaming and marking a component each change the answer.
    middle.RemoveChildLink(lower, 1);
    deep.RemoveFatherLink(lower, 0);
    EXPECT_EQ(AsmStructUtils::HasChildWithName(top, "deep.prt", 0, 1, 0), 0);
    EXPECT_EQ(AsmStructUtils::HasChildWithName(top, "mid.prt", 0, 0, 0), 1);
    middle.SetExternalName("renamed.prt", 0);
    EXPECT_EQ(AsmStructUtils::HasChildWithName(top, "mid.prt", 0, 0, 0), 0);
    EXPECT_EQ(AsmStructUtils::HasChildWithName(top, "renamed.prt", 0, 0, 0), 1);
    middle.SetIsComponent(1);
    EXPECT_EQ(AsmStructUtils::HasChildWithName(top, "renamed.prt", 0, 0, 0), 0);

    // A new link is seen at once.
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
