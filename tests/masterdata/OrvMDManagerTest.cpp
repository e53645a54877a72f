// Default QLN entities of nodes that came from no QLN file.

#include "masterdata/OrvMDManager.h"
#include "asm/AsmLeafNXPart.h"
#include "asm/AsmNodeNXProd.h"
#include "qln/OrvQLNFile.h"
#include "tests/asm/AsmTestSupport.h"

namespace
{

class OrvMDManagerTest : public AsmTest
{
protected:
    void TearDown() override
    {
        g_MasterAsmStruct.Reset();
        OrvQLNFile::Reset();
        AsmTest::TearDown();
    }
};

TEST_F(OrvMDManagerTest, PlainPartGetsOnlyAFileEntity)
{
    AsmLeafNXPart part("/w/plate_TZR_MIRRORED.prt");
    part.SetMetaDataEncoding(2);
    OrvMDManager::CreateDefaultEntities(&part);
    EXPECT_EQ(part.GetQlnMasterEntity(), nullptr);
    EXPECT_EQ(part.GetQlnVersionToFileEntity(), nullptr);
    OrvQLNEntity* file = part.GetQlnFileEntity();
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->GetSource(), ORV_QLN_SOURCE_INTERNAL);
    EXPECT_EQ(file->GetAttrVal("Dataitemdesc"), "plate_TZR_MIRRORED"); // no label: the name without extension
    EXPECT_EQ(file->GetAttrVal("J0originalfilename"), "plate.prt");
    EXPECT_EQ(file->GetAttrVal("J0dataitemproctype"), "j03D");
}

TEST_F(OrvMDManagerTest, ProductKeepsAnEntityItAlreadyHasAndRelatesToIt)
{
    AsmNodeNXProd product("/w/asm.prt");
    product.SetMetaDataEncoding(2);
    product.SetProductIdentifier("P-1");
    OrvQLNEntity present(OrvQLNTypeUtils::Qlnify("j0PrtMst"), ORV_QLN_SOURCE_INFILE);
    present.SetId("900", 0);
    product.SetQlnMasterEntity(&present, 0);
    OrvMDManager::CreateDefaultEntities(&product);

    EXPECT_EQ(product.GetQlnMasterEntity(), &present);
    ASSERT_NE(product.GetQlnItemrevEntity(), nullptr);
    EXPECT_EQ(product.GetQlnItemrevEntity()->GetAttrVal("Left-r"), "ID900");
    ASSERT_NE(product.GetQlnFileEntity(), nullptr);
    EXPECT_EQ(product.GetQlnFileEntity()->GetAttrVal("Dataitemdesc"), "P-1");
    ASSERT_NE(product.GetQlnFolderToFileEntity(), nullptr);
    // The folder-to-file relation is internal, so the version is related to the file as well.
    ASSERT_NE(product.GetQlnVersionToFileEntity(), nullptr);
    EXPECT_EQ(product.GetQlnVersionToFileEntity()->GetAttrVal("Right-r"), product.GetQlnFileEntity()->GetPrefixedId());
}

} // namespace
