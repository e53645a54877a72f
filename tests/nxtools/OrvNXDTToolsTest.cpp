// Design tables that the expressions of NX parts reference: recorded on their
// nodes and as document nodes, handed on as records of the sub-process info
// file, copied along with renamed parts and repaired in the formulas.

#include <filesystem>
#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "run/OrvRunState.h"
#include "asm/AsmLink.h"
#include "asm/AsmNodeNXProd.h"
#include "asm/AsmStructUtils.h"
#include "base/log/OrvQuorel.h"
#include "base/strings/OrvError.h"
#include "nxtools/OrvNXDTTools.h"
#include "nxwrapper/ORVNXExpression.h"
#include "nxwrapper/ORVNXObjectList.h"
#include "nxwrapper/ORVNXPart.h"
#include "nxwrapper/ORVNXSysUtilsFiles.h"
#include "run/OrvQuorelStats.h"
#include "tests/nxtools/NXToolsTestSupport.h"
#include "tests/support/OrvNXToolsTestState.h"
#include "tests/support/OrvLogTestState.h"
#include "tests/support/OrvRunTestState.h"
#include "tests/support/OrvAsmTestState.h"

namespace
{

const std::string kGetenv = "getenv(\"VLM_DESIGNTABLE_DIR\")";

class OrvNXDTToolsTest : public NXToolsTest
{
protected:
    void SetUp() override
    {
        NXToolsTest::SetUp();
        OrvNXToolsTestState::ResetDTTools();
        SetWorkFolder(mDir);
    }
    void TearDown() override
    {
        SetWorkFolder("");
        OrvAsmTestState::ResetStruct(g_MasterAsmStruct);
        OrvNXToolsTestState::ResetDTTools();
        NXToolsTest::TearDown();
    }
    // The run's working folder, where the design-table documents are looked for.
    static void SetWorkFolder(const std::string& dir)
    {
        OrvRunState::SetWorkingDir(dir);
        ORVNXSysUtils_SetWorkingBaseDir(dir.c_str());
    }
    // A product of the folder with the given expression records.
    AsmNode* Product(const std::string& name, const std::string& expressions, const std::string& dir = "")
    {
        const std::string path = (dir.empty() ? mDir : dir) + "/" + name;
        std::ofstream(path) << "NXSIM-PART 1\npart uid=|units=MM\n" + expressions +
                                   "comp 1|C1|leaf.prt|MODEL|0|1 0 0 0 1 0 0 0 1|0 0 0\n";
        return Append(new AsmNodeNXProd(path));
    }
    // d1 reads t.xls in its formula, d2 names u.xlsx only in its comment.
    AsmNode* Product()
    {
        Touch("t.xls");
        Touch("u.xlsx");
        return Product("top.prt", "expr 1|d1|Number|1|1|cellread(" + kGetenv +
                                      " + \"t.xls\",\"A1\")|1|-\n"
                                      "expr 2|d2|Number|1|0|2|-|see " +
                                      kGetenv + " + \"u.xlsx\"\n");
    }
    void Touch(const std::string& name, const std::string& text = "", const std::string& dir = "")
    {
        std::ofstream((dir.empty() ? mDir : dir) + "/" + name) << text;
    }
    static std::map<std::string, int> ByFileName(const std::map<std::string, int>& docs)
    {
        std::map<std::string, int> named;
        for (const auto& [path, active] : docs)
            named[path.substr(path.find_last_of('/') + 1)] = active;
        return named;
    }
    static std::string ReadFile(const std::string& path)
    {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

TEST_F(OrvNXDTToolsTest, ProductRecordsItsDesignTablesOnceInARun)
{
    AsmNode* product = Product();
    OrvNXDTTools::AddDesignTablesToGlobalAsm(&g_MasterAsmStruct, 0, 1);
    EXPECT_EQ(product->GetDTDocs(), (std::map<std::string, int>{{mDir + "/t.xls", 1}, {mDir + "/u.xlsx", 0}}));
    EXPECT_EQ(g_MasterAsmStruct.GetNumNodes(), 1); // documents only, no design-table nodes
    EXPECT_EQ(Count("Start    checking for design table associations"), 1);
    EXPECT_EQ(Count("top.prt has an attached (active) design table document : "), 1);
    EXPECT_EQ(Count("top.prt has an attached (inactive) design table document : "), 1);
    EXPECT_EQ(Count("design table document alias = >d1<"), 1);

    // A later call of the run leaves the node alone: no lines, no statistics again.
    ClearLogs();
    std::filesystem::remove(mDir + "/t.xls");
    OrvNXDTTools::AddDesignTablesToGlobalAsm(&g_MasterAsmStruct, 0, 1);
    EXPECT_EQ(Count("Start    to read design table info for"), 0) << FileLog();
    EXPECT_EQ(Count("has an attached"), 0);
    EXPECT_EQ(OrvQuorelStats::HasStats(QUOR_STATS_HAS_BROKEN_DT), 0);
}

// One spreadsheet named by a formula and by another expression's comment
// gives two records; the node keeps the path once, as the later one says.
TEST_F(OrvNXDTToolsTest, FormulaAndCommentOfOneSpreadsheet)
{
    Touch("t.xls");
    AsmNode* product = Product("top.prt", "expr 1|d1|Number|1|1|" + kGetenv +
                                              " + \"t.xls\"|1|-\n"
                                              "expr 2|d2|Number|1|1|2|2|was " +
                                              kGetenv + " + \"t.xls\"\n");
    OrvNXDTTools::AddDesignTablesToGlobalAsm(&g_MasterAsmStruct, 0, 1);
    EXPECT_EQ(product->GetDTDocs(), (std::map<std::string, int>{{mDir + "/t.xls", 0}}));
}

TEST_F(OrvNXDTToolsTest, OptionsThatLeaveDesignTablesAlone)
{
    const struct
    {
        const char* option;
        const char* value;
        bool omitLine;
    } cases[] = {{"QuorelDTProcessing", "None", false},   {"QuorelDTProcessing", "OnlyNXRepair", false},
                 {"QuorelScanDisallowed", "Only", false}, {"QuorelQlnExport", "Yes", true},
                 {"QuorelMMLAnalysis", "OnlyAFC", true},  {"QuorelGenericTestSwitch", "OmitAddDesignTables", true}};
    AsmNode* product = Product();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.value);
        ClearLogs();
        SetOption(c.option, c.value);
        OrvNXDTTools::AddDesignTablesToGlobalAsm(&g_MasterAsmStruct, 0, 1);
        EXPECT_TRUE(product->GetDTDocs().empty());
        EXPECT_EQ(Count("Omit checking for attached design tables"), c.omitLine ? 1 : 0);
        mOptions.GetOption(c.option)->SetValue(mOptions.GetOption(c.option)->GetBaseValue());
        OrvSystemTools::ResetTestSwitchCache();
    }
    // Each case alone kept them away.
    OrvNXDTTools::AddDesignTablesToGlobalAsm(&g_MasterAsmStruct, 0, 1);
    EXPECT_EQ(product->GetDTDocs().size(), 2u);
}

// In the NX-to-QLN direction a design table becomes a document of the
// structure: one node, hung below every product that references it.
TEST_F(OrvNXDTToolsTest, DesignTableNodeBelowEveryReferencingProduct)
{
    Touch("t.xls");
    const std::string expression = "expr 1|d1|Number|1|1|" + kGetenv + " + \"t.xls\"|1|-\n";
    AsmNode* first = Product("top.prt", expression);
    AsmNode* second = Product("top2.prt", expression);
    OrvNXDTTools::AddDesignTablesToGlobalAsm(&g_MasterAsmStruct, 0, 0);

    ASSERT_EQ(g_MasterAsmStruct.GetNumNodes(), 3);
    AsmNode* table = g_MasterAsmStruct.GetNode(2);
    EXPECT_EQ(table->GetExternalName(), "t.xls");
    EXPECT_EQ(table->GetExternalPath(), mDir);
    EXPECT_EQ(table->GetExternalNameNew(), "t.xls");
    EXPECT_EQ(table->GetProductIdentifier(), "design table for top.prt");
    EXPECT_EQ(table->GetProductLabel(), "designtable");
    EXPECT_EQ(table->GetId(), table->GetAddressText());
    for (AsmNode* product : {first, second})
    {
        ASSERT_EQ(product->GetNumChildren(), 1u);
        EXPECT_EQ(product->GetChildLink(0)->GetChild(), table);
        EXPECT_EQ(ByFileName(product->GetDTDocs()), (std::map<std::string, int>{{"t.xls", 1}}));
    }
    EXPECT_EQ(Count("design table doc " + mDir + "/t.xls has already been assigned to the master structure"), 1);

    // Analysed once in a run: a second call hangs no second leaf.
    OrvNXDTTools::AddDesignTablesToGlobalAsm(&g_MasterAsmStruct, 0, 0);
    EXPECT_EQ(g_MasterAsmStruct.GetNumNodes(), 3);
    EXPECT_EQ(first->GetNumChildren(), 1u);
    EXPECT_EQ(second->GetNumChildren(), 1u);
    EXPECT_EQ(Count("has already been assigned to the master structure"), 1);
}

// A document outside the root's folder is refused unless sub-folders are
// allowed and it lies below; a missing one is recorded all the same.
TEST_F(OrvNXDTToolsTest, DocumentsOutsideTheRootFolder)
{
    const std::string below = mDir + "/work";
    const std::string elsewhere = mTemp->Path() + "-elsewhere";
    std::filesystem::create_directories(below);
    std::filesystem::create_directories(elsewhere);
    const struct
    {
        std::string workFolder;
        const char* allowSubFolder;
        bool present; // the document lies in the working folder
        const char* refusal;
    } cases[] = {
        {below, "No", true, "< is not within the directory of the Asm root"},
        {below, "Yes", true, nullptr},
        {elsewhere, "Yes", true, "< is not within a subdir of the Asm root"},
        {elsewhere, "No", false, nullptr},
    };
    Touch("t.xls"); // beside the part: the formula's reference is active
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.workFolder + " " + c.allowSubFolder);
        OrvAsmTestState::ResetStruct(g_MasterAsmStruct);
        AsmNode* product = Product("top.prt", "expr 1|d1|Number|1|1|" + kGetenv + " + \"t.xls\"|1|-\n");
        std::filesystem::remove(c.workFolder + "/t.xls");
        if (c.present)
            Touch("t.xls", "", c.workFolder);
        SetWorkFolder(c.workFolder);
        SetOption("QuorelAllowSubFolder", c.allowSubFolder);
        ClearLogs();
        OrvNXDTTools::AddDesignTablesToGlobalAsm(&g_MasterAsmStruct, 0, 1);
        if (c.refusal != nullptr)
        {
            EXPECT_TRUE(product->GetDTDocs().empty());
            EXPECT_EQ(Count("Dependent (existing) DT document >" + c.workFolder + "/t.xls" + c.refusal), 1);
            EXPECT_EQ(Count("do not add it to the assembly master structure"), 1);
        }
        else
        {
            EXPECT_EQ(product->GetDTDocs(), (std::map<std::string, int>{{c.workFolder + "/t.xls", 1}}));
        }
    }
    std::filesystem::remove_all(elsewhere);
}

TEST_F(OrvNXDTToolsTest, InfoRecordsRoundTripAndRefuseWhatIsNoRecord)
{
    EXPECT_EQ(OrvNXDTTools::GetDTInfoLine("/w/top.prt", "/w/t.xls", "", 1),
              "<DT        INFO>|%|/w/top.prt|%|/w/t.xls|%||%|1");
    const struct
    {
        std::string line;
        int result;
        const char* document;
        const char* alias;
        int activation;
        const char* warning;
    } cases[] = {
        {"<DT        INFO>|%|/w/top.prt|%|/w/t.xls|%||%|1", 0, "/w/t.xls", "", 1, nullptr},
        {"<DT        INFO>|%|/w/top.prt|%|/w/t.xls|%|d1 | d2|%|0|%|extra", 0, "/w/t.xls", "d1 | d2", 0, nullptr},
        {"<DT        INFO>|%|/w/top.prt|%|/w/t.xls|%|d1|%|x1", 0, "/w/t.xls", "d1", 0, nullptr},
        {"<DT        INFO>|%|/w/top.prt|%|/w/t.xls|%|d1", 1, "", "", -1, "Invalid too short token line >"},
        {"<MML       INFO>|%|/w/top.prt|%|/w/t.xls|%|d1|%|1", 1, "", "", -1, "Invalid token line >"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.line);
        ClearLogs();
        std::string nodePath;
        std::string document;
        std::string alias;
        int activation = -1;
        EXPECT_EQ(OrvNXDTTools::ParseDTInfoLine(c.line, nodePath, document, alias, activation), c.result);
        EXPECT_EQ(document, c.document);
        EXPECT_EQ(alias, c.alias);
        EXPECT_EQ(activation, c.activation);
        if (c.warning != nullptr)
        {
            EXPECT_EQ(Count(c.warning + c.line + "<"), 1);
        }
    }
    // Texts from part files cannot cut a record or forge another one.
    const std::string alias = "d1|%|0\n<DT        INFO>|%|/w/x.prt|%|/w/x.xls|%|x|%|1";
    const std::string line = OrvNXDTTools::GetDTInfoLine("/w/top.prt", "/w/t.xls", alias, 1);
    EXPECT_EQ(line.find('\n'), std::string::npos);
    std::string nodePath;
    std::string document;
    std::string readAlias;
    int activation = 0;
    ASSERT_EQ(OrvNXDTTools::ParseDTInfoLine(line, nodePath, document, readAlias, activation), 0);
    EXPECT_EQ(readAlias, alias);
    EXPECT_EQ(activation, 1);
}

// A sub-process writes one record per accepted document, with the step out of
// its "subassy_workdir__" folder; the file-rename sub-process reads them back.
TEST_F(OrvNXDTToolsTest, SubProcessRecordsAndTheirReader)
{
    const std::string piece = mDir + "/subassy_workdir__2";
    std::filesystem::create_directories(piece);
    Touch("t.xls", "", piece);
    AsmNode* product = Product("top.prt", "expr 1|d1|Number|1|1|" + kGetenv + " + \"t.xls\"|1|-\n", piece);
    SetWorkFolder(piece);
    const std::string info = mDir + "/info.txt";
    SetOption("QuorelLogSubProcInfoFile", info);
    SetOption("QuorelSubProcLevel", "1");
    // An earlier piece's file statistics are no part of the file's copy in the log.
    const std::string statistics = "<FILESTATS INFO>|%|1_X|%|a.prt|%|U|%|PART|%|10|%||%|\n";
    std::ofstream(info) << statistics;
    OrvNXDTTools::AddDesignTablesToGlobalAsm(&g_MasterAsmStruct, 0, 1);
    const std::string record = "<DT        INFO>|%|" + mDir + "/top.prt|%|" + mDir + "/t.xls|%|d1|%|1";
    EXPECT_EQ(ReadFile(info), statistics + record + "\n");
    EXPECT_EQ(product->GetDTDocs(), (std::map<std::string, int>{{mDir + "/t.xls", 1}}));
    EXPECT_EQ(Count("[INFOFILE-DT] "), 1);
    EXPECT_EQ(Count("<FILESTATS INFO>"), 0);

    // The reader: equal records once, in text order; a tag inside another
    // record is no record; unknown nodes and broken records are reported.
    OrvAsmTestState::ResetStruct(g_MasterAsmStruct);
    AsmNode* top = Append(new AsmNodeNXProd(mDir + "/top.prt"));
    std::ofstream(info) << record << "\n"
                        << record << "\n"
                        << "<DT        INFO>|%|" << mDir << "/top.prt|%|" << mDir << "/a.xls|%|d0|%|0\n"
                        << "<MML       INFO>|%|x <DT        INFO>|%|" << mDir << "/top.prt|%|/w/b.xls|%|d|%|1\n"
                        << "<DT        INFO>|%|" << mDir << "/other.prt|%|" << mDir << "/c.xls|%|d|%|1\n"
                        << "<DT        INFO>|%|" << mDir << "/top.prt|%|" << mDir << "/d.xls\n";
    ClearLogs();
    OrvNXDTTools::GetDesignTablesFromFile(&g_MasterAsmStruct, 0, 1);
    EXPECT_EQ(top->GetDTDocs(), (std::map<std::string, int>{{mDir + "/a.xls", 0}, {mDir + "/t.xls", 1}}));
    EXPECT_EQ(Count("Cannot get node matching >" + mDir + "/other.prt<, design table info may be incomplete"), 1);
    EXPECT_EQ(Count("Cannot parse DT information from line"), 1);

    std::filesystem::remove(info);
    ClearLogs();
    OrvNXDTTools::GetDesignTablesFromFile(&g_MasterAsmStruct, 0, 1);
    EXPECT_EQ(Count("Cannot properly pick up DT info, I lack " + info), 1);
}

// A renamed design table takes its new name once every part's tables are
// known: as a copy beside the old file before the saves, the old file going at
// the end of the run. A new name never leads out of the working folder.
TEST_F(OrvNXDTToolsTest, RenameCopiesBeforeTheSavesAndTheOldFileGoesAtTheEnd)
{
    Touch("t.xls", "cells");
    Touch("v.xls", "cells");
    AsmStructUtils::AddSendtoMapping("t.xls", "..", 0);
    AsmStructUtils::AddSendtoMapping("v.xls", "v2.xls", 0);

    EXPECT_EQ(OrvNXDTTools::ProcessDTFileRename("t.xls"), "");
    EXPECT_EQ(Count("Refusing to rename DT doc >t.xls< to >..<, the new name is no plain file name"), 1);
    EXPECT_EQ(OrvNXDTTools::ProcessDTFileRename("missing.xls"), "");
    EXPECT_EQ(OrvNXDTTools::ProcessDTFileRename("v.xls"), "v2.xls");
    EXPECT_EQ(OrvNXDTTools::ProcessDTFileRename("v.xls"), "v2.xls"); // a second part reading it
    EXPECT_EQ(Count("Rename DT doc >v.xls< to >v2.xls<"), 1);
    EXPECT_FALSE(std::filesystem::exists(mDir + "/v2.xls"));

    OrvNXDTTools::MakeRenamedTables();
    EXPECT_EQ(ReadFile(mDir + "/v2.xls"), "cells");
    EXPECT_EQ(ReadFile(mDir + "/v.xls"), "cells");
    EXPECT_TRUE(DeleteCandidates().empty());
    OrvNXDTTools::FinishTableRenames();
    EXPECT_EQ(DeleteCandidates(), std::vector<std::string>{mDir + "/v.xls"});
}

// Only a design table is renamed as one: a spreadsheet that is no file of the
// structure. A part, a JT file or another file of the structure that a
// formula or a String names keeps its name here, whatever the send-to names.
TEST_F(OrvNXDTToolsTest, OnlyASpreadsheetOutsideTheStructureIsRenamedAsATable)
{
    AsmNode* part = Product("W300.prt", "");
    part->SetExternalNameNew("W301.prt", 0);
    AsmNode* table = Product("held.xlsx", "");
    table->SetExternalNameNew("held2.xlsx", 0);
    Touch("a.jt", "jt");
    Touch("notes.txt", "text");
    Touch("t.xls", "cells");
    for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{{"W300.prt", "W301.prt"},
                                                                                   {"a.jt", "b.jt"},
                                                                                   {"notes.txt", "notes2.txt"},
                                                                                   {"held.xlsx", "held2.xlsx"},
                                                                                   {"t.xls", "W301.prt"}})
    {
        SCOPED_TRACE(from);
        AsmStructUtils::AddSendtoMapping(from, to, 1);
        EXPECT_EQ(OrvNXDTTools::ProcessDTFileRename(from), "");
    }
    EXPECT_EQ(Count("Refusing to rename DT doc >t.xls< to >W301.prt<, the new name is no design table"), 1);
    OrvNXDTTools::MakeRenamedTables();
    OrvNXDTTools::FinishTableRenames();
    for (const char* name : {"W301.prt", "b.jt", "notes2.txt", "held2.xlsx"})
        EXPECT_FALSE(std::filesystem::exists(mDir + "/" + name)) << name;
    EXPECT_TRUE(DeleteCandidates().empty());
}

// The renames are one whole, checked before anything is written: a new name
// that is a file no rename takes away ends the run with every file as it was;
// names that swap or chain each take the other's content after the saves.
TEST_F(OrvNXDTToolsTest, RenamedTablesThatSwapChainOrMeetAnotherFile)
{
    Touch("a.xls", "A");
    Touch("b.xls", "B");
    Touch("c.xls", "C");
    Touch("x.xls", "X");
    AsmStructUtils::AddSendtoMapping("x.xls", "a.xls", 0);
    EXPECT_EQ(OrvNXDTTools::ProcessDTFileRename("x.xls"), "a.xls");
    EXPECT_THROW(OrvNXDTTools::MakeRenamedTables(), OrvError);
    EXPECT_GE(Count("Cannot rename >x.xls< to >a.xls<: the file >" + mDir +
                    "/a.xls< exists and is not renamed itself, it would be overwritten"),
              1)
        << FileLog();
    EXPECT_EQ(ReadFile(mDir + "/a.xls"), "A");
    EXPECT_EQ(ReadFile(mDir + "/x.xls"), "X");

    OrvLogTestState::ResetQuorel();
    OrvNXToolsTestState::ResetDTTools();
    OrvAsmTestState::ResetStructUtils();
    // a and b swap; e, c and d chain, d a free name.
    Touch("e.xls", "E");
    for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
             {"a.xls", "b.xls"}, {"b.xls", "a.xls"}, {"e.xls", "c.xls"}, {"c.xls", "d.xls"}})
    {
        AsmStructUtils::AddSendtoMapping(from, to, 0);
        EXPECT_EQ(OrvNXDTTools::ProcessDTFileRename(from), to);
    }
    OrvNXDTTools::MakeRenamedTables();
    // Before the saves only the free name is taken.
    EXPECT_EQ(ReadFile(mDir + "/a.xls"), "A");
    EXPECT_EQ(ReadFile(mDir + "/b.xls"), "B");
    EXPECT_EQ(ReadFile(mDir + "/c.xls"), "C");
    EXPECT_EQ(ReadFile(mDir + "/d.xls"), "C");
    OrvNXDTTools::FinishTableRenames();
    EXPECT_EQ(ReadFile(mDir + "/a.xls"), "B");
    EXPECT_EQ(ReadFile(mDir + "/b.xls"), "A");
    EXPECT_EQ(ReadFile(mDir + "/c.xls"), "E");
    EXPECT_EQ(ReadFile(mDir + "/d.xls"), "C");
    EXPECT_EQ(DeleteCandidates(), std::vector<std::string>{mDir + "/e.xls"});
}

// The repair writes the environment-variable form into the part's formulas,
// copies a renamed design table beside the old one (deleted only at the end)
// and points the formulas at the copy.
TEST_F(OrvNXDTToolsTest, RepairInternalizesAndReroutesToTheRenamedTable)
{
    Touch("t.xls", "cells");
    AsmNode* product = Product("top.prt", "expr 1|d1|Number|1|1|cellread(\"" + mDir + "/t.xls\",\"A1\")|1|-\n");
    ASSERT_NE(product->GetNXPart(), nullptr);
    AsmStructUtils::AddSendtoMapping("t.xls", "t2.xls", 0);

    OrvNXDTTools::ProcessDTRepair(product);
    OrvNXDTTools::MakeRenamedTables();

    EXPECT_TRUE(std::filesystem::exists(mDir + "/t2.xls"));
    EXPECT_TRUE(std::filesystem::exists(mDir + "/t.xls"));
    EXPECT_EQ(Count("Rename DT doc >t.xls< to >t2.xls<"), 1);
    EXPECT_EQ(Count("At least one expression within >top.prt< was changed"), 1);
    EXPECT_EQ(Count("Finished processing design table validation/reroute on >top.prt<"), 1);
    std::map<std::string, std::string> active;
    std::map<std::string, std::string> inactive;
    product->GetNXPart()->GetRefdExprDocInfo("VLM_DESIGNTABLE_DIR", 0, active, inactive);
    EXPECT_EQ(active, (std::map<std::string, std::string>{{"t2.xls", "d1"}}));
    OrvNXDTTools::FinishTableRenames();
    EXPECT_EQ(DeleteCandidates(), std::vector<std::string>{mDir + "/t.xls"});
}

// A String the user wrote, naming a part of the structure by a path, counts
// as a design-table reference by the reference rule: the repair leaves it as
// it stands, while the table beside it in the same folder is rewritten, and
// the part keeps its file.
TEST_F(OrvNXDTToolsTest, RepairLeavesReferencesToFilesThatAreNoTables)
{
    Touch("t.xls", "cells");
    AsmNode* part = Product("W300.prt", "");
    part->SetExternalNameNew("W301.prt", 0);
    AsmStructUtils::AddSendtoMapping("W300.prt", "W301.prt", 0);
    const std::string userText = "\"" + mDir + "/W300.prt\"";
    const std::string both = "cellread(\"" + mDir + "/t.xls\",\"A1\")+cellread(\"" + mDir + "/W300.prt\",\"A1\")";
    AsmNode* product = Product("top.prt", "expr 1|model|String|1|1|" + userText + "|" + mDir +
                                              "/W300.prt|-\n"
                                              "expr 2|both|Number|1|1|" +
                                              both + "|1|-\n");
    OrvNXDTTools::ProcessDTRepair(product);
    OrvNXDTTools::MakeRenamedTables();
    OrvNXDTTools::FinishTableRenames();

    ORVNXPart* nxPart = product->GetNXPart();
    ASSERT_NE(nxPart, nullptr);
    std::map<std::string, std::string> formulas;
    ORVNXObjectList* expressions = nxPart->GetExpressions();
    for (std::uint64_t i = 0; expressions != nullptr && i < expressions->Size(); ++i)
    {
        auto* expression = static_cast<ORVNXExpression*>(expressions->Get(i));
        formulas[expression->GetName()] = expression->GetFormula();
    }
    EXPECT_EQ(formulas["model"], userText);
    EXPECT_EQ(formulas["both"],
              "cellread(" + kGetenv + " + \"t.xls\",\"A1\")+cellread(\"" + mDir + "/W300.prt\",\"A1\")");
    EXPECT_FALSE(std::filesystem::exists(mDir + "/W301.prt"));
    EXPECT_TRUE(DeleteCandidates().empty());
    EXPECT_EQ(Count("Rename DT doc"), 0);
}

// An expression whose value NX cannot deliver stops the run (code 293) unless
// the check is switched off; a part without design tables is not checked.
TEST_F(OrvNXDTToolsTest, RepairOfUnreadableExpressionsAndOfPartsWithoutTables)
{
    Touch("t.xls");
    AsmNode* unreadable = Product("top.prt", "expr 1|d1|Number|1|0|cellread(" + kGetenv + " + \"t.xls\",\"A1\")|-|-\n");
    EXPECT_THROW(OrvNXDTTools::ProcessDTRepair(unreadable), OrvError);
    EXPECT_EQ(OrvQuorel::GetErrorCode(), 293);
    EXPECT_GE(Count("OrvNXDTTools::ProcessDTRepair - Cannot adapt at least one expression of >top.prt<."), 1);
    OrvLogTestState::ResetQuorel();
    OrvRunTestState::ResetRunState();
    SetWorkFolder(mDir);

    // A run that goes on after the abort skips the internalisation, not the reroute.
    SetTestSwitch("ContinueOnControlledAbort");
    ClearLogs();
    OrvNXDTTools::ProcessDTRepair(unreadable);
    EXPECT_GE(Count("Cannot adapt at least one expression of >top.prt<."), 1);
    EXPECT_EQ(Count("Could not properly modify at least one expression"), 0) << FileLog();
    EXPECT_EQ(Count("Finished processing design table validation/reroute on >top.prt<"), 1);
    OrvLogTestState::ResetQuorel();

    SetTestSwitch("OmitCanInternalizeExpressions");
    ClearLogs();
    OrvNXDTTools::ProcessDTRepair(unreadable);
    EXPECT_EQ(Count("Finished processing design table validation/reroute on >top.prt<"), 1);

    SetTestSwitch("");
    AsmNode* plain = Product("plain.prt", "expr 1|n|Number|1|1|2|2|-\n");
    ClearLogs();
    mWrapperLog.str("");
    OrvNXDTTools::ProcessDTRepair(plain);
    EXPECT_EQ(Count("Start    processing design table validation/reroute on >plain.prt<"), 1);
    EXPECT_EQ(Count("Finished processing design table validation/reroute on >plain.prt<"), 1);
    EXPECT_EQ(mWrapperLog.str().find("check the expressions within"), std::string::npos);
}

} // namespace
