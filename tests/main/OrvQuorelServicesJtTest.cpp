// The run's and the QLN modes' state the structure passes read.
#include <set>
#include <string>

#include "run/OrvRunState.h"
#include "main/OrvDriver.h"
#include "asm/AsmNodeNXProd.h"
#include "asm/AsmQLNEntities.h"
#include "qln/OrvQLNEntity.h"
#include "qln/OrvQLNRunModes.h"
#include "tests/asm/AsmTestSupport.h"
#include "tests/support/OrvMainTestState.h"
#include "tests/support/OrvRunTestState.h"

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
    OrvQLNRunModes::SetQlnProcessType(3);
    EXPECT_EQ(OrvQLNRunModes::GetQlnProcessType(), 3);
    OrvQLNRunModes::SetQlnProcessType(0);
    OrvRunState::AddPersistifiedFile("/w/a/../P.prt");
    EXPECT_EQ(OrvRunState::GetPersistifiedFiles(), std::set<std::string>{"/w/P.prt"});
    OrvRunState::RemovePersistifiedFile("/w/P.prt");
    EXPECT_TRUE(OrvRunState::GetPersistifiedFiles().empty());

    // The mirror attribute of a node's file entity is switched off with a warning.
    AsmNode* node = Append(new AsmNodeNXProd("/w/M.prt"), "M");
    OrvQLNEntity file("Internal_entity_type_asmnode", ORV_QLN_SOURCE_INTERNAL);
    node->SetQlnFileEntity(&file, 1);
    AsmQLNEntities::SetOrUnsetQlnMirrorAttribute(node, 1, "S1_x_2");
    EXPECT_EQ(file.GetAttrVal("j0NXMirrorSource"), "S1_x_2");
    AsmQLNEntities::SetOrUnsetQlnMirrorAttribute(node, 0, "");
    EXPECT_EQ(file.IsAttrActive("j0NXMirrorSource"), 0);
    EXPECT_NE(Log().find("@@ WARNING : Deactivating mirror attribute j0NXMirrorSource = >S1_x_2< on >M.prt<"),
              std::string::npos)
        << Log();
    ClearLogs();
    AsmQLNEntities::SetOrUnsetQlnMirrorAttribute(node, 0, ""); // already off: nothing
    EXPECT_EQ(Log().find("Deactivating"), std::string::npos);
    node->ResetQlnFileEntity();
}

} // namespace
