// Kinematics archive nodes of an imported structure bound to their
// kinematics.

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "run/OrvRunState.h"
#include "asm/AsmLeafNXKinArc.h"
#include "asm/AsmLeafNXPart.h"
#include "asm/AsmNodeNXProd.h"
#include "base/system/OrvZipFileMgr.h"
#include "base/system/OrvZipTools.h"
#include "nxtools/OrvNXKinTools.h"
#include "asm/OrvNXKinematics.h"
#include "base/log/OrvQuorel.h"
#include "nxtools/OrvNXKinMgr.h"
#include "tests/nxtools/NXToolsTestSupport.h"
#include "tests/support/OrvNXToolsTestState.h"
#include "tests/support/OrvSystemTestState.h"
#include "tests/support/OrvAsmTestState.h"

namespace fs = std::filesystem;

namespace
{

// The kinematics manager is a singleton and g_MasterAsmStruct is global, so nodes and kinematics
// of one test would still be there in the next. TearDown empties both, along with the remembered
// zip and scan state.
class OrvNXKinMgrTest : public NXToolsTest
{
protected:
    void SetUp() override
    {
        NXToolsTest::SetUp();
        OrvRunState::SetWorkingDir(mDir);
        OrvNXToolsTestState::ResetKinTools();
        OrvSystemTestState::ResetZipFileMgr();
        SetOption("QuorelZipTool", "zip");
        SetOption("QuorelUnzipTool", "unzip");
    }
    void TearDown() override
    {
        OrvSystemTestState::ResetZipFileMgr();
        OrvNXToolsTestState::ResetKinTools();
        // Puts back the directions that the reverse-scan test turns round with (false, true).
        OrvRunState::SetDirections(true, false);
        OrvRunState::SetWorkingDir("");
        OrvAsmTestState::ResetStruct(g_MasterAsmStruct);
        OrvNXToolsTestState::ResetKinMgr();
        NXToolsTest::TearDown();
    }
    // The root part "<name>.prt" and its folder with the files.
    void Kinematics(const std::string& name, std::initializer_list<const char*> files)
    {
        WritePart(name + ".prt");
        fs::create_directories(mDir + "/" + name);
        for (const char* file : files)
            std::ofstream(mDir + "/" + name + "/" + file) << "x\n";
    }
    // The archive file "<zipName>.zip" holding these files (paths in it).
    void Pack(const std::string& zipName, std::initializer_list<const char*> entries)
    {
        // Entries are paths inside the archive. They are laid out under mDir/pack and the content
        // of that folder is zipped, so "CELL_A/x.sim" ends up in a top folder CELL_A, with no
        // "pack" in front. Unlike ZipFile, this can build archives with several top folders or
        // loose files.
        for (const char* entry : entries)
        {
            fs::create_directories(fs::path(mDir + "/pack/" + entry).parent_path());
            std::ofstream(mDir + "/pack/" + entry) << "archived\n";
        }
        OrvZipTools::Zip(mDir + "/" + zipName + ".zip", mDir + "/pack");
        // The staging folder has to go: its files would otherwise slip into the next archive, and
        // it would lie in the working folder that the code under test looks at.
        fs::remove_all(mDir + "/pack");
    }
    static std::string ReadText(const std::string& path)
    {
        // A file that cannot be opened gives an empty string, so comparing the result with
        // "archived\n" also fails when the file is missing.
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Adds the node alone and writes no zip file. Tests can therefore have a node whose archive is
    // missing, and those that need the archive must call Pack or ZipFile as well.
    AsmNode* Archive(const std::string& name) { return Append(new AsmLeafNXKinArc(mDir + "/" + name + ".zip")); }
    // The archive file "<zipName>.zip" of a directory "<dirName>" with the files.
    void ZipFile(const std::string& zipName, const std::string& dirName, std::initializer_list<const char*> files)
    {
        fs::create_directories(mDir + "/pack/" + dirName);
        for (const char* file : files)
            std::ofstream(mDir + "/pack/" + dirName + "/" + file) << "archived\n";
        OrvZipTools::Zip(mDir + "/" + zipName + ".zip", mDir + "/pack");
        fs::remove_all(mDir + "/pack");
    }
};

TEST_F(OrvNXKinMgrTest, UnpackedKinematicsIsBoundToItsArchiveNode)
{
    // No robot.zip exists here. The node names the archive, and the binding comes from the
    // unpacked folder robot beside robot.prt.
    Kinematics("robot", {"robot.sim"});
    AsmNode* node = Archive("robot");
    OrvNXKinMgr::GetInstance().PreProcess(g_MasterAsmStruct);
    // ASSERT rather than EXPECT, because the lines below go through the pointer and would crash on
    // null.
    ASSERT_NE(node->GetKinematics(), nullptr);
    EXPECT_TRUE(node->GetKinematics()->IsValid());
    EXPECT_EQ(node->GetKinematics()->GetKinDirName(), "robot");
}

TEST_F(OrvNXKinMgrTest, KinematicsThatCannotBeClonedEndsTheRun)
{
    // The folder holds a .fem file but no .sim file, and the missing .sim is the reason the abort
    // message gives.
    Kinematics("arm", {"arm.fem"});
    Archive("arm");
    EXPECT_ABORT(OrvNXKinMgr::GetInstance().PreProcess(g_MasterAsmStruct),
                 "does not appear to be clonable [No .sim file is present in the subdirectory]");
    EXPECT_EQ(OrvQuorel::GetErrorCode(), 297);
}

TEST_F(OrvNXKinMgrTest, NothingForMetaDataOnlyRunsNorForAMissingArchiveInAQlnExport)
{
    // These are the same files that end the run in the test before. That both PreProcess calls
    // return at all already shows that the kinematics was not checked.
    Kinematics("arm", {"arm.fem"});
    AsmNode* node = Archive("arm");
    SetOption("QuorelActivateMetaDataOnly", "Yes");
    OrvNXKinMgr::GetInstance().PreProcess(g_MasterAsmStruct);
    // The first option is switched back so that the second call is held back by the QLN export
    // alone.
    SetOption("QuorelActivateMetaDataOnly", "No");
    SetOption("QuorelQlnExport", "Yes");
    OrvNXKinMgr::GetInstance().PreProcess(g_MasterAsmStruct);
    EXPECT_EQ(node->GetKinematics(), nullptr);
}

TEST_F(OrvNXKinMgrTest, AnArchiveIsUnzippedBoundAndItsFilesRegistered)
{
    WritePart("robot.prt");
    // The archive, its folder and the root part share the name robot. After unzipping, the
    // candidates are the folder and its three files, so what the run unpacked can be taken away
    // again; robot.zip itself is not among them.
    ZipFile("robot", "robot", {"robot.sim", "robot.afu", "my  notes.txt"});
    AsmNode* node = Archive("robot");
    OrvNXKinMgr::GetInstance().PreProcess(g_MasterAsmStruct);
    ASSERT_NE(node->GetKinematics(), nullptr);
    EXPECT_EQ(node->GetKinematics()->IsUnzipped(), 1);
    EXPECT_TRUE(fs::exists(mDir + "/robot/robot.sim"));
    // A name with two blanks in a row is extracted like any other.
    EXPECT_EQ(DeleteCandidates(), (std::vector<std::string>{mDir + "/robot", mDir + "/robot/my  notes.txt",
                                                            mDir + "/robot/robot.afu", mDir + "/robot/robot.sim"}));
}

TEST_F(OrvNXKinMgrTest, ADirectoryWithoutArchiveIsBoundButNotRegisteredForDeletion)
{
    Kinematics("robot", {"robot.sim"});
    AsmNode* node = Archive("robot");
    OrvNXKinMgr::GetInstance().PreProcess(g_MasterAsmStruct);
    ASSERT_NE(node->GetKinematics(), nullptr);
    EXPECT_NE(FileLog().find("< does exist. Is this intended?"), std::string::npos);
    // The folder was there before the run and was not unzipped by it, so it must not be scheduled.
    // Compare the test above, where the same folder comes out of an archive and is registered.
    EXPECT_TRUE(DeleteCandidates().empty());
}

TEST_F(OrvNXKinMgrTest, AnArchiveIsRootedAtItsOneFolderWhateverItsName)
{
    WritePart("CELL_A.prt");
    // The archive's name and its folder's name differ on purpose. The root part follows the
    // folder, so CELL_A leads to CELL_A.prt, while the zip file name stays KIN_DATA.zip and no
    // folder KIN_DATA appears.
    Pack("KIN_DATA", {"CELL_A/x.sim", "CELL_A/x.afu"});
    AsmNode* node = Archive("KIN_DATA");
    OrvNXKinMgr::GetInstance().PreProcess(g_MasterAsmStruct);
    ASSERT_NE(node->GetKinematics(), nullptr);
    EXPECT_EQ(node->GetKinematics()->GetRootPartFullName(), mDir + "/CELL_A.prt");
    EXPECT_EQ(node->GetKinematics()->GetZipFileName(), "KIN_DATA.zip");
    EXPECT_EQ(node->GetKinematics()->IsUnzipped(), 1);
    EXPECT_EQ(ReadText(mDir + "/CELL_A/x.sim"), "archived\n");
    EXPECT_FALSE(fs::exists(mDir + "/KIN_DATA"));
}

// An archive holding anything but its one folder is refused before anything
// is extracted, whatever it is called.
TEST_F(OrvNXKinMgrTest, AnArchiveWithMoreThanItsFolderIsRefused)
{
    struct Case
    {
        const char* archive;
        // An initializer_list is only a view of its elements. They live as long as the cases array
        // because it is initialised in place; a Case copied out of it would not keep them alive.
        std::initializer_list<const char*> entries;
        std::string refusal;
    };
    // The first archive has one folder and a loose file beside it. The second has two folders,
    // neither named like the archive, so no root can be chosen. The third has the same two
    // folders, but CELL_A matches the archive's name and becomes the root, which leaves
    // CELL_B/y.sim outside.
    const Case cases[] = {
        {"KIN_DATA", {"CELL_A/x.sim", "evil.prt"}, "the entry >evil.prt< lies outside the folder >CELL_A/<"},
        {"KIN_TWO", {"CELL_A/x.sim", "CELL_B/y.sim"}, "< does not contain a unique directory"},
        {"CELL_A", {"CELL_A/x.sim", "CELL_B/y.sim"}, "the entry >CELL_B/y.sim< lies outside the folder >CELL_A/<"},
    };
    WritePart("CELL_A.prt");
    WritePart("CELL_B.prt");
    for (const Case& c : cases)
    {
        // Without these resets the node of the row before would be processed again and could end
        // the run with the wrong message.
        OrvAsmTestState::ResetStruct(g_MasterAsmStruct);
        OrvNXToolsTestState::ResetKinMgr();
        Pack(c.archive, c.entries);
        Archive(c.archive);
        EXPECT_ABORT(OrvNXKinMgr::GetInstance().PreProcess(g_MasterAsmStruct), c.refusal);
        EXPECT_EQ(OrvQuorel::GetErrorCode(), 297) << c.archive;
        EXPECT_FALSE(fs::exists(mDir + "/CELL_A")) << c.archive;
        EXPECT_FALSE(fs::exists(mDir + "/CELL_B")) << c.archive;
        // CELL_A is in all three archives, so a zip left over from one row would be a second
        // archive of the same folder in the next.
        fs::remove(mDir + "/" + c.archive + ".zip");
    }
}

TEST_F(OrvNXKinMgrTest, EveryEntryNameReachesTheCheckAsStored)
{
    // A blank in front of the folder's name puts the entry outside it: the
    // check on the archive's listing refuses it before any extraction starts.
    WritePart("robot.prt");
    fs::create_directories(mDir + "/pack/robot");
    fs::create_directories(mDir + "/pack/ robot");
    std::ofstream(mDir + "/pack/robot/robot.sim") << "archived\n";
    // The entry name starts with a blank, so " robot/x.sim" does not begin with "robot/". If the
    // blank were trimmed while reading the listing, the entry would pass as lying inside the
    // folder and the check would miss it.
    std::ofstream(mDir + "/pack/ robot/x.sim") << "archived\n";
    OrvZipTools::Zip(mDir + "/robot.zip", mDir + "/pack");
    fs::remove_all(mDir + "/pack");
    Archive("robot");
    EXPECT_ABORT(OrvNXKinMgr::GetInstance().PreProcess(g_MasterAsmStruct),
                 "Refused to unzip >" + mDir +
                     "/robot.zip<: the entry > robot/x.sim< lies outside the folder >robot/<");
    EXPECT_EQ(FileLog().find("Entering for >robot<"), std::string::npos);
    EXPECT_FALSE(fs::exists(mDir + "/robot"));
}

TEST_F(OrvNXKinMgrTest, AReverseScanBindsEachKinematicsToItsRootAndANewArchiveNode)
{
    Kinematics("robot", {"robot.sim"});
    Kinematics("lost", {"lost.sim"});
    OrvRunState::SetDirections(false, true); // components belong to reverse runs
    // Three nodes stand for the same robot.prt. The component comes first in the structure yet
    // must be passed over; the next node takes the kinematics and the last gets none, so one
    // kinematics is bound to one root.
    AsmNode* component = Append(new AsmNodeNXProd(mDir + "/robot.prt"));
    component->SetIsComponent(1);
    AsmNode* root = Append(new AsmNodeNXProd(mDir + "/robot.prt"));
    AsmNode* second = Append(new AsmNodeNXProd(mDir + "/robot.prt"));
    SetOption("QuorelVerbosity", "Info");
    OrvNXKinMgr::GetInstance().ProcessScan(mDir, g_MasterAsmStruct);
    EXPECT_EQ(component->GetKinematics(), nullptr);
    EXPECT_EQ(second->GetKinematics(), nullptr);
    ASSERT_NE(root->GetKinematics(), nullptr);
    ASSERT_EQ(root->GetNumChildren(), 1u);
    AsmNode* archive = root->GetChildLink(0)->GetChild();
    // The pointers are compared, not the contents: root and archive node share one kinematics
    // object, so neither can treat it as its own.
    EXPECT_EQ(archive->GetKinematics(), root->GetKinematics());
    EXPECT_EQ(archive->GetExternalName(), "robot.zip");
    // lost.prt and its folder exist on disk, but no node in the structure stands for that part, so
    // its kinematics is reported and stays unassigned.
    EXPECT_EQ(Count("Cannot (uniquely) assign the kinematic >lost< to the internal AsmStruct"), 1);
    const std::string log = FileLog();
    const size_t start = log.find("Start    scanning for NX kinematics");
    EXPECT_NE(start, std::string::npos);
    // The search begins at the start line's position, so the finish line must come after it in the
    // log.
    EXPECT_NE(log.find("Finished scanning for NX kinematics", start), std::string::npos);

    ClearLogs();
    OrvNXKinMgr::GetInstance().Dump(4);
    EXPECT_EQ(Count("    Start    dumping NX kinematics\n"), 1);
    // The newline in the pattern keeps "kinematic" from matching "kinematics". Two entries are
    // expected because the manager also keeps lost, although it has no node.
    EXPECT_EQ(Count("    Start    dumping NX kinematic\n"), 2);
    EXPECT_EQ(Count("    Finished dumping NX kinematics\n"), 1);

    EXPECT_ABORT(OrvNXKinMgr::GetInstance().ProcessScan(mDir + "/none", g_MasterAsmStruct),
                 "Directory >" + mDir + "/none< does not exist");
    EXPECT_ABORT(OrvNXKinMgr::GetInstance().ProcessScan(mDir + "/robot.prt", g_MasterAsmStruct),
                 "'Directory' >" + mDir + "/robot.prt< is not a directory");
}

} // namespace
