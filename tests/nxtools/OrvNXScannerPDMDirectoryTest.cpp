// A folder of stand-in part files as input: its roots, the list files, the
// scan of each root, and the flat scan of the part names it uses.

#include <gmock/gmock.h>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "run/OrvRunState.h"
#include "base/log/OrvQuorel.h"
#include "base/system/OrvFileTools.h"
#include "nxtools/OrvNXPDMTools.h"
#include "nxtools/OrvNXScannerPDM.h"
#include "nxwrapper/ORVNXLoadOptions.h"
#include "tests/common/ScopedEnv.h"
#include "tests/nxtools/NXToolsTestSupport.h"
#include "tests/support/OrvNXToolsTestState.h"

namespace
{
// Runs the scanner over a folder of part files instead of one top file. Discovery takes the
// assemblies that no other file uses as roots and the unused geometry parts as orphans, and writes
// both lists to the working folder; a full scan then reads each root into the global structure.
// The tests write a folder with Data, call the full scan, the discovery or the flat scan, and
// compare the results, the list files and the log. Scanner and part tools keep state beyond a
// single object, so it is reset before and after each test.
class OrvNXScannerPDMDirectoryTest : public NXToolsTest
{
protected:
    void SetUp() override
    {
        NXToolsTest::SetUp();
        OrvNXToolsTestState::ResetScannerPDM();
        OrvNXToolsTestState::ResetPDMTools();
        // The input gets a folder of its own, because the list files go to the working folder
        // above it and must not mix with the parts.
        mData = mDir + "/data";
        std::filesystem::create_directories(mData);
        OrvRunState::SetWorkingDir(mDir);
    }
    void TearDown() override
    {
        OrvRunState::SetWorkingDir("");
        OrvNXToolsTestState::ResetPDMTools();
        OrvNXToolsTestState::ResetScannerPDM();
        NXToolsTest::TearDown();
    }

    // A part file in the data folder; children as the components reference them.
    std::string Data(const std::string& name, const std::vector<std::string>& children = {})
    {
        const std::string path = WritePart("data/" + name, children);
        if (children.empty())
            return path;
        // Where a saved assembly holds it, for the binary analysis.
        std::ifstream in(path);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Closed before the same path is opened again and truncated.
        in.close();
        // This needs a component line: without one, find gives npos and insert throws. A part
        // without children has therefore returned already.
        text.insert(text.find("comp "), "Arrangements\n");
        // The temporary stream is closed at the end of the statement, so the caller gets a path to
        // a complete file.
        std::ofstream(path, std::ios::trunc) << text;
        return path;
    }
    // A missing file gives an empty list, just as an empty file does, so a test that needs the
    // difference has to ask whether the file exists.
    static std::vector<std::string> Lines(const std::string& path)
    {
        std::vector<std::string> lines;
        std::ifstream in(path);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    // The standard folder: A uses B and C, B uses D, E is used by nobody.
    void WriteFolder()
    {
        Data("D.prt");
        Data("C.prt");
        Data("E.prt");
        Data("B.prt", {"D.prt"});
        Data("A.prt", {"B.prt", "C.prt"});
    }
    std::string RootFile() const { return mDir + "/NXScannerRootProductFiles.txt"; }
    std::string OrphanFile() const { return mDir + "/NXScannerOrphanProductFiles.txt"; }

    std::string mData;
    OrvNXScannerPDM mScanner;
};
} // namespace

// A uses B and C and nobody uses A, so it is the root. B is an assembly too, but A uses it. E is
// unused but has no components, which makes it an orphan instead of a root.
TEST_F(OrvNXScannerPDMDirectoryTest, OnlyTheUnusedAssemblyIsARootAndTheUnusedPartAnOrphan)
{
    WriteFolder();
    mScanner.CreateAsmStruct(mData, 0, 0, g_MasterAsmStruct, nullptr, 1, 0, 0, 1, 1, 1);

    EXPECT_EQ(Lines(RootFile()), std::vector<std::string>{mData + "/A.prt"});
    EXPECT_EQ(Lines(OrphanFile()), std::vector<std::string>{mData + "/E.prt"});
    const std::string log = FileLog();
    // The verdict stands in a fixed column: the 5 characters of the name and 26 blanks fill 31
    // places before it.
    EXPECT_THAT(log, testing::HasSubstr("File A.prt" + std::string(26, ' ') + "qualifies as root document"));
    EXPECT_THAT(log, testing::HasSubstr("File B.prt" + std::string(26, ' ') + "is not     a root document"));
    EXPECT_THAT(log, testing::HasSubstr("for (well, 1) root document"));
    EXPECT_THAT(log, testing::HasSubstr("Found 'orphan' GEO-PRTs/JTs"));
    // The root is scanned as a single file would be: every used part once.
    for (const char* name : {"A.prt", "B.prt", "C.prt", "D.prt"})
        EXPECT_NE(g_MasterAsmStruct.FindNodeByExtName(name, 0, 1), nullptr) << name;
    AsmNode* a = g_MasterAsmStruct.FindNodeByExtName("A.prt", 0, 1);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetNumChildren(), 2u);
    EXPECT_EQ(a->IsOrigRoot(), 1);
}

// The reverse run loads components partially: a sub-assembly that its user
// loaded before the discovery reached it is still an assembly.
TEST_F(OrvNXScannerPDMDirectoryTest, PartiallyLoadedSubAssemblyIsNoGeometryPart)
{
    ORVNXLoadOptions::SetComponentLoad(COMPONENT_LOAD_PARTIALLY);
    struct Restore
    {
        // The load option is global, so it is put back however the test is left; later tests would
        // otherwise load partially too.
        ~Restore() { ORVNXLoadOptions::SetComponentLoad(COMPONENT_LOAD_FULLY); }
    } restore;
    WriteFolder();
    std::map<std::string, std::string> dependencies, geometry, drawings;
    const std::list<std::string> roots = mScanner.GetRootDocuments(mData, dependencies, geometry, drawings);
    EXPECT_EQ(roots, std::list<std::string>{mData + "/A.prt"});
    // The maps are keyed by full path. B has a component and must stay out of the geometry map,
    // while D has none and belongs in it.
    EXPECT_EQ(geometry.count(mData + "/B.prt"), 0u);
    EXPECT_EQ(geometry.count(mData + "/D.prt"), 1u);
    EXPECT_THAT(FileLog(), testing::HasSubstr("File B.prt" + std::string(26, ' ') + "is not     a root document"));
    EXPECT_EQ(OrvNXPDMTools::IsTypeOf(mData + "/B.prt", ORV_NXPART_TYPE_PRODUCT), 1);
}

TEST_F(OrvNXScannerPDMDirectoryTest, RootCountAndItsFinalLine)
{
    // One folder per case: the part names with their children, the roots expected from them, and
    // the end of the log line.
    struct Case
    {
        std::vector<std::pair<std::string, std::vector<std::string>>> parts;
        std::vector<std::string> roots;
        std::string finalLine;
    };
    // P is used by both Q and R, so these two are roots and the line has the plural. Two parts
    // without components give no root at all, and the line goes back to the singular.
    const std::vector<Case> cases = {
        {{{"P.prt", {}}, {"Q.prt", {"P.prt"}}, {"R.prt", {"P.prt"}}},
         {"Q.prt", "R.prt"},
         "for (well, 2) root documents"},
        {{{"P.prt", {}}, {"S.prt", {}}}, {}, "for (well, not a single) root document"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.finalLine);
        // Files of the case before would still count: with Q.prt and R.prt left in the folder, the
        // second case would find two roots.
        std::filesystem::remove_all(mData);
        std::filesystem::create_directories(mData);
        ClearLogs();
        for (const auto& [name, children] : c.parts)
            Data(name, children);
        std::map<std::string, std::string> dependencies, geometry, drawings;
        const std::list<std::string> roots = mScanner.GetRootDocuments(mData, dependencies, geometry, drawings);
        std::vector<std::string> names;
        for (const std::string& root : roots)
            names.push_back(OrvFileTools::GetFileName(root));
        EXPECT_EQ(names, c.roots);
        EXPECT_THAT(FileLog(), testing::HasSubstr(c.finalLine));
    }
}

TEST_F(OrvNXScannerPDMDirectoryTest, NoRootWarnsAndSkipsThePostScanSteps)
{
    Data("P.prt");
    // Asks for the check of disallowed parts, so that its missing log line shows the step was
    // skipped and not merely switched off.
    SetOption("QuorelScanDisallowed", "Only");
    mScanner.CreateAsmStruct(mData, 0, 0, g_MasterAsmStruct, nullptr, 1, 0, 0, 1, 1, 1);
    EXPECT_THAT(FileLog(), testing::HasSubstr("No (product) root documents found in directory " + mData));
    EXPECT_EQ(Count("checking for disallowed products/parts"), 0);
    // The orphan list is written even though there is no root to scan.
    EXPECT_EQ(Lines(OrphanFile()), std::vector<std::string>{mData + "/P.prt"});
}

// NX finds a referenced file whatever the spelling of the reference; the
// sub-assembly is still used, not a second root.
TEST_F(OrvNXScannerPDMDirectoryTest, ASubAssemblyReferencedInAnotherSpellingIsNoRoot)
{
    Data("bolt.prt");
    Data("sub.prt", {"bolt.prt"});
    // This reference differs from the file sub.prt in case, and the one in haus.prt has a leading
    // "./". Compared letter by letter, both sub-assemblies would come out as additional roots.
    Data("top.prt", {"SUB.prt"});
    Data("t\xC3\xBCr.prt", {"bolt.prt"});
    Data("haus.prt", {"./t\xC3\xBCr.prt"});
    std::map<std::string, std::string> dependencies, geometry, drawings;
    const std::list<std::string> roots = mScanner.GetRootDocuments(mData, dependencies, geometry, drawings);
    // The roots come back in name order, although top.prt was written before haus.prt.
    EXPECT_EQ(roots, (std::list<std::string>{mData + "/haus.prt", mData + "/top.prt"}));
}

TEST_F(OrvNXScannerPDMDirectoryTest, ListFilesCanBeSwitchedOffAndOldOnesAreReplaced)
{
    WriteFolder();
    {
        // The inner block closes the stream, so the old line is on disk before the discovery
        // starts.
        std::ofstream old(RootFile());
        old << "stale\n";
    }
    // Set around this one call and removed at once, since the environment belongs to the whole
    // process and other tests expect the orphan file.
    setenv("DontWriteOrphanInfoFile", "1", 1);
    std::map<std::string, std::string> dependencies, geometry, drawings;
    mScanner.GetRootDocuments(mData, dependencies, geometry, drawings);
    unsetenv("DontWriteOrphanInfoFile");
    // The old line is gone, so the file was written anew and not appended to.
    EXPECT_EQ(Lines(RootFile()), std::vector<std::string>{mData + "/A.prt"});
    EXPECT_THAT(FileLog(), testing::HasSubstr(">" + RootFile() + "< exists, deleting"));
    EXPECT_FALSE(std::filesystem::exists(OrphanFile()));
}

TEST_F(OrvNXScannerPDMDirectoryTest, BinaryAnalysisPicksAssembliesBySizeAndContent)
{
    WriteFolder();
    const std::string big = Data("big.prt", {"D.prt"});
    {
        // The padding adds 203 bytes, which makes this the largest file of the folder.
        std::ofstream out(big, std::ios::app);
        out << "# " << std::string(200, 'x') << "\n";
    }
    SetOption("QuorelBinaryAnalysis", "Yes");
    // One byte below the size of big.prt, so that file is over the threshold and drops out
    // although it has a component. C, D and E are small enough but lack the assembly marker, which
    // leaves A and B.
    SetOption("QuorelAsmSizeThreshold", std::to_string(std::filesystem::file_size(big) - 1));
    const std::list<std::string> candidates = OrvNXScannerPDM::GetPotentialProducts(mData);
    EXPECT_EQ(candidates, (std::list<std::string>{mData + "/A.prt", mData + "/B.prt"}));
    EXPECT_THAT(FileLog(), testing::HasSubstr("Binary analysis gives IS_POTENTIAL_PRODUCT = FALSE for >C.prt<"));

    // Geometry parts only: nothing to scan at all.
    std::filesystem::remove_all(mData);
    std::filesystem::create_directories(mData);
    // The analysis is still switched on and rejects this part, so no candidate remains and the
    // discovery aborts instead of returning an empty list.
    Data("C.prt");
    std::map<std::string, std::string> dependencies, geometry, drawings;
    EXPECT_ABORT(mScanner.GetRootDocumentsClassic(mData, dependencies, geometry, drawings),
                 "Found NO files to scan in " + mDir);
}

TEST_F(OrvNXScannerPDMDirectoryTest, FlatScanWritesTheSortedPartNamesAndTheAnalysedFiles)
{
    Data("bolt.prt");
    Data("sub.prt", {"bolt.prt"});
    Data("top.prt", {"sub.prt", "sub.prt"});
    Data("other.prt", {"sub.prt"});
    Data("ignored.PRT");
    const std::string out = mDir + "/out";
    std::filesystem::create_directories(out);
    SetOption("InFile", mData);
    SetOption("OutFile", out);
    OrvNXScannerPDM::FlatScan();

    // sub.prt is used three times, twice by top.prt and once by other.prt, and is listed once. The
    // file with the upper-case suffix is not taken.
    EXPECT_EQ(Lines(out + "/DependentParts.txt"),
              (std::vector<std::string>{"bolt.prt", "other.prt", "sub.prt", "top.prt"}));
    // The second file names the parts that were read, with their full paths, where the first has
    // bare names.
    EXPECT_EQ(
        Lines(out + "/DependentParts.txt.analyzed_files.txt"),
        (std::vector<std::string>{mData + "/bolt.prt", mData + "/other.prt", mData + "/sub.prt", mData + "/top.prt"}));
    EXPECT_THAT(FileLog(), testing::HasSubstr("'Flat Scan' result was written to >" + out + "/DependentParts.txt<"));
}

TEST_F(OrvNXScannerPDMDirectoryTest, FlatScanOfAnEmptyFolderWarnsAndOfNothingAborts)
{
    // SetUp has created this folder and nothing was written to it: a valid input without a result,
    // which warns and leaves no list file.
    SetOption("InFile", mData);
    SetOption("OutFile", mDir);
    OrvNXScannerPDM::FlatScan();
    EXPECT_THAT(FileLog(), testing::HasSubstr("Did not find ANY dependencies for -InFile=" + mData));
    EXPECT_FALSE(std::filesystem::exists(mDir + "/DependentParts.txt"));

    SetOption("InFile", mDir + "/missing.prt");
    EXPECT_ABORT(OrvNXScannerPDM::FlatScan(), "-InFile points to an invalid file/directory >" + mDir + "/missing.prt<");
}

// Two assemblies that use each other: the first is taken as the root, and
// the component that leads back to it is refused instead of closing a cycle.
TEST_F(OrvNXScannerPDMDirectoryTest, ACyclicFolderEndsWithTheCycleRefused)
{
    Data("ping.prt", {"pong.prt"});
    Data("pong.prt", {"ping.prt"});
    mScanner.CreateAsmStruct(mData, 0, 0, g_MasterAsmStruct, nullptr, 1, 0, 0, 1, 1, 1);
    // Each file is used by the other, so neither is unused; one still has to be picked, or nothing
    // would be scanned.
    EXPECT_EQ(Lines(RootFile()), std::vector<std::string>{mData + "/ping.prt"});
    EXPECT_THAT(FileLog(),
                testing::HasSubstr("Cyclic reference to >" + mData + "/ping.prt< below >" + mData + "/pong.prt<"));
    AsmNode* ping = g_MasterAsmStruct.FindNodeByExtName("ping.prt", 0, 1);
    ASSERT_NE(ping, nullptr);
    // The scan goes from ping to pong and refuses the way back. No link leads to ping.prt then, so
    // it stays a root with pong.prt as its one child.
    EXPECT_EQ(ping->IsRoot(), 1);
    EXPECT_EQ(ping->GetNumChildren(), 1u);
}

TEST_F(OrvNXScannerPDMDirectoryTest, AnUnloadableFileEndsTheDiscoveryUnlessTolerated)
{
    WriteFolder();
    std::ofstream(mDir + "/faults.txt") << "E.prt load-returns-null\n";
    ScopedEnv faults("NXSIM_FAULTS", (mDir + "/faults.txt").c_str());
    // Comes after the variable is set, so that the NX side starts over with the fault list in
    // force.
    ORVNXTesting_ResetAll();
    std::map<std::string, std::string> dependencies, geometry, drawings;
    EXPECT_ABORT(mScanner.GetRootDocumentsClassic(mData, dependencies, geometry, drawings),
                 "Cannot open existing file >" + mData + "/E.prt<");

    // The aborted run may leave parts open and their types remembered; both are dropped so that
    // the second run starts afresh.
    ORVNXObjectManager::Cleanup();
    ORVNXTesting_ResetAll();
    OrvNXToolsTestState::ResetPDMTools();
    // The pattern covers E.prt, the file that fails to load, so the same fault is now logged and
    // passed over.
    SetOption("QuorelLoadFailureToleration", "E*");
    dependencies.clear();
    const std::list<std::string> roots = mScanner.GetRootDocumentsClassic(mData, dependencies, geometry, drawings);
    EXPECT_EQ(roots, std::list<std::string>{mData + "/A.prt"});
    EXPECT_THAT(FileLog(), testing::HasSubstr("CheckLoadFailureToleration=TRUE on >E.prt<"));
}
