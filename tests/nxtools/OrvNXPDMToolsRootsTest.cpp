// Roots among stand-in assemblies, the artificial father above several of
// them, dependent files and the consistency check.

#include <gmock/gmock.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <list>
#include <map>
#include <set>

#include "run/OrvRunState.h"
#include "asm/AsmLeafNXDrw.h"
#include "asm/AsmLeafNXPart.h"
#include "asm/AsmNodeNXProd.h"
#include "base/strings/OrvStringTools.h"
#include "base/log/OrvQuorel.h"
#include "base/system/OrvRunMadeFiles.h"
#include "nxtools/AsmAddServices.h"
#include "nxtools/OrvNXPDMTools.h"
#include "nxwrapper/ORVNXComponent.h"
#include "nxwrapper/ORVNXSession.h"
#include "run/AsmStructPasses.h"
#include "run/OrvQuorelStats.h"
#include "run/OrvSubAssManager.h"
#include "tests/nxtools/NXToolsTestSupport.h"
#include "tests/support/OrvNXToolsTestState.h"
#include "tests/support/OrvRunTestState.h"
#include "tests/support/OrvSystemTestState.h"

namespace
{
// The tests put several root assemblies into mDir and have a father part made above them, either
// directly with CreateArtificialNXFather or through the roof and reroute calls that lead to it.
// They then read the saved father as text, search the log and compare the folder before and after,
// since user files must come through unchanged. Root search, name conversion, dependent files and
// the consistency check are tested on the same kind of parts. Hooks, working directory and
// sub-assembly state are global, so the fixture sets and clears them for each test.
class OrvNXPDMToolsRootsTest : public NXToolsTest
{
protected:
    void SetUp() override
    {
        NXToolsTest::SetUp();
        OrvNXToolsTestState::ResetPDMTools();
        OrvNXToolsTestState::ResetScannerPDM();
        OrvRunTestState::ResetSubAssManager();
        // OrvSubAssManager reaches the NX tools through this pointer, so the roof tests need it
        // set before they call CreateArtificialRoof.
        OrvSubAssManager::GetHooks().createArtificialNXFather = &OrvNXPDMTools::CreateArtificialNXFather;
        OrvRunState::SetWorkingDir(mDir);
    }
    void TearDown() override
    {
        OrvRunState::SetWorkingDir("");
        // Assigning a default Hooks object drops every hook at once, so no later test calls into
        // the NX tools by accident.
        OrvSubAssManager::GetHooks() = OrvSubAssManager::Hooks();
        OrvRunTestState::ResetSubAssManager();
        OrvNXToolsTestState::ResetScannerPDM();
        OrvNXToolsTestState::ResetPDMTools();
        NXToolsTest::TearDown();
    }
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // Every file of the folder with its content.
    std::map<std::string, std::string> Files() const
    {
        // Folders are entered too, with a fixed text as content. Comparing two of these maps
        // therefore shows moved, changed, added and deleted files as well as a new empty folder.
        std::map<std::string, std::string> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(mDir))
            files[entry.path().string()] = entry.is_regular_file() ? Read(entry.path().string()) : "<folder>";
        return files;
    }
    static bool IsLoaded(const std::string& path) { return ORVNXSession::IsLoadedPart(path) != 0; }
};
} // namespace

TEST_F(OrvNXPDMToolsRootsTest, ArtificialFatherHoldsOneInstancePerRootAtTheOrigin)
{
    WritePart("bolt.prt");
    WritePart("left.prt", {"bolt.prt"});
    WritePart("right.prt", {"bolt.prt"});
    // A part number names the component; without one the wrapper names it.
    ORVNXPart* left = OpenPart("left.prt");
    // Only left gets a number, so the two components show both ways of naming: LEFT-1 from the
    // part number, and "right" from the file name without its extension.
    left->SetPartNumberC("LEFT-1");

    const std::string father = OrvNXPDMTools::CreateArtificialNXFather({mDir + "/left.prt", mDir + "/right.prt"});
    EXPECT_EQ(father, mDir + "/ARR00000000.prt");
    ASSERT_TRUE(std::filesystem::exists(father));
    ORVNXPart* part = OpenPart("ARR00000000.prt");
    ASSERT_NE(part, nullptr);
    // Only the direct instances count: one for each root, not the bolts below them.
    EXPECT_EQ(part->GetNumDirectChildren(ORV_NXOBJECT_CHILDTYPE_NXCOMPONENT_INST), 2);
    const std::string text = Read(father);
    EXPECT_NE(text.find("LEFT-1"), std::string::npos) << text;
    EXPECT_NE(text.find("|right|right.prt|"), std::string::npos) << text;
    // Nine rotation numbers of the identity followed by a zero offset: the roots keep their place
    // below the father.
    EXPECT_NE(text.find("|1 0 0 0 1 0 0 0 1|0 0 0"), std::string::npos) << text;
    EXPECT_THAT(FileLog(), testing::HasSubstr("Successfully saved the artificial top node"));
    // The function compares the number of children itself and logs a mismatch, so this line must
    // be absent.
    EXPECT_THAT(FileLog(), testing::Not(testing::HasSubstr("does not have the expected number of children")));
    // An empty list of roots is no error: nothing is made and the returned path is empty.
    EXPECT_EQ(OrvNXPDMTools::CreateArtificialNXFather({}), "");
}

// The father is a product for the methodology checker whatever the run
// classifies; the stand-in's checker says it cannot be asked.
TEST_F(OrvNXPDMToolsRootsTest, ArtificialFatherGetsItsCheckerTypeAlsoWhenTheRunClassifiesNothing)
{
    SetOption("QuorelClassifyAndValidatePrts", "Never");
    WritePart("left.prt");
    WritePart("right.prt");
    // Emptied after the parts are written, so the message found below comes from making the
    // father.
    mWrapperLog.str("");
    ASSERT_FALSE(OrvNXPDMTools::CreateArtificialNXFather({mDir + "/left.prt", mDir + "/right.prt"}).empty());
    // The refusal in the log is the evidence that the checker type was requested even though
    // classification is set to Never.
    EXPECT_THAT(mWrapperLog.str(),
                testing::HasSubstr("[!ORV_USE_TZR_CHECKER] Cannot use ORVNXPartClassificator::SetCheckerTZRType"));
}

TEST_F(OrvNXPDMToolsRootsTest, ArtificialFatherInventsNoChildAndLeavesNoCopyOfAFileOfItsName)
{
    WritePart("left.prt");
    EXPECT_ABORT(OrvNXPDMTools::CreateArtificialNXFather({mDir + "/left.prt", mDir + "/missing.prt"}),
                 "Cannot open document missing.prt");
    // A root that cannot be opened must not be created as an empty part just to give the father
    // its child.
    EXPECT_FALSE(std::filesystem::exists(mDir + "/missing.prt"));

    // A father of an earlier run, which NX does not hold: the new father
    // replaces it whole, as a save replaces a part (its mode stays), and
    // nothing else is left in the folder. This run's own file of that name
    // (a product file from the template) is deleted and made anew.
    for (const bool ownFile : {false, true})
    {
        SCOPED_TRACE(ownFile ? "made by this run" : "an earlier run's");
        // Each round starts with no part held by NX and no file recorded as made by this run.
        // Otherwise the father could count as loaded, or as the run's own, because of what came
        // before.
        ORVNXObjectManager::Cleanup();
        ORVNXTesting_ResetAll();
        OrvSystemTestState::ResetRunMadeFiles();
        const std::string dir = mDir + (ownFile ? "/own" : "/earlier");
        std::filesystem::create_directories(dir);
        // WritePart takes names relative to mDir, so the folder prefix and its slash are cut off,
        // which leaves "own/" or "earlier/".
        const std::string rel = dir.substr(mDir.size() + 1) + "/";
        WritePart(rel + "old.prt");
        // The old father holds old.prt, a child the new one does not get, so any old content that
        // survives can be seen in the text.
        WritePart(rel + "ARR00000000.prt", {"old.prt"});
        std::filesystem::permissions(dir + "/ARR00000000.prt", std::filesystem::perms(0640));
        // This record is the only difference between the two rounds: with it the file is deleted
        // and made anew, without it the file is replaced.
        if (ownFile)
            OrvRunMadeFiles::Add(dir + "/ARR00000000.prt");
        WritePart(rel + "a.prt");
        WritePart(rel + "b.prt");
        const std::string father = OrvNXPDMTools::CreateArtificialNXFather({dir + "/a.prt", dir + "/b.prt"});
        // The father is made in the folder of its roots, although the working directory is mDir.
        EXPECT_EQ(father, dir + "/ARR00000000.prt");
        const std::string text = Read(father);
        EXPECT_NE(text.find("|a.prt|"), std::string::npos) << text;
        EXPECT_NE(text.find("|b.prt|"), std::string::npos) << text;
        EXPECT_EQ(text.find("old.prt"), std::string::npos) << text;
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            names.insert(entry.path().filename().string());
        // The exact set of names is compared, so a backup or temporary file left behind fails the
        // test. old.prt itself must stay.
        EXPECT_EQ(names, (std::set<std::string>{"ARR00000000.prt", "a.prt", "b.prt", "old.prt"}));
        EXPECT_THAT(FileLog(),
                    testing::HasSubstr("File >" + dir + "/ARR00000000.prt< already exists and is not loaded, " +
                                       (ownFile ? "deleting" : "it is replaced by the new one")));
        if (!ownFile)
        {
            // The mode 0640 given above has to survive the replacement. A file of the run's own is
            // created afresh, so its mode is not compared.
            EXPECT_EQ(std::filesystem::status(father).permissions(), std::filesystem::perms(0640));
        }
    }
}

// A father new to the run is listed with what it got, as the one a run in
// one process makes; one found from an earlier run, or the reroute's father
// under its passing name, gets nothing recorded.
TEST_F(OrvNXPDMToolsRootsTest, NewArtificialFatherIsListedWithItsChildrenTheirNamesAndItsAttributes)
{
    // File statistics are global and not reset by this fixture, so the test clears them itself
    // before each step and at its end.
    OrvRunTestState::ResetStats();
    WritePart("left.prt");
    WritePart("right.prt");
    OrvNXScannerPDM scanner;
    scanner.CreateAsmStruct(mDir + "/left.prt", 0, 0, g_MasterAsmStruct, nullptr, 0, 0, 0, 0, 0, 1);
    scanner.CreateAsmStruct(mDir + "/right.prt", 0, 0, g_MasterAsmStruct, nullptr, 0, 0, 0, 0, 0, 1);
    // The scanned roots are marked while they still are roots; the next call puts the artificial
    // one above them.
    g_MasterAsmStruct.MarkOrigRoots();
    AsmStructPasses::CreateArtificialRoot(g_MasterAsmStruct);
    const std::list<std::string> roots{mDir + "/left.prt", mDir + "/right.prt"};

    const std::string father = OrvNXPDMTools::CreateArtificialNXFather(roots);
    const OrvFileStats* stats = OrvQuorelStats::FindFileStats(father);
    ASSERT_NE(stats, nullptr);
    // No file existed before, and the three flags below stand for the added children, their
    // instance names and the father's own attributes.
    EXPECT_FALSE(stats->file_exists);
    EXPECT_TRUE(stats->changed_add);
    EXPECT_TRUE(stats->attrinst_changed);
    EXPECT_TRUE(stats->attr_changed);

    OrvRunTestState::ResetStats();
    // The same father, now entered as a file that already existed, must come out of the call with
    // none of the three change flags set.
    OrvQuorelStats::AddStats(father, QUOR_STATS_FILEEXISTS);
    OrvNXPDMTools::CreateArtificialNXFather(roots);
    stats = OrvQuorelStats::FindFileStats(father);
    ASSERT_NE(stats, nullptr);
    EXPECT_FALSE(stats->changed_add || stats->attrinst_changed || stats->attr_changed);

    OrvRunTestState::ResetStats();
    const std::string passing = OrvNXPDMTools::CreateArtificialNXFather(roots, "TMP_ARR00000000");
    // Under the passing name there must be no entry at all, not merely one without change flags.
    EXPECT_EQ(OrvQuorelStats::FindFileStats(passing), nullptr);
    OrvRunTestState::ResetStats();
}

TEST_F(OrvNXPDMToolsRootsTest, CheckForRootFindsTheOneCandidateThatHoldsAllOthers)
{
    WritePart("bolt.prt");
    WritePart("sub.prt", {"bolt.prt"});
    WritePart("top.prt", {"sub.prt"});
    WritePart("other.prt", {"bolt.prt"});
    WritePart("both1.prt", {"sub.prt", "other.prt"});
    WritePart("both2.prt", {"sub.prt", "other.prt"});
    const std::string top = mDir + "/top.prt";
    const std::string sub = mDir + "/sub.prt";
    const std::string other = mDir + "/other.prt";
    struct Case
    {
        std::list<std::string> candidates;
        std::string root;
    };
    // In the third case sub comes first and top still wins because top.prt holds it, so the order
    // of the list does not matter. In the fourth, top and other share only bolt and neither holds
    // the other, so the result is empty.
    const std::vector<Case> cases = {
        {{top}, top},
        {{}, ""},
        {{sub, top}, top},
        {{top, other}, ""},
        // Two candidates that each hold the others: no answer.
        {{mDir + "/both1.prt", mDir + "/both2.prt", sub}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OrvNXPDMTools::CheckForRoot(c.candidates), c.root);
}

TEST_F(OrvNXPDMToolsRootsTest, NameConversionsAndJtOnlyAssemblies)
{
    struct Case
    {
        std::string name;
        std::string wrapper;
        std::string jt;
    };
    // Both conversions leave a name alone that already has the wanted form. Only a lower-case .jt
    // ending is converted, so a.JT passes through both unchanged, while a.jt becomes a_jt.prt and
    // comes back as a.jt.
    const std::vector<Case> cases = {
        {"a.jt", "a_jt.prt", "a.jt"},
        {"a.JT", "a.JT", "a.JT"},
        {"a_jt.prt", "a_jt.prt", "a.jt"},
        {"a.prt", "a.prt", "a.prt"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(OrvNXPDMTools::JtToWrapperName(c.name), c.wrapper) << c.name;
        EXPECT_EQ(OrvNXPDMTools::WrapperToJtName(c.name), c.jt) << c.name;
    }
}

TEST_F(OrvNXPDMToolsRootsTest, DependentFilesComeOwnPathFirstThenInPathOrder)
{
    WritePart("c.prt");
    WritePart("a.prt");
    WritePart("b.prt");
    // The children are listed out of order on purpose, so that the sorted result cannot come from
    // the order in the file.
    WritePart("top.prt", {"c.prt", "a.prt", "b.prt"});
    const std::string top = mDir + "/top.prt";
    // top.prt would sort last by name, so its first place shows that the part's own path is put in
    // front of the sorted rest.
    EXPECT_EQ(OrvNXPDMTools::GetDependentPrts(top, 0, 1, 1, 1, ORV_NXPART_TYPE_ANY, ORV_NXPART_REF_TYPE_COMPONENT, 0),
              (std::list<std::string>{top, mDir + "/a.prt", mDir + "/b.prt", mDir + "/c.prt"}));
    // The third and the last argument differ from the call above, and the list now holds bare file
    // names in the same order.
    EXPECT_EQ(OrvNXPDMTools::GetDependentPrts(top, 0, 0, 1, 1, ORV_NXPART_TYPE_ANY, ORV_NXPART_REF_TYPE_COMPONENT, 1),
              (std::list<std::string>{"top.prt", "a.prt", "b.prt", "c.prt"}));
    EXPECT_THAT(FileLog(), testing::HasSubstr("[DEPENDENT FILES]"));
    // The parts refer to each other only as components. Asking for interpart references gives an
    // empty list, without even the part itself.
    EXPECT_EQ(OrvNXPDMTools::GetDependentPrts(top, 0, 1, 1, 1, ORV_NXPART_TYPE_ANY, ORV_NXPART_REF_TYPE_INTERPART, 0),
              std::list<std::string>{});
}

TEST_F(OrvNXPDMToolsRootsTest, ConsistencyCheckReportsStrangersAndSurvivesAMissingRoot)
{
    WritePart("a.prt");
    WritePart("loose.prt");
    WritePart("top.prt", {"a.prt"});
    OrvNXScannerPDM scanner;
    scanner.CreateAsmStruct(mDir + "/top.prt", 0, 0, g_MasterAsmStruct, nullptr, 0, 0, 0, 0, 0, 1);
    // loose.prt joins the master structure without a link to top, which makes it known to the
    // structure but not a dependent file of the root.
    Append(new AsmLeafNXPart(mDir + "/loose.prt"));
    ClearLogs();
    OrvNXPDMTools::CheckDependentPrts(mDir + "/top.prt", nullptr);
    const std::string log = FileLog();
    EXPECT_THAT(log, testing::HasSubstr("Start    checking the consistency for >top.prt<"));
    EXPECT_THAT(log, testing::HasSubstr("Master structure refers to >a.prt<"));
    EXPECT_THAT(log, testing::HasSubstr("Master structure refers to >loose.prt< but this is NOT a dependent file"));
    EXPECT_THAT(log, testing::HasSubstr("Document IS present in repair directory"));
    EXPECT_THAT(log, testing::HasSubstr("Finished checking the consistency for >top.prt<"));

    // A root that is gone is reported and the run goes on.
    ClearLogs();
    // The finishing line is checked as well, because the warning alone would not show that the
    // check ran to its end.
    OrvNXPDMTools::CheckDependentPrts(mDir + "/gone.prt", nullptr);
    EXPECT_THAT(FileLog(), testing::HasSubstr("[INFOWARNING] File " + mDir + "/gone.prt does not exist"));
    EXPECT_THAT(FileLog(), testing::HasSubstr("Finished checking the consistency for >gone.prt<"));

    ClearLogs();
    SetOption("QuorelDataProcessing", "None");
    OrvNXPDMTools::CheckDependentPrts(mDir + "/top.prt", nullptr);
    // The searched words occur in both the start and the finish message, so their absence shows
    // that the check was skipped altogether.
    EXPECT_EQ(FileLog().find("checking the consistency"), std::string::npos);
}

TEST_F(OrvNXPDMToolsRootsTest, ArtificialRoofGoesAboveSeveralRootsOnly)
{
    WritePart("left.prt");
    WritePart("right.prt");
    OrvNXScannerPDM scanner;
    scanner.CreateAsmStruct(mDir + "/left.prt", 0, 0, g_MasterAsmStruct, nullptr, 0, 0, 0, 0, 0, 1);
    // With one root there is nothing to join, and 0 says that no roof was made. Once the second
    // root is scanned, the same call returns 1.
    EXPECT_EQ(OrvSubAssManager::CreateArtificialRoof("TMP_ARR00000000", 0, 0), 0);
    scanner.CreateAsmStruct(mDir + "/right.prt", 0, 0, g_MasterAsmStruct, nullptr, 0, 0, 0, 0, 0, 1);
    EXPECT_EQ(OrvSubAssManager::CreateArtificialRoof("TMP_ARR00000000", 0, 0), 1);
    EXPECT_TRUE(std::filesystem::exists(mDir + "/TMP_ARR00000000.prt"));
}

TEST_F(OrvNXPDMToolsRootsTest, RoofAboveTwoClassifiedSubAssembliesLeavesTheUserFilesAlone)
{
    // Two roots, each an assembly of a classified sub-assembly with its geometry.
    WritePart("g1.prt");
    WritePart("g2.prt");
    WritePart("s1.prt", {"g1.prt"});
    WritePart("s2.prt", {"g2.prt"});
    WritePart("left.prt", {"s1.prt"});
    WritePart("right.prt", {"s2.prt"});
    // The structure as an import leaves it, nothing loaded in NX yet.
    for (const char* side : {"1", "2"})
    {
        AsmNode* root = Append(new AsmNodeNXProd(mDir + (side[0] == '1' ? "/left.prt" : "/right.prt")));
        // The nodes are made by hand instead of by a scan, because opening the parts would load
        // the geometry that must stay unloaded here.
        AsmNode* piece = Append(new AsmNodeNXProd(mDir + "/s" + side + ".prt"), std::string("S") + side);
        new AsmLink(root, piece, 1);
        new AsmLink(piece, Append(new AsmLeafNXPart(mDir + "/g" + side + ".prt")), 1);
        // Only the middle assemblies s1 and s2 are classified; the roots and the geometry leaves
        // are not.
        piece->SetClassification(CLASSIF_BY_SIZE);
    }
    const std::map<std::string, std::string> before = Files();

    EXPECT_EQ(OrvSubAssManager::CreateArtificialRoof("ARR00000000", 1, 1), 1);
    ORVNXPart* father = OpenPart("ARR00000000.prt");
    ASSERT_NE(father, nullptr);
    EXPECT_EQ(father->GetNumDirectChildren(ORV_NXOBJECT_CHILDTYPE_NXCOMPONENT_INST), 2);
    // Nothing was moved, and NX did not load the geometry below the roots.
    std::map<std::string, std::string> after = Files();
    // The father is the one expected addition. Once it is taken out, the folder must match the
    // earlier picture in names and content.
    after.erase(mDir + "/ARR00000000.prt");
    EXPECT_EQ(after, before);
    // The father has been opened by now, which would have loaded its components down to g1 if they
    // had been followed below the roots.
    EXPECT_FALSE(IsLoaded(mDir + "/g1.prt"));
    EXPECT_THAT(FileLog(), testing::HasSubstr("Start    creating an artificial father ASM-PRT [ARR00000000]"));
    EXPECT_THAT(FileLog(), testing::HasSubstr("Finished creating an artificial father ASM-PRT [ARR00000000]"));
    // Components load again afterwards.
    WritePart("other.prt", {"nut.prt"});
    WritePart("nut.prt");
    // nut.prt is never opened directly, so it can only be loaded as a component of other.prt. This
    // shows that component loading is switched on again.
    OpenPart("other.prt");
    EXPECT_TRUE(IsLoaded(mDir + "/nut.prt"));
}

TEST_F(OrvNXPDMToolsRootsTest, AnAbortWhileTheRoofIsBuiltLeavesEveryUserFileWhereItWas)
{
    WritePart("g1.prt");
    WritePart("left.prt", {"g1.prt"});
    // The second root is no part file: opening it ends the run.
    std::ofstream(mDir + "/right.prt") << "not a part\n";
    // A file outside the structure that lies beside the parts; it too must still be in place after
    // the abort.
    std::ofstream(mDir + "/g2.jt") << "jt\n";
    AsmNode* left = Append(new AsmNodeNXProd(mDir + "/left.prt"), "LEFT");
    AsmNode* right = Append(new AsmNodeNXProd(mDir + "/right.prt"), "RIGHT");
    new AsmLink(left, Append(new AsmLeafNXPart(mDir + "/g1.prt"), "G1"), 1);
    // The right node needs no link, and the cast only keeps the compiler from reporting an unused
    // variable.
    static_cast<void>(right);
    const std::map<std::string, std::string> before = Files();

    EXPECT_ABORT(OrvSubAssManager::CreateArtificialRoof("ARR00000000", 1, 1), "Cannot open document right.prt");
    std::map<std::string, std::string> after = Files();
    // Erasing a missing key does nothing, so the test accepts both outcomes: a father file left by
    // the abort or none.
    after.erase(mDir + "/ARR00000000.prt");
    EXPECT_EQ(after, before);
    WritePart("other.prt", {"nut.prt"});
    WritePart("nut.prt");
    OpenPart("other.prt");
    // The abort leaves the building of the roof early, and component loading must be restored on
    // that path too.
    EXPECT_TRUE(IsLoaded(mDir + "/nut.prt")) << "components stay unloaded after the abort";
}

TEST_F(OrvNXPDMToolsRootsTest, RerouteRebuildsTheFatherInTheWorkingDirectory)
{
    WritePart("left.prt");
    WritePart("right.prt");
    WritePart("left_dwg.prt", {}, true);
    OrvNXScannerPDM scanner;
    scanner.CreateAsmStruct(mDir + "/left.prt", 0, 0, g_MasterAsmStruct, nullptr, 0, 0, 0, 0, 0, 1);
    // One root needs no father, so the call returns before it logs anything about rerouting.
    OrvNXPDMTools::RerouteArtificialRoot();
    EXPECT_EQ(FileLog().find("to reroute the artificial father"), std::string::npos);

    scanner.CreateAsmStruct(mDir + "/right.prt", 0, 0, g_MasterAsmStruct, nullptr, 0, 0, 0, 0, 0, 1);
    g_MasterAsmStruct.MarkOrigRoots();
    // The drawing has no parent in the structure either, yet it must not become a child of the
    // father; the text is checked for that below.
    Append(new AsmLeafNXDrw(mDir + "/left_dwg.prt"));
    // A father file NX does not hold, an earlier run's: replaced by the new
    // father, of which no copy stays behind.
    std::ofstream(mDir + "/ARR00000000.prt") << "an earlier father\n";
    std::map<std::string, std::string> before = Files();
    OrvNXPDMTools::RerouteArtificialRoot();
    EXPECT_THAT(FileLog(), testing::HasSubstr("Finished to reroute the artificial father to the ASM-PRTs"));
    const std::string text = Read(mDir + "/ARR00000000.prt");
    EXPECT_NE(text.find("|left.prt|"), std::string::npos) << text;
    EXPECT_NE(text.find("|right.prt|"), std::string::npos) << text;
    EXPECT_EQ(text.find("left_dwg.prt"), std::string::npos) << text;
    std::map<std::string, std::string> after = Files();
    // The father's content is meant to change, so it is removed from both pictures. A leftover
    // copy under another name would still show as a difference.
    after.erase(mDir + "/ARR00000000.prt");
    before.erase(mDir + "/ARR00000000.prt");
    EXPECT_EQ(after, before);

    // The father this run made and NX holds is replaced alike.
    OrvNXPDMTools::CreateArtificialNXFather({mDir + "/left.prt", mDir + "/right.prt"});
    // This time the father is loaded in NX, unlike the plain text file above, and the folder must
    // again end up without extra files. The earlier picture already lacks the father, so it can be
    // used again.
    OrvNXPDMTools::RerouteArtificialRoot();
    after = Files();
    after.erase(mDir + "/ARR00000000.prt");
    EXPECT_EQ(after, before);
}

TEST_F(OrvNXPDMToolsRootsTest, ConsistencyCheckForQlnExportNamesDependenciesTheStructureLacks)
{
    WritePart("a.prt");
    WritePart("BB_box.prt");
    WritePart("extra.prt");
    WritePart("top.prt", {"a.prt", "BB_box.prt", "extra.prt"});
    // Only top and a enter the structure, while top.prt also refers to BB_box and extra. Those two
    // are the dependencies the check has to name.
    Append(new AsmNodeNXProd(mDir + "/top.prt"));
    Append(new AsmLeafNXPart(mDir + "/a.prt"));
    SetOption("QuorelQlnExport", "Yes");
    OrvNXPDMTools::CheckDependentPrts(mDir + "/top.prt", nullptr);
    // The report pads the quoted path with blanks to 80 characters, so the expected label is built
    // by the same helper.
    const std::string label = OrvStringTools::FillUp(">" + mDir + "/BB_box.prt<", 80, false, ' ');
    EXPECT_THAT(FileLog(), testing::HasSubstr("INFO    : Dependent file " + label));
    // BB_box.prt and extra.prt differ in name only, and this decides between the INFO line above
    // and the WARNING here.
    EXPECT_THAT(FileLog(), testing::HasSubstr("WARNING : Dependent file >" + mDir + "/extra.prt<"));
    EXPECT_THAT(FileLog(), testing::HasSubstr("is present in root directory, but not part of the master structure"));
    // a.prt is in the structure, so it must not be named as a dependent file at either level.
    EXPECT_EQ(FileLog().find("Dependent file >" + mDir + "/a.prt<"), std::string::npos);
}
