/*
 * Checks which entities of a node, a link or a whole structure are collected as additional in the
 * one OrvQLNFile, and how the mirror source attribute is switched on and off. The entities are
 * locals of each test, and nodes and links hold plain pointers to them. The file object and the
 * run mode are shared by all tests, so the fixture clears them again when a test ends.
 */
#include "qln/OrvQLNRunModes.h"
#include "asm/AsmQLNEntities.h"
#include "asm/AsmLink.h"
#include "asm/AsmNode.h"
#include "asm/AsmNodeNXProd.h"
#include "qln/OrvQLNFile.h"
#include "tests/asm/AsmTestSupport.h"
#include "tests/support/OrvQLNTestState.h"

namespace
{

class OrvQLNFileAsmTest : public AsmTest
{
protected:
    void SetUp() override
    {
        AsmTest::SetUp();
        OrvQLNTestState::ResetFile();
    }
    void TearDown() override
    {
        // The run mode is static; a test that leaves it at 1 would put later tests into export
        // repair.
        OrvQLNRunModes::SetQlnMode(0);
        OrvQLNTestState::ResetFile();
        AsmTest::TearDown();
    }
};

// Entities of the input file are written by the patch itself; only the run's
// own entities are additional, in the node's slot order.
TEST_F(OrvQLNFileAsmTest, NodeAndLinkAddOnlyEntitiesTheRunMade)
{
    OrvQLNEntity version("J0prtver", ORV_QLN_SOURCE_INTERNAL);
    OrvQLNEntity master("J0prtmst", ORV_QLN_SOURCE_INTERNAL);
    OrvQLNEntity file("J0nxprt", ORV_QLN_SOURCE_INFILE);
    OrvQLNEntity relation("J2pprdst", ORV_QLN_SOURCE_INTERNAL);
    AsmNode* father = Append(new AsmNode("A.prt", "A.prt"), "A");
    AsmNode* child = Append(new AsmNode("B.prt", "B.prt"), "B");
    // The version is set before the master on purpose, so that the expected order below can only
    // come from the slots and not from the order of the calls.
    father->SetQlnEntity(ASMNODE_QLN_VERSION, &version, 1);
    father->SetQlnEntity(ASMNODE_QLN_MASTER, &master, 1);
    father->SetQlnEntity(ASMNODE_QLN_FILE, &file, 1);
    AsmLink* link = new AsmLink(father, child, 1);
    link->SetQlnEntity(&relation);

    OrvQLNFile* qln = OrvQLNFile::GetInstance();
    // The casts choose between the node and link overloads; a null of either kind adds nothing.
    AsmQLNEntities::AddAddtlEntities(static_cast<AsmNode*>(nullptr));
    AsmQLNEntities::AddAddtlEntities(static_cast<AsmLink*>(nullptr));
    AsmQLNEntities::AddAddtlEntities(father);
    AsmQLNEntities::AddAddtlEntities(link);
    // The father is passed a second time, yet the list below still holds each entity once.
    AsmQLNEntities::AddAddtlEntities(father);
    // The file entity is missing because its source is ORV_QLN_SOURCE_INFILE. The relation comes
    // last since the link was added after the node.
    EXPECT_EQ(qln->GetAddtlEntities(), (std::vector<OrvQLNEntity*>{&master, &version, &relation}));
}

TEST_F(OrvQLNFileAsmTest, StructureAddsOnlyInExportRepairOfAReadFile)
{
    OrvQLNEntity master("J0prtmst", ORV_QLN_SOURCE_INTERNAL);
    AsmNode* node = Append(new AsmNode("A.prt", "A.prt"), "A");
    node->SetQlnEntity(ASMNODE_QLN_MASTER, &master, 1);
    node->SetIsNewFile(1);

    // Outside export repair nothing is collected, although the node is marked new and holds an
    // internal master.
    AsmQLNEntities::AddAddtlEntities(g_MasterAsmStruct);
    EXPECT_TRUE(OrvQLNFile::GetInstance()->GetAddtlEntities().empty());

    OrvQLNRunModes::SetQlnMode(1);
    // In this mode the call depends on a file that was read before. None was, so it aborts instead
    // of adding to an empty file.
    EXPECT_ABORT(AsmQLNEntities::AddAddtlEntities(g_MasterAsmStruct),
                 "Qln file has not yet been read in export repair mode");
}

// The mirror source is set on the node's file entity; unsetting switches an
// active one off with a warning, and a missing entity changes nothing.
TEST_F(OrvQLNFileAsmTest, MirrorSourceIsSetAndSwitchedOffOnTheFileEntity)
{
    AsmNode* node = Append(new AsmNodeNXProd("/w/M.prt"), "M");
    AsmQLNEntities::SetOrUnsetQlnMirrorAttribute(node, 1, "S1_x_2"); // no entity yet
    // A null node is accepted too, here on the unsetting path.
    AsmQLNEntities::SetOrUnsetQlnMirrorAttribute(nullptr, 0, "");
    OrvQLNEntity file("J0nxprt", ORV_QLN_SOURCE_INTERNAL);
    node->SetQlnEntity(ASMNODE_QLN_FILE, &file, 1);
    EXPECT_EQ(file.HasAttr("j0NXMirrorSource"), 0);

    AsmQLNEntities::SetOrUnsetQlnMirrorAttribute(node, 1, "S1_x_2");
    EXPECT_EQ(file.GetAttrVal("j0NXMirrorSource"), "S1_x_2");
    ClearLogs();
    AsmQLNEntities::SetOrUnsetQlnMirrorAttribute(node, 0, "");
    // The attribute is made inactive and not removed; its old value is what the warning quotes.
    EXPECT_EQ(file.IsAttrActive("j0NXMirrorSource"), 0);
    EXPECT_NE(Log().find("@@ WARNING : Deactivating mirror attribute j0NXMirrorSource = >S1_x_2< on >M.prt<"),
              std::string::npos)
        << Log();
    ClearLogs();
    AsmQLNEntities::SetOrUnsetQlnMirrorAttribute(node, 0, ""); // already off: nothing
    EXPECT_EQ(Log().find("Deactivating"), std::string::npos);
    // The entity is a local that dies before the fixture's TearDown, so the node has to let go of
    // it first.
    node->ResetQlnFileEntity();
}

} // namespace
