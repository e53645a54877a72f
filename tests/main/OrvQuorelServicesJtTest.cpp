// The driver's services for the structure passes answer from the driver's,
// the run's and the QLN modes' state.
#include <set>
#include <string>

#include "run/OrvRunState.h"
#include "main/OrvDriver.h"
#include "asm/AsmNodeNXProd.h"
#include "qln/OrvQLNEntity.h"
#include "qln/OrvQLNRunModes.h"
#include "tests/asm/AsmTestSupport.h"
#include "tests/support/OrvMainTestState.h"
#include "tests/support/OrvRunTestState.h"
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
