// The synchronisation walk over the structure, the file entity's own data
// and the instance lists of a product.

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "asm/AsmLeafNXPart.h"
#include "asm/AsmLink.h"
#include "asm/AsmNodeNXProd.h"
#include "masterdata/OrvMDManager.h"
#include "qln/OrvQLNFile.h"
#include "tests/asm/AsmTestSupport.h"
#include "tests/support/OrvMasterDataTestState.h"
#include "tests/support/OrvQLNTestState.h"
#include "tests/support/OrvAsmTestState.h"

namespace
{

// Drives the synchronisation of master data from the CAD files into the QLN entities, over the
// whole structure or for one node, and the building of a product's instance lists. The fixture
// selects the import patch mode, in which the CAD files are master, and fills g_MasterAsmStruct
// with nodes that point to entities it owns itself. Tests then compare entity attributes and log
// text. Structure, QLN file and manager are shared between tests, so TearDown resets each of them.
class OrvMDManagerSynchAsmTest : public AsmTest
{
protected:
    void SetUp() override
    {
        AsmTest::SetUp();
        OrvMDManager::SetQlnMode(ORV_QLN_MODE_IMPORT_PATCH);
    }
    void TearDown() override
    {
        // The structure goes first because its nodes hold plain pointers to the entities that
        // mEntities.clear() destroys.
        OrvAsmTestState::ResetStruct(g_MasterAsmStruct);
        mEntities.clear();
        OrvQLNTestState::ResetFile();
        OrvMasterDataTestState::ResetMDManager();
        AsmTest::TearDown();
    }
    // The returned pointer is borrowed: mEntities owns the entity until TearDown. It stays valid
    // while the vector grows, since only the unique_ptr moves and not the entity behind it.
    OrvQLNEntity* Entity(const std::string& cls, const std::string& id)
    {
        auto entity = std::make_unique<OrvQLNEntity>(OrvQLNTypeUtils::Qlnify(cls), ORV_QLN_SOURCE_INFILE);
        entity->SetId(id, 0);
        mEntities.push_back(std::move(entity));
        return mEntities.back().get();
    }
    // The ids are a digit plus the node name, so "x.prt" gives "1x.prt" for the version and
    // "2x.prt" for the file. Products in one test need different names to keep their ids apart.
    AsmNodeNXProd* Product(const std::string& name)
    {
        auto* node = static_cast<AsmNodeNXProd*>(Append(new AsmNodeNXProd(name)));
        node->SetQlnVersionEntity(Entity("j0PrtVer", "1" + name), 0);
        node->SetQlnFileEntity(Entity("j0NXAsm", "2" + name), 0);
        return node;
    }
    // Counts every position where the text occurs. The search resumes one character after each
    // hit, so overlapping hits count too: "aa" is found twice in "aaa".
    static size_t Count(const std::string& text, const std::string& what)
    {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    }

    std::vector<std::unique_ptr<OrvQLNEntity>> mEntities;
};

TEST_F(OrvMDManagerSynchAsmTest, WholeStructureReportsProgressAndSkipsComponents)
{
    for (int i = 0; i < 250; ++i)
    {
        AsmNode* node = Append(new AsmLeafNXPart("p" + std::to_string(i) + ".prt"));
        node->SetQlnFileEntity(Entity("j0NXPrt", std::to_string(100 + i)), 0);
    }
    // Progress is due at the nodes with index 100 and 200. Turning the second into a component,
    // which is skipped, leaves [100|250] as the single progress line that the count below expects.
    g_MasterAsmStruct.GetNode(200)->SetIsComponent(1);
    OrvMDManager::SynchAsm();
    const std::string log = FileLog();
    EXPECT_NE(log.find("Start    synch'ing master data of the internal assembly structure, master = CAD files"),
              std::string::npos);
    EXPECT_NE(log.find("Done     synch'ing master data [100|250]"), std::string::npos);
    EXPECT_EQ(Count(log, "Done     synch'ing master data"), 1u); // the node at 200 is a component
    EXPECT_NE(log.find("Finished synch'ing master data"), std::string::npos);
}

TEST_F(OrvMDManagerSynchAsmTest, RuleViolationsAreMarkedOnce)
{
    AsmNodeNXProd* product = Product("x.prt");
    OrvQLNEntity* file = product->GetQlnFileEntity();
    // Workingrelativepath is deliberately not set. Its marker is therefore appended to an empty
    // value, which is why the expected text further down starts with a blank.
    file->SetAttrValUTF8("Relativepath", "x.prt");
    file->SetAttrValUTF8("Dataitemdesc", "X");
    product->AddInvalidation("first finding");
    product->AddInvalidation("second finding");

    OrvMDManager::SynchAsm();
    OrvMDManager::SynchAsm(); // the callers may synchronise twice
    EXPECT_EQ(file->GetAttrVal("Relativepath"), "x.prt [DISALLOWED FILE with 2 Quellin rule violations]");
    EXPECT_EQ(file->GetAttrVal("Workingrelativepath"), " [DISALLOWED FILE with 2 Quellin rule violations]");
    // The path attributes get one summary with the number of findings, whereas the description
    // gets the text of each finding, in the order they were added.
    EXPECT_EQ(file->GetAttrVal("Dataitemdesc"),
              "X  [Quellin rule violation: first finding]  [Quellin rule violation: second finding]");
    EXPECT_NE(Log().find("Node >x.prt< shows 2 Quellin rule violations, info gets synched to the QLN entities"),
              std::string::npos);

    // One finding is singular; the informational level marks nothing.
    AsmNodeNXProd* single = Product("y.prt");
    single->AddInvalidation("finding");
    OrvMDManager::SynchAsmNode(single);
    EXPECT_EQ(single->GetQlnFileEntity()->GetAttrVal("Relativepath"),
              " [DISALLOWED FILE with 1 Quellin rule violation]");
    // At this level the finding leaves the entity untouched: Relativepath is not even created,
    // unlike for y.prt, where the marker alone created it.
    SetOption("QuorelTZRVerificationLevel", "Informational");
    AsmNodeNXProd* quiet = Product("z.prt");
    quiet->AddInvalidation("finding");
    OrvMDManager::SynchAsmNode(quiet);
    EXPECT_EQ(quiet->GetQlnFileEntity()->HasAttr("Relativepath"), 0);
}

TEST_F(OrvMDManagerSynchAsmTest, FileEntityDataOfTheNode)
{
    AsmNodeNXProd* product = Product("x.prt");
    OrvQLNEntity* file = product->GetQlnFileEntity();
    // Both attributes claim a design table that the product does not have. The synchronisation
    // must empty the status and take the list reference out of use.
    file->SetAttrValUTF8("J0destabactstat", "+");
    file->SetAttrValUTF8("J0destablist-r", "#LIST7");
    product->SetDocUUID("UUID-1");
    OrvMDManager::SynchNonV5FileEntityData(product);
    EXPECT_EQ(file->GetAttrVal("J0catiav5uuid"), "UUID-1");
    EXPECT_EQ(file->GetAttrVal("J0destabactstat"), ""); // no design tables
    EXPECT_EQ(file->IsAttrActive("J0destablist-r"), 0);
    EXPECT_EQ(file->HasAttr("J0filesize"), 0); // no file on disk

    // The artificial root is silently left out, any other node is named.
    OrvMDManager::SynchNonV5FileEntityData(Append(new AsmNodeNXProd("ARR00000000.prt")));
    // This check has to run before the call for z.prt, because the log accumulates and that call
    // writes the very message that must be absent here.
    EXPECT_EQ(Log().find("node does not have a qln file entity"), std::string::npos);
    OrvMDManager::SynchNonV5FileEntityData(Append(new AsmNodeNXProd("z.prt")));
    EXPECT_NE(Log().find("SynchNonV5FileEntityData - node does not have a qln file entity"), std::string::npos);

    // Without the CAD files as master nothing is synchronised.
    OrvMasterDataTestState::ResetMDManager();
    // In this mode the CAD files are not master, and SynchAsmNode aborts with the message instead
    // of copying in the other direction.
    OrvMDManager::SetQlnMode(ORV_QLN_MODE_EXPORT_REPAIR);
    EXPECT_ABORT(OrvMDManager::SynchAsmNode(product), "NYI for v5IsMaster = FALSE");
}

TEST_F(OrvMDManagerSynchAsmTest, InstanceListsOfAProduct)
{
    AsmNodeNXProd* father = static_cast<AsmNodeNXProd*>(Append(new AsmNodeNXProd("f.prt"), "F"));
    AsmNode* child = Append(new AsmLeafNXPart("c.prt"), "C");
    child->SetGenAttr("AsmNodeGenAttr_QTMFL_OBID", "OB-1");
    // Two links between the same nodes stand for two instances of one child, which I1 and I2 name
    // below.
    new AsmLink(father, child, 1);
    new AsmLink(father, child, 1);
    SetOption("QuorelQlnExport", "Yes");

    // The second argument selects the list: 0 adds a model instance, 1 adds a sub-assembly name.
    // The last two are the instance name and the part number of the child, which is looked up
    // among the father's children to find its object id.
    OrvMDManager::CreateInstanceLists(father, 0, 0, "I1", "C");
    OrvMDManager::CreateInstanceLists(father, 0, 0, "I2", "C");
    OrvMDManager::CreateInstanceLists(father, 1, 0, "S1", "SUB");
    OrvMDManager::CreateInstanceLists(father, 0, 0, "I3", "");     // broken link: nothing
    OrvMDManager::CreateInstanceLists(father, 0, 0, "I4", "NONE"); // no such child: nothing
    // The father had no such entity before; CreateInstanceLists made it when the first entry
    // arrived and later calls added to it.
    OrvQLNEntity* entity = father->GetQlnV5FileEntity();
    ASSERT_NE(entity, nullptr);
    EXPECT_EQ(entity->GetClass(), "j0NXAsm");
    EXPECT_EQ(entity->GetAttrVal("X0modelinstnames"), "I1||I2");
    // The father's own part number is repeated once per instance, so that this list stays as long
    // as the list of names.
    EXPECT_EQ(entity->GetAttrVal("X0partpartnumbers"), "F||F");
    EXPECT_EQ(entity->GetAttrVal("X0modelpartnumbers"), "C||C");
    EXPECT_EQ(entity->GetAttrVal("X0oldmodelobids"), "OB-1||OB-1");
    EXPECT_EQ(entity->GetAttrVal("X0newmodelobids"), "OB-1||OB-1");
    // S1 is entered although the father has no child SUB: a sub-assembly name needs no matching
    // child, unlike a model instance.
    EXPECT_EQ(entity->GetAttrVal("X0subassinstnames"), "S1");
    EXPECT_NE(Log().find("For Father F, a child with prodid >NONE<"), std::string::npos);

    // A part is no father of instances.
    OrvMDManager::CreateInstanceLists(child, 0, 0, "I5", "C");
    EXPECT_EQ(child->GetQlnV5FileEntity(), nullptr);
    EXPECT_NE(Log().find("Called CreateInstanceLists for non-product node c.prt"), std::string::npos);
}

// The entries of one position describe one instance: an empty entry keeps
// its place, or the object id of B would stand at the instance of A.
TEST_F(OrvMDManagerSynchAsmTest, InstanceListsKeepEmptyEntriesInPlace)
{
    AsmNodeNXProd* father = static_cast<AsmNodeNXProd*>(Append(new AsmNodeNXProd("f.prt"), "F"));
    AsmNode* a = Append(new AsmLeafNXPart("a.prt"), "A");
    AsmNode* b = Append(new AsmLeafNXPart("b.prt"), "B");
    // Only B gets an object id, so the entry for A is the empty one.
    b->SetGenAttr("AsmNodeGenAttr_QTMFL_OBID", "OB-B");
    new AsmLink(father, a, 1);
    new AsmLink(father, b, 1);
    SetOption("QuorelQlnExport", "Yes");

    OrvMDManager::CreateInstanceLists(father, 0, 0, "IA", "A");
    OrvMDManager::CreateInstanceLists(father, 0, 0, "IB", "B");
    OrvMDManager::CreateInstanceLists(father, 1, 0, "", "S");
    OrvMDManager::CreateInstanceLists(father, 1, 0, "S2", "S");
    OrvQLNEntity* entity = father->GetQlnV5FileEntity();
    ASSERT_NE(entity, nullptr);
    EXPECT_EQ(entity->GetAttrVal("X0modelinstnames"), "IA||IB");
    EXPECT_EQ(entity->GetAttrVal("X0partpartnumbers"), "F||F");
    EXPECT_EQ(entity->GetAttrVal("X0modelpartnumbers"), "A||B");
    // The text splits at "||" into an empty entry for IA and OB-B for IB. Leaving out the empty
    // one would give just "OB-B", in the first place, where it would belong to A.
    EXPECT_EQ(entity->GetAttrVal("X0oldmodelobids"), "||OB-B");
    EXPECT_EQ(entity->GetAttrVal("X0newmodelobids"), "||OB-B");
    EXPECT_EQ(entity->GetAttrVal("X0subassinstnames"), "||S2");
    EXPECT_EQ(entity->GetAttrValType("X0oldmodelobids"), ORV_QLN_ATTR_VAL_LIST);

    // Written out, each of the six lists has one item per instance.
    std::ostringstream out;
    // The mode is set on the class and not on this entity, so it is put back straight after the
    // output to keep it from affecting later serialisation.
    OrvQLNEntity::SetSerializationMode(ORV_QLN_SER_FINAL_OUTPUT);
    entity->Serialize(out);
    OrvQLNEntity::SetSerializationMode(ORV_QLN_SER_UNDEFINED);
    // Six lists with two entries each make 12 items. If empty entries were dropped, both object id
    // lists and the sub-assembly list would lose one each and 9 would remain.
    EXPECT_EQ(Count(out.str(), "<osb:string "), 12u) << out.str();
}

} // namespace
