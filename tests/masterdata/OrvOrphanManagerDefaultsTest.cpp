// The orphan collector of a patch run gets the master data's default QLN entities.

#include "qln/OrvQLNRunModes.h"
#include "asm/OrvOrphanManager.h"
#include "masterdata/OrvMDManager.h"
#include "qln/OrvQLNFile.h"
#include "tests/asm/AsmTestSupport.h"
#include "tests/support/OrvQLNTestState.h"
#include "tests/support/OrvAsmTestState.h"

namespace
{

// Checks that an orphan collector created in patch mode receives linked default entities when the
// assembly services point to the master-data factory. Set-up installs that factory as a callback,
// and GetCollectorNode then yields a node whose entities are inspected. The assembly structure,
// the QLN file and the services are shared state, so tear-down resets them before the base fixture
// ends.
class OrvOrphanManagerTest : public AsmTest
{
protected:
    void SetUp() override
    {
        AsmTest::SetUp();
        // The callback is installed after the base set-up and before a collector is requested,
        // since the entities checked below come through it.
        AsmStructServices::Get().createDefaultEntities = &OrvMDManager::CreateDefaultEntities;
    }
    void TearDown() override
    {
        OrvAsmTestState::ResetStruct(g_MasterAsmStruct);
        OrvQLNTestState::ResetFile();
        OrvAsmTestState::ResetStructServices();
        AsmTest::TearDown();
    }
};

TEST_F(OrvOrphanManagerTest, PatchModeGivesTheCollectorItsDefaultEntities)
{
    OrvQLNRunModes::SetQlnMode(ORV_QLN_MODE_IMPORT_PATCH);
    const std::string name = "NON-ASSIGNABLE FILE(s) FOR ";
    AsmNode* collector = OrvOrphanManager::GetInstance()->GetCollectorNode(name + "4711", name, "4711");
    ASSERT_NE(collector, nullptr);
    // Asking again with the same arguments must return the same node, without a second set of
    // entities.
    EXPECT_EQ(OrvOrphanManager::GetInstance()->GetCollectorNode(name + "4711", name, "4711"), collector);

    OrvQLNEntity* master = collector->GetQlnMasterEntity();
    OrvQLNEntity* version = collector->GetQlnVersionEntity();
    OrvQLNEntity* folder = collector->GetQlnPrimFolderEntity();
    ASSERT_NE(master, nullptr);
    ASSERT_NE(version, nullptr);
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(master->GetAttrVal("Partnumber"), name + "[4711]");
    EXPECT_EQ(master->GetAttrVal("Nomenclature"), "4711");
    EXPECT_EQ(master->GetAttrVal("J0respdomain"), "j0Tallon");
    EXPECT_EQ(version->GetAttrVal("J0lieferantsnr"), name + "[4711]");
    EXPECT_EQ(folder->GetAttrVal("J0documenttype"), "j0BTBP");
    ASSERT_NE(collector->GetQlnItemrevEntity(), nullptr);
    // The relation ties master to version: its left end holds the prefixed id of the master, its
    // right end that of the version.
    EXPECT_EQ(collector->GetQlnItemrevEntity()->GetAttrVal("Left-r"), master->GetPrefixedId());
    EXPECT_EQ(collector->GetQlnItemrevEntity()->GetAttrVal("Right-r"), version->GetPrefixedId());
    ASSERT_NE(collector->GetQlnToPrimFolderEntity(), nullptr);
    EXPECT_EQ(collector->GetQlnToPrimFolderEntity()->GetAttrVal("Right-r"), folder->GetPrefixedId());
    // A component: no file entity and no relations to a file.
    EXPECT_EQ(collector->GetQlnFileEntity(), nullptr);
    EXPECT_EQ(collector->GetQlnVersionToFileEntity(), nullptr);
    // Distinct ids, and all of them registered with the QLN file once.
    EXPECT_NE(master->GetId(), version->GetId());
    // The five are master, version, folder and the two relations, from master to version and to
    // the folder.
    EXPECT_EQ(OrvQLNFile::GetInstance()->GetAddtlEntities().size(), 5u);
}

} // namespace
