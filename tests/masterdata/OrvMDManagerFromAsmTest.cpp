// What the master structure holds for an NX part: the master-data map from
// the entities its synch codes name, the father that stands for a geometry
// part, and the TBSV and DSDZ strings of its node.

#include <map>
#include <string>

#include "asm/AsmLeafNXDrw.h"
#include "asm/AsmLeafNXPart.h"
#include "asm/AsmLink.h"
#include "asm/AsmNodeNXProd.h"
#include "tests/common/ExpectAbort.h"
#include "tests/masterdata/MDTestSupport.h"

namespace
{

class OrvMDManagerFromAsmTest : public MDTest
{
protected:
    void SetUp() override
    {
        MDTest::SetUp();
        OrvMDManager::SetQlnMode(ORV_QLN_MODE_EXPORT_REPAIR);
        OrvMDManager::Initialize();
    }
    // A product at /d with a version entity holding the attributes.
    AsmNode* Product(const std::string& name, const std::string& partNumber,
                     const std::map<std::string, std::string>& attributes)
    {
        AsmNode* node = Append(new AsmNodeNXProd("/d/" + name), partNumber);
        OrvQLNEntity* version = Entity("j0PrtVer", "V" + name);
        for (const auto& [key, value] : attributes)
            version->SetAttrVal(key, value, ORV_QLN_ATTR_ENCODING_UTF8);
        node->SetQlnVersionEntity(version, 1);
        node->SetQlnMasterEntity(Entity("j0PrtMst", "M" + name), 1);
        return node;
    }
    AsmNode* Part(const std::string& name)
    {
        AsmNode* node = Append(new AsmLeafNXPart("/d/" + name));
        node->SetQlnFileEntity(Entity("j0Cdi3D", "F" + name), 1);
        return node;
    }
};

TEST_F(OrvMDManagerFromAsmTest, AProductTakesItsEntitiesValuesAndSpecialValues)
{
    Product("top.prt", "A100", {{"Nomenclature", "ABC / DEF"}, {"Partnumber", "A 100"}, {"Revision", "B"}});
    const std::map<std::string, std::string> map = OrvMDManager::GetMDAttrsFromAsm("/d/top.prt");
    EXPECT_EQ(map.at("Nomenclature"), "ABC / DEF");
    EXPECT_EQ(map.at("CAD"), "G");            // a special value of the set run
    EXPECT_EQ(map.count("Revision"), 0u);     // not synchronised in this mode
    EXPECT_EQ(map.count("Changenumber"), 0u); // the entity lacks it: a product gets no entry
    // The bare file name is looked up beside the root; the same answer.
    EXPECT_EQ(OrvMDManager::GetMDAttrsFromAsm("top.prt"), map);
    // A value stored as UTF-8 comes back in Latin-1.
    g_MasterAsmStruct.GetNode(0)->GetQlnVersionEntity()->SetAttrVal("Nomenclature",
                                                                    "Gr\xc3\xb6\xc3\x9f"
                                                                    "e",
                                                                    ORV_QLN_ATTR_ENCODING_UTF8);
    EXPECT_EQ(OrvMDManager::GetMDAttrsFromAsm("/d/top.prt").at("Nomenclature"), "Gr\xf6\xdf"
                                                                                "e");
    EXPECT_TRUE(Logged("FromUTF-8 Conversion : Attribute value for >Nomenclature< changed to"));
}

TEST_F(OrvMDManagerFromAsmTest, AGeometryPartReadsTheFatherThatMatchesByPartNumber)
{
    AsmNode* first = Product("a.prt", "A100", {{"Nomenclature", "from A"}});
    AsmNode* second = Product("b.prt", "P200", {{"Nomenclature", "from P"}});
    AsmNode* part = Part("P200_prt.prt");
    new AsmLink(first, part, 1);
    new AsmLink(second, part, 1);
    std::map<std::string, std::string> map = OrvMDManager::GetMDAttrsFromAsm("/d/P200_prt.prt");
    EXPECT_EQ(map.at("Nomenclature"), "from P");
    // Attributes the father's entity lacks are reset to their defaults.
    EXPECT_EQ(map.at("J0certrel"), "-");
    EXPECT_EQ(map.at("J0cpcolor"), "");
    EXPECT_TRUE(Logged("This attribute will be reset in P200_prt.prt"));
    EXPECT_FALSE(Logged("multiple different fathers"));

    // Without a match the first father is used, with a warning when the
    // fathers are different files.
    AsmNode* other = Part("X300.prt");
    new AsmLink(first, other, 1);
    new AsmLink(second, other, 1);
    map = OrvMDManager::GetMDAttrsFromAsm("/d/X300.prt");
    EXPECT_EQ(map.at("Nomenclature"), "from A");
    EXPECT_TRUE(Logged("For X300.prt multiple different fathers in the master structure were found, and no father "
                       "qualifies via SNR-match"));
    EXPECT_TRUE(Logged("(Arbitrarily) use the master data from SNR >A100< for master data update"));

    // A part without a father is reported and gets nothing.
    Part("lonely.prt");
    EXPECT_TRUE(OrvMDManager::GetMDAttrsFromAsm("/d/lonely.prt").empty());
    EXPECT_TRUE(Logged("Master data of >lonely.prt< will not be updated"));
}

TEST_F(OrvMDManagerFromAsmTest, UnknownFilesDrawingsAndTheBlockStrings)
{
    AsmNode* product = Product("top.prt", "A100", {});
    product->SetGenAttr("AsmNodeGenAttr_PROD_TBSV", "<tbsv/>");
    product->SetGenAttr("AsmNodeGenAttr_PROD_DSDZ", "dsdz");
    bool found = false;
    EXPECT_EQ(OrvMDManager::GetDrwAttrFromAsm("/d/top.prt", &found), "<tbsv/>");
    EXPECT_TRUE(found);
    EXPECT_EQ(OrvMDManager::GetDSDZAttrFromAsm("/elsewhere/top.prt"), "dsdz"); // by file name

    EXPECT_TRUE(OrvMDManager::GetMDAttrsFromAsm("/d/gone.prt").empty());
    EXPECT_TRUE(Logged("Did not find a non-component node named >gone.prt< in the master structure"));
    EXPECT_TRUE(Logged("No master data attributes will be written to >gone.prt<"));
    EXPECT_EQ(OrvMDManager::GetDrwAttrFromAsm("/d/gone.prt", &found), "");
    EXPECT_FALSE(found);
    EXPECT_TRUE(Logged("No drw TBSV attributes will be written to >gone.prt<"));
    EXPECT_EQ(OrvMDManager::GetDSDZAttrFromAsm("/d/gone.prt"), "");
    // A black box the structure does not know is no news.
    ClearLogs();
    EXPECT_TRUE(OrvMDManager::GetMDAttrsFromAsm("/d/BB_box.prt").empty());
    EXPECT_FALSE(Logged("No master data attributes will be written to >BB_box.prt<"));

    Append(new AsmLeafNXDrw("/d/sheet.prt"));
    EXPECT_ABORT(OrvMDManager::GetMDAttrsFromAsm("/d/sheet.prt"), "Internal error in OrvMDManager::GetMDAttrsFromAsm");
}

// Only 1 to 5 and 7 name an entity to read from: any other digit ends the
// run, naming the option that gave it.
TEST_F(OrvMDManagerFromAsmTest, ADigitWithoutEntityEndsTheRun)
{
    Product("top.prt", "A100", {{"Nomenclature", "N"}});
    SetOption("QuorelMDSynchAttrsProduct", "(Nomenclature,8000)");
    OrvMasterDataTestState::ResetMDManager();
    OrvMDManager::SetQlnMode(ORV_QLN_MODE_EXPORT_REPAIR);
    OrvMDManager::Initialize();
    EXPECT_ABORT(OrvMDManager::GetMDAttrsFromAsm("/d/top.prt"),
                 "Internal error in GetSynchEntity, synchCode = 8 (given to >Nomenclature< by "
                 "QuorelMDSynchAttrsProduct = >(Nomenclature,8000)<)");

    // The built-in digit 9 of the repair mode without export.
    SetOption("QuorelMDSynchAttrsProduct", "");
    OrvMasterDataTestState::ResetMDManager();
    OrvMDManager::SetQlnMode(ORV_QLN_MODE_IMPORT_REPAIR);
    OrvMDManager::Initialize();
    EXPECT_ABORT(OrvMDManager::GetMDAttrsFromAsm("/d/top.prt"), "Internal error in GetSynchEntity, synchCode = 9");
}

TEST_F(OrvMDManagerFromAsmTest, TheIndexScopeAnswersAsTheSearchDoes)
{
    Product("top.prt", "A100", {{"Nomenclature", "N"}})->SetGenAttr("AsmNodeGenAttr_PROD_DSDZ", "dsdz");
    const std::map<std::string, std::string> searched = OrvMDManager::GetMDAttrsFromAsm("/d/top.prt");
    const OrvMDManager::NodeIndexScope index;
    EXPECT_EQ(OrvMDManager::GetMDAttrsFromAsm("/d/top.prt"), searched);
    EXPECT_EQ(OrvMDManager::GetMDAttrsFromAsm("/d/./top.prt"), searched);
    EXPECT_EQ(OrvMDManager::GetDSDZAttrFromAsm("/x/top.prt"), "dsdz");
    EXPECT_TRUE(OrvMDManager::GetMDAttrsFromAsm("/d/gone.prt").empty());
}

} // namespace
