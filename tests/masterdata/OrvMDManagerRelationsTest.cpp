// The relation entities the program makes for instances and between the
// entities of one node.

#include <string>

#include "asm/AsmLeafNXPart.h"
#include "asm/AsmLink.h"
#include "asm/AsmNodeNXProd.h"
#include "masterdata/OrvMDManager.h"
#include "tests/masterdata/MDTestSupport.h"

namespace
{
// Exercises OrvMDManager::CreateDefaultRelEntity in both ways it can be called: with a null link
// and two explicit end entities, or with a link whose father and child nodes supply the ends. Each
// test builds a few entities with known ids, asks for the relation and reads back its class, its
// ends, its matrix cells and the messages logged. Ids come back with the prefix "ID", so expected
// ends are strings such as "ID1>ID2".
class OrvMDManagerRelationsTest : public MDTest
{
protected:
    static std::string Kind(const OrvQLNEntity* relation) { return relation->GetAttrVal("Class"); }
    // Joins both references into one string, so a single comparison covers the two ends and their
    // direction; swapped ends would read "ID2>ID1" instead of "ID1>ID2".
    static std::string Ends(const OrvQLNEntity* relation)
    {
        return relation->GetAttrVal("Left-r") + ">" + relation->GetAttrVal("Right-r");
    }
};

TEST_F(OrvMDManagerRelationsTest, RelationsBetweenEntitiesOfANode)
{
    OrvQLNEntity* version = Entity("j0PrtVer", "1");
    OrvQLNEntity* folder = Entity("j0ProDoc", "2");
    OrvQLNEntity* file = Entity("j0NXAsm", "3");
    // The relation class follows from the classes of the two ends. In this table the relations
    // that end at a file carry a matrix, while the one from version to folder has none.
    const struct
    {
        OrvQLNEntity* left;
        OrvQLNEntity* right;
        const char* kind;
        bool matrix;
    } cases[] = {
        {version, folder, "j2PProDc", false},
        {folder, file, "j2Attach", true},
        {version, file, "j2PbiDti", true},
    };
    for (const auto& c : cases)
    {
        // With a null link there are no nodes to take the ends from, so both entities have to be
        // passed in.
        OrvQLNEntity* relation = OrvMDManager::CreateDefaultRelEntity(nullptr, c.left, c.right);
        ASSERT_NE(relation, nullptr) << c.kind;
        EXPECT_EQ(Kind(relation), c.kind);
        EXPECT_EQ(Ends(relation), c.left->GetPrefixedId() + ">" + c.right->GetPrefixedId());
        EXPECT_EQ(relation->GetAttrVal("Class1"), c.left->GetClass());
        EXPECT_EQ(relation->GetAttrVal("Class2"), c.right->GetClass());
        EXPECT_EQ(relation->GetAttrVal("J0documenttype"), "j0BTBP");
        EXPECT_EQ(relation->HasAttr("Tmatrix44") != 0, c.matrix) << c.kind;
        // Written in ISO-8859, but for the classes of the ends.
        for (const char* name : {"Class", "Left-r", "Right-r", "J0documenttype", "Tmatrix11", "Tmatrix44"})
        {
            // The matrix cells are missing from the version-to-folder relation, so the encoding is
            // asked for just those attributes that are present.
            if (relation->HasAttr(name) != 0)
            {
                EXPECT_EQ(relation->GetAttrEncoding(name), ORV_QLN_ATTR_ENCODING_ISO8859) << c.kind << " " << name;
            }
        }
        EXPECT_EQ(relation->GetAttrEncoding("Class1"), ORV_QLN_ATTR_ENCODING_UTF8);
        if (c.matrix)
        {
            // No link means no placement, so the matrix is the identity: ones on the diagonal,
            // zeros elsewhere, written with sixteen decimals.
            EXPECT_EQ(relation->GetAttrVal("Tmatrix11"), "1.0000000000000000");
            EXPECT_EQ(relation->GetAttrVal("Tmatrix12"), "0.0000000000000000");
            EXPECT_EQ(relation->GetAttrVal("Tmatrix41"), "0.0000000000000000");
            EXPECT_EQ(relation->GetAttrVal("Tmatrix44"), "1.0000000000000000");
        }
    }
    // A missing end gives a null result and a message that names the side. The other end is
    // present in both calls, so each message can be tied to one cause.
    EXPECT_EQ(OrvMDManager::CreateDefaultRelEntity(nullptr, nullptr, file), nullptr);
    EXPECT_TRUE(Logged("OrvMDManager::CreateDefaultRelEntity - no left entity present, cannot create qln entity"));
    EXPECT_EQ(OrvMDManager::CreateDefaultRelEntity(nullptr, folder, nullptr), nullptr);
    EXPECT_TRUE(Logged("OrvMDManager::CreateDefaultRelEntity - no right entity present, cannot create qln entity"));
}

TEST_F(OrvMDManagerRelationsTest, EndClassesAreCheckedAgainstTheRegistryAsItStands)
{
    // Registering j0Odd below changes type data that is not tied to this test, so it is saved
    // first and restored as the last step.
    OrvQLNTestState::SaveTypeUtils();
    OrvQLNEntity* folder = Entity("j0ProDoc", "1");
    OrvQLNEntity* file = Entity("j0Odd", "2", "j0NXAsm");
    // A class the registry does not know is warned about at every relation.
    for (int i = 0; i < 2; ++i)
        ASSERT_NE(OrvMDManager::CreateDefaultRelEntity(nullptr, folder, file), nullptr);
    EXPECT_EQ(CountLogged("j0Odd is not a registered qln node type"), 2u) << Log();
    // Once registered, the class is taken as it is.
    OrvQLNTypeUtils::RegisterFileType("j0Odd");
    OrvQLNEntity* relation = OrvMDManager::CreateDefaultRelEntity(nullptr, folder, file);
    ASSERT_NE(relation, nullptr);
    EXPECT_EQ(relation->GetAttrVal("Class2"), "j0Odd");
    EXPECT_EQ(relation->GetAttrVal("Class1"), "j0ProDoc");
    // The count is still two after the third call, which shows that the registration made in
    // between is what silences the warning.
    EXPECT_EQ(CountLogged("j0Odd is not a registered qln node type"), 2u) << Log();
    OrvQLNTestState::RestoreTypeUtils();
}

TEST_F(OrvMDManagerRelationsTest, InstancesRelateTheFatherToItsChild)
{
    AsmNode* father = Append(new AsmNodeNXProd("/w/a.prt"));
    AsmNode* sub = Append(new AsmNodeNXProd("/w/s.prt"));
    AsmNode* part = Append(new AsmLeafNXPart("/w/p.prt"));
    // The three entities sit in different slots: the father's version, the sub-product's master
    // and the part's file. Distinct ids then show which slot the relation used for each end.
    father->SetQlnVersionEntity(Entity("j0PrtVer", "1"), 1);
    sub->SetQlnMasterEntity(Entity("j0PrtMst", "2"), 1);
    part->SetQlnFileEntity(Entity("j0NXPrt", "3"), 1);
    auto* toSub = new AsmLink(father, sub, 1);
    // The rotation fills the upper left cells row by row, so rotation[0][1] = 1 becomes Tmatrix12
    // and rotation[1][0] = -1 becomes Tmatrix21; a transposed matrix would swap the two signs. The
    // translation fills the fourth row, which puts its third value, 30, in Tmatrix43, and the
    // scale 2 lands in Tmatrix44.
    const double rotation[3][3] = {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}};
    const double translation[3] = {10, 20, 30};
    toSub->SetTransformation(rotation, translation, 2.0);
    auto* toPart = new AsmLink(father, part, 1);

    OrvQLNEntity* product = OrvMDManager::CreateDefaultRelEntity(toSub, nullptr, nullptr);
    ASSERT_NE(product, nullptr);
    EXPECT_EQ(Kind(product), "j2pPrdSt");
    EXPECT_EQ(Ends(product), "ID1>ID2");
    EXPECT_EQ(product->GetAttrVal("Tmatrix12"), "1.0000000000000000");
    EXPECT_EQ(product->GetAttrVal("Tmatrix21"), "-1.0000000000000000");
    EXPECT_EQ(product->GetAttrVal("Tmatrix43"), "30.0000000000000000");
    EXPECT_EQ(product->GetAttrVal("Tmatrix44"), "2.0000000000000000");

    // Without a primary folder the father's version holds the part's file.
    OrvQLNEntity* noFolder = OrvMDManager::CreateDefaultRelEntity(toPart, nullptr, nullptr);
    ASSERT_NE(noFolder, nullptr);
    EXPECT_EQ(Kind(noFolder), "j2PbiDti");
    EXPECT_EQ(Ends(noFolder), "ID1>ID3");
    EXPECT_TRUE(Logged("no left folder entity present, cannot create j2attach"));
    father->SetQlnPrimFolderEntity(Entity("j0ProDoc", "4"), 1);
    // The link is the same as before; the folder set on the father is enough to move the left end
    // from ID1 to ID4 and to change the class. The result is a new entity with its own id, not the
    // earlier relation altered.
    OrvQLNEntity* attach = OrvMDManager::CreateDefaultRelEntity(toPart, nullptr, nullptr);
    ASSERT_NE(attach, nullptr);
    EXPECT_EQ(Kind(attach), "j2Attach");
    EXPECT_EQ(Ends(attach), "ID4>ID3");
    EXPECT_NE(attach->GetPrefixedId(), noFolder->GetPrefixedId());

    // A child without the entity the relation needs gives none.
    sub->SetQlnMasterEntity(nullptr, 1);
    // The father still holds its version, so the left end is found and the right one is what the
    // message reports.
    EXPECT_EQ(OrvMDManager::CreateDefaultRelEntity(toSub, nullptr, nullptr), nullptr);
    EXPECT_TRUE(Logged("no right entity present"));
}
} // namespace
