// Copying the master data of a node's CAD file entity into its item
// revision, version and file entities.

#include <string>

#include "asm/AsmLeafNXPart.h"
#include "asm/AsmNodeNXProd.h"
#include "masterdata/OrvMDManager.h"
#include "tests/masterdata/MDTestSupport.h"
#include "tests/support/OrvMasterDataTestState.h"
#include "tests/support/OrvQLNTestState.h"
#include "tests/support/OrvAsmTestState.h"

namespace
{

// Checks how attributes travel from a node's CAD file entity to its item revision, version and
// file entities. Options list the attributes with a code each, Initialize loads them for the
// import patch mode, WithEntities builds a node with one source and three targets, and
// SynchAsmNode does the copying. SynchEntities is also called directly on a pair of entities.
// Because the manager takes its rules from the options, they must be set before it is initialised.
class OrvMDManagerSynchEntitiesTest : public MDTest
{
protected:
    // Digits of the patch mode (the third of each entry).
    void Initialize(const std::string& master = "V5Props")
    {
        // As the tests show, the third digit picks the target: 2 and 7 the version, 4 the file, 5
        // the item revision. Digit 7 may also overwrite a value already there, so (Aover,0070) can
        // replace "old" while (Avers,0020) cannot.
        SetOption("QuorelMDSynchAttrsProduct",
                  "(Avers,0020)(Aover,0070)(Airev,0050)(Afile,0040)(Anever,0060)(Alist,0040)(J0standardsmatrix,0040)");
        SetOption("QuorelMDSynchAttrsPart", "(Avers,0020)(Afile,0040)");
        SetOption("QuorelMetaDataMaster", master);
        // The reset drops what an earlier call loaded, which matters to the test that calls this
        // once per master. The mode is set before OrvMDManager::Initialize() so that the right
        // digit applies.
        OrvMasterDataTestState::ResetMDManager();
        OrvMDManager::SetQlnMode(ORV_QLN_MODE_IMPORT_PATCH);
        OrvMDManager::Initialize();
    }
    // A node holding a CAD file entity with every test attribute, an item
    // revision, a version with "old" values and a file entity.
    template <class Node> Node* WithEntities(Node* node, const std::string& fileClass)
    {
        Append(node);
        OrvQLNEntity* cad = Entity(fileClass, "10");
        // Each value contains the name of its attribute, so a value that ends up under the wrong
        // name is recognised at once.
        for (const char* name : {"Avers", "Aover", "Airev", "Afile", "Anever"})
            cad->SetAttrValUTF8(name, std::string("new ") + name);
        node->SetQlnV5FileEntity(cad, 0);
        node->SetQlnItemrevEntity(Entity("ItemRev", "11"), 0);
        OrvQLNEntity* version = Entity("j0PrtVer", "12");
        // Only these two exist in the version beforehand. They are the ones that tell overwriting
        // apart from filling in.
        version->SetAttrValUTF8("Avers", "old");
        version->SetAttrValUTF8("Aover", "old");
        node->SetQlnVersionEntity(version, 0);
        node->SetQlnFileEntity(Entity(fileClass, "13"), 0);
        return node;
    }
    static std::string Value(OrvQLNEntity* entity, const std::string& name)
    {
        // "-" marks an attribute that is absent, which an empty value would not show.
        return entity->HasAttr(name) != 0 ? entity->GetAttrVal(name) : "-";
    }
};

TEST_F(OrvMDManagerSynchEntitiesTest, EachDigitReachesItsEntityAndOverwritesOnlyWhenTheFilesAreMaster)
{
    // Only the master differs between the two rounds, and only Aover is expected to react to it.
    const struct
    {
        const char* master;
        const char* versionAover;
    } cases[] = {{"V5Props", "old"}, {"V5FtrExt", "new Aover"}};
    for (const auto& c : cases)
    {
        Initialize(c.master);
        AsmNode* product = WithEntities(new AsmNodeNXProd("/w/box.prt"), "j0NXAsm");
        OrvMDManager::SynchAsmNode(product);
        OrvQLNEntity* itemRev = product->GetQlnItemrevEntity();
        OrvQLNEntity* version = product->GetQlnVersionEntity();
        OrvQLNEntity* file = product->GetQlnFileEntity();
        EXPECT_EQ(Value(version, "Avers"), "old") << c.master; // present, no overwrite digit
        EXPECT_EQ(Value(version, "Aover"), c.versionAover) << c.master;
        EXPECT_EQ(Value(itemRev, "Airev"), "new Airev");
        // Airev belongs to the item revision alone, so finding it in the version or the file would
        // mean that a digit reached the wrong target.
        EXPECT_EQ(Value(version, "Airev"), "-");
        EXPECT_EQ(Value(file, "Airev"), "-");
        EXPECT_EQ(Value(file, "Afile"), "new Afile");
        EXPECT_EQ(Value(version, "Afile"), "-");
        for (OrvQLNEntity* target : {itemRev, version, file})
            EXPECT_EQ(Value(target, "Anever"), "-"); // 6 names the master, never a target
        EXPECT_EQ(file->GetAttrEncoding("Afile"), ORV_QLN_ATTR_ENCODING_UTF8);
        // The next round builds the same product with the ids 10 to 13 again, so the structure and
        // the QLN file must be reset first.
        OrvAsmTestState::ResetStruct(g_MasterAsmStruct);
        OrvQLNTestState::ResetFile();
    }
}

TEST_F(OrvMDManagerSynchEntitiesTest, APartSynchronisesOnlyIntoItsFile)
{
    Initialize();
    // The part holds all three target entities, so the item revision stays without Airev because
    // of the rules for parts and not for want of a target.
    AsmNode* part = WithEntities(new AsmLeafNXPart("/w/pin.prt"), "j0NXPrt");
    OrvMDManager::SynchAsmNode(part);
    EXPECT_EQ(Value(part->GetQlnFileEntity(), "Afile"), "new Afile");
    EXPECT_EQ(Value(part->GetQlnVersionEntity(), "Avers"), "old");
    EXPECT_EQ(Value(part->GetQlnItemrevEntity(), "Airev"), "-");
}

TEST_F(OrvMDManagerSynchEntitiesTest, ListsReplaceTheirReferenceFormAndMatricesKeepIt)
{
    Initialize();
    OrvQLNEntity* from = Entity("j0NXAsm", "20");
    from->SetAttrValUTF8("Alist", "a||b");
    from->SetAttrValType("Alist", ORV_QLN_ATTR_VAL_LIST);
    from->SetAttrValUTF8("J0standardsmatrix", "1\t2");
    OrvQLNEntity* to = Entity("j0NXAsm", "21");
    to->SetAttrValUTF8("Alist", "old");
    // An attribute ending in "-r" is the reference form of the one without it. The target holds
    // both forms for the list but only the reference for the matrix.
    to->SetAttrValUTF8("Alist-r", "ID99");
    to->SetAttrValUTF8("J0standardsmatrix-r", "ID98");

    OrvMDManager::SynchEntities(from, to);
    EXPECT_EQ(to->GetAttrVal("Alist"), "a||b"); // copied although present
    EXPECT_EQ(to->GetAttrValType("Alist"), ORV_QLN_ATTR_VAL_LIST);
    EXPECT_EQ(to->HasAttr("Alist-r"), 1);      // kept in the entity ...
    EXPECT_EQ(to->IsAttrActive("Alist-r"), 0); // ... but no longer written
    // The matrix value is not copied while its reference is active; otherwise both forms would be
    // written for the same attribute.
    EXPECT_EQ(to->HasAttr("J0standardsmatrix"), 0);
    EXPECT_EQ(to->IsAttrActive("J0standardsmatrix-r"), 1);

    // A null on either side is logged and the call returns, so both messages can be checked
    // afterwards.
    OrvMDManager::SynchEntities(nullptr, to);
    OrvMDManager::SynchEntities(from, nullptr);
    EXPECT_TRUE(Logged("Called SynchEntities with pFrom = NULL"));
    EXPECT_TRUE(Logged("Called SynchEntities with pTo = NULL"));
}

} // namespace
