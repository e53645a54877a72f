// Kinematics folders beside their root parts, dumped into the log.

#include <filesystem>
#include <fstream>
#include <string>

#include "run/OrvRunState.h"
#include "asm/AsmLeafNXKinArc.h"
#include "asm/AsmNodeNXProd.h"
#include "asm/OrvNXKinematics.h"
#include "base/system/OrvZipFileMgr.h"
#include "base/system/OrvZipTools.h"
#include "nxtools/OrvNXKinTools.h"
#include "tests/nxtools/NXToolsTestSupport.h"
#include "tests/support/OrvNXToolsTestState.h"
#include "tests/support/OrvSystemTestState.h"

namespace fs = std::filesystem;

namespace
{

// The scan and zip helpers remember results between calls, so their state is reset both before and
// after each test. The tests write real folders and archives into mDir and check what is found or
// logged.
class OrvKinematicsDumpTest : public NXToolsTest
{
protected:
    void SetUp() override
    {
        NXToolsTest::SetUp();
        OrvNXToolsTestState::ResetKinTools();
        OrvSystemTestState::ResetZipFileMgr();
        OrvRunState::SetWorkingDir(mDir);
        SetOption("QuorelZipTool", "zip");
        SetOption("QuorelUnzipTool", "unzip");
    }
    void TearDown() override
    {
        OrvRunState::SetWorkingDir("");
        OrvSystemTestState::ResetZipFileMgr();
        OrvNXToolsTestState::ResetKinTools();
        NXToolsTest::TearDown();
    }
    // The kinematics found, by directory name and kind; the objects are dropped.
    std::map<std::string, int> Found(std::map<OrvNXKinematics*, int> found)
    {
        // Takes over the objects: the by-value map copies just the pointers, and each is deleted
        // here, so a result may be passed in once and not used afterwards. Names replace pointers
        // as keys because addresses cannot be compared with an expected table.
        std::map<std::string, int> names;
        for (const auto& entry : found)
        {
            names[entry.first->GetKinDirName()] = entry.first->GetKind();
            delete entry.first;
        }
        return names;
    }
    // An archive "<name>.zip" of a directory "<name>" holding the files.
    void Archive(const std::string& name, const std::vector<std::string>& files)
    {
        for (const std::string& file : files)
        {
            // The folder is made inside the loop, so an empty file list creates no pack folder at
            // all. Callers pass at least one file.
            fs::create_directories(mDir + "/pack/" + name);
            std::ofstream(mDir + "/pack/" + name + "/" + file) << "x\n";
        }
        OrvZipTools::Zip(mDir + "/" + name + ".zip", mDir + "/pack");
        fs::remove_all(mDir + "/pack");
    }
    // The root part "<name>.prt" with a folder "<name>" holding the files.
    void Kinematics(const std::string& dir, const std::string& name, const std::vector<std::string>& files)
    {
        // The folder comes first because creating it also creates dir when that is missing;
        // without dir the part file could not be written.
        fs::create_directories(dir + "/" + name);
        std::ofstream(dir + "/" + name + ".prt") << "x\n";
        for (const std::string& file : files)
            std::ofstream(dir + "/" + name + "/" + file) << "x\n";
    }
};

TEST_F(OrvKinematicsDumpTest, DumpsValidKinematicsAndWarnsAboutLookAlikes)
{
    Kinematics(mDir, "robot", {"motion_robot.sim"});
    Kinematics(mDir, "arm", {"arm.fem", "arm.afu"});
    // A folder with a .sim file but no plain.prt beside it. Without a root part it is neither
    // dumped nor reported as a look-alike, whereas arm has its part but no .sim file and is
    // reported.
    fs::create_directories(mDir + "/plain");
    std::ofstream(mDir + "/plain/notes.sim") << "x\n";

    // The path given is a part file, yet arm is reported as well, so the search covers the folder
    // that the part lies in.
    OrvNXKinTools::DumpAllKinematics(mDir + "/robot.prt", 1, 2);
    EXPECT_EQ(Count("motion_robot.sim"), 1);
    EXPECT_EQ(Count("arm.fem"), 0);
    EXPECT_EQ(Count("notes.sim"), 0);
    EXPECT_EQ(Count("Detected a file conglomerate in subdir [arm] that looks like an NX kinematics"), 1);

    // Look-alikes are dumped too when not only valid ones are asked for.
    OrvNXKinTools::DumpAllKinematics(mDir, 0, 2);
    // The log is not cleared between the dumps. The count was 0 after the first, so this 1 comes
    // from the second.
    EXPECT_EQ(Count("arm.fem"), 1);
}

TEST_F(OrvKinematicsDumpTest, AfterADumpThatFoundNothingNoneFollows)
{
    const std::string empty = mDir + "/empty";
    fs::create_directories(empty);
    Kinematics(mDir, "robot", {"robot.sim"});
    // The first dump looks into an empty folder and finds nothing. That result is remembered
    // beyond its path, so the dump of mDir stays silent although robot is there.
    OrvNXKinTools::DumpAllKinematics(empty, 0, 2);
    OrvNXKinTools::DumpAllKinematics(mDir, 0, 2);
    EXPECT_EQ(Count("robot.sim"), 0);

    // Zipped kinematics are not looked for: such a search finds nothing.
    OrvNXToolsTestState::ResetKinTools();
    OrvNXKinTools::DumpAllKinematics(mDir, 0, 1);
    OrvNXKinTools::DumpAllKinematics(mDir, 0, 2);
    EXPECT_EQ(Count("robot.sim"), 0);
}

TEST_F(OrvKinematicsDumpTest, NothingForWrapperOnlyRuns)
{
    Kinematics(mDir, "robot", {"robot.sim"});
    SetOption("QuorelJTInstantiation", "JtAsWrapperOnly");
    OrvNXKinTools::DumpAllKinematics(mDir, 0, 2);
    EXPECT_EQ(Count("robot.sim"), 0);
    SetOption("QuorelJTInstantiation", "JtAsWrapper");
    OrvNXKinTools::DumpAllKinematics(mDir, 0, 2);
    // The skipped call must not count as a dump that found nothing; if it did, this second one
    // would be suppressed as in the test above and the count would stay 0.
    EXPECT_EQ(Count("robot.sim"), 1);
}

TEST_F(OrvKinematicsDumpTest, FindsByScanModeAndKinds)
{
    // One sample for each outcome: robot is unzipped with a .sim file, arm unzipped without one,
    // gripper zipped with a .sim file, and crane zipped with both a .sim and a .fem file, which
    // makes it invalid once its content is looked at.
    Kinematics(mDir, "robot", {"robot.sim"});
    Kinematics(mDir, "arm", {"arm.fem"});
    std::ofstream(mDir + "/gripper.prt") << "x\n";
    Archive("gripper", {"g.sim"});
    std::ofstream(mDir + "/crane.prt") << "x\n";
    Archive("crane", {"c.sim", "c.fem"});
    struct Case
    {
        const char* scanMode;
        int onlyValid;
        int kinds;
        // Folder name to kind, as the rows show it: 2 for an unzipped folder, 0 for an archive
        // found by the simple scan and 1 for one found by the exact scan.
        std::map<std::string, int> found;
    } cases[] = {
        {"UnzippedOnly", 1, 2, {{"robot", 2}}},
        {"None", 1, 0, {{"robot", 2}}},
        {"UnzippedOnly", 1, 1, {}},
        {"UnzippedOnly", 0, 2, {{"robot", 2}, {"arm", 2}}},
        {"Unzipped_And_ZippedSimple", 1, 1, {{"gripper", 0}, {"crane", 0}}},
        {"Unzipped_And_ZippedExact", 1, 2, {{"robot", 2}, {"gripper", 1}}},
        {"Unzipped_And_ZippedExact", 0, 1, {{"gripper", 1}, {"crane", 1}}},
    };
    // Crane shows how the two zipped scans differ. The simple one lists it although only valid
    // ones are asked for, so it does not judge the content. The exact one drops it for onlyValid 1
    // and lists it for 0. Asking for kinds 1 leaves out the unzipped robot, and under
    // "UnzippedOnly" it finds nothing.
    for (const Case& c : cases)
    {
        // Empty searches are remembered, and the third row finds nothing, so each row has to start
        // with a clean memory.
        OrvNXToolsTestState::ResetKinTools();
        SetOption("QuorelKinScanMode", c.scanMode);
        EXPECT_EQ(Found(OrvNXKinTools::FindAllKinematics(mDir, c.onlyValid, c.kinds)), c.found)
            << c.scanMode << " " << c.onlyValid << " " << c.kinds;
    }
    EXPECT_NE(FileLog().find("Reason: A .sim file is present in the subdirectory, but also a .fem file."),
              std::string::npos);
    // The rows above use the kinds 0, 1 and 2; a value outside them ends the run instead of giving
    // an empty result.
    EXPECT_ABORT(OrvNXKinTools::FindAllKinematics(mDir, 1, 3), "Bad enum 3");
}

TEST_F(OrvKinematicsDumpTest, AZippedDuplicateGivesWayAndEmptyScansAreRemembered)
{
    Kinematics(mDir, "robot", {"robot.sim"});
    Archive("robot", {"robot.sim"});
    SetOption("QuorelKinScanMode", "Unzipped_And_ZippedSimple");
    // The folder and the archive both stand for robot. The one left has kind 2, the unzipped one,
    // so the folder wins over its archive.
    EXPECT_EQ(Found(OrvNXKinTools::FindAllKinematics(mDir, 1, 2)), (std::map<std::string, int>{{"robot", 2}}));
    EXPECT_EQ(Count("'Removing' duplicate kinematics node [robot], maybe it's data is present both zipped *AND* "
                    "unzipped"),
              1);

    // A search that found nothing is not repeated in the run, even when kinematics appeared since.
    const std::string empty = mDir + "/empty";
    fs::create_directories(empty + "/cell");
    // At this point cell is an empty folder without a part, so the search finds nothing and that
    // answer is kept.
    EXPECT_TRUE(Found(OrvNXKinTools::FindAllKinematicsSub(empty, 1, 2)).empty());
    Kinematics(empty, "cell", {"cell.sim"});
    EXPECT_TRUE(Found(OrvNXKinTools::FindAllKinematicsSub(empty, 1, 2)).empty());
    // The same path with a different onlyValid is searched afresh and finds cell, so the
    // remembered answer belongs to the arguments and not to the path alone.
    EXPECT_EQ(Found(OrvNXKinTools::FindAllKinematicsSub(empty, 0, 2)), (std::map<std::string, int>{{"cell", 2}}));
    // A missing path warns every time.
    OrvNXKinTools::FindAllKinematicsSub(mDir + "/gone", 1, 2);
    OrvNXKinTools::FindAllKinematicsSub(mDir + "/gone", 1, 2);
    EXPECT_EQ(Count(">" + mDir + "/gone< does not exist"), 2);
    // One for each search that found robot, one for cell.
    EXPECT_EQ(Count("Finished scanning for (1) NX kinematic\n"), 3);
}

// Every look at a zipped kinematics asks for its archive's name afresh, and
// each answer warns of a second archive that holds the folder.
TEST_F(OrvKinematicsDumpTest, TwoArchivesOfAFolderAreWarnedOfAtEveryLook)
{
    std::ofstream(mDir + "/CELL_A.prt") << "x\n";
    struct Case
    {
        const char* scanMode;
        std::vector<std::string> files;
        std::map<std::string, int> found;
        int warnings; // the candidate question, the valid question, the reason
    } cases[] = {
        {"Unzipped_And_ZippedSimple", {"x.sim"}, {{"CELL_A", 0}}, 2},
        // The first look of the exact kind asks twice: whether the archive
        // is there, and for its listing.
        {"Unzipped_And_ZippedExact", {"x.sim"}, {{"CELL_A", 1}}, 3},
        {"Unzipped_And_ZippedExact", {"x.sim", "x.fem"}, {}, 4},
    };
    for (const Case& c : cases)
    {
        // Both resets are needed for exact counts: a remembered scan or archive listing from the
        // row before would change how often the archive's name is asked for.
        OrvNXToolsTestState::ResetKinTools();
        OrvSystemTestState::ResetZipFileMgr();
        for (const std::string& file : c.files)
        {
            fs::create_directories(mDir + "/pack/CELL_A");
            std::ofstream(mDir + "/pack/CELL_A/" + file) << "x\n";
        }
        // Both archives get the same content and neither is named like the folder, so CELL_A can
        // be found by content alone. Archives of the row before are still there, but the file
        // lists only grow from row to row, so the content is right whether Zip replaces or adds.
        for (const char* archive : {"/a.zip", "/b.zip"})
            OrvZipTools::Zip(mDir + archive, mDir + "/pack");
        fs::remove_all(mDir + "/pack");
        SetOption("QuorelKinScanMode", c.scanMode);
        ClearLogs();
        // In the last row the candidate question asks twice, the valid question once and the
        // reason for the refusal once, which makes 4 warnings. In the simple scan the first two
        // questions ask once each, which makes 2.
        EXPECT_EQ(Found(OrvNXKinTools::FindAllKinematics(mDir, 1, 1)), c.found) << c.scanMode;
        EXPECT_EQ(Count("Found two zip files ( a.zip , b.zip ) which appear to be a kinematic zip for >CELL_A<, "
                        "because they contain a directory >CELL_A/<"),
                  c.warnings)
            << c.scanMode << " " << c.files.size();
        // The choice is announced with each warning, so both counts must agree, and a.zip, the
        // first named, is the one used.
        EXPECT_EQ(Count("Only >a.zip< will be respected !"), c.warnings);
    }
}

TEST_F(OrvKinematicsDumpTest, TheArchiveNodeBelowItsRoot)
{
    AsmNode* root = Append(new AsmNodeNXProd(mDir + "/CELL_A.prt"));
    // The part now has two names, CELL_A.prt on the file side and CELL_B.prt as its new external
    // name, so the labels below show which one was taken.
    root->SetExternalNameNew("CELL_B.prt", 0);
    OrvNXKinematics kinematics(mDir + "/CELL_A.prt", ORV_NXKIN_UNZIPPED);
    // The flag changes only the identifier and the label. File name, external name and path are
    // expected to be the same in both rounds and follow the kinematics' CELL_A, although neither
    // the part nor the zip exists on disk.
    for (int useNewNames : {0, 1})
    {
        AsmNode* node = OrvNXKinTools::AddKinAsmNode(g_MasterAsmStruct, *root, useNewNames, &kinematics);
        EXPECT_EQ(node->GetLocalname(), "NX Kinematics");
        EXPECT_EQ(node->GetFilename(), mDir + "/CELL_A.zip");
        EXPECT_EQ(node->GetExternalName(), "CELL_A.zip");
        EXPECT_EQ(node->GetExternalPath(), mDir + "/");
        // The id is made from the node's address, so it tells the nodes of one run apart but
        // cannot be compared between runs.
        EXPECT_EQ(node->GetId(), node->GetAddressText());
        const std::string label = useNewNames ? "NX kinematics for CELL_B.prt" : "NX kinematics for CELL_A.prt";
        EXPECT_EQ(node->GetProductIdentifier(), label);
        EXPECT_EQ(node->GetProductLabel(), label);
        EXPECT_EQ(node->GetMetaDataEncoding(), 1);
        EXPECT_TRUE(node->HasClassId(ASMNODE_LEAF_NX_KIN_ARC));
    }
    // One link below the product: the second node of the same name finds it there.
    ASSERT_EQ(root->GetNumChildren(), 1u);
    EXPECT_EQ(root->GetChildLink(0)->GetInstanceName(), "dummy instname");
}

} // namespace
