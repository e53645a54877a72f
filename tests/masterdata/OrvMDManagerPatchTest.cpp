// The master-data steps of the QLN patch mode: the dummy structure of the
// scanned file's documents and the detaching of the entities before writing.

#include <memory>
#include <string>
#include <vector>

#include "asm/AsmNode.h"
#include "asm/AsmStruct.h"
#include "masterdata/OrvMDManager.h"
#include "qln/OrvQLNEntity.h"
#include "qln/OrvQLNTypeUtils.h"
#include "tests/asm/AsmTestSupport.h"
#include "tests/support/OrvMasterDataTestState.h"
#include "tests/support/OrvAsmTestState.h"

namespace
{

// Builds QLN entities in memory, lets CreateDummyAsm turn the documents among them into nodes of
// the global structure, and checks which entities end up on which node. Entity and Relation create
// the single pieces, and ChainAbove joins them into what a product needs above its file. The
// fixture owns all entities while the nodes only point to them, so the structure has to be emptied
// before mEntities. The last two tests cover detaching the entities again and reading the master
// option.
class OrvMDManagerPatchTest : public AsmTest
{
protected:
    // An empty path leaves the attribute off altogether, which is how a document without a path is
    // made. The returned pointer stays valid while the vector grows, because growth moves only the
    // owning pointers and not the entities.
    OrvQLNEntity* Entity(const std::string& cls, const std::string& id, const std::string& original,
                         const std::string& working = "")
    {
        auto entity = std::make_unique<OrvQLNEntity>(OrvQLNTypeUtils::Qlnify(cls), ORV_QLN_SOURCE_INFILE);
        entity->SetId(id, 0);
        if (!original.empty())
            entity->SetAttrValISO8859("J0originalfilename", original);
        if (!working.empty())
            entity->SetAttrValISO8859("Workingrelativepath", working);
        mEntities.push_back(std::move(entity));
        return mEntities.back().get();
    }
    // A relation is itself an entity. It names its two ends by prefixed id and also carries their
    // classes, so both ends have to exist before it is made.
    OrvQLNEntity* Relation(const char* cls, const std::string& id, OrvQLNEntity* left, OrvQLNEntity* right)
    {
        OrvQLNEntity* relation = Entity(cls, id, "");
        relation->SetAttrValISO8859("Left-r", left->GetPrefixedId());
        relation->SetAttrValISO8859("Right-r", right->GetPrefixedId());
        relation->SetLeftClass(left->GetType());
        relation->SetRightClass(right->GetType());
        return relation;
    }
    // A product's chain above its file: master, version, folder, item
    // revision and their relations, with ids from the given one on.
    struct Chain
    {
        OrvQLNEntity* master;
        OrvQLNEntity* version;
        OrvQLNEntity* folder;
        OrvQLNEntity* itemRev;
    };
    // Uses seven ids in a row, from id to id + 6, so callers must leave that range free: 100 takes
    // 100 to 106. The file can be traced to its version in two ways, through the folder or by the
    // direct relation. The item revision is the relation between master and version.
    Chain ChainAbove(OrvQLNEntity* file, int id)
    {
        Chain chain;
        chain.master = Entity("j0PrtMst", std::to_string(id), "");
        chain.version = Entity("j0PrtVer", std::to_string(id + 1), "");
        chain.folder = Entity("j0ProDoc", std::to_string(id + 2), "");
        chain.itemRev = Relation("ItemRev", std::to_string(id + 3), chain.master, chain.version);
        Relation("j2PProDc", std::to_string(id + 4), chain.version, chain.folder);
        Relation("j2Attach", std::to_string(id + 5), chain.folder, file);
        Relation("j2PbiDti", std::to_string(id + 6), chain.version, file);
        return chain;
    }
    // The list only borrows the entities and keeps their order of creation, which the tests rely
    // on for the first of two equal documents and for what follows a broken one.
    std::vector<OrvQLNEntity*> All() const
    {
        std::vector<OrvQLNEntity*> all;
        for (const auto& entity : mEntities)
            all.push_back(entity.get());
        return all;
    }
    // Gives null when no node has the name, which the tests also use to show that a document was
    // left out.
    static AsmNode* NodeNamed(const std::string& externalName)
    {
        for (int i = 0; i < g_MasterAsmStruct.GetNumNodes(); ++i)
            if (g_MasterAsmStruct.GetNode(i)->GetExternalName() == externalName)
                return g_MasterAsmStruct.GetNode(i);
        return nullptr;
    }
    void TearDown() override
    {
        // The nodes point to the entities: they go first.
        OrvAsmTestState::ResetStruct(g_MasterAsmStruct);
        mEntities.clear();
        AsmTest::TearDown();
    }

    std::vector<std::unique_ptr<OrvQLNEntity>> mEntities;
};

TEST_F(OrvMDManagerPatchTest, DummyStructureHasOneNodeOfTheRightClassPerDocument)
{
    // The nodes take their external path from the folder of this file, so "/in/patch.qln" gives
    // the "/in/" checked below.
    SetOption("InFile", "/in/patch.qln");
    OrvMDManager::SetQlnMode(ORV_QLN_MODE_IMPORT_PATCH);
    OrvQLNEntity* asmFile = Entity("j0NXAsm", "1", "w/a.prt");
    ChainAbove(asmFile, 100);
    Entity("j0NXPrt", "2", "w/b.prt");
    Entity("j0NXDrw", "3", "w/c.prt");
    Entity("j0CatPrt", "4", "w/d.CATPart");
    Entity("j0CatPrt", "5", "w/e.catpart"); // endings count with their case
    ChainAbove(Entity("j0CatPrd", "6", "w/f.CATProduct"), 200);
    Entity("j0NXPrt", "8", "", "w/g.prt"); // only the working path
    Entity("j0NXPrt", "9", "");            // no path at all
    Entity("j0PrtVer", "10", "w/h.prt");   // no document
    Entity("j0NXPrt", "11", "/etc/x.prt"); // outside the working folder
    Entity("j0NXPrt", "12", "../x.prt");
    Entity("j0NXAsm", "7", "w/a.prt"); // the same document again, without a chain of its own
    // Refused paths, a missing path and a repeated document are only logged; none of them makes
    // the result an error.
    EXPECT_EQ(OrvMDManager::CreateDummyAsm(All()), 0);

    const struct
    {
        const char* name;
        asmnode_classid classId;
    } expected[] = {{"w/a.prt", ASMNODE_NXPROD},     {"w/b.prt", ASMNODE_LEAF_NXPART},
                    {"w/c.prt", ASMNODE_LEAF_NXDRW}, {"w/d.CATPart", ASMNODE_LEAFV5},
                    {"w/e.catpart", ASMNODE_OTHER},  {"w/f.CATProduct", ASMNODE_PRODV5},
                    {"w/g.prt", ASMNODE_LEAF_NXPART}};
    // Twelve entities besides the chains leave seven nodes: ids 9 to 12 get none and id 7 meets
    // the node of id 1. The count rules out extra nodes, which the lookup by name would not
    // notice. It is an ASSERT, so the details are not checked on a wrong structure.
    ASSERT_EQ(g_MasterAsmStruct.GetNumNodes(), static_cast<int>(std::size(expected)));
    for (const auto& e : expected)
    {
        SCOPED_TRACE(e.name);
        AsmNode* node = NodeNamed(e.name);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->HasClassId(e.classId), 1);
        EXPECT_NE(node->GetQlnFileEntity(), nullptr);
    }
    AsmNode* a = NodeNamed("w/a.prt");
    EXPECT_EQ(a->GetQlnFileEntity(), asmFile); // the first entity keeps the slot
    // From "w/a.prt" the identifiers drop both folder and ending, while the file name keeps the
    // folder and changes the ending to .stp.
    EXPECT_EQ(a->GetId(), "a");
    EXPECT_EQ(a->GetProductIdentifier(), "a");
    EXPECT_EQ(a->GetFilename(), "w/a.stp");
    EXPECT_EQ(a->GetExternalPath(), "/in/");
    EXPECT_NE(Log().find("CreateDummyAsm - found an already existing AsmNode : w/a.prt"), std::string::npos);
    EXPECT_NE(Log().find("Refused the document path >/etc/x.prt< of qln entity ID11"), std::string::npos);
    EXPECT_NE(Log().find("Refused the document path >../x.prt< of qln entity ID12"), std::string::npos);
    EXPECT_NE(Log().find("[INFOWARNING] J0originalfilename is not present within qln entity ID8"), std::string::npos);
    EXPECT_NE(Log().find("Neither >J0originalfilename< nor >Workingrelativepath< is present within qln entity ID9"),
              std::string::npos);
}

// A product's chain: file, (folder,) version, master and item revision.
TEST_F(OrvMDManagerPatchTest, ProductsGetTheEntitiesAboveTheirFile)
{
    // Write mode 1 puts the folder on the node and mode 2 leaves that slot empty. The version,
    // item revision and master must be found either way.
    for (const int folderWriteMode : {1, 2})
    {
        SCOPED_TRACE(folderWriteMode);
        // The nodes of the previous round still point to its entities, so the structure is emptied
        // before they are freed.
        OrvAsmTestState::ResetStruct(g_MasterAsmStruct);
        mEntities.clear();
        OrvMasterDataTestState::ResetMDManager();
        // The patch mode looks relations up in the entity list, not the grid.
        OrvMDManager::SetQlnMode(ORV_QLN_MODE_IMPORT_PATCH);
        OrvMDManager::SetQlnFolderWriteMode(folderWriteMode);
        OrvQLNEntity* file = Entity("j0NXAsm", "13", "good.prt");
        // The chain is complete, so this product shows the normal result before the broken one is
        // reached.
        const Chain chain = ChainAbove(file, 20);
        // A broken product ends the walk: the documents after it get no node.
        Entity("j0NXAsm", "1", "broken.prt");
        Entity("j0NXPrt", "2", "late.prt");

        EXPECT_EQ(OrvMDManager::CreateDummyAsm(All()), 1); // the broken one
        AsmNode* good = NodeNamed("good.prt");
        ASSERT_NE(good, nullptr);
        EXPECT_EQ(good->GetQlnFileEntity(), file);
        EXPECT_EQ(good->GetQlnVersionEntity(), chain.version);
        EXPECT_EQ(good->GetQlnItemrevEntity(), chain.itemRev);
        EXPECT_EQ(good->GetQlnPrimFolderEntity(), folderWriteMode == 1 ? chain.folder : nullptr);
        EXPECT_EQ(good->GetQlnMasterEntity(), chain.master);
        // The node is made before its chain is checked, so the broken product still has one. The
        // document after it was not reached.
        EXPECT_NE(NodeNamed("broken.prt"), nullptr);
        EXPECT_EQ(NodeNamed("late.prt"), nullptr);
        EXPECT_NE(Log().find("Free-floating qln file entity 1"), std::string::npos);
        EXPECT_NE(Log().find("CheckAttachments : error != 0"), std::string::npos);
        // Without this the second round could pass on the messages of the first.
        ClearLogs();
    }
}

TEST_F(OrvMDManagerPatchTest, DetachingLeavesTheRelationsAndFreesNothing)
{
    // This node is built by hand, so detaching is tested without CreateDummyAsm.
    AsmNode* node = Append(new AsmNode("/w/a.prt", 0));
    OrvQLNEntity* master = Entity("j0PrtMst", "1", "");
    OrvQLNEntity* version = Entity("j0PrtVer", "2", "");
    OrvQLNEntity* file = Entity("j0NXAsm", "3", "/w/a.prt");
    OrvQLNEntity* relation = Entity("j2PbiDti", "4", "");
    node->SetQlnMasterEntity(master, 0);
    node->SetQlnVersionEntity(version, 0);
    node->SetQlnFileEntity(file, 0);
    node->SetQlnV5FileEntity(file, 0);
    node->SetQlnVersionToFileEntity(relation, 0);

    OrvMDManager::DetachFromAsm();
    // The second call meets slots that are already empty and must leave everything as it is.
    OrvMDManager::DetachFromAsm();
    for (asmnode_qln_slot slot : {ASMNODE_QLN_MASTER, ASMNODE_QLN_ITEMREV, ASMNODE_QLN_VERSION, ASMNODE_QLN_PRIM_FOLDER,
                                  ASMNODE_QLN_SEC_FOLDER, ASMNODE_QLN_FILE, ASMNODE_QLN_V5_FILE})
        EXPECT_EQ(node->GetQlnEntity(slot), nullptr) << slot;
    // The relation from version to file is not among the slots above and has to survive the
    // detaching.
    EXPECT_EQ(node->GetQlnVersionToFileEntity(), relation);
    // Reading the attribute shows that the entity still exists: detaching clears the node's
    // pointers, and the fixture remains the owner.
    EXPECT_EQ(file->GetAttrVal("J0originalfilename"), "/w/a.prt");
}

TEST_F(OrvMDManagerPatchTest, InitializeReadsWhetherTheFeatureExtensionIsTheMaster)
{
    OrvMasterDataTestState::ResetMDManager();
    OrvMDManager::SetQlnMode(ORV_QLN_MODE_IMPORT_PATCH);
    OrvMDManager::Initialize();
    EXPECT_FALSE(OrvMDManager::IsFtrExtMaster());
    SetOption("QuorelMetaDataMaster", "V5FtrExt");
    // Initialize may run again in the same mode without a reset, and it reads the option anew, so
    // the flag changes from false to true.
    OrvMDManager::Initialize();
    EXPECT_TRUE(OrvMDManager::IsFtrExtMaster());
    // The flag is static and this fixture's own TearDown does not reset the manager, so the test
    // does it here.
    OrvMasterDataTestState::ResetMDManager();
}

} // namespace
