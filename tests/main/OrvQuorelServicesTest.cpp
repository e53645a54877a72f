// The services the driver gives the structure passes.

#include <fstream>
#include <sstream>

#include "run/OrvRunState.h"
#include "main/OrvDriver.h"
#include "asm/AsmLeafNXPart.h"
#include "asm/AsmNodeNXProd.h"
#include "base/system/OrvFileTools.h"
#include "nxwrapper/ORVNXObjectManager.h"
#include "tests/support/ORVNXTesting.h"
#include "run/OrvQuorelStats.h"
#include "tests/asm/AsmTestSupport.h"
#include "tests/common/TempDir.h"
#include "tests/support/OrvAsmTestState.h"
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
    OrvDriver::InstallStructureServices();
    // Parked products give way to the other node of their name.
    AsmNode* kept = Append(new AsmNodeNXProd("/w/P.prt"), "1");
    AsmNode* parked = Append(new AsmNodeNXProd("/x/P.prt"), "1");
    parked->SetMarker("ASM-NODE-IS-PARKED-PRODUCT", "");
    AsmNode* twin = Append(new AsmNodeNXProd("/y/Q.prt"), "2");
    Append(new AsmNodeNXProd("/z/Q.prt"), "3");
    AsmStructServices::Get().removeParkedDuplicates(g_MasterAsmStruct);
    EXPECT_EQ(g_MasterAsmStruct.GetNumNodes(), 3);
    EXPECT_EQ(g_MasterAsmStruct.GetNode(0), kept);
    EXPECT_EQ(g_MasterAsmStruct.GetNode(1), twin);
    EXPECT_EQ(OrvQuorelStats::HasStats(QUOR_STATS_IDENT_FILES), 1);

    AsmStructServices::Get().addDeleteCandidate("/w/", "DELETE_EVENTUALLY");
    EXPECT_NE(Log().find(" expects full paths, input = >/w/<"), std::string::npos);
    AsmStructServices::Get().addDeleteCandidate("/w/a/../ARR.prt", "DELETE_EVENTUALLY");
    EXPECT_EQ(OrvRunState::GetDeleteCandidates().count("/w/ARR.prt"), 1u);

    // A dummy product comes from the template, only inside the run's folders.
    TempDir work;
    const std::string templateFile = work.Write("template.prt", "product");
    SetOption("QuorelCPTemplate", templateFile);
    OrvRunState::SetWorkingDir(work.Path());
    AsmNodeNXProd inside(work / "new.prt");
    EXPECT_EQ(AsmStructServices::Get().retrieveDummyProduct(&inside), work / "new.prt");
    EXPECT_EQ(inside.IsNewFile(), 1);
    EXPECT_EQ(OrvFileTools::FileExists(work / "new.prt"), 1);
    AsmNodeNXProd outside(work / "../escaped.prt");
    AsmStructServices::Get().retrieveDummyProduct(&outside);
    EXPECT_NE(Log().find("outside the run's folders"), std::string::npos);
    EXPECT_EQ(OrvFileTools::FileExists(work / "../escaped.prt"), 0);
    OrvRunState::SetWorkingDir("");
    OrvAsmTestState::ResetStructServices();
}

// The standalone drawing is opened, gets its node's metadata and is saved.
TEST_F(OrvQuorelServicesTest, StandaloneDrawingGetsItsMetaData)
{
    OrvDriver::InstallStructureServices();
    ORVNXTesting_ResetAll();
    TempDir work;
    const std::string path =
        work.Write("d.prt", "NXSIM-PART 1\npart uid=|units=MM\ndrawing 21|SHEET1\nview 22|FRONT@1|0|0\n");
    AsmNode* node = Append(new AsmLeafNXPart(path), "4711");
    EXPECT_TRUE(AsmStructServices::Get().updateStandaloneDrawing(node, path));
    EXPECT_EQ(OrvQuorelStats::HasFile(QUOR_STATS_ATTR_CHANGED, path), 1);
    ORVNXObjectManager::Cleanup();
    std::ifstream in(path);
    std::stringstream saved;
    saved << in.rdbuf();
    EXPECT_NE(saved.str().find("4711"), std::string::npos) << saved.str();
    EXPECT_FALSE(AsmStructServices::Get().updateStandaloneDrawing(node, work / "missing.prt"));
    ORVNXTesting_ResetAll();
    OrvAsmTestState::ResetStructServices();
}

} // namespace
