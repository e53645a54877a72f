// Title-block data of an XML file below a product, handed to the product.

#include <fstream>
#include <memory>
#include <string>

#include "asm/AsmLeafOther.h"
#include "asm/AsmLink.h"
#include "asm/AsmNodeNXProd.h"
#include "nxtools/OrvDRWTools.h"
#include "qln/OrvQLNEntity.h"
#include "qln/OrvQLNTypeUtils.h"
#include "tests/asm/AsmTestSupport.h"
#include "tests/common/TempDir.h"

namespace
{

class OrvDRWToolsTest : public AsmTest
{
protected:
    void TearDown() override
    {
        g_MasterAsmStruct.Reset();
        mEntities.clear();
        AsmTest::TearDown();
    }
    OrvQLNEntity* Entity(const std::string& cls)
    {
        mEntities.push_back(std::make_unique<OrvQLNEntity>(OrvQLNTypeUtils::Qlnify(cls), ORV_QLN_SOURCE_INFILE));
        mEntities.back()->SetId(std::to_string(mEntities.size()), 0);
        return mEntities.back().get();
    }
    AsmNode* Product(const std::string& name) { return Append(new AsmNodeNXProd(mDir.Path() + "/" + name)); }
    // The TBSV file node below the fathers, with its file entity and one
    // relation entity per father link.
    AsmNode* Tbsv(const std::string& name, const std::string& contents, std::initializer_list<AsmNode*> fathers)
    {
        if (!contents.empty())
            std::ofstream(mDir.Path() + "/" + name) << contents;
        AsmNode* node = Append(new AsmLeafOther(name, name));
        node->SetExternalName(name, 0);
        node->SetExternalPath(mDir.Path(), 0);
        node->SetQlnFileEntity(Entity("j0TBPar"), 0);
        for (AsmNode* father : fathers)
            (new AsmLink(father, node, 1))->SetQlnEntity(Entity("j2PbiDti"));
        return node;
    }
    TempDir mDir;
    std::vector<std::unique_ptr<OrvQLNEntity>> mEntities;
};

TEST_F(OrvDRWToolsTest, ProductGetsTheFileTextAndTheFileStaysOutOfTheFinalQln)
{
    SetOption("QuorelQlnExport", "Yes");
    AsmNode* product = Product("A100.prt");
    AsmNode* tbsv = Tbsv("A100.xml", "<tbsv a=\"1\"/>\n", {product});
    OrvDRWTools::ProcessTBSVXMLFiles(g_MasterAsmStruct);

    EXPECT_EQ(product->GetGenAttr("AsmNodeGenAttr_PROD_TBSV"), "<tbsv a=\"1\"/>\n");
    EXPECT_EQ(tbsv->GetQlnFileEntity()->GetOutputActivation(), ORV_QLN_OUTPUT_SUBPROCESS_ONLY);
    EXPECT_EQ(tbsv->GetFatherLink(0)->GetQlnEntity()->GetOutputActivation(), ORV_QLN_OUTPUT_SUBPROCESS_ONLY);
    EXPECT_NE(Log().find("Suppress QLN entity          >ID"), std::string::npos);
}

TEST_F(OrvDRWToolsTest, FilesThatCannotBePropagated)
{
    AsmNode* a = Product("A.prt");
    AsmNode* b = Product("B.prt");
    AsmNode* c = Product("C.prt");
    AsmNode* shared = Tbsv("shared.xml", "<tbsv/>\n", {a, b});
    AsmNode* empty = Tbsv("empty.xml", "\n", {c});
    AsmNode* missing = Tbsv("missing.xml", "", {c});
    EXPECT_EQ(OrvDRWTools::PropagateDrawingInfoToProductNode(shared), 1);
    EXPECT_EQ(OrvDRWTools::PropagateDrawingInfoToProductNode(empty), 0);
    EXPECT_EQ(OrvDRWTools::PropagateDrawingInfoToProductNode(missing), 0);
    for (AsmNode* product : {a, b, c})
        EXPECT_EQ(product->GetGenAttr("AsmNodeGenAttr_PROD_TBSV"), "");
    EXPECT_NE(Log().find("TBSV aux file >shared.xml< is shared (#fathers = 2)"), std::string::npos);
    EXPECT_NE(Log().find("TBSV handling : >" + mDir.Path() + "/missing.xml< does not exist"), std::string::npos);
}

} // namespace
