// The JT mirror scan of a QLN export with the driver's services: the real JT
// stand-in programs write the mirrored copy and strip its geometry attributes.
#include <memory>
#include <string>
#include <vector>

#include "run/OrvRunState.h"
#include "main/OrvDriver.h"
#include "asm/AsmLeafNXJT.h"
#include "asm/AsmLink.h"
#include "asm/AsmNodeNXProd.h"
#include "base/system/OrvFileTools.h"
#include "nxtools/OrvJtCloneMgr.h"
#include "qln/OrvQLNEntity.h"
#include "qln/OrvQLNRunModes.h"
#include "tests/asm/AsmTestSupport.h"
#include "tests/common/TempDir.h"
#include "tests/support/OrvMainTestState.h"
#include "tests/support/OrvRunTestState.h"
#include "tests/support/OrvNXToolsTestState.h"
#include "tests/support/OrvAsmTestState.h"

namespace
{

// The services answer from the driver's and the run's state: each test
// starts from fresh ones.
class OrvQuorelServicesJtTest : public AsmTest
{
protected:
    void SetUp() override
    {
        AsmTest::SetUp();
        OrvRunTestState::ResetRunState();
        OrvMainTestState::ResetDriver();
    }
};

AsmLink* Placed(AsmNode* father, AsmNode* child, double z)
{
    double rotation[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, z}};
    double translation[3] = {1, 2, 3};
    return new AsmLink(father, child, rotation, translation, 1.0, 1);
}

TEST_F(OrvQuorelServicesJtTest, MirroredJtInstanceGetsAMirroredFileInAnExport)
{
    OrvDriver::InstallStructureServices();
    OrvNXToolsTestState::ResetJtCloneMgr();
    TempDir work;
    OrvRunState::SetWorkingDir(work.Path());
    SetOption("QuorelQlnExport", "Yes");
    SetOption("QuorelJTMirrorMethod", "FileCopy");
    SetOption("QuorelRenameMethod", "NXEdit"); // the scan must fall back to the simple rename
    SetOption("QuorelJtMirrorMakerRelPath", "../JtMirrorMaker/x64/jtmirror");
    SetOption("QuorelJtAttributeRelPath", "../JtMirrorMaker/x64/jtattribute");
    const std::string jt =
        work.Write("shape.jt", "NXSIM-JT 1\nattr j0Ixx|String|0|-|3\nattr Material|String|0|-|steel\n");
    std::vector<std::unique_ptr<OrvQLNEntity>> entities;
    auto entity = [&entities](const std::string& id)
    {
        entities.push_back(std::make_unique<OrvQLNEntity>("Internal_entity_type_asmnode", ORV_QLN_SOURCE_INTERNAL));
        entities.back()->SetId(id, 0);
        return entities.back().get();
    };
    AsmStructServices::Get().createDefaultEntities = [&](AsmNode* node) { node->SetQlnFileEntity(entity("77"), 1); };
    AsmNode* root = Append(new AsmNodeNXProd(work / "root.prt"), "root");
    AsmNode* shape = Append(new AsmLeafNXJT(jt), "shape");
    Placed(root, shape, 1.0);
    AsmLink* mirroredLink = Placed(root, shape, -1.0);
    mirroredLink->SetQlnEntity(entity("1"));

    g_MasterAsmStruct.ScanForJTMirrorParts();

    AsmNode* copy = mirroredLink->GetChild();
    ASSERT_NE(copy, shape);
    EXPECT_EQ(copy->GetExternalName(), "shape_TZR_MIRRORED.jt");
    EXPECT_NEAR(mirroredLink->GetDeterminant(), 1.0, 1e-9);
    EXPECT_EQ(mirroredLink->GetQlnEntityAttr("Right-r"), "ID77");
    EXPECT_EQ(shape->GetNumFathers(), 1u);
    const std::string mirrored = TempDir::ReadFile(work / "shape_TZR_MIRRORED.jt");
    EXPECT_EQ(mirrored.find("j0Ixx"), std::string::npos) << mirrored;
    EXPECT_NE(mirrored.find("attr Material|String|0|-|steel\nmirror "), std::string::npos) << mirrored;
    EXPECT_EQ(OrvJtCloneMgr::GetInstance().GetWorkaroundMethod(), ORV_JT_CLONE_WORKAROUND_METHOD_SIMPLE_RENAME);
    EXPECT_EQ(FileLog().find("@@ WARNING!"), std::string::npos) << FileLog();

    // A JT file outside the working directory gets no mirrored copy beside it.
    TempDir elsewhere;
    const std::string outside = elsewhere.Write("far.jt", "NXSIM-JT 1\n");
    EXPECT_EQ(AsmStructServices::Get().mirrorJtFile(outside), "");
    EXPECT_FALSE(OrvFileTools::FileExists(elsewhere / "far_TZR_MIRRORED.jt"));
    EXPECT_NE(FileLog().find("@@ WARNING!: Refused to mirror >" + outside + "<, it lies outside the working directory"),
              std::string::npos)
        << FileLog();

    OrvNXToolsTestState::ResetJtCloneMgr();
    OrvRunState::SetWorkingDir("");
    OrvAsmTestState::ResetStructServices();
}

TEST_F(OrvQuorelServicesJtTest, DriverStateReachesTheStructurePasses)
{
    OrvDriver::InstallStructureServices();
    AsmStructServices& services = AsmStructServices::Get();
    OrvQLNRunModes::SetQlnProcessType(3);
    EXPECT_EQ(services.getQlnProcessType(), 3);
    OrvQLNRunModes::SetQlnProcessType(0);
    services.setPersistifiedFile("/w/a/../P.prt", true);
    EXPECT_EQ(services.getPersistifiedFiles(), std::set<std::string>{"/w/P.prt"});
    services.setPersistifiedFile("/w/P.prt", false);
    EXPECT_TRUE(OrvRunState::GetPersistifiedFiles().empty());
    EXPECT_FALSE(services.secondExportIsPlmxml());

    // The mirror attribute of a node's file entity is switched off with a warning.
    AsmNode* node = Append(new AsmNodeNXProd("/w/M.prt"), "M");
    OrvQLNEntity file("Internal_entity_type_asmnode", ORV_QLN_SOURCE_INTERNAL);
    node->SetQlnFileEntity(&file, 1);
    services.setOrUnsetQlnMirrorAttribute(node, 1, "S1_x_2");
    EXPECT_EQ(file.GetAttrVal("j0NXMirrorSource"), "S1_x_2");
    services.setOrUnsetQlnMirrorAttribute(node, 0, "");
    EXPECT_EQ(file.IsAttrActive("j0NXMirrorSource"), 0);
    EXPECT_NE(Log().find("@@ WARNING : Deactivating mirror attribute j0NXMirrorSource = >S1_x_2< on >M.prt<"),
              std::string::npos)
        << Log();
    ClearLogs();
    services.setOrUnsetQlnMirrorAttribute(node, 0, ""); // already off: nothing
    EXPECT_EQ(Log().find("Deactivating"), std::string::npos);
    node->ResetQlnFileEntity();
    OrvAsmTestState::ResetStructServices();
}

} // namespace
