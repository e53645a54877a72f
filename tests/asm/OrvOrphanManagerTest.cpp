// Orphan collectors and their default QLN entities.

#include "tests/common/RunStateHooks.h"
#include "asm/OrvOrphanManager.h"
#include "qln/OrvQLNFile.h"
#include "tests/asm/AsmTestSupport.h"
#include "tests/support/OrvQLNTestState.h"
#include "tests/support/OrvAsmTestState.h"

namespace
{

class OrvOrphanManagerTest : public AsmTest
{
protected:
    // The assembly struct and the QLN file state are reset before the base TearDown runs, so what
    // this test stored there does not carry over.
    void TearDown() override
    {
        OrvAsmTestState::ResetStruct(g_MasterAsmStruct);
        OrvQLNTestState::ResetFile();
        AsmTest::TearDown();
    }
};

TEST_F(OrvOrphanManagerTest, OutsidePatchModeNoEntities)
{
    TestRunState::SetDirections(false, true);
    AsmNode* collector = OrvOrphanManager::GetInstance()->GetCollectorNode("4711", "", "4711");
    ASSERT_NE(collector, nullptr);
    // The collector node itself is still made; only its two QLN entities stay null, and the file's
    // list of additional entities stays empty.
    EXPECT_EQ(collector->GetQlnMasterEntity(), nullptr);
    EXPECT_EQ(collector->GetQlnFileEntity(), nullptr);
    EXPECT_TRUE(OrvQLNFile::GetInstance()->GetAddtlEntities().empty());
}

} // namespace
