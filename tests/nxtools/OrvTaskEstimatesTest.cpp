/*
 * Checks the item lists taken from the master assembly structure and the task estimates set up
 * from files or from that structure. The first test builds a small graph with repeated parts and a
 * cycle and compares the lists of instances and nodes. The second goes through three QLN modes and
 * looks at which tasks exist and how the estimate quality changes. Both work on global state, so
 * structure, task manager and master data are reset between uses.
 */
#include "asm/AsmLeafNXPart.h"
#include "asm/AsmLink.h"
#include "asm/AsmNodeNXProd.h"
#include "asm/AsmStruct.h"
#include "asm/AsmTaskParameters.h"
#include "base/log/OrvMeasuredTask.h"
#include "nxtools/OrvTaskEstimates.h"
#include "masterdata/OrvMDManager.h"
#include "tests/base/log/TaskTestFixture.h"
#include "tests/support/OrvLogTestState.h"
#include "tests/support/OrvMasterDataTestState.h"
#include "tests/support/OrvAsmTestState.h"

namespace
{
// The estimates that count the master structure, in a run of the QLN mode.
class EstimatesTest : public TaskTest
{
protected:
    // The resets enclose the base fixture, before its set-up and after its tear-down, so no master
    // data setting passes from one test to the next.
    void SetUp() override
    {
        OrvMasterDataTestState::ResetMDManager();
        TaskTest::SetUp();
    }
    void TearDown() override
    {
        TaskTest::TearDown();
        OrvMasterDataTestState::ResetMDManager();
    }
};
} // namespace

TEST_F(EstimatesTest, InstanceItemsOfTheMasterStructure)
{
    OrvAsmTestState::ResetStruct(g_MasterAsmStruct);
    AsmNode* root = new AsmNodeNXProd("/w/R.prt");
    AsmNode* sub = new AsmNodeNXProd("/w/S.prt");
    AsmNode* part = new AsmLeafNXPart("/w/P.prt");
    for (AsmNode* node : {root, sub, part})
        g_MasterAsmStruct.AppendNode(node);
    // Two links between the same pair stand for two instances, so P must be listed twice below R.
    // The links are created for their effect on the nodes; no pointer is kept.
    new AsmLink(root, part, 1);
    new AsmLink(root, part, 1);
    new AsmLink(root, sub, 1);
    new AsmLink(sub, part, 1);
    new AsmLink(sub, root, 1);                         // a cycle back to the root
    ASSERT_EQ(g_MasterAsmStruct.GetNumRootNodes(), 0); // the cycle leaves no root
    // The walk starts at root nodes, so the list is empty although the structure holds three
    // nodes.
    EXPECT_TRUE(AsmTaskParameters::InstanceItems(nullptr).empty());

    // T gives the walk a root above the cycle. It is not itself part of the expected instances.
    AsmNode* top = new AsmNodeNXProd("/w/T.prt");
    g_MasterAsmStruct.AppendNode(top);
    new AsmLink(top, root, 1);
    // R, then P twice, S, P below S; the way back to R ends there.
    const std::vector<std::string> expected = {"/w/R.prt", "/w/P.prt", "/w/P.prt", "/w/S.prt", "/w/P.prt"};
    EXPECT_EQ(AsmTaskParameters::InstanceItems(nullptr), expected);

    // Here each node counts once, however often it is used: R, S, P and T make 4. A null filter
    // lets all types through, an empty one none.
    EXPECT_EQ(AsmTaskParameters::NodeItems(nullptr).size(), 4u);
    const std::vector<int> noTypes;
    EXPECT_TRUE(AsmTaskParameters::NodeItems(&noTypes).empty());
    OrvAsmTestState::ResetStruct(g_MasterAsmStruct);
}

TEST_F(EstimatesTest, FileEstimatesByQlnMode)
{
    const std::string dir = TempDir();
    for (int i = 0; i < 10; ++i)
        MakeFile(dir + "/j" + std::to_string(i) + ".jt", 1000000);
    Mgr()->SetupEstimatesForFiles(1);
    EXPECT_EQ(Mgr()->GetTask("OrvNXExport::PreProcessClosed")->GetEstimateSecs(), 6);
    EXPECT_EQ(Mgr()->GetTask("OrvNXExport::RemoveInstanceLinks")->GetEstimateSecs(), 1);
    EXPECT_EQ(Mgr()->GetEstimateQuality(), 3);

    // Patch mode: nothing from the files, the QLN writer from the structure.
    OrvLogTestState::ResetMeasuredTaskMgr();
    Mgr()->Initialize();
    Mgr()->SetupEstimatesForFiles(3);
    EXPECT_TRUE(Mgr()->GetTasks().empty());
    EXPECT_EQ(Mgr()->GetEstimateQuality(), 1);
    OrvMDManager::SetQlnMode(3);
    OrvTaskEstimates::SetupForAsm();
    ASSERT_EQ(Mgr()->GetTasks().size(), 1u);
    EXPECT_EQ(Mgr()->GetTasks()[0]->GetName(), "OrvQLNExport::WriteAllFiles");
    EXPECT_EQ(Mgr()->GetEstimateQuality(), 4);

    // Create mode: the node-based writer task replaces the file-based one.
    OrvLogTestState::ResetMeasuredTaskMgr();
    Mgr()->Initialize();
    Mgr()->SetupEstimatesForFiles(2);
    EXPECT_EQ(Mgr()->GetTasks().size(), 3u);
    EXPECT_EQ(Mgr()->GetEstimateQuality(), 4);
    // Kept only to compare addresses; the object must not be used once the estimates are set up
    // again.
    OrvMeasuredTask* fileBased = Mgr()->GetTask("OrvQLNExport::WriteAllFiles");
    OrvTaskEstimates::SetupForAsm(2);
    // Still 3 tasks: the new writer task takes the place of the old one of the same name and is
    // not added beside it.
    EXPECT_EQ(Mgr()->GetTasks().size(), 3u);
    EXPECT_NE(Mgr()->GetTask("OrvQLNExport::WriteAllFiles"), fileBased);
    EXPECT_EQ(Mgr()->GetTask("OrvQLNExport::WriteAllFiles")->GetEstimateSecs(), 3); // 1 + increment 2
}
