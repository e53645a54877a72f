// The NX importer over stand-in assemblies.

#include <filesystem>
#include <fstream>

#include "run/OrvRunState.h"
#include "asm/AsmLeafNXPart.h"
#include "main/OrvNXImport.h"
#include "nxtools/OrvNXScannerPDM.h"
#include "tests/nxtools/NXToolsTestSupport.h"
#include "tests/support/OrvNXToolsTestState.h"

namespace
{
// Drives the NX importer over small part files and checks the shared master structure and the log
// lines it leaves. The fixture resets the scanner before and after, since its state outlives a
// test. ReadFile scans only into an empty structure, but post-processing follows in either case.
class OrvNXImportTest : public NXToolsTest
{
protected:
    void SetUp() override
    {
        NXToolsTest::SetUp();
        OrvNXToolsTestState::ResetScannerPDM();
        OrvNXImport::Install();
        // A run always has its working folder: the scan looks for kinematics there.
        OrvRunState::SetWorkingDir(mDir);
    }
    void TearDown() override
    {
        OrvNXToolsTestState::ResetScannerPDM();
        OrvRunState::SetDirections(false, false);
        NXToolsTest::TearDown();
    }
};
} // namespace

TEST_F(OrvNXImportTest, NXFilesAreRecognisedByTheirLastThreeCharacters)
{
    // No dot is needed, so "wheel_prt" passes; case counts, so "PRT" fails; "rt" is shorter than
    // the three characters compared and is refused.
    const struct
    {
        const char* path;
        bool accepted;
    } cases[] = {
        {"Assembly.prt", true}, {"/d/wheel_prt", true}, {"Assembly.PRT", false}, {"/d/folder", false}, {"rt", false}};
    for (const auto& test : cases)
        EXPECT_EQ(OrvNXImport::IsNXFile(test.path), test.accepted) << test.path;
    std::unique_ptr<OrvSpecImport> importer(OrvNXImport::Create());
    EXPECT_EQ(importer->GetType(), ORV_IMPORT_TYPE_NX);
}

TEST_F(OrvNXImportTest, ReadFileScansTheAssemblyIntoTheMasterStructure)
{
    WritePart("bolt.prt");
    WritePart("sub.prt", {"bolt.prt"});
    const std::string top = WritePart("top.prt", {"sub.prt", "sub.prt"});
    OrvNXImport importer;
    importer.ReadFile(top);
    // top.prt names sub.prt twice, yet the nodes are top, sub and bolt: the second visit stops at
    // the "already visited" line.
    EXPECT_EQ(g_MasterAsmStruct.GetNumNodes(), 3);
    EXPECT_EQ(Count("Asm after CreateAsmStruct() (with drawings):"), 1);
    EXPECT_EQ(Count("Asm after PostProcess():"), 1);
    EXPECT_EQ(Count("Exiting  for >sub.prt< (already visited)"), 1);
}

TEST_F(OrvNXImportTest, AFilledMasterStructureIsNotScannedAgain)
{
    const std::string top = WritePart("top.prt", {"sub.prt"});
    // One unrelated node is enough to make the structure count as filled. The node count stays 1
    // because top.prt and sub.prt are never entered.
    g_MasterAsmStruct.AppendNode(new AsmLeafNXPart("/elsewhere/x.prt"));
    OrvNXImport importer;
    importer.ReadFile(top);
    EXPECT_EQ(g_MasterAsmStruct.GetNumNodes(), 1);
    EXPECT_EQ(Count("Entering for >top.prt<"), 0);
    EXPECT_EQ(Count("Asm after PostProcess():"), 1);
}

TEST_F(OrvNXImportTest, DirectoryInputIsScannedRootByRoot)
{
    std::filesystem::create_directories(mDir + "/in");
    WritePart("in/bolt.prt");
    WritePart("in/left.prt", {"bolt.prt"});
    WritePart("in/right.prt", {"bolt.prt"});
    OrvRunState::SetWorkingDir(mDir);
    OrvNXImport importer;
    importer.ReadFile(mDir + "/in");
    OrvRunState::SetWorkingDir("");
    EXPECT_EQ(g_MasterAsmStruct.GetNumNodes(), 3);
    // left.prt and right.prt are used by no other part, so they are the two roots. Their common
    // bolt.prt is one node, which gives three in all.
    EXPECT_EQ(g_MasterAsmStruct.GetNumOrigRootNodes(), 2);
    EXPECT_EQ(Count("for (well, 2) root documents"), 1);
    EXPECT_EQ(Count("Asm after PostProcess():"), 1);
}
