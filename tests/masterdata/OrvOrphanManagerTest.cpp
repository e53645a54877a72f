// Orphan collectors and their default QLN entities.

#include "asm/AsmStruct.h"
#include "masterdata/OrvOrphanManager.h"
#include "qln/OrvQLNFile.h"
#include "qln/OrvQLNRunModes.h"
#include "tests/asm/AsmTestSupport.h"
#include "tests/common/RunStateHooks.h"
#include "tests/support/OrvAsmTestState.h"
#include "tests/support/OrvMasterDataTestState.h"
#include "tests/support/OrvQLNTestState.h"

namespace
{

// Tests how OrvOrphanManager creates a collector node in the global assembly structure, marks it,
// and finds it again by that marker. The first argument of GetCollectorNode is the marker's name,
// while the other two make up the product identifier and label. Default QLN entities are attached
// in patch mode only, and creation needs a run mode or direction that allows components. Nodes,
// file entities and manager state are shared between tests, so tear-down resets them.
class OrvOrphanManagerTest : public AsmTest
{
protected:
    void TearDown() override
    {
        OrvAsmTestState::ResetStruct(g_MasterAsmStruct);
        OrvQLNTestState::ResetFile();
        OrvMasterDataTestState::ResetMDManager();
        AsmTest::TearDown();
    }
};

TEST_F(OrvOrphanManagerTest, OrphanCollectors)
{
    TestRunState::SetDirections(false, true); // components are allowed in the reverse direction
    const std::string name = "NON-ASSIGNABLE FILE(s) FOR ";
    OrvOrphanManager* manager = OrvOrphanManager::GetInstance();
    AsmNode* collector = manager->GetCollectorNode(name + "4711", name, "4711");
    ASSERT_NE(collector, nullptr);
    EXPECT_EQ(collector->GetClassId(), ASMNODE_NXPROD);
    // The number is put in brackets after the name, which gives "NON-ASSIGNABLE FILE(s) FOR
    // [4711]". The label and the external name use the number alone.
    EXPECT_EQ(collector->GetProductIdentifier(), name + "[4711]");
    EXPECT_EQ(collector->GetProductLabel(), "4711");
    EXPECT_EQ(collector->GetExternalName(), "4711.prt");
    EXPECT_EQ(collector->IsComponent(), 1);
    std::string value;
    // The style is stored as a marker on the node, with the name as its value. A later request
    // recognises the collector by this marker.
    EXPECT_EQ(collector->GetMarker(name + "4711", value), 1);
    EXPECT_EQ(value, name);
    EXPECT_EQ(collector->GetMarker("ASM-NODE-IS-COLLECTOR", value), 1);
    EXPECT_EQ(value, "Created in OrvOrphanManager::GetCollectorNode");
    // The second request finds the marked node, so the structure still holds one node.
    EXPECT_EQ(manager->GetCollectorNode(name + "4711", name, "4711"), collector);
    EXPECT_EQ(g_MasterAsmStruct.GetNumNodes(), 1);

    AsmNode* plain = manager->GetCollectorNode("4711", "", "4711");
    // With an empty name the identifier is the bare number, without brackets.
    EXPECT_EQ(plain->GetProductIdentifier(), "4711");
    AsmNode* nameOnly = manager->GetCollectorNode("X", "X", "");
    // With an empty number the identifier is the name alone, and the external name shrinks to the
    // extension.
    EXPECT_EQ(nameOnly->GetProductIdentifier(), "X");
    EXPECT_EQ(nameOnly->GetExternalName(), ".prt");

    // Two collectors of one style: the first in node order wins, whatever the addresses.
    plain->SetMarker("X", "");
    EXPECT_EQ(manager->GetCollectorNode("X", "X", ""), plain);
    EXPECT_NE(Log().find("More than one orphan collector node of style >X<, using the first one"), std::string::npos);
}

TEST_F(OrvOrphanManagerTest, CollectorNeedsComponentsToBeAllowed)
{
    OrvQLNRunModes::SetQlnMode(ORV_QLN_MODE_IMPORT_CREATE);
    // The abort has to come before a node is made, which the node count of zero below confirms.
    EXPECT_ABORT(OrvOrphanManager::GetInstance()->GetCollectorNode("S", "", "1"), "components are not supported");
    EXPECT_EQ(g_MasterAsmStruct.GetNumNodes(), 0);
}

TEST_F(OrvOrphanManagerTest, OutsidePatchModeNoEntities)
{
    // Components are allowed here by the direction and not by patch mode, so a collector is
    // created but gets no default entities.
    TestRunState::SetDirections(false, true);
    AsmNode* collector = OrvOrphanManager::GetInstance()->GetCollectorNode("4711", "", "4711");
    ASSERT_NE(collector, nullptr);
    EXPECT_EQ(collector->GetQlnMasterEntity(), nullptr);
    EXPECT_EQ(collector->GetQlnFileEntity(), nullptr);
    EXPECT_TRUE(OrvQLNFile::GetInstance()->GetAddtlEntities().empty());
}

// The orphan collector of a patch run gets the master data's default QLN entities.
TEST_F(OrvOrphanManagerTest, PatchModeGivesTheCollectorItsDefaultEntities)
{
    // Patch mode has to be set before the collector is requested, because the entities are
    // attached when the node is created. It also allows components, so no direction is set here.
    OrvQLNRunModes::SetQlnMode(ORV_QLN_MODE_IMPORT_PATCH);
    const std::string name = "NON-ASSIGNABLE FILE(s) FOR ";
    AsmNode* collector = OrvOrphanManager::GetInstance()->GetCollectorNode(name + "4711", name, "4711");
    ASSERT_NE(collector, nullptr);
    // The repeated request returns the existing node and must not register its entities again; the
    // count at the end would show that.
    EXPECT_EQ(OrvOrphanManager::GetInstance()->GetCollectorNode(name + "4711", name, "4711"), collector);

    OrvQLNEntity* master = collector->GetQlnMasterEntity();
    OrvQLNEntity* version = collector->GetQlnVersionEntity();
    OrvQLNEntity* folder = collector->GetQlnPrimFolderEntity();
    ASSERT_NE(master, nullptr);
    ASSERT_NE(version, nullptr);
    ASSERT_NE(folder, nullptr);
    // The master carries the same bracketed identifier as the node, and the version repeats it in
    // its own attribute.
    EXPECT_EQ(master->GetAttrVal("Partnumber"), name + "[4711]");
    EXPECT_EQ(master->GetAttrVal("Nomenclature"), "4711");
    EXPECT_EQ(master->GetAttrVal("J0respdomain"), "j0Tallon");
    EXPECT_EQ(version->GetAttrVal("J0lieferantsnr"), name + "[4711]");
    EXPECT_EQ(folder->GetAttrVal("J0documenttype"), "j0BTBP");
    ASSERT_NE(collector->GetQlnItemrevEntity(), nullptr);
    // The relations refer to entities by prefixed id, so these comparisons show that the links
    // lead to this collector's own master and version.
    EXPECT_EQ(collector->GetQlnItemrevEntity()->GetAttrVal("Left-r"), master->GetPrefixedId());
    EXPECT_EQ(collector->GetQlnItemrevEntity()->GetAttrVal("Right-r"), version->GetPrefixedId());
    ASSERT_NE(collector->GetQlnToPrimFolderEntity(), nullptr);
    // The folder relation is checked at its right end, which must hold the id of this collector's
    // folder.
    EXPECT_EQ(collector->GetQlnToPrimFolderEntity()->GetAttrVal("Right-r"), folder->GetPrefixedId());
    // A component: no file entity and no relations to a file.
    EXPECT_EQ(collector->GetQlnFileEntity(), nullptr);
    EXPECT_EQ(collector->GetQlnVersionToFileEntity(), nullptr);
    // Distinct ids, and all of them registered with the QLN file once.
    EXPECT_NE(master->GetId(), version->GetId());
    // Three entities, master, version and folder, and two relations make five. A file entity or a
    // relation to a file would raise the number.
    EXPECT_EQ(OrvQLNFile::GetInstance()->GetAddtlEntities().size(), 5u);
}

} // namespace
