// Kinematics that follow their renamed root parts.

#include "run/OrvRunState.h"
#include "tests/nxtools/OrvNXRenameToolsTestSupport.h"

namespace
{

class OrvNXRenameToolsKinTest : public OrvNXRenameToolsTest
{
protected:
    // A.prt holds KIN.prt, the root part of the kinematics KIN.
    OrvNXKinematics* AssemblyWithKinematics(const std::string& newKinName)
    {
        WritePart("KIN.prt");
        WritePart("Z.prt");
        WritePart("A.prt", {"KIN.prt", "Z.prt"});
        OrvNXKinematics* kinematics = Kinematics("KIN", {"KIN_motion.sim"});
        AsmNode* a = Product("A.prt");
        AsmNode* kin = Product("KIN.prt", newKinName);
        Link(a, kin);
        Link(a, KinArchive(kinematics));
        return kinematics;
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

    // A stale result of an earlier run is no kinematics of the structure: it goes.
    other->SetRenameScheme("OTHER", "OTHER");
    mKinematics.back().reset();
    g_MasterAsmStruct.GetNode(g_MasterAsmStruct.GetNumNodes() - 1)->SetKinematics(nullptr);
    OrvNXRenameTools::RemoveKinRemnant(kinematics);
    EXPECT_FALSE(Exists("OTHER/OTHER_motion.sim"));
    EXPECT_FALSE(Exists("OTHER"));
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
    EXPECT_FALSE(Exists("clone/NXSIM1.log"));
    EXPECT_FALSE(Exists("clone/NEWKIN/NXSIM1.log"));
    EXPECT_NE(FileLog().find("Kinematics directory >NEWKIN< does NOT exist within"), std::string::npos);
    EXPECT_NE(FileLog().find("Finished to copy 1 file\n"), std::string::npos) << FileLog();

    // A directory that is there already is left as it is.
    ClearLogs();
    OrvNXRenameTools::ManuallyCopyToKinSubdir(&cloneDir, kinematics, "");
    EXPECT_NE(FileLog().find("Kinematics sub-directory >NEWKIN< does exist after UF_clone"), std::string::npos);
}

} // namespace
