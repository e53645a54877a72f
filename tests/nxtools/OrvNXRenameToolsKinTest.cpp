// Kinematics that follow their renamed root parts.

#include <functional>
#include <set>

#include "run/OrvRunState.h"
#include "tests/nxtools/OrvNXRenameToolsTestSupport.h"
#include "tests/support/OrvAsmTestState.h"
#include "base/system/OrvSystemFault.h"
#include "base/system/OrvZipTools.h"
#include "tests/support/OrvSystemTestState.h"

#include <sys/stat.h>

namespace
{

class OrvNXRenameToolsKinTest : public OrvNXRenameToolsTest
{
protected:
    // A.prt holds KIN.prt, the root part of the kinematics KIN.
    OrvNXKinematics* AssemblyWithKinematics(const std::string& newKinName, const std::string& newArchiveName = "")
    {
        WritePart("KIN.prt");
        WritePart("Z.prt");
        WritePart("A.prt", {"KIN.prt", "Z.prt"});
        OrvNXKinematics* kinematics = Kinematics("KIN", {"KIN_motion.sim"});
        AsmNode* a = Product("A.prt");
        AsmNode* kin = Product("KIN.prt", newKinName);
        Link(a, kin);
        Link(a, KinArchive(kinematics, newArchiveName));
        return kinematics;
    }
    // A second kinematics of A.prt, root part name.prt, renamed to newName.prt.
    void OtherKinematics(const std::string& name, const std::string& newName)
    {
        WritePart(name + ".prt");
        AsmNode* root = Product(name + ".prt", newName + ".prt");
        Link(g_MasterAsmStruct.GetNode(0), root);
        Link(g_MasterAsmStruct.GetNode(0), KinArchive(Kinematics(name, {name + "_motion.sim"})));
    }
    // Every entry below the working folder with its contents.
    std::set<std::string> Listing() const
    {
        std::set<std::string> entries;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(mDir))
            entries.insert(std::filesystem::relative(entry.path(), mDir).string() + "|" +
                           (entry.is_regular_file() ? Read(std::filesystem::relative(entry.path(), mDir).string())
                                                    : std::string("<dir>")));
        return entries;
    }
};

TEST_F(OrvNXRenameToolsKinTest, AKinematicsFollowsItsRenamedRootPart)
{
    OrvNXKinematics* kinematics = AssemblyWithKinematics("NEWKIN.prt");
    OrvNXRenameTools::GlobalClone(g_MasterAsmStruct);

    EXPECT_TRUE(kinematics->HasRenameScheme());
    EXPECT_TRUE(kinematics->IsRenamed());
    EXPECT_TRUE(Exists("NEWKIN.prt"));
    EXPECT_TRUE(Exists("NEWKIN/NEWKIN_motion.sim"));
    EXPECT_NE(Read("A.prt").find("|NEWKIN.prt|"), std::string::npos) << Read("A.prt");
    const std::string log = FileLog();
    EXPECT_NE(log.find("OrvNXRenameTools::SingleKinClone - Entering with kin = >KIN<"), std::string::npos);
    EXPECT_NE(log.find("Result kinematics >NEWKIN< validates"), std::string::npos) << log;
    EXPECT_EQ(log.find("does not have the same number of files"), std::string::npos);
    // The old kinematics goes at the end of the run, and the report names the simulation.
    EXPECT_TRUE(IsCandidate("KIN/KIN_motion.sim"));
    EXPECT_TRUE(IsCandidate("KIN"));
    EXPECT_TRUE(IsCandidate("KIN.prt"));
    EXPECT_NE(log.find(" -> NEWKIN_motion.sim"), std::string::npos);
    EXPECT_EQ(CountEntries("tmp_clone_dir_"), 0);
}

// An unpacked kinematics that follows its root part is packed straight into
// its archive node's new place, with the mode of the archive it came from;
// an archive that keeps its name holds the renamed kinematics and stays.
TEST_F(OrvNXRenameToolsKinTest, TheRenamedKinematicsIsPackedIntoItsArchivesPlace)
{
    SetOption("QuorelZipTool", "zip");
    SetOption("QuorelUnzipTool", "unzip");
    // The archive that keeps its name first: nothing is registered for deletion yet.
    for (const std::string archive : {"KIN.zip", "NEWKIN.zip"})
    {
        SCOPED_TRACE(archive);
        OrvAsmTestState::ResetStruct(g_MasterAsmStruct);
        mKinematics.clear();
        for (const auto& entry : std::filesystem::directory_iterator(mDir))
            std::filesystem::remove_all(entry.path());
        OrvNXKinematics* kinematics = AssemblyWithKinematics("NEWKIN.prt", archive);
        WriteText("KIN.zip", "old archive\n");
        ::chmod((mDir + "/KIN.zip").c_str(), 0600);
        kinematics->SetUnzipped();
        OrvNXRenameTools::GlobalClone(g_MasterAsmStruct);

        std::vector<std::string> names;
        bool links = false;
        ASSERT_EQ(OrvZipTools::ListEntries(mDir + "/" + archive, names, links), 0);
        EXPECT_EQ(std::set<std::string>(names.begin(), names.end()),
                  (std::set<std::string>{"NEWKIN/", "NEWKIN/NEWKIN_motion.sim"}));
        struct stat st;
        ASSERT_EQ(::stat((mDir + "/" + archive).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        EXPECT_EQ(IsCandidate("KIN.zip"), archive != "KIN.zip");
        EXPECT_EQ(CountEntries("tmp_zip_"), 0);
    }
}

TEST_F(OrvNXRenameToolsKinTest, AKinematicsFollowsThroughTheReferenceEditor)
{
    UseEditorStandIn();
    SetOption("QuorelRenameMethod", "NXEdit");
    OrvNXKinematics* kinematics = AssemblyWithKinematics("NEWKIN.prt");
    WriteText("KIN/KIN_result.afu", "results\n");
    OrvNXRenameTools::GlobalClone(g_MasterAsmStruct);

    EXPECT_NE(Read("A.prt").find("|NEWKIN.prt|"), std::string::npos) << Read("A.prt");
    EXPECT_TRUE(Exists("NEWKIN/NEWKIN_motion.sim"));
    // Every file of the kinematics comes along, the simulation results under their names.
    EXPECT_EQ(Read("NEWKIN/KIN_result.afu"), "results\n");
    EXPECT_TRUE(kinematics->IsRenamed());
    const std::string log = FileLog();
    EXPECT_NE(log.find("Result kinematics >NEWKIN< validates"), std::string::npos) << log;
    EXPECT_EQ(log.find("does not have the same number of files"), std::string::npos);
    EXPECT_NE(log.find("call nx_edit_references on the file >NEWKIN_motion.sim<"), std::string::npos);
    EXPECT_EQ(CountEntries("tmp_clone_dir_"), 0);
}

TEST_F(OrvNXRenameToolsKinTest, AKinematicsThatKeepsItsNameIsNotCloned)
{
    OrvNXKinematics* kinematics = AssemblyWithKinematics("");
    Link(g_MasterAsmStruct.GetNode(0), Part("Z.prt", "Z2.prt"));
    OrvNXRenameTools::GlobalClone(g_MasterAsmStruct);
    EXPECT_FALSE(kinematics->IsRenamed());
    EXPECT_NE(FileLog().find("kinematics >KIN< does not need to be cloned (renamed)"), std::string::npos);
    EXPECT_FALSE(IsCandidate("KIN/KIN_motion.sim"));
    EXPECT_TRUE(Exists("KIN/KIN_motion.sim"));
}

TEST_F(OrvNXRenameToolsKinTest, ANameOfAnotherKinematicsIsRefusedAndItsFilesStay)
{
    OrvNXKinematics* kinematics = AssemblyWithKinematics("OTHER.prt");
    WritePart("OTHER.prt");
    OrvNXKinematics* other = Kinematics("OTHER", {"OTHER_motion.sim"});
    Link(g_MasterAsmStruct.GetNode(0), KinArchive(other));
    kinematics->SetRenameScheme(g_MasterAsmStruct);
    EXPECT_ABORT(OrvNXRenameTools::RemoveKinRemnant(kinematics),
                 "Cannot rename the kinematics >KIN< to >OTHER<: the name belongs to the kinematics >OTHER<");
    EXPECT_TRUE(Exists("OTHER/OTHER_motion.sim"));

    // A folder of that name that no kinematics of the structure holds is not
    // the run's either: it stays, and the rename ends the run.
    other->SetRenameScheme("OTHER", "OTHER");
    mKinematics.back().reset();
    g_MasterAsmStruct.GetNode(g_MasterAsmStruct.GetNumNodes() - 1)->SetKinematics(nullptr);
    EXPECT_ABORT(OrvNXRenameTools::RemoveKinRemnant(kinematics),
                 "Cannot rename the kinematics >KIN< to >OTHER<: >" + mDir + "/OTHER< exists and is not this run's");
    EXPECT_EQ(OrvQuorel::GetErrorCode(), 297);
    EXPECT_TRUE(Exists("OTHER/OTHER_motion.sim"));
    EXPECT_EQ(FileLog().find("Removing any remnants"), std::string::npos);
}

// Before the first save: a rename of a kinematics or of its archive that
// would replace or empty what the renames leave alone, or that swaps or
// chains names with another kinematics, ends the run, every file as it was.
TEST_F(OrvNXRenameToolsKinTest, KinematicsRenamesThatWouldLoseFilesAreRefusedBeforeTheSaves)
{
    struct Case
    {
        const char* what;
        std::function<void()> arrange;
        int code;         // 0: no refusal
        std::string text; // "@" stands for the working folder
    } cases[] = {
        {"a plain rename", [] {}, 0, ""},
        {"an archive in the new name's place", [this] { WriteText("NEWKIN.zip", "other\n"); }, 210,
         "Cannot rename >KIN.zip< to >NEWKIN.zip<: the file >@/NEWKIN.zip< exists and is not renamed itself, it "
         "would be overwritten"},
        {"a folder of the user's in the new name's place",
         [this]
         {
             std::filesystem::create_directories(mDir + "/NEWKIN");
             WriteText("NEWKIN/notes.txt", "mine\n");
         },
         210, "Cannot rename the kinematics >KIN< to >NEWKIN<: >@/NEWKIN< exists and is not renamed itself"},
        {"a file in the new folder's place", [this] { WriteText("NEWKIN", "file\n"); }, 210,
         "Cannot rename the kinematics >KIN< to >NEWKIN<: >@/NEWKIN< exists"},
        {"a swap with another kinematics", [this] { OtherKinematics("NEWKIN", "KIN"); }, 297,
         "Cannot rename the kinematics >KIN< to >NEWKIN<: the name belongs to the kinematics >NEWKIN< of the "
         "structure"},
        {"a chain through another kinematics", [this] { OtherKinematics("NEWKIN", "THIRD"); }, 297,
         "Cannot rename the kinematics >KIN< to >NEWKIN<: the name belongs to the kinematics >NEWKIN<"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        OrvAsmTestState::ResetStruct(g_MasterAsmStruct);
        mKinematics.clear();
        for (const auto& entry : std::filesystem::directory_iterator(mDir))
            std::filesystem::remove_all(entry.path());
        AssemblyWithKinematics("NEWKIN.prt", "NEWKIN.zip");
        WriteText("KIN.zip", "archive\n");
        c.arrange();
        const std::set<std::string> before = Listing();
        ClearLogs();
        if (c.code == 0)
        {
            OrvNXRenameTools::RefuseKinRenamesThatLoseFiles(g_MasterAsmStruct);
        }
        else
        {
            std::string text = c.text;
            if (const std::size_t at = text.find('@'); at != std::string::npos)
                text.replace(at, 1, mDir);
            // Each refusal is named, the first ends the run.
            EXPECT_THROW(OrvNXRenameTools::RefuseKinRenamesThatLoseFiles(g_MasterAsmStruct), OrvError);
            EXPECT_NE(FileLog().find(text), std::string::npos) << FileLog();
            EXPECT_EQ(OrvQuorel::GetErrorCode(), c.code);
        }
        EXPECT_EQ(Listing(), before);
    }
}

// Archives that swap or chain their names are refused as well, also where
// their kinematics keep theirs; every refusal is named.
TEST_F(OrvNXRenameToolsKinTest, ArchivesThatChainTheirNamesAreRefused)
{
    WriteText("A.zip", "archive A\n");
    WriteText("B.zip", "archive B\n");
    KinArchive(Kinematics("A", {}), "B.zip");
    KinArchive(Kinematics("B", {}), "C.zip");
    WriteText("C.zip", "unrelated\n");
    EXPECT_ABORT(OrvNXRenameTools::RefuseKinRenamesThatLoseFiles(g_MasterAsmStruct), "Cannot rename >");
    const std::string log = FileLog();
    EXPECT_NE(log.find("Cannot rename >A.zip< to >B.zip<: it is the name of another archive the structure renames"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Cannot rename >B.zip< to >C.zip<: the file >" + mDir + "/C.zip< exists"), std::string::npos)
        << log;
    EXPECT_EQ(Read("C.zip"), "unrelated\n");
}

TEST_F(OrvNXRenameToolsKinTest, TheResultIsCountedAgainstTheSource)
{
    WritePart("KIN.prt");
    WritePart("NEWKIN.prt");
    OrvNXKinematics* source = Kinematics("KIN", {"a.sim", "b.sim", "c.sim", "x.afu", "y.txt"});
    source->SetRenameScheme("KIN", "NEWKIN");
    struct Case
    {
        std::vector<std::string> result;
        const char* text;
        bool aborts;
    } cases[] = {
        {{"a.sim", "b.sim", "c.sim", "x.afu"},
         "Result kinematics >NEWKIN< does not have the same number of files (5|4)",
         false},
        {{"a.sim", "b.sim", "x.afu", "y.txt"},
         "Result kinematics >NEWKIN< does not have the correct number of sim files (3|2)",
         true},
        {{}, "Result kinematics >NEWKIN< does not validate", true},
    };
    for (const Case& c : cases)
    {
        std::filesystem::remove_all(mDir + "/NEWKIN");
        std::filesystem::create_directories(mDir + "/NEWKIN");
        for (const std::string& file : c.result)
            WriteText("NEWKIN/" + file, "x\n");
        ClearLogs();
        if (c.aborts)
            EXPECT_ABORT(OrvNXRenameTools::CheckResultKinematics(source), c.text);
        else
        {
            OrvNXRenameTools::CheckResultKinematics(source);
            EXPECT_NE(FileLog().find(c.text), std::string::npos) << FileLog();
        }
    }
}

TEST_F(OrvNXRenameToolsKinTest, ArchiveNodesWithoutKinematics)
{
    WriteText("HERE.zip", "x\n");
    Node(new AsmLeafNXKinArc(mDir + "/HERE.zip"));
    Node(new AsmLeafNXKinArc(mDir + "/GONE.zip"));
    const int formerMode = OrvRunState::GetCustMode();
    OrvRunState::SetCustMode(2);
    OrvNXRenameTools::PrepareKins(g_MasterAsmStruct);
    const std::string log = FileLog();
    EXPECT_NE(log.find("pNode = >GONE.zip< (the zip is not present)"), std::string::npos) << log;
    EXPECT_NE(log.find("pNode = >HERE.zip<\n"), std::string::npos) << log;
    // The other steps pass such nodes over with a severe warning.
    OrvNXRenameTools::FinalizeKins(g_MasterAsmStruct);
    EXPECT_NE(FileLog().find("pKin == NULL on GONE.zip"), std::string::npos);
    OrvRunState::SetCustMode(1);
    EXPECT_ABORT(OrvNXRenameTools::PrepareKins(g_MasterAsmStruct),
                 "Error preparing the NX kinematics clone process, pNode = >");
    EXPECT_EQ(OrvQuorel::GetErrorCode(), 297);
    OrvRunState::SetCustMode(formerMode);
    // Re-packing after transientification belongs to that sub-process only.
    EXPECT_ABORT(OrvNXRenameTools::FinalizeKinsTrsfcn(g_MasterAsmStruct), "Unexpected flow");
}

TEST_F(OrvNXRenameToolsKinTest, NewNamesOfKinematicsFiles)
{
    OrvNXKinematics* kinematics = Kinematics("KIN", {"KIN_motion.sim"});
    kinematics->SetRenameScheme("KIN", "NEWKIN");
    const std::string sim = mDir + "/KIN/KIN_motion.sim";
    EXPECT_EQ(kinematics->GetKinFileNameNew(sim, 0), "NEWKIN_motion.sim");
    EXPECT_EQ(kinematics->GetKinFileNameNew(sim, 1), "NEWKIN/NEWKIN_motion.sim");
    EXPECT_EQ(kinematics->GetKinFileNameNew(sim, 2), mDir + "/NEWKIN/NEWKIN_motion.sim");
    // Simulation results keep their names.
    EXPECT_EQ(kinematics->GetKinFileNameNew(mDir + "/KIN/KIN_result.afu", 0), "KIN_result.afu");
    EXPECT_TRUE(kinematics->ContainsFile(sim));
    EXPECT_FALSE(kinematics->ContainsFile(mDir + "/KIN.prt"));
}

TEST_F(OrvNXRenameToolsKinTest, ClonedFilesAreMovedIntoAMissingKinematicsDirectory)
{
    OrvNXKinematics* kinematics = Kinematics("KIN", {});
    kinematics->SetRenameScheme("KIN", "NEWKIN");
    OrvTmpDir cloneDir("clone", mDir, 0);
    ASSERT_EQ(cloneDir.Create(), 0);
    WriteText("clone/NEWKIN_motion.sim", "x\n");
    WriteText("clone/NXSIM1.log", "log\n");
    OrvNXRenameTools::ManuallyCopyToKinSubdir(&cloneDir, kinematics, "NXSIM1.log");
    EXPECT_TRUE(Exists("clone/NEWKIN/NEWKIN_motion.sim"));
    EXPECT_FALSE(Exists("clone/NEWKIN_motion.sim"));
    EXPECT_FALSE(Exists("clone/NXSIM1.log"));
    EXPECT_FALSE(Exists("clone/NEWKIN/NXSIM1.log"));
    EXPECT_NE(FileLog().find("Kinematics directory >NEWKIN< does NOT exist within"), std::string::npos);
    EXPECT_NE(FileLog().find("Finished to copy 1 file\n"), std::string::npos) << FileLog();

    // A directory that is there already is left as it is.
    ClearLogs();
    OrvNXRenameTools::ManuallyCopyToKinSubdir(&cloneDir, kinematics, "");
    EXPECT_NE(FileLog().find("Kinematics sub-directory >NEWKIN< does exist after UF_clone"), std::string::npos);
}

// The clone log goes whatever becomes of its removal, and a file that cannot
// go into the kinematics directory ends the run: left at the top of the clone
// directory, either would go in among the user's files or into the archive.
TEST_F(OrvNXRenameToolsKinTest, NothingOfTheCloneIsLeftAtTheTopOrInTheKinematics)
{
    OrvNXKinematics* kinematics = Kinematics("KIN", {});
    kinematics->SetRenameScheme("KIN", "NEWKIN");
    OrvTmpDir cloneDir("clone", mDir, 0);
    ASSERT_EQ(cloneDir.Create(), 0);
    WriteText("clone/NEWKIN_motion.sim", "x\n");
    WriteText("clone/NXSIM1.log", "log\n");
    // A clone log that cannot be removed stays the run's, at the top.
    OrvSystemFault::FailNamedCall("unlink", 1);
    OrvNXRenameTools::ManuallyCopyToKinSubdir(&cloneDir, kinematics, "NXSIM1.log");
    OrvSystemTestState::ResetSystemFault();
    EXPECT_TRUE(Exists("clone/NEWKIN/NEWKIN_motion.sim"));
    EXPECT_TRUE(Exists("clone/NXSIM1.log"));
    EXPECT_FALSE(Exists("clone/NEWKIN/NXSIM1.log"));

    std::filesystem::remove_all(mDir + "/clone/NEWKIN");
    WriteText("clone/NEWKIN_motion.sim", "x\n");
    OrvSystemFault::FailNamedCall("rename", 1);
    EXPECT_ABORT(OrvNXRenameTools::ManuallyCopyToKinSubdir(&cloneDir, kinematics, "NXSIM1.log"),
                 "Cannot move >" + mDir + "/clone/NEWKIN_motion.sim< into the kinematics directory");
    OrvSystemTestState::ResetSystemFault();
    EXPECT_EQ(OrvQuorel::GetErrorCode(), 297);
}

} // namespace
