// Default QLN entities of nodes that came from no QLN file.

#include <string>

#include "asm/AsmLeafNXPart.h"
#include "asm/AsmLeafOther.h"
#include "asm/AsmLink.h"
#include "asm/AsmNodeNXProd.h"
#include "masterdata/OrvMDManager.h"
#include "tests/masterdata/MDTestSupport.h"

namespace
{

// Checks the default entities that OrvMDManager makes for nodes without any.
// CreateAllDefaultEntities handles the whole of g_MasterAsmStruct, CreateDefaultEntities a single
// node, and AddAddtlEntitiesForChild a child newly linked to its father. Which slots get filled
// depends on the node's type, its LU value and its component flag, while file paths are worked out
// from the folder of the root. Links and node settings therefore have to be in place before the
// entities are made.
class OrvMDManagerTest : public MDTest
{
protected:
    static std::string Value(OrvQLNEntity* entity, const std::string& name)
    {
        // Three outcomes stay distinct: no entity, an entity without the attribute ("-"), and an
        // attribute that is present but empty.
        if (entity == nullptr)
            return "<no entity>";
        return entity->HasAttr(name) != 0 ? entity->GetAttrVal(name) : "-";
    }
    // Which slots of the node hold an entity: master, version, item
    // revision, folder, version-to-folder, file, folder-to-file, version-to-file.
    static std::string Slots(AsmNode* node)
    {
        // One character per slot, in the order given above: ".....x.." is a file entity alone, and
        // "xxx..x.x" is master, version, item revision, file and version-to-file, with no folder.
        std::string held;
        for (OrvQLNEntity* entity :
             {node->GetQlnMasterEntity(), node->GetQlnVersionEntity(), node->GetQlnItemrevEntity(),
              node->GetQlnPrimFolderEntity(), node->GetQlnToPrimFolderEntity(), node->GetQlnFileEntity(),
              node->GetQlnFolderToFileEntity(), node->GetQlnVersionToFileEntity()})
            held += entity != nullptr ? "x" : ".";
        return held;
    }
};

TEST_F(OrvMDManagerTest, AProductAndAPartBelowItGetTheirEntitiesAndRelations)
{
    AsmNode* box = Append(new AsmNodeNXProd("/w/box.prt"), "BOX-1");
    box->SetMetaDataEncoding(2);
    box->SetProductLabel("Box");
    // The revision is split at the dot: "2" becomes Revision "0002", padded to four digits, and
    // "3" becomes Sequence "003", padded to three. The text as given is kept in J0lieferantver.
    box->SetProductRevision("2.3");
    AsmNode* pin = Append(new AsmLeafNXPart("/w/sub/pin.prt"), "PIN");
    // The link must exist before the entities are made, because the pin's paths are relative to
    // the root above it and J0ctmodsnr is read from its father.
    new AsmLink(box, pin, 1);
    OrvMDManager::CreateAllDefaultEntities();

    EXPECT_EQ(Slots(box), "xxxxxxxx");
    OrvQLNEntity* master = box->GetQlnMasterEntity();
    OrvQLNEntity* version = box->GetQlnVersionEntity();
    OrvQLNEntity* folder = box->GetQlnPrimFolderEntity();
    OrvQLNEntity* file = box->GetQlnFileEntity();
    EXPECT_EQ(Value(master, "Partnumber"), "BOX-1");
    EXPECT_EQ(Value(master, "J0respdomain"), "j0Tallon");
    EXPECT_EQ(Value(version, "Revision"), "0002");
    EXPECT_EQ(Value(version, "Sequence"), "003");
    EXPECT_EQ(Value(version, "J0lieferantver"), "2.3");
    // The item revision is itself a relation: its left end is the master and its right end the
    // version.
    EXPECT_EQ(Value(box->GetQlnItemrevEntity(), "Left-r"), master->GetPrefixedId());
    EXPECT_EQ(Value(box->GetQlnItemrevEntity(), "Right-r"), version->GetPrefixedId());
    EXPECT_EQ(Value(folder, "J0documenttype"), "j0BTBP");
    EXPECT_EQ(Value(file, "J0nomenclature"), "document file for NX: box.prt");
    EXPECT_EQ(Value(file, "Dataitemdesc"), "BOX-1");
    EXPECT_EQ(Value(file, "Parentrelativepath"), ".");
    EXPECT_EQ(Value(file, "Relativepath"), "box.prt");
    EXPECT_EQ(Value(file, "J0programversion"), "-"); // a PDM item
    const struct
    {
        OrvQLNEntity* relation;
        const char* cls;
        OrvQLNEntity* left;
        OrvQLNEntity* right;
    } relations[] = {{box->GetQlnToPrimFolderEntity(), "j2PProDc", version, folder},
                     {box->GetQlnFolderToFileEntity(), "j2Attach", folder, file},
                     {box->GetQlnVersionToFileEntity(), "j2PbiDti", version, file}};
    for (const auto& r : relations)
    {
        EXPECT_EQ(Value(r.relation, "Class"), r.cls);
        EXPECT_EQ(Value(r.relation, "Left-r"), r.left->GetPrefixedId()) << r.cls;
        EXPECT_EQ(Value(r.relation, "Right-r"), r.right->GetPrefixedId()) << r.cls;
        EXPECT_EQ(Value(r.relation, "J0documenttype"), "j0BTBP") << r.cls;
    }
    // No link is involved in a relation inside one node, so its matrix is the identity.
    EXPECT_EQ(Value(box->GetQlnFolderToFileEntity(), "Tmatrix44"), "1.0000000000000000");

    // The part is no PDM item: a file entity only, placed relative to the root.
    EXPECT_EQ(Slots(pin), ".....x..");
    OrvQLNEntity* pinFile = pin->GetQlnFileEntity();
    // The root lies in /w and the part in /w/sub, so the parent path is "./sub/" and the file is
    // "sub/pin.prt". A file in the root's own folder gets "." as its parent, as the box does.
    EXPECT_EQ(Value(pinFile, "Parentrelativepath"), "./sub/");
    EXPECT_EQ(Value(pinFile, "Relativepath"), "sub/pin.prt");
    EXPECT_EQ(Value(pinFile, "Workingrelativepath"), "sub/pin.prt");
    EXPECT_EQ(Value(pinFile, "J0originalfilename"), "sub/pin.prt");
    EXPECT_EQ(Value(pinFile, "J0programversion"), "5");
    // The attribute exists with an empty value, since this node was given no UUID; had it been
    // left out, Value would return "-".
    EXPECT_EQ(Value(pinFile, "J0catiav5uuid"), "");
    EXPECT_EQ(Value(pinFile, "J0ctmodsnr"), "BOX-1"); // the father's part number
}

TEST_F(OrvMDManagerTest, WhatEachKindOfNodeGets)
{
    OrvMDManager::SetQlnMode(ORV_QLN_MODE_IMPORT_PATCH); // a mode that knows components
    // LU 2 gives an archive named after the part number, "A-1.KTVArchive". LU 4 gives master,
    // version and file but no folder, so the version is tied straight to the file. A component
    // gets no file, and only the product one gets a folder. In the mirrored name "_TZR_MIRRORED"
    // is shortened to "_M" and the number is split off: "BOLT_M" and "12".
    const struct
    {
        const char* name;
        const char* partNumber;
        int lu;
        bool component;
        bool product;
        const char* slots;
        const char* relativePath;
        const char* ctmodsnr;
        const char* ctmodnumber;
    } cases[] = {
        {"/w/arc.prt", "A-1", 2, false, false, ".....x..", "A-1.KTVArchive", "-", "-"},
        {"/w/lu4.prt", "L-4", 4, false, false, "xxx..x.x", "lu4.prt", "-", "-"},
        {"/w/comp.prt", "C-1", 0, true, true, "xxxxx...", "<no entity>", "<no entity>", "<no entity>"},
        {"/w/comp2.prt", "C-2", 0, true, false, "xxx.....", "<no entity>", "<no entity>", "<no entity>"},
        {"/w/bolt_TZR_MIRRORED_12.prt", "BOLT_TZR_MIRRORED_12", 0, false, false, ".....x..", "bolt_TZR_MIRRORED_12.prt",
         "BOLT_M", "12"},
    };
    for (const auto& c : cases)
    {
        // The cast gives the conditional a common type; pointers to two different derived classes
        // would not convert to each other.
        AsmNode* node = c.product ? static_cast<AsmNode*>(new AsmNodeNXProd(c.name)) : new AsmLeafNXPart(c.name);
        Append(node, c.partNumber);
        // Both settings are read while the entities are being made, so they have to precede
        // CreateDefaultEntities.
        node->SetLU(c.lu);
        node->SetIsComponent(c.component ? 1 : 0);
        OrvMDManager::CreateDefaultEntities(node);
        EXPECT_EQ(Slots(node), c.slots) << c.name;
        OrvQLNEntity* file = node->GetQlnFileEntity();
        // The component rows have no file entity. Value accepts the null and returns the "<no
        // entity>" that the table expects.
        EXPECT_EQ(Value(file, "Relativepath"), c.relativePath) << c.name;
        EXPECT_EQ(Value(file, "J0ctmodsnr"), c.ctmodsnr) << c.name;
        EXPECT_EQ(Value(file, "J0ctmodnumber"), c.ctmodnumber) << c.name;
    }
    // Nodes are numbered in the order of the table, so 0 is the archive and 4 the mirrored bolt.
    AsmNode* archive = g_MasterAsmStruct.GetNode(0);
    EXPECT_EQ(Value(archive->GetQlnFileEntity(), "J0programversion"), "-");
    // The description comes from the file name "arc.prt" without its extension, and not from the
    // part number A-1.
    EXPECT_EQ(Value(archive->GetQlnFileEntity(), "Dataitemdesc"), "arc");
    // The original name loses the mirror marker but keeps the number, so
    // "bolt_TZR_MIRRORED_12.prt" becomes "bolt_12.prt"; the relative path above keeps the full
    // name.
    EXPECT_EQ(Value(g_MasterAsmStruct.GetNode(4)->GetQlnFileEntity(), "J0originalfilename"), "bolt_12.prt");
}

// Neighbouring nodes mostly share a folder; each still gets the place of its
// own folder, and a new root changes the places of folders seen before.
TEST_F(OrvMDManagerTest, EachNodeIsPlacedFromItsOwnFolder)
{
    // The order is chosen to change folders back and forth. d.prt returns to /w after two files in
    // /w/sub, so a place carried over from the previous node would show up as "./sub/" instead of
    // ".".
    const struct
    {
        const char* name;
        const char* parentPath;
        const char* relativePath;
    } cases[] = {
        {"/w/a.prt", ".", "a.prt"},
        {"/w/sub/b.prt", "./sub/", "sub/b.prt"},
        {"/w/sub/c.prt", "./sub/", "sub/c.prt"},
        {"/w/d.prt", ".", "d.prt"},
        {"/w/sub/e.prt", "./sub/", "sub/e.prt"},
        {"/w/sub/deep/f.prt", "./sub/deep/", "sub/deep/f.prt"},
    };
    AsmNode* root = nullptr;
    for (const auto& c : cases)
    {
        AsmNode* node = Append(new AsmLeafNXPart(c.name), std::string("P-") + c.name);
        // The first node gets no father and so becomes the root that sets the base folder /w; the
        // others hang directly below it.
        if (root == nullptr)
            root = node;
        else
            new AsmLink(root, node, 1);
    }
    OrvMDManager::CreateAllDefaultEntities();
    // Nodes were appended in table order to an empty structure, so the node index is also the
    // index of its case.
    for (int i = 0; i < g_MasterAsmStruct.GetNumNodes(); ++i)
    {
        OrvQLNEntity* file = g_MasterAsmStruct.GetNode(i)->GetQlnFileEntity();
        EXPECT_EQ(Value(file, "Parentrelativepath"), cases[i].parentPath) << cases[i].name;
        EXPECT_EQ(Value(file, "Relativepath"), cases[i].relativePath) << cases[i].name;
    }

    // The same folder as the last node above, seen from another root.
    OrvAsmTestState::ResetStruct(g_MasterAsmStruct);
    AsmNode* top = Append(new AsmLeafNXPart("/w/sub/top.prt"), "TOP");
    AsmNode* deep = Append(new AsmLeafNXPart("/w/sub/deep/g.prt"), "G");
    new AsmLink(top, deep, 1);
    OrvMDManager::CreateAllDefaultEntities();
    // The root now lies in /w/sub, so the folder that was "./sub/deep/" before is "./deep/". A
    // place remembered from the first structure would fail here.
    EXPECT_EQ(Value(deep->GetQlnFileEntity(), "Parentrelativepath"), "./deep/");
    EXPECT_EQ(Value(deep->GetQlnFileEntity(), "Relativepath"), "deep/g.prt");
    EXPECT_EQ(Value(top->GetQlnFileEntity(), "Parentrelativepath"), ".");
}

TEST_F(OrvMDManagerTest, ARepairRunPlacesTheFileUnderItsNewName)
{
    OrvMDManager::SetQlnMode(ORV_QLN_MODE_IMPORT_REPAIR);
    AsmNode* part = Append(new AsmLeafNXPart("/w/old_TZR_MIRRORED.prt"), "P-1");
    // The new name is used for both paths and the nomenclature. The original name still comes from
    // the old file, less its marker: "old_TZR_MIRRORED.prt" gives "old.prt".
    part->SetExternalNameNew("new.prt", 0);
    OrvMDManager::CreateDefaultEntities(part);
    OrvQLNEntity* file = part->GetQlnFileEntity();
    EXPECT_EQ(Value(file, "Relativepath"), "new.prt");
    EXPECT_EQ(Value(file, "Workingrelativepath"), "new.prt");
    EXPECT_EQ(Value(file, "J0originalfilename"), "old.prt");
    EXPECT_EQ(Value(file, "J0nomenclature"), "document file for NX: new.prt");
}

TEST_F(OrvMDManagerTest, HeldEntitiesWinAndEveryDefaultEntityTakesItsId)
{
    AsmNode* box = Append(new AsmNodeNXProd("/w/box.prt"), "BOX-1");
    OrvQLNEntity* present = Entity("j0PrtMst", "900");
    box->SetQlnMasterEntity(present, 0);
    // Taken after the held master was created, so the difference measured below comes from
    // CreateDefaultEntities alone.
    int highest = OrvQLNFile::GetInstance()->GetHighestEntityId();
    OrvMDManager::CreateDefaultEntities(box);
    EXPECT_EQ(box->GetQlnMasterEntity(), present);
    // The new item revision points to the held master, ID900, and not to the default that would
    // have taken its place.
    EXPECT_EQ(Value(box->GetQlnItemrevEntity(), "Left-r"), "ID900");
    // Master, version, item revision, folder, version to folder, file,
    // folder to file, version to file: the held master takes none of them.
    EXPECT_EQ(OrvQLNFile::GetInstance()->GetHighestEntityId(), highest + 8);

    // A second visit keeps every entity and still consumes the ids.
    const std::vector<OrvQLNEntity*> held = {box->GetQlnMasterEntity(),       box->GetQlnVersionEntity(),
                                             box->GetQlnItemrevEntity(),      box->GetQlnPrimFolderEntity(),
                                             box->GetQlnToPrimFolderEntity(), box->GetQlnFileEntity(),
                                             box->GetQlnFolderToFileEntity(), box->GetQlnVersionToFileEntity()};
    highest = OrvQLNFile::GetInstance()->GetHighestEntityId();
    OrvMDManager::CreateDefaultEntities(box);
    EXPECT_EQ(OrvQLNFile::GetInstance()->GetHighestEntityId(), highest + 8);
    const std::vector<OrvQLNEntity*> after = {box->GetQlnMasterEntity(),       box->GetQlnVersionEntity(),
                                              box->GetQlnItemrevEntity(),      box->GetQlnPrimFolderEntity(),
                                              box->GetQlnToPrimFolderEntity(), box->GetQlnFileEntity(),
                                              box->GetQlnFolderToFileEntity(), box->GetQlnVersionToFileEntity()};
    EXPECT_EQ(after, held);
}

TEST_F(OrvMDManagerTest, ANodeOfUnknownFileTypeGetsNoEntity)
{
    AsmNode* other = Append(new AsmLeafOther("notes.dat", "notes.dat"), "N-1");
    OrvMDManager::CreateDefaultEntities(other);
    // No slot is filled, not even the file, because the kind of entity depends on a file type that
    // is not known for ".dat".
    EXPECT_EQ(Slots(other), "........");
    EXPECT_TRUE(Logged("Cannot create default entities for >notes.dat<, fileType = <unknown node file type "
                       "(missing extension?)>"));
}

TEST_F(OrvMDManagerTest, ANewChildIsWrittenWithItsRelation)
{
    OrvMDManager::SetQlnMode(ORV_QLN_MODE_IMPORT_PATCH);
    AsmNode* box = Append(new AsmNodeNXProd("/w/box.prt"), "BOX-1");
    // The father needs its folder before the child is added. With it the relation is a j2Attach
    // that starts at the folder.
    OrvMDManager::CreateDefaultEntities(box);
    AsmNode* pin = Append(new AsmLeafNXPart("/w/pin.prt"), "PIN");
    auto* link = new AsmLink(box, pin, 1);
    EXPECT_EQ(OrvMDManager::AddAddtlEntitiesForChild(link), 0);
    OrvQLNEntity* file = pin->GetQlnFileEntity();
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(Value(file, "Workingrelativepath"), "pin.prt");
    const std::vector<OrvQLNEntity*>& added = OrvQLNFile::GetInstance()->GetAddtlEntities();
    // The order counts: the file comes first and the relation that refers to it second. The box's
    // own default entities are not in this list.
    ASSERT_EQ(added.size(), 2u); // the file and the relation
    EXPECT_EQ(added[0], file);
    EXPECT_EQ(Value(added[1], "Class"), "j2Attach");
    EXPECT_EQ(Value(added[1], "Right-r"), file->GetPrefixedId());

    // A file entity without a relative path keeps its working path: no
    // placeholder text becomes a path.
    AsmNode* drawing = Append(new AsmLeafNXPart("/w/d.prt"), "D-1");
    OrvQLNEntity* held = Entity("j0NXPrt", "950");
    held->SetAttrValUTF8("Workingrelativepath", "d.prt");
    drawing->SetQlnFileEntity(held, 0);
    // A missing relative path is logged but is no failure: the result is still 0.
    EXPECT_EQ(OrvMDManager::AddAddtlEntitiesForChild(new AsmLink(box, drawing, 1)), 0);
    EXPECT_EQ(Value(held, "Workingrelativepath"), "d.prt");
    EXPECT_TRUE(Logged("File entity for >d.prt< has no Relativepath"));

    // A child that gets no file entity is reported, not read.
    AsmNode* other = Append(new AsmLeafOther("notes.dat", "notes.dat"), "N-1");
    // Here the result is 1, and two messages follow from one cause: without a file entity the
    // relation has no right end either.
    EXPECT_EQ(OrvMDManager::AddAddtlEntitiesForChild(new AsmLink(box, other, 1)), 1);
    EXPECT_TRUE(Logged("File entity for >notes.dat< is missing"));
    EXPECT_TRUE(Logged("Relation entity for >notes.dat< will be missing"));
}

} // namespace
