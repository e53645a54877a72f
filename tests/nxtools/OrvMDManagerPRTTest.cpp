// The master-data blocks of NX products read into entities on their nodes.

#include <fstream>
#include <string>

#include "asm/AsmLeafNXPart.h"
#include "asm/AsmLink.h"
#include "asm/AsmNodeNXProd.h"
#include "masterdata/OrvMDManager.h"
#include "qln/OrvQLNEntity.h"
#include "qln/OrvQLNFile.h"
#include "tests/nxtools/NXToolsTestSupport.h"
#include "tests/support/OrvQLNTestState.h"
#include "tests/support/OrvAsmTestState.h"

namespace
{

// Runs the master-data scan over small simulated NX files and checks what it leaves on the nodes.
// The tests write files into mDir, append nodes for them to g_MasterAsmStruct, call ReadPRTFtrExt
// on that structure, then compare entities, child nodes and log line counts. The structure and the
// QLN file state are global, so TearDown resets both before the base class cleans up.
class OrvMDManagerPRTTest : public NXToolsTest
{
protected:
    void TearDown() override
    {
        // Nodes left in the global structure would be scanned again by the next test and change
        // its log counts.
        OrvAsmTestState::ResetStruct(g_MasterAsmStruct);
        OrvQLNTestState::ResetFile();
        NXToolsTest::TearDown();
    }
    // A product (one component) with the given attribute lines.
    std::string WriteProduct(const std::string& name, const std::string& attributes)
    {
        const std::string path = mDir + "/" + name;
        std::ofstream out(path);
        // The attribute text is joined directly to the comp record, so a non-empty one must end
        // with a line break. The stream closes on return, so the file is complete before a node
        // reads it.
        out << "NXSIM-PART 1\npart uid=|units=MM\n"
            << attributes << "comp 1|C1|leaf.prt|MODEL|0|1 0 0 0 1 0 0 0 1|0 0 0\n";
        return path;
    }
};

TEST_F(OrvMDManagerPRTTest, ProductsGetTheirMasterDataAsANewEntityPartsKeepTheirs)
{
    WritePart("leaf.prt");
    // The doubled backslash puts a literal \n into the file, which keeps the two-line block within
    // one attr record; the plain \n ends the record.
    AsmNode* product = Append(new AsmNodeNXProd(
        WriteProduct("top.prt", "attr RUR_MasterData|String|0|-|Nomenclature:Gear\\nPartNumber:AB 12\n"
                                "attr j0CPRevText|String|0|-|rev C\n")));
    AsmNode* bare = Append(new AsmNodeNXProd(WriteProduct("bare.prt", "")));
    AsmNode* leaf = Append(new AsmLeafNXPart(mDir + "/leaf.prt"));
    OrvQLNEntity kept(OrvQLNTypeUtils::Qlnify("j0NXPrt"), ORV_QLN_SOURCE_INFILE);
    leaf->SetQlnV5FileEntity(&kept, 0);

    OrvMDManager::ReadPRTFtrExt(&g_MasterAsmStruct);

    OrvQLNEntity* entity = product->GetQlnV5FileEntity();
    ASSERT_NE(entity, nullptr);
    EXPECT_EQ(entity->GetClass(), "j0NXAsm");
    EXPECT_EQ(entity->GetSource(), ORV_QLN_SOURCE_INTERNAL);
    EXPECT_EQ(entity->GetAttrVal("Nomenclature"), "Gear");
    EXPECT_EQ(entity->GetAttrVal("Partnumber"), "AB 12");
    // This value comes from an attribute of its own, outside the RUR_MasterData block.
    EXPECT_EQ(entity->GetAttrVal("j0CPRevText"), "rev C");
    // No block: an entity all the same, without master-data attributes.
    ASSERT_NE(bare->GetQlnV5FileEntity(), nullptr);
    EXPECT_EQ(bare->GetQlnV5FileEntity()->HasAttr("Partnumber"), 0);
    EXPECT_EQ(leaf->GetQlnV5FileEntity(), &kept);
    EXPECT_EQ(Count("Start    scanning all Products for master/drw/dsdz data"), 1);
    EXPECT_EQ(Count("Finished scanning all PRTs for master data"), 1);
    // The block is read as every block is, with its lines.
    EXPECT_EQ(Count("Start    reading master data from >top.prt<"), 1) << FileLog();
    EXPECT_EQ(Count("Start    reading master data from >bare.prt<"), 1);

    // A second scan replaces the entity and says so; "None" scans nothing.
    OrvMDManager::ReadPRTFtrExt(&g_MasterAsmStruct);
    EXPECT_NE(product->GetQlnV5FileEntity(), entity);
    // Two, for top.prt and bare.prt, which both got an entity in the first scan. The leaf also
    // holds one but is not counted, as parts are not selected here.
    EXPECT_EQ(Count("Node already has an entity attached, overwrite it :"), 2);
    SetOption("QuorelMDParsing", "None");
    // Fetched again because the second scan replaced the entity; an unchanged pointer afterwards
    // shows that nothing was scanned.
    entity = product->GetQlnV5FileEntity();
    OrvMDManager::ReadPRTFtrExt(&g_MasterAsmStruct);
    EXPECT_EQ(product->GetQlnV5FileEntity(), entity);
}

TEST_F(OrvMDManagerPRTTest, TheTitleBlockDataOfAProductBecomeItsDrawingNode)
{
    WritePart("leaf.prt");
    AsmNode* product = Append(new AsmNodeNXProd(WriteProduct("top.prt", "attr RUR_TableData|String|0|-|<tb/>\n")));
    // The attribute exists but its value is empty, unlike a product that lacks it.
    AsmNode* bare = Append(new AsmNodeNXProd(WriteProduct("bare.prt", "attr RUR_TableData|String|0|-|\n")));

    OrvMDManager::ReadPRTFtrExt(&g_MasterAsmStruct);

    ASSERT_EQ(product->GetNumChildren(), 1u);
    // The drawing node takes the product's file name with another extension: top.prt gives
    // top.xml.
    EXPECT_EQ(product->GetChildLink(0)->GetChild()->GetExternalName(), "top.xml");
    EXPECT_EQ(product->GetGenAttr("AsmNodeGenAttr_PROD_TBSV"), "<tb/>");
    // An empty block makes no drawing.
    EXPECT_EQ(bare->GetNumChildren(), 0u);
}

TEST_F(OrvMDManagerPRTTest, AllSelectsGeometryPartsWithoutEndingTheRun)
{
    SetOption("QuorelMDParsing", "All");
    WritePart("leaf.prt");
    AsmNode* product =
        Append(new AsmNodeNXProd(WriteProduct("top.prt", "attr RUR_MasterData|String|0|-|Nomenclature:Gear\n")));
    AsmNode* leaf = Append(new AsmLeafNXPart(mDir + "/leaf.prt"));
    OrvQLNEntity held(OrvQLNTypeUtils::Qlnify("j0NXPrt"), ORV_QLN_SOURCE_INFILE);
    // A value to read back after the scan, showing that replacing the entity on the node leaves
    // this object alone.
    held.SetAttrVal("Nomenclature", "Kept", ORV_QLN_ATTR_ENCODING_UTF8);
    leaf->SetQlnV5FileEntity(&held, 0);

    OrvMDManager::ReadPRTFtrExt(&g_MasterAsmStruct);

    EXPECT_EQ(Count("Internal error"), 0);
    EXPECT_EQ(Count("Start    scanning all Products/Parts for master/drw/dsdz data"), 1);
    ASSERT_NE(leaf->GetQlnV5FileEntity(), nullptr);
    EXPECT_NE(leaf->GetQlnV5FileEntity(), &held);
    EXPECT_EQ(leaf->GetQlnV5FileEntity()->GetClass(), "j0NXPrt");
    // The entity let go is intact: it belongs to whoever made it.
    EXPECT_EQ(held.GetAttrVal("Nomenclature"), "Kept");
    // Only the leaf held an entity beforehand; the product gets its first one here.
    EXPECT_EQ(Count("Node already has an entity attached, overwrite it :"), 1);
    EXPECT_EQ(product->GetQlnV5FileEntity()->GetAttrVal("Nomenclature"), "Gear");
    EXPECT_EQ(Count("Finished scanning all PRTs for master data"), 1);
}

} // namespace
