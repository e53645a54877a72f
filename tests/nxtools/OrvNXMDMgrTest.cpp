// Master data in NX parts: single attributes with their up-to-date test and
// statistics, the property blocks of products, the master-data attributes of
// geometry parts, and the writer that sets or unsets them part by part.

#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "asm/AsmNodeNXProd.h"
#include "masterdata/OrvMDManager.h"
#include "nxtools/OrvNXMDMgr.h"
#include "nxtools/OrvNXObjectUtils.h"
#include "qln/OrvQLNEntity.h"
#include "qln/OrvQLNFile.h"
#include "tests/common/ScopedEnv.h"
#include "tests/nxtools/NXToolsTestSupport.h"
#include "tests/support/OrvMasterDataTestState.h"
#include "tests/support/OrvQLNTestState.h"
#include "tests/support/OrvAsmTestState.h"

namespace
{

// Fixture for the master-data calls. Parts are files that WritePart puts into mDir and OpenPart
// loads, and the statistics hook is replaced by a recorder, so a test can compare what a part
// holds, what was logged and what was counted.
class OrvNXMDMgrTest : public NXToolsTest
{
protected:
    void SetUp() override
    {
        NXToolsTest::SetUp();
        OrvMasterDataTestState::ResetMDManager();
        OrvQLNTestState::ResetFile();
        // The lambda captures this fixture, so the hook must not be called once the test object is
        // gone. It is installed after the manager's reset, so that the reset cannot undo it.
        OrvMDManager::Properties().addStats = [this](const std::string& path, int value)
        { mStats.emplace_back(path, value); };
        // Categories are written through the root part of the session.
        WritePart("root.prt");
        OpenPart("root.prt")->SetMarker(IS_ROOT_PART);
    }
    void TearDown() override
    {
        OrvNXObjectUtils::InstallMasterDataHooks();
        // The structure and the entity file are global, and nodes added by one test would
        // otherwise be found by the next. The structure goes first because its nodes refer to
        // entities that the file has adopted.
        OrvAsmTestState::ResetStruct(g_MasterAsmStruct);
        OrvQLNTestState::ResetFile();
        OrvMasterDataTestState::ResetMDManager();
        NXToolsTest::TearDown();
    }
    void Mode(int mode)
    {
        OrvMDManager::SetQlnMode(mode);
        // Initialize follows the mode change, so it runs with the new mode in force.
        OrvMDManager::Initialize();
    }
    // A part file with attribute records ("NAME|Type|locked|category|value");
    // a product when it has a child.
    ORVNXPart* PartWith(const std::string& name, const std::vector<std::string>& attributes, bool product)
    {
        WritePart("leaf.prt");
        // The child list alone decides between product and geometry part. leaf.prt is written in
        // both cases, but only a product refers to it.
        WritePart(name, product ? std::vector<std::string>{"leaf.prt"} : std::vector<std::string>{});
        // Opened for appending, because the records must follow what WritePart has already put
        // into the file.
        std::ofstream out(mDir + "/" + name, std::ios::app);
        for (const std::string& attribute : attributes)
            out << "attr " << attribute << "\n";
        // Closing flushes the records to disk. OpenPart would otherwise read a file that may still
        // lack them.
        out.close();
        return OpenPart(name);
    }
    std::string Category(ORVNXPart* part, const std::string& name)
    {
        std::map<std::string, std::string> types;
        std::map<std::string, std::string> categories;
        OrvNXObjectUtils::GetAllProperties(part, types, categories);
        // operator[] yields an empty string for a name without an entry, so an unexpected absence
        // shows up as a failed comparison and not as an exception.
        return categories[name];
    }

    // One entry for each statistics call, in call order: the full path of the part and the number
    // it was counted under.
    std::vector<std::pair<std::string, int>> mStats;
};

// ---- Single attributes and blocks

TEST_F(OrvNXMDMgrTest, AWriteCountsOnceUnderTheValueOfItsAttribute)
{
    ORVNXSysUtils_InitGenericTestSwitch("DoGetAttributeCategory");
    ORVNXPart* product = PartWith("top.prt", {}, true);
    ORVNXPart* geometry = PartWith("plate.prt", {}, false);
    // The number under which a write is counted depends on the attribute: 12 for the master data
    // block and also for the geometry attribute, 13 for the table block, 17 for the feature block.
    // The product blocks are filed without a category, the geometry attribute under
    // VLM_MasterData.
    struct Case
    {
        ORVNXPart* part;
        const char* name;
        int stats;
        const char* category;
    } cases[] = {
        {product, "RUR_MasterData", 12, "<No Category>"},
        {product, "RUR_TableData", 13, "<No Category>"},
        {product, "RUR_FeatureData", 17, "<No Category>"},
        {geometry, "j0CPColor", 12, "VLM_MasterData"},
    };
    for (const Case& c : cases)
    {
        mStats.clear();
        // The setters return -1 after a write, 0 when there was nothing to do, and 1 on failure.
        // The tests below rely on the same three values.
        EXPECT_EQ(OrvMDManager::SetMDProperty(c.part, c.name, "v1"), -1) << c.name;
        ASSERT_EQ(mStats.size(), 1u) << c.name;
        EXPECT_EQ(mStats[0], std::make_pair(c.part->GetFullPath(), c.stats));
        EXPECT_EQ(Category(c.part, c.name), c.category);
        std::string value;
        EXPECT_EQ(OrvMDManager::GetMDProperty(c.part, c.name, value), 0);
        EXPECT_EQ(value, "v1");
        // The same value again is up to date: nothing written, nothing counted.
        EXPECT_EQ(OrvMDManager::SetMDProperty(c.part, c.name, "v1"), 0);
        EXPECT_EQ(mStats.size(), 1u) << c.name;
    }
    EXPECT_GE(Count(">RUR_TableData<      is up-to-date (v1)"), 1);
    // Metadata names are never master data; an absent attribute reads empty.
    for (const char* name : {"PartNumber", "nomenclature", "REVISION"})
        EXPECT_EQ(OrvMDManager::SetMDProperty(product, name, "x"), 0) << name;
    // The result 0 alone could also mean an up-to-date value, so the missing attribute is what
    // proves that the name was ignored.
    EXPECT_EQ(product->HasAttribute("PartNumber"), 0);
    // The preset text shows that the getter clears its output for an absent attribute instead of
    // leaving the caller's value in place.
    std::string value = "old";
    EXPECT_EQ(OrvMDManager::GetMDProperty(product, "Missing", value), 0);
    EXPECT_EQ(value, "");
}

TEST_F(OrvNXMDMgrTest, AFailedWriteIsReportedAndNotCounted)
{
    std::ofstream(mDir + "/faults.txt") << "fail.prt attr-set-throws \"no write access\"\n";
    ScopedEnv faults("NXSIM_FAULTS", (mDir + "/faults.txt").c_str());
    ORVNXTesting_ResetAll();
    ORVNXPart* part = PartWith("fail.prt", {"RUR_TableData|String|0|-|old"}, true);
    // The fault applies to the part and not to one attribute, so both block writers fail. The
    // message counted below names RUR_TableData and therefore matches only the first call.
    EXPECT_EQ(OrvMDManager::SetPRTProductDrwString(part, "new"), 1);
    EXPECT_EQ(OrvMDManager::SetPRTProductMDString(part, "Nomenclature:x"), 1);
    EXPECT_EQ(Count("Something went wrong writing the master data attribute >RUR_TableData<"), 1);
    EXPECT_TRUE(mStats.empty());
    // A failed write must leave the stored block as it was.
    EXPECT_EQ(part->GetAttributeAsString("RUR_TableData"), "old");
}

TEST_F(OrvNXMDMgrTest, BlockWritersWantAProductAndShortenLongStringsInTheLog)
{
    // Without a child the part counts as geometry, and both writers refuse it with 1 before any
    // attribute is created.
    ORVNXPart* geometry = PartWith("plate.prt", {}, false);
    EXPECT_EQ(OrvMDManager::SetPRTProductMDString(geometry, "a:b"), 1);
    EXPECT_EQ(OrvMDManager::SetPRTProductDSDZString(geometry, "z"), 1);
    EXPECT_EQ(Count("Called SetPRTProductMDString for a non-ASM prt : " + mDir + "/plate.prt"), 1);
    EXPECT_EQ(Count("Called OrvMDManager::SetPRTProductDSDZString for a non-ASM prt : "), 1);
    EXPECT_EQ(geometry->HasAttribute("RUR_MasterData"), 0);

    ORVNXPart* product = PartWith("top.prt", {}, true);
    // A block of 1000 characters: the attribute must hold them all, while the log shows the first
    // 140, a space, 18 dots, a space and the last 140, which makes 300. Two different letters
    // prove that head and tail are both kept.
    const std::string tbsv = std::string(500, 'a') + std::string(500, 'b');
    EXPECT_EQ(OrvMDManager::SetPRTProductDrwString(product, tbsv), -1);
    EXPECT_EQ(product->GetAttributeAsString("RUR_TableData"), tbsv);
    const std::string shown = std::string(140, 'a') + " " + std::string(18, '.') + " " + std::string(140, 'b');
    EXPECT_EQ(Count("(it may be shortened in this dump): \n>" + shown + "<"), 1) << FileLog();
    // The style name selects the block to read: this one leads to RUR_TableData. An unknown style
    // gives an empty string, not an error.
    EXPECT_EQ(OrvMDManager::GetPRTProductFtrExtString(product, "NXFTREXT_STYLE_TBSVDATA"), tbsv);
    EXPECT_EQ(OrvMDManager::GetPRTProductFtrExtString(product, "any other style"), "");
    EXPECT_EQ(Count("Start    reading master data from >top.prt<"), 1);
    // Master-data processing off for products: nothing is written.
    SetOption("QuorelMDProcessing", "OnlyPart");
    // Processing that is switched off gives 0, not the 1 of a refused part, so callers do not take
    // the option for a failure.
    EXPECT_EQ(OrvMDManager::SetPRTProductDSDZString(product, "z"), 0);
    EXPECT_EQ(product->HasAttribute("RUR_FeatureData"), 0);
}

TEST_F(OrvNXMDMgrTest, ErasingABlockCountsItOnceUnlessTheOmitListKeepsIt)
{
    ORVNXPart* part = PartWith("top.prt", {"RUR_FeatureData|String|0|-|dsdz", "RUR_TableData|String|0|-|tbsv"}, true);
    // The omit list holds attribute names, whereas the erase calls take style names. The table
    // block is therefore protected although its style is asked for below.
    SetOption("QuorelOmitAttrSynch", "RUR_TableData");
    // All three calls return 0, whether the block is deleted, kept by the omit list or absent.
    // Only the single statistics entry, 17 as for a write of the same block, tells them apart.
    EXPECT_EQ(OrvMDManager::ErasePRTProductFtrExtData(part, "NXFTREXT_STYLE_DSDZDATA"), 0);
    EXPECT_EQ(OrvMDManager::ErasePRTProductFtrExtData(part, "NXFTREXT_STYLE_TBSVDATA"), 0);
    EXPECT_EQ(OrvMDManager::ErasePRTProductFtrExtData(part, "NXFTREXT_STYLE_MASTERDATA"), 0); // absent
    ASSERT_EQ(mStats.size(), 1u);
    EXPECT_EQ(mStats[0].second, 17);
    EXPECT_EQ(part->HasAttribute("RUR_FeatureData"), 0);
    EXPECT_EQ(part->GetAttributeAsString("RUR_TableData"), "tbsv");
}

// ---- Geometry parts

TEST_F(OrvNXMDMgrTest, TheTimeStampIsWrittenLastAndOnlyAfterAChange)
{
    Mode(ORV_QLN_MODE_EXPORT_REPAIR);
    SetOption("QuorelMDProcessing", "All");
    // EDCode is stored as T1 and each map asks for T2. With color red, equal to the stored value,
    // nothing else changes and T1 stays; with blue the color is written first and T2 follows. A
    // map with the time stamp alone changes nothing either.
    struct Case
    {
        const char* name;
        std::map<std::string, std::string> map;
        bool timeStampWritten;
    } cases[] = {
        {"all up to date", {{"J0cpcolor", "red"}, {"Nsa::edcode", "T2"}}, false},
        {"one change", {{"J0cpcolor", "blue"}, {"Nsa::edcode", "T2"}}, true},
        {"only the time stamp", {{"Nsa::edcode", "T2"}}, false},
    };
    // Not const, because the call takes the map by reference and fills it when reading.
    for (Case& c : cases)
    {
        // The distance from the start of the array numbers the files p0.prt to p2.prt, so no case
        // sees values written by an earlier one.
        ORVNXPart* part =
            PartWith(std::string("p") + std::to_string(&c - cases) + ".prt",
                     {"j0CPColor|String|0|VLM_MasterData|red", "EDCode|String|0|VLM_MasterData|T1"}, false);
        ClearLogs();
        // The second argument selects the operation: 1 writes, 2 overwrites only attributes the
        // part already has, and 0 reads into the map.
        EXPECT_EQ(OrvMDManager::XetPRTPartMDAttrs(part, 1, c.map, 1), 0) << c.name;
        EXPECT_EQ(part->GetAttributeAsString("EDCode"), c.timeStampWritten ? "T2" : "T1") << c.name;
        EXPECT_EQ(Count("Start    writing the time-stamp master data attribute >EDCode< := >T2<"),
                  c.timeStampWritten ? 1 : 0)
            << c.name;
        // The time stamp has a message of its own and must not show up among those of the ordinary
        // attributes, even when it is written.
        EXPECT_EQ(Count("MD attr >EDCode<"), 0) << c.name;
    }
    // An entry the mapping does not know is a failure; the others are still written.
    ORVNXPart* part = PartWith("q.prt", {}, false);
    std::map<std::string, std::string> map = {{"Unknownattr", "1"}, {"J0cpcolor", "green"}};
    EXPECT_EQ(OrvMDManager::XetPRTPartMDAttrs(part, 1, map, 1), 1);
    // The failure of one entry does not stop the loop over the map, and operation 1 creates an
    // attribute the part did not have.
    EXPECT_EQ(part->GetAttributeAsString("j0CPColor"), "green");
    // Overwrite skips what the part lacks; read empties it.
    map = {{"J0cpdecor", "x"}};
    EXPECT_EQ(OrvMDManager::XetPRTPartMDAttrs(part, 2, map, 1), 0);
    EXPECT_EQ(part->HasAttribute("j0CPDecor"), 0);
    // The decor entry starts with a value the part lacks and must end up empty; the color entry
    // starts empty and must return the green written above.
    map = {{"J0cpdecor", "x"}, {"J0cpcolor", ""}};
    EXPECT_EQ(OrvMDManager::XetPRTPartMDAttrs(part, 0, map, 1), 0);
    EXPECT_EQ(map["J0cpdecor"], "");
    EXPECT_EQ(map["J0cpcolor"], "green");
    // A product is no geometry part.
    std::string value;
    EXPECT_EQ(OrvMDManager::XetPRTPartMDAttr(PartWith("top.prt", {}, true), 1, "j0CPColor", value), 1);
}

TEST_F(OrvNXMDMgrTest, UnsetWritesSpecialValuesUnderTheNameThatSetUses)
{
    Mode(ORV_QLN_MODE_IMPORT_REPAIR);
    SetOption("QuorelMDProcessing", "All");
    ORVNXPart* part = PartWith("plate.prt",
                               {"Lifecyclestate|String|0|VLM_MasterData|Released",
                                "j0CPColor|String|0|VLM_MasterData|red", "PARTNUMBER|String|0|-|4711"},
                               false);
    // Unsetting does not treat all attributes alike: the life cycle state gets the value Modified,
    // the color is emptied, and PARTNUMBER is left alone because it is metadata.
    EXPECT_EQ(OrvMDManager::ErasePRTPartMDAttrs(part), 0);
    EXPECT_EQ(part->GetAttributeAsString("Lifecyclestate"), "Modified");
    // The special value must land in Lifecyclestate, the name the part already uses, without a
    // second attribute appearing beside it.
    EXPECT_EQ(part->HasAttribute("SmStatus"), 0);
    EXPECT_EQ(part->GetAttributeAsString("j0CPColor"), "");
    EXPECT_EQ(part->HasAttribute("j0CPDecor"), 0); // absent attributes stay absent
    EXPECT_EQ(part->GetAttributeAsString("PARTNUMBER"), "4711");
}

// ---- The writer

class OrvNXMDMgrWriterTest : public OrvNXMDMgrTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because it resets the manager, which could discard a mode
        // chosen earlier.
        OrvNXMDMgrTest::SetUp();
        Mode(ORV_QLN_MODE_EXPORT_REPAIR);
        // This option steers SetOrUnsetMasterData: with Yes the blocks are written, with No they
        // are removed.
        SetOption("QuorelQlnExport", "Yes");
    }
    // The product's node with a version entity of that nomenclature.
    AsmNode* Node(const std::string& name, const std::string& nomenclature)
    {
        AsmNode* node = Append(new AsmNodeNXProd(mDir + "/" + name), "A100");
        auto entity = std::make_unique<OrvQLNEntity>(OrvQLNTypeUtils::Qlnify("j0PrtVer"), ORV_QLN_SOURCE_INTERNAL);
        entity->SetId("V1", 0);
        entity->SetAttrVal("Nomenclature", nomenclature, ORV_QLN_ATTR_ENCODING_UTF8);
        // The entity file takes ownership through the move, and the node is given only the pointer
        // that AdoptEntity returns. The local variable is empty afterwards.
        node->SetQlnVersionEntity(OrvQLNFile::GetInstance()->AdoptEntity(std::move(entity)), 1);
        return node;
    }
};

// The node supplies a nomenclature and a TBSV text but no DSDZ text. The first two become blocks,
// while the DSDZ block already in the part must survive, since a missing source is no order to
// erase.
TEST_F(OrvNXMDMgrWriterTest, SetWritesTheBlocksOnceAndKeepsAStoredDSDZBlock)
{
    ORVNXPart* part = PartWith("top.prt", {"RUR_FeatureData|String|0|-|stored dsdz"}, true);
    Node("top.prt", "ABC / DEF")->SetGenAttr("AsmNodeGenAttr_PROD_TBSV", "<tbsv/>");
    EXPECT_EQ(OrvNXMDMgr(part).SetOrUnsetMasterData(), 0);
    const std::string block = part->GetAttributeAsString("RUR_MasterData");
    // The nomenclature is written whole and also in pieces: "ABC / DEF" yields ABC as number 1 and
    // DEF as number 3.
    for (const char* line : {"Nomenclature:ABC / DEF", "Nomenclature_1:ABC", "Nomenclature_3:DEF", "CAD:G"})
        EXPECT_NE(block.find(line), std::string::npos) << line << " in " << block;
    EXPECT_EQ(part->GetAttributeAsString("RUR_TableData"), "<tbsv/>");
    EXPECT_EQ(part->GetAttributeAsString("RUR_FeatureData"), "stored dsdz");
    EXPECT_EQ(Count("Start    to set master data for : top.prt"), 1);
    EXPECT_EQ(Count(">top.prt< has a missing or empty master data block"), 1);
    EXPECT_EQ(mStats.size(), 2u); // master data and TBSV

    // The same run again writes nothing.
    mStats.clear();
    // A new manager on the same part holds nothing from the first run, so the comparison has to be
    // made with the attributes stored in the part.
    EXPECT_EQ(OrvNXMDMgr(part).SetOrUnsetMasterData(), 0);
    EXPECT_TRUE(mStats.empty());
    EXPECT_EQ(Count(">top.prt< has an up-to-date Master Data block, nothing to write"), 1);
    EXPECT_EQ(Count(">top.prt< has an up-to-date TBSV attribute (RUR_TableData), nothing to write"), 1);

    // A changed structure overwrites the block, with a warning.
    g_MasterAsmStruct.GetNode(0)->GetQlnVersionEntity()->SetAttrVal("Nomenclature", "GHI", ORV_QLN_ATTR_ENCODING_UTF8);
    OrvNXMDMgr(part).SetOrUnsetMasterData();
    EXPECT_EQ(Count(">top.prt< has a non-empty Master Data block, this will be overwritten"), 1);
    EXPECT_NE(part->GetAttributeAsString("RUR_MasterData").find("Nomenclature:GHI"), std::string::npos);
}

// No node is appended here, so the list of attributes to write is empty. The writer must then
// leave the stored blocks alone and not replace them with empty ones.
TEST_F(OrvNXMDMgrWriterTest, PartsTheStructureDoesNotKnowKeepTheirBlocks)
{
    ORVNXPart* part =
        PartWith("other.prt", {"RUR_MasterData|String|0|-|Nomenclature:x", "RUR_TableData|String|0|-|tbsv"}, true);
    OrvNXMDMgr(part).SetOrUnsetMasterData();
    EXPECT_EQ(Count("List size of master data attributes to write to NX is zero for : other.prt"), 1);
    EXPECT_EQ(part->GetAttributeAsString("RUR_MasterData"), "Nomenclature:x");
    EXPECT_EQ(part->GetAttributeAsString("RUR_TableData"), "tbsv");
    EXPECT_TRUE(mStats.empty());
}

TEST_F(OrvNXMDMgrWriterTest, UnsetRemovesTheBlocksAndEveryTwentyFifthPartIsReported)
{
    // Overrides the Yes from SetUp, which turns the same call below into a removal.
    SetOption("QuorelQlnExport", "No");
    ORVNXPart* part = PartWith("top.prt",
                               {"RUR_MasterData|String|0|-|Nomenclature:x", "RUR_TableData|String|0|-|tbsv",
                                "RUR_FeatureData|String|0|-|dsdz"},
                               true);
    EXPECT_EQ(OrvNXMDMgr(part).SetOrUnsetMasterData(), 0);
    for (const char* name : {"RUR_MasterData", "RUR_TableData", "RUR_FeatureData"})
        EXPECT_EQ(part->HasAttribute(name), 0) << name;
    EXPECT_EQ(Count("Successfully deleted attribute >RUR_MasterData< from >"), 1);
    EXPECT_EQ(mStats.size(), 3u);
    // The counter lives for the whole process: 50 more parts pass two marks.
    const int before = Count("Finished processing the master data for the first ");
    // After the first removal these rounds find no block to delete, yet each of them still counts
    // as a processed part.
    for (int i = 0; i < 50; ++i)
        OrvNXMDMgr(part).SetOrUnsetMasterData();
    EXPECT_EQ(Count("Finished processing the master data for the first "), before + 2);
    // Kinematics parts and the artificial root are skipped and not counted.
    ORVNXPart* root = PartWith("ARR00000000.prt", {"RUR_MasterData|String|0|-|Nomenclature:x"}, true);
    EXPECT_EQ(OrvNXMDMgr(root).SetOrUnsetMasterData(), 0);
    EXPECT_EQ(root->HasAttribute("RUR_MasterData"), 1);
    EXPECT_EQ(Count("Do not process master data for artificial top node ARR00000000.prt"), 1);
}

} // namespace
