// The run's services the structure passes call.

#include "run/AsmStructPasses.h"
#include "run/OrvRunState.h"
#include "run/OrvSubAssManager.h"
#include "main/OrvDriver.h"
#include "asm/AsmNodeNXProd.h"
#include "base/system/OrvFileTools.h"
#include "run/OrvQuorelStats.h"
#include "tests/asm/AsmTestSupport.h"
#include "tests/common/TempDir.h"
#include "tests/support/OrvMainTestState.h"
#include "tests/support/OrvRunTestState.h"

namespace
{

// The services answer from the driver's and the run's state: each test
// starts from fresh ones.
class OrvQuorelServicesTest : public AsmTest
{
protected:
    void SetUp() override
    {
        AsmTest::SetUp();
        OrvRunTestState::ResetRunState();
        OrvMainTestState::ResetDriver();
    }
};

TEST_F(OrvQuorelServicesTest, ServicesOfTheStructurePasses)
{
    // Parked products give way to the other node of their name.
    AsmNode* kept = Append(new AsmNodeNXProd("/w/P.prt"), "1");
    AsmNode* parked = Append(new AsmNodeNXProd("/x/P.prt"), "1");
    parked->SetMarker("ASM-NODE-IS-PARKED-PRODUCT", "");
    AsmNode* twin = Append(new AsmNodeNXProd("/y/Q.prt"), "2");
    AsmNode* other = Append(new AsmNodeNXProd("/z/Q.prt"), "3");
    twin->SetProductRevision("A");
    other->SetProductRevision("B");
    AsmStructPasses::ResolveIdenticalFiles(g_MasterAsmStruct);
    EXPECT_EQ(g_MasterAsmStruct.GetNumNodes(), 3);
    EXPECT_EQ(g_MasterAsmStruct.GetNode(0), kept);
    EXPECT_EQ(g_MasterAsmStruct.GetNode(1), twin);
    EXPECT_EQ(OrvQuorelStats::HasStats(QUOR_STATS_IDENT_FILES), 1);
    // The two stay, recorded under the name they share: revision and part numbers each.
    const OrvFileStats* record = OrvQuorelStats::FindFileStats("Q.prt");
    ASSERT_NE(record, nullptr);
    ASSERT_NE(record->GetDetails(QUOR_STATS_IDENT_FILES), nullptr);
    EXPECT_EQ(*record->GetDetails(QUOR_STATS_IDENT_FILES), (std::vector<std::string>{"A [2]", "B [3]"}));

    OrvRunState::AddDeleteCandidate("/w/", "DELETE_EVENTUALLY");
    EXPECT_NE(Log().find(" expects full paths, input = >/w/<"), std::string::npos);
    OrvRunState::AddDeleteCandidate("/w/a/../ARR.prt", "DELETE_EVENTUALLY");
    EXPECT_EQ(OrvRunState::GetDeleteCandidates().count("/w/ARR.prt"), 1u);

    // A dummy product comes from the template, only inside the run's folders.
    TempDir work;
    const std::string templateFile = work.Write("template.prt", "product");
    SetOption("QuorelCPTemplate", templateFile);
    OrvRunState::SetWorkingDir(work.Path());
    AsmNodeNXProd inside(work / "new.prt");
    EXPECT_EQ(OrvSubAssManager::RetrieveDummyProduct(&inside), work / "new.prt");
    EXPECT_EQ(inside.IsNewFile(), 1);
    EXPECT_EQ(OrvFileTools::FileExists(work / "new.prt"), 1);
    AsmNodeNXProd outside(work / "../escaped.prt");
    OrvSubAssManager::RetrieveDummyProduct(&outside);
    EXPECT_NE(Log().find("outside the run's folders"), std::string::npos);
    EXPECT_EQ(OrvFileTools::FileExists(work / "../escaped.prt"), 0);
    OrvRunState::SetWorkingDir("");
}

} // namespace
