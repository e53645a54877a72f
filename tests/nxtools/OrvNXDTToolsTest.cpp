// Design tables that the expressions of NX parts reference, recorded on
// their nodes.

#include <filesystem>
#include <fstream>
#include <string>

#include "asm/AsmLink.h"
#include "asm/AsmNodeNXProd.h"
#include "nxtools/OrvNXDTTools.h"
#include "tests/nxtools/NXToolsTestSupport.h"

namespace
{

class OrvNXDTToolsTest : public NXToolsTest
{
protected:
    void SetUp() override
    {
        NXToolsTest::SetUp();
        OrvNXDTTools::ResetForTests();
    }
    void TearDown() override
    {
        g_MasterAsmStruct.Reset();
        OrvNXDTTools::ResetForTests();
        NXToolsTest::TearDown();
    }
    // A product whose expressions read t.xls (in a formula) and name u.xlsx
    // only in a comment.
    AsmNode* Product()
    {
        std::ofstream(mDir + "/t.xls") << "";
        std::ofstream(mDir + "/u.xlsx") << "";
        const std::string path = mDir + "/top.prt";
        std::ofstream(path) << "NXSIM-PART 1\npart uid=|units=MM\n"
                               "expr 1|d1|Number|1|1|cellread(getenv(\"VLM_DESIGNTABLE_DIR\") + \"t.xls\",\"A1\")|1|-\n"
                               "expr 2|d2|Number|1|0|2|-|see getenv(\"VLM_DESIGNTABLE_DIR\") + \"u.xlsx\"\n"
                               "comp 1|C1|leaf.prt|MODEL|0|1 0 0 0 1 0 0 0 1|0 0 0\n";
        WritePart("leaf.prt");
        return Append(new AsmNodeNXProd(path));
    }
    static std::map<std::string, int> ByFileName(const std::map<std::string, int>& docs)
    {
        std::map<std::string, int> named;
        for (const auto& [path, active] : docs)
            named[path.substr(path.find_last_of('/') + 1)] = active;
        return named;
    }
};

TEST_F(OrvNXDTToolsTest, ProductRecordsItsDesignTablesOnce)
{
    AsmNode* product = Product();
    OrvNXDTTools::AddDesignTablesToGlobalAsm(&g_MasterAsmStruct, 0, 1);
    EXPECT_EQ(ByFileName(product->GetDTDocs()), (std::map<std::string, int>{{"t.xls", 1}, {"u.xlsx", 0}}));
    EXPECT_EQ(g_MasterAsmStruct.GetNumNodes(), 1); // documents only, no design-table nodes
    EXPECT_EQ(Count("Start    checking for design table associations"), 1);

    // A node is analysed once per process.
    ClearLogs();
    OrvNXDTTools::AddDesignTablesToGlobalAsm(&g_MasterAsmStruct, 0, 1);
    EXPECT_EQ(Count("read design table info for"), 0);
}

TEST_F(OrvNXDTToolsTest, OptionsThatLeaveDesignTablesAlone)
{
    const struct
    {
        const char* option;
        const char* value;
    } cases[] = {{"QuorelDTProcessing", "None"},   {"QuorelDTProcessing", "OnlyNXRepair"},
                 {"QuorelScanDisallowed", "Only"}, {"QuorelQlnExport", "Yes"},
                 {"QuorelMMLAnalysis", "OnlyAFC"}, {"QuorelGenericTestSwitch", "OmitAddDesignTables"}};
    AsmNode* product = Product();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.value);
        SetOption(c.option, c.value);
        OrvNXDTTools::AddDesignTablesToGlobalAsm(&g_MasterAsmStruct, 0, 1);
        EXPECT_TRUE(product->GetDTDocs().empty());
        mOptions.GetOption(c.option)->SetValue(mOptions.GetOption(c.option)->GetBaseValue());
        OrvSystemTools::ResetTestSwitchCache();
    }
    // Each case alone kept them away.
    OrvNXDTTools::AddDesignTablesToGlobalAsm(&g_MasterAsmStruct, 0, 1);
    EXPECT_EQ(product->GetDTDocs().size(), 2u);
}

// The repair writes the environment-variable form into the part's formulas,
// copies a renamed design table beside the old one (deleted only at the end)
// and points the formulas at the copy.
TEST_F(OrvNXDTToolsTest, RepairInternalizesAndReroutesToTheRenamedTable)
{
    std::ofstream(mDir + "/t.xls") << "cells";
    const std::string path = mDir + "/top.prt";
    std::ofstream(path) << "NXSIM-PART 1\npart uid=|units=MM\n"
                           "expr 1|d1|Number|1|1|cellread(\"" +
                               mDir + "/t.xls\",\"A1\")|1|-\n";
    AsmNode* product = Append(new AsmNodeNXProd(path));
    ASSERT_NE(product->GetNXPart(), nullptr);
    OrvQuorel::SetWorkingDir(mDir);
    std::vector<std::string> deleted;
    AsmStructServices::Get().addDeleteCandidate = [&deleted](const std::string& file, const std::string&)
    { deleted.push_back(file); };
    AsmStructUtils::AddSendtoMapping("t.xls", "t2.xls", 0);

    OrvNXDTTools::ProcessDTRepair(product);
    OrvQuorel::SetWorkingDir("");

    EXPECT_TRUE(std::filesystem::exists(mDir + "/t2.xls"));
    EXPECT_TRUE(std::filesystem::exists(mDir + "/t.xls"));
    EXPECT_EQ(deleted, std::vector<std::string>{mDir + "/t.xls"});
    EXPECT_EQ(Count("Rename DT doc >t.xls< to >t2.xls<"), 1);
    EXPECT_EQ(Count("At least one expression within >top.prt< was changed"), 1);
    EXPECT_EQ(Count("Finished processing design table validation/reroute on >top.prt<"), 1);
    std::map<std::string, std::string> active;
    std::map<std::string, std::string> inactive;
    product->GetNXPart()->GetRefdExprDocInfo("VLM_DESIGNTABLE_DIR", 1, active, inactive);
    ASSERT_EQ(active.size(), 1u);
    EXPECT_NE(active.begin()->first.find("t2.xls"), std::string::npos) << active.begin()->first;
}

} // namespace
