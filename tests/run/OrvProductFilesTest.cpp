// Product files that the structure names but the disk lacks: the product
// creation sub-process and the artificial root file.

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "run/OrvRunState.h"
#include "asm/AsmNodeNXProd.h"
#include "base/strings/OrvStringTools.h"
#include "base/log/OrvQuorel.h"
#include "base/system/OrvRunMadeFiles.h"
#include "run/OrvQuorelStats.h"
#include "run/OrvQuorelUtils.h"
#include "run/OrvSubAssManager.h"
#include "tests/asm/AsmTestSupport.h"
#include "tests/common/ExpectAbort.h"
#include "tests/common/ScopedEnv.h"
#include "tests/common/TempDir.h"
#include "tests/support/OrvLogTestState.h"
#include "tests/support/OrvRunTestState.h"
#include "tests/support/OrvSystemTestState.h"

namespace fs = std::filesystem;

namespace
{

// A working directory and a product template; products are made as dummies
// from the template (QLN export), so NX plays no part.
class OrvProductFilesTest : public AsmTest
{
protected:
    void SetUp() override
    {
        AsmTest::SetUp();
        OrvSystemTestState::ResetRunMadeFiles();
        OrvLogTestState::ResetQuorel();
        OrvRunTestState::ResetRunState();
        OrvRunTestState::ResetSubAssManager();
        OrvRunTestState::ResetStats();
        // Has to follow ResetRunState(), which clears the run state this value belongs to.
        OrvRunState::SetWorkingDir(mDir.Path());
        // Kept in a folder of its own, so the template is not mistaken for a product in the
        // working directory.
        mTemplate = mTemplateDir.Path() + "/empty.prt";
        std::ofstream(mTemplate) << "template\n";
        SetOption("QuorelQlnExport", "Yes");
        SetOption("QuorelCPTemplate", mTemplate);
    }
    void TearDown() override
    {
        OrvSystemTestState::ResetRunMadeFiles();
        OrvLogTestState::ResetQuorel();
        OrvRunTestState::ResetRunState();
        OrvRunTestState::ResetSubAssManager();
        OrvRunTestState::ResetStats();
        AsmTest::TearDown();
    }
    std::string Work(const std::string& name) const { return mDir.Path() + "/" + name; }
    // Each call replaces the former list. The list lies outside the working directory, so that
    // directory holds nothing but products.
    std::string WriteList(const std::string& content)
    {
        const std::string path = mTemplateDir.Path() + "/QuorelCreateProducts.txt";
        std::ofstream(path) << content;
        return path;
    }
    // Marks this process as the child that creates products. Without both options
    // CreateMissingProductFiles() aborts with an internal error, as ListFileErrors shows.
    void AsProductCreationChild()
    {
        SetOption("QuorelSubProcLevel", "1");
        SetOption("QuorelSubProcMode", "14");
    }

    TempDir mDir;
    TempDir mTemplateDir;
    std::string mTemplate;
};

TEST_F(OrvProductFilesTest, ChildCreatesEveryListedFileOnceAndSkipsTheArtificialRoot)
{
    AsProductCreationChild();
    std::ofstream(Work("old.prt")) << "kept\n";
    // One list for four cases: b.prt twice, the artificial root that must be skipped, a file that
    // already exists, and an ordinary new name.
    OrvQuorelUtils::CreateMissingProductFiles(WriteList("b.prt\na.prt\nb.prt\nARR00000000.prt\nold.prt\n"));
    EXPECT_TRUE(fs::exists(Work("a.prt")));
    EXPECT_TRUE(fs::exists(Work("b.prt")));
    EXPECT_FALSE(fs::exists(Work("ARR00000000.prt")));
    EXPECT_NE(Log().find("Exiting  soon for >"), std::string::npos);
    std::ifstream old(Work("old.prt"));
    std::string line;
    std::getline(old, line);
    // A new product would hold the text "template", so "kept" proves that the existing file was
    // not written over.
    EXPECT_EQ(line, "kept");
}

TEST_F(OrvProductFilesTest, NamesThatLeaveTheWorkingDirectoryAreRefused)
{
    AsProductCreationChild();
    // The folder exists, so sub/inner.prt could be created; its absence afterwards comes from the
    // refusal and not from a missing directory.
    fs::create_directory(Work("sub"));
    OrvQuorelUtils::CreateMissingProductFiles(WriteList("../escaped.prt\nsub/inner.prt\n"));
    EXPECT_FALSE(fs::exists(fs::path(mDir.Path()).parent_path() / "escaped.prt"));
    EXPECT_FALSE(fs::exists(Work("sub/inner.prt")));
    EXPECT_NE(Log().find("Refused to create >../escaped.prt<, it is no plain file name"), std::string::npos);
    EXPECT_NE(Log().find("Refused to create >sub/inner.prt<, it is no plain file name"), std::string::npos);
}

TEST_F(OrvProductFilesTest, ListFileErrors)
{
    // Has to run before AsProductCreationChild(), as it shows that a process which is not that
    // child may not use the list, even a good one.
    EXPECT_ABORT(OrvQuorelUtils::CreateMissingProductFiles(WriteList("a.prt\n")),
                 "Internal error in OrvQuorelUtils::CreateMissingProductFiles");
    AsProductCreationChild();
    EXPECT_ABORT(OrvQuorelUtils::CreateMissingProductFiles(Work("missing.txt")), "< does not exist");
    EXPECT_EQ(OrvQuorel::GetErrorCode(), 211);
}

// A QLN export makes its products as every dummy product is made: a
// template given with a leading "." lies relative to the program's folder,
// the new file is registered as persistified, and a missing template ends
// the run.
TEST_F(OrvProductFilesTest, QlnExportMakesDummyProductsFromTheProductTemplate)
{
    // The hook captures this fixture, so it must be put back before the test ends; the last
    // statement does that.
    OrvSubAssManager::GetHooks().getProgramDir = [this] { return mTemplateDir.Path() + "/bin"; };
    // The program's folder lies outside the temporary folder.
    const ScopedEnv shared("TMPDIR", (mTemplateDir.Path() + "/shared").c_str());
    // Relative to the hook's folder this is <template folder>/bin/./../empty.prt, which comes down
    // to <template folder>/empty.prt, the file SetUp() wrote.
    SetOption("QuorelCPTemplate", "./../empty.prt");
    OrvQuorelUtils::CreateMissingProductFile(Work("a.prt"), 1);
    EXPECT_EQ(TempDir::ReadFile(Work("a.prt")), "template\n");
    EXPECT_NE(Log().find("Start    to copy template >empty.prt< to a.prt"), std::string::npos) << Log();
    EXPECT_TRUE(OrvRunState::IsPersistifiedFile(Work("a.prt")));
    // The file exists by now, but the statistics still record that it was missing when the run
    // needed it.
    EXPECT_EQ(OrvQuorelStats::HasFile(QUOR_STATS_FILEEXISTS_NOT, Work("a.prt")), 1);

    // An unset template and a path without a file are treated alike: the message shows the value
    // as given, and no product is left behind.
    for (const std::string& missing : {std::string(), mTemplateDir.Path() + "/missing.prt"})
    {
        SCOPED_TRACE(missing);
        SetOption("QuorelCPTemplate", missing);
        EXPECT_ABORT(OrvQuorelUtils::CreateMissingProductFile(Work("b.prt"), 1),
                     "Template prt >" + missing + "< does not exist");
        EXPECT_EQ(OrvQuorel::GetErrorCode(), 211);
        EXPECT_FALSE(fs::exists(Work("b.prt")));
        // Clears the error code, so the next round's check for 211 cannot be met by the code of
        // this one.
        OrvLogTestState::ResetQuorel();
    }
    OrvSubAssManager::GetHooks() = OrvSubAssManager::Hooks();
}

TEST_F(OrvProductFilesTest, MetaDataOnlyAndShrinkCreateNothing)
{
    SetOption("QuorelActivateMetaDataOnly", "Yes");
    OrvQuorelUtils::CreateMissingProductFile(Work("a.prt"), 1);
    // Switched off again, so that the second call is held back by the test switch alone.
    SetOption("QuorelActivateMetaDataOnly", "No");
    SetTestSwitch("ShrinkAsmToExistingFiles");
    OrvQuorelUtils::CreateMissingProductFile(Work("a.prt"), 1);
    // Both calls ask for the same file, so this single check covers the two conditions.
    EXPECT_FALSE(fs::exists(Work("a.prt")));
}

TEST_F(OrvProductFilesTest, ArtificialRootFileOnlyForSeveralRoots)
{
    // With one root the structure already has its top, and no artificial file is needed; the
    // second root appended below changes that.
    Append(new AsmNodeNXProd(Work("A.prt")));
    OrvQuorelUtils::CreateArtificialRootFile();
    EXPECT_FALSE(fs::exists(Work("ARR00000000.prt")));

    Append(new AsmNodeNXProd(Work("B.prt")));
    OrvQuorelUtils::CreateArtificialRootFile();
    EXPECT_TRUE(fs::exists(Work("ARR00000000.prt")));
}

} // namespace

TEST_F(OrvProductFilesTest, MissingCATProductsOfTheStructureAreMadeAndListedInNodeOrder)
{
    std::ofstream(Work("there.CATProduct")) << "old\n";
    // b stands before a, so the expected result can only come from node order and not from
    // sorting. Files that exist and files with other endings must not appear in it.
    for (const char* name : {"b.CATProduct", "there.CATProduct", "part.CATPart", "nx.prt", "a.CATProduct"})
        Append(new AsmNode(Work(name), 0));

    const std::vector<std::string> names = OrvQuorelUtils::CreateMissingProductFilesNonVLM(g_MasterAsmStruct);
    EXPECT_EQ(names, (std::vector<std::string>{"b.CATProduct", "a.CATProduct"}));
    EXPECT_TRUE(fs::exists(Work("a.CATProduct")));
    EXPECT_EQ(TempDir::ReadFile(Work("there.CATProduct")), "old\n");
    // Recorded as missing even though the file has just been made.
    EXPECT_EQ(OrvQuorelStats::HasFile(QUOR_STATS_FILEEXISTS_NOT, Work("b.CATProduct")), 1);
    // The files made are the run's own until its saves: a failure before
    // them takes them away again, the file that was there stays.
    EXPECT_EQ(OrvRunMadeFiles::RemoveUnchanged(),
              (std::vector<std::string>{Work("b.CATProduct"), Work("a.CATProduct")}));
    EXPECT_FALSE(fs::exists(Work("a.CATProduct")));
    EXPECT_TRUE(fs::exists(Work("there.CATProduct")));

    // A sub-process and a metadata-only run make none.
    Append(new AsmNode(Work("late.CATProduct"), 0));
    // late.CATProduct is absent from the disk, so an empty result here means that creation was
    // held back, not that nothing was missing.
    SetOption("QuorelSubProcLevel", "1");
    EXPECT_TRUE(OrvQuorelUtils::CreateMissingProductFilesNonVLM(g_MasterAsmStruct).empty());
    // Back to the parent's level, so that the metadata-only option is the only reason left for the
    // empty result below.
    SetOption("QuorelSubProcLevel", "0");
    SetOption("QuorelActivateMetaDataOnly", "Yes");
    EXPECT_TRUE(OrvQuorelUtils::CreateMissingProductFilesNonVLM(g_MasterAsmStruct).empty());
    EXPECT_FALSE(fs::exists(Work("late.CATProduct")));
}

namespace
{

TEST_F(OrvProductFilesTest, ElectricalInfoFileListsTheNodesTheNamesFind)
{
    const std::string info = Work("elec.txt");
    AsmNode* harness = Append(new AsmNode(Work("harness.prt"), 0));
    const std::string name = harness->GetExternalName();
    // The map is sorted by bytes and capitals come before small letters, so the upper-case key is
    // visited first. That fixes the order of the expected lines, E1 before E2. Both spellings lead
    // to the same node.
    const std::map<std::string, std::string> types = {
        {OrvStringTools::ToUpper(name), "E1"}, {name, "E2"}, {"stranger", "E3"}};

    // Without the option nothing is written, not even a line.
    OrvQuorelUtils::WriteElecProductInfo(types);
    // The message about strangers would appear here if the names were looked up before the option
    // is tested.
    EXPECT_EQ(Log().find("'electrical'"), std::string::npos);

    SetOption("QuorelElectricTypes", info);
    // Old content that must be gone afterwards, which shows that the file is rewritten and not
    // appended to.
    std::ofstream(info) << "old\n";
    OrvQuorelUtils::WriteElecProductInfo(types);
    const std::string id = harness->GetId();
    // Lines hold the node's id and the type, not the name. The unknown name gets no line, only the
    // warning checked below.
    EXPECT_EQ(TempDir::ReadFile(info), id + "|E1\n" + id + "|E2\n");
    EXPECT_NE(Log().find(">stranger< pretends to be an 'electrical' product/part of type >E3<, but it is not part "
                         "of the master struct"),
              std::string::npos);
    EXPECT_NE(Log().find("Finished writing the info file for 'electrical' products/parts"), std::string::npos);

    // An empty map leaves an empty file.
    OrvQuorelUtils::WriteElecProductInfo({});
    EXPECT_EQ(TempDir::ReadFile(info), "");
}

} // namespace
