// Renaming the structure through NX's clone: results, old files, the report
// and the refusals that keep files from being lost.

#include "run/OrvRunState.h"
#include "asm/AsmStructUtils.h"
#include "tests/nxtools/OrvNXRenameToolsTestSupport.h"

namespace
{

// Runs the rename steps on small part files in a working folder and reads back the files, the log
// and the list of deletion candidates. A test writes the parts, builds matching nodes in
// g_MasterAsmStruct and then calls GlobalClone, or single steps such as SingleClone and
// FinalizeGlobalClone where something has to be checked or changed in between. The links between
// the nodes must repeat the component lists in the files. An empty new name means that the part
// keeps its name.
class OrvNXRenameToolsCloneTest : public OrvNXRenameToolsTest
{
protected:
    // A.prt holds B.prt and C.prt; B.prt holds C.prt as well.
    AsmNode* ThreeParts(const std::string& newA, const std::string& newB, const std::string& newC)
    {
        WritePart("C.prt");
        WritePart("B.prt", {"C.prt"});
        WritePart("A.prt", {"B.prt", "C.prt"});
        AsmNode* a = Product("A.prt", newA);
        AsmNode* b = Product("B.prt", newB);
        AsmNode* c = Part("C.prt", newC);
        // The links repeat the component lists written above. C.prt is one node below two parents,
        // so a new name for it concerns the references in both A.prt and B.prt.
        Link(a, b);
        Link(a, c);
        Link(b, c);
        return a;
    }
};

// A and B get new names while C keeps its own, so A2.prt must hold one changed reference, B.prt to
// B2.prt, and one unchanged, C.prt.
TEST_F(OrvNXRenameToolsCloneTest, RenamedPartsReferenceEachOtherByTheirNewNames)
{
    ThreeParts("A2.prt", "B2.prt", "");
    OrvNXRenameTools::GlobalClone(g_MasterAsmStruct);

    // The copies in the working folder point at the new names.
    EXPECT_NE(Read("A2.prt").find("|B2.prt|"), std::string::npos) << Read("A2.prt");
    EXPECT_NE(Read("A2.prt").find("|C.prt|"), std::string::npos);
    EXPECT_NE(Read("B2.prt").find("|C.prt|"), std::string::npos);
    // The old files are only registered: they go at the end of the run, as
    // the rest of the rename may still fail (a run cut short while the
    // renamed files go in leaves them to the next run, in its record).
    EXPECT_TRUE(Exists("A.prt"));
    EXPECT_TRUE(Exists("B.prt"));
    EXPECT_TRUE(Exists("C.prt"));
    EXPECT_TRUE(IsCandidate("A.prt"));
    EXPECT_TRUE(IsCandidate("B.prt"));
    // C.prt keeps its name and A2.prt and B2.prt still refer to it, so registering it would take
    // away a part in use.
    EXPECT_FALSE(IsCandidate("C.prt"));
    EXPECT_EQ(AsmStructUtils::IsSendToRequired(), 1);
    // NX's clone log is echoed and goes at the end as well; no temporary folder stays.
    EXPECT_NE(FileLog().find("[CLONELOG] "), std::string::npos);
    EXPECT_EQ(CountEntries("tmp_clone_dir_"), 0);
    int logs = 0;
    // The length is tested first, as size() - 4 wraps around for a shorter path and substr would
    // then throw.
    for (const std::string& path : DeleteCandidates())
        logs += path.size() > 4 && path.substr(path.size() - 4) == ".log";
    EXPECT_EQ(logs, 1);
    // The rename report lists the pairs.
    const std::string log = FileLog();
    EXPECT_NE(log.find("UF_Clone(A.prt) processed the following file(s):"), std::string::npos) << log;
    EXPECT_NE(log.find("    A.prt"), std::string::npos);
    // Old and new names are searched separately, so the checks do not depend on what the report
    // puts between them.
    EXPECT_NE(log.find(" -> A2.prt"), std::string::npos);
    EXPECT_NE(log.find(" -> B2.prt"), std::string::npos);
}

// The switch that keeps obsolete files keeps the old files of a rename too.
TEST_F(OrvNXRenameToolsCloneTest, OldFilesStayWhereObsoleteFilesAreKept)
{
    SetOption("QuorelGenericTestSwitch", "OmitDeleteObsoleteFiles");
    ThreeParts("A2.prt", "", "");
    OrvNXRenameTools::GlobalClone(g_MasterAsmStruct);
    EXPECT_TRUE(Exists("A2.prt"));
    EXPECT_TRUE(Exists("A.prt"));
}

// Both new names belong to existing files here. That is no conflict, unlike an unrelated file in
// the way, because each of those files is renamed itself.
TEST_F(OrvNXRenameToolsCloneTest, AnExchangeOfNamesSwapsTheContentsAndDeletesNothing)
{
    WritePart("C.prt");
    WritePart("B.prt", {"C.prt"});
    WritePart("A.prt", {"B.prt"});
    AsmNode* a = Product("A.prt");
    AsmNode* b = Product("B.prt", "C.prt");
    AsmNode* c = Part("C.prt", "B.prt");
    Link(a, b);
    Link(b, c);
    OrvNXRenameTools::GlobalClone(g_MasterAsmStruct);

    // The former B.prt now lies in C.prt, so A.prt must refer to C.prt, and C.prt in turn to
    // B.prt.
    EXPECT_NE(Read("A.prt").find("|C.prt|"), std::string::npos) << Read("A.prt");
    EXPECT_NE(Read("C.prt").find("|B.prt|"), std::string::npos) << Read("C.prt");
    // B.prt now holds the former C.prt, which has no components, so no component line may be left
    // in it.
    EXPECT_EQ(Read("B.prt").find("comp "), std::string::npos) << Read("B.prt");
    // All three names are still in use after the exchange. Registering B.prt or C.prt as an old
    // file would delete a renamed result at the end of the run.
    for (const char* name : {"A.prt", "B.prt", "C.prt"})
        EXPECT_FALSE(IsCandidate(name)) << name;
}

// Without new names the map from source to target is empty. GlobalClone notes this in the log and
// writes no report, leaves no temporary folder and registers no file.
TEST_F(OrvNXRenameToolsCloneTest, NothingToRenameLeavesNoTraces)
{
    ThreeParts("", "", "");
    OrvNXRenameTools::GlobalClone(g_MasterAsmStruct);
    EXPECT_NE(FileLog().find("...is unemployed (empty src/tgt map)"), std::string::npos);
    EXPECT_EQ(FileLog().find("processed the following file(s)"), std::string::npos);
    EXPECT_EQ(CountEntries("tmp_clone_dir_"), 0);
    EXPECT_TRUE(DeleteCandidates().empty());
}

TEST_F(OrvNXRenameToolsCloneTest, ANewNameOfAnUnrelatedFileIsRefusedAndNothingIsLost)
{
    ThreeParts("", "", "X.prt");
    // X.prt has no node in the structure, so nothing would move it out of the way before C.prt
    // takes its name.
    WriteText("X.prt", "unrelated\n");
    const std::string before = Read("C.prt");
    EXPECT_ABORT(OrvNXRenameTools::GlobalClone(g_MasterAsmStruct), "Cannot rename >C.prt< to >X.prt<");
    EXPECT_EQ(Read("X.prt"), "unrelated\n");
    EXPECT_EQ(Read("C.prt"), before);
    EXPECT_TRUE(DeleteCandidates().empty());
}

TEST_F(OrvNXRenameToolsCloneTest, ResultsThatWouldReplaceAnUnrelatedFileStayInTheirFolder)
{
    WritePart("A.prt");
    OrvTmpDir* results = new OrvTmpDir("tmp_clone_dir_global_results", mDir, 1);
    // The steps of the rename are called one by one, so that a file can appear between the clone
    // and the move into the working folder.
    ASSERT_EQ(OrvNXRenameTools::PrepareGlobalClone(results), 0);
    OrvNXRenameTools::SingleClone(mDir + "/A.prt", {{mDir + "/A.prt", "X.prt"}}, results, nullptr, 1);
    // The file turns up after the checks of the entry point.
    WriteText("X.prt", "unrelated\n");
    EXPECT_ABORT(OrvNXRenameTools::FinalizeGlobalClone(results), "Cannot copy the renamed file >X.prt<");
    EXPECT_EQ(Read("X.prt"), "unrelated\n");
    // The refusal leaves the folder object with the caller. The test still reads its path and has
    // to delete it itself.
    ASSERT_NE(results, nullptr);
    EXPECT_TRUE(std::filesystem::exists(results->GetPath() + "/X.prt"));
    // The renamed copy never reached the working folder. Were A.prt registered all the same, the
    // part would be missing there after the deletion.
    EXPECT_FALSE(IsCandidate("A.prt"));
    results->Keep();
    delete results;
}

TEST_F(OrvNXRenameToolsCloneTest, OnlyTheRenamedFileItselfIsRegisteredForDeletion)
{
    // C lives in a library folder; the working folder holds an unrelated C.prt.
    std::filesystem::create_directories(mDir + "/lib");
    WritePart("lib/C.prt");
    WritePart("A.prt", {mDir + "/lib/C.prt"});
    WriteText("C.prt", "unrelated\n");
    AsmNode* a = Product("A.prt");
    // The new name has no folder, and the renamed copy lands in the working folder, not in lib
    // beside its source.
    AsmNode* c = Node(new AsmLeafNXPart(mDir + "/lib/C.prt"), "C2.prt");
    Link(a, c);
    OrvNXRenameTools::GlobalClone(g_MasterAsmStruct);

    EXPECT_TRUE(Exists("C2.prt"));
    EXPECT_NE(Read("A.prt").find("|C2.prt|"), std::string::npos) << Read("A.prt");
    // This C.prt shares only its file name with the renamed part. A comparison without the folder
    // would register the wrong file.
    EXPECT_FALSE(IsCandidate("C.prt"));
    EXPECT_FALSE(IsCandidate("lib/C.prt"));
    EXPECT_EQ(Read("C.prt"), "unrelated\n");
}

// The parts keep their names, so the clone itself gets an empty map. The rename must still go on
// to the archive, which moves from KIN.zip to NEW.zip.
TEST_F(OrvNXRenameToolsCloneTest, OnlyAnArchiveToRenameStillFinishesTheRename)
{
    WriteText("KIN.zip", "archive\n");
    WritePart("KIN.prt");
    WritePart("A.prt", {"KIN.prt"});
    OrvNXKinematics* kinematics = Kinematics("KIN", {"KIN_motion.sim"});
    AsmNode* a = Product("A.prt");
    Link(a, Product("KIN.prt"));
    Link(a, KinArchive(kinematics, "NEW.zip"));
    OrvNXRenameTools::GlobalClone(g_MasterAsmStruct);
    const std::string log = FileLog();
    EXPECT_NE(log.find("OrvNXRenameTools::SingleClone - Empty rename map, nothing to do"), std::string::npos) << log;
    EXPECT_EQ(Read("NEW.zip"), "archive\n");
    // This line speaks for the clone alone: it reports no renamed files although the archive has
    // its new name by now.
    EXPECT_NE(log.find("UF_Clone(A.prt) has renamed no files"), std::string::npos);
    EXPECT_EQ(CountEntries("tmp_clone_dir_"), 0);
}

TEST_F(OrvNXRenameToolsCloneTest, TheTraceShowsTheCloneMap)
{
    // The switch bears the name of the traced class and has to be set before the call whose map is
    // to be logged.
    SetTestSwitch("OrvNXRenameTools");
    WritePart("A.prt");
    OrvTmpDir target("target", mDir, 0);
    ASSERT_EQ(target.Create(), 0);
    OrvNXRenameTools::SingleClone(mDir + "/A.prt", {{mDir + "/A.prt", "A2.prt"}}, &target, nullptr, 1);
    const std::string log = FileLog();
    EXPECT_NE(log.find("[CLONEMAP] " + std::string(52, '-')), std::string::npos) << log;
    EXPECT_NE(log.find("[CLONEMAP] [1|1] " + mDir + "/A.prt"), std::string::npos);
    EXPECT_NE(log.find("[CLONEMAP-C] [1|1] "), std::string::npos);
    EXPECT_NE(log.find("Le clown:"), std::string::npos);
}

TEST_F(OrvNXRenameToolsCloneTest, OnlyAStructureWithOneRootIsRenamed)
{
    WritePart("A.prt");
    WritePart("B.prt");
    // No link joins the two products, so the structure has two roots.
    Product("A.prt", "A2.prt");
    Product("B.prt", "B2.prt");
    EXPECT_ABORT(OrvNXRenameTools::GlobalClone(g_MasterAsmStruct),
                 "OrvNXRenameTools::GlobalClone is NYI for multiple root nodes");
    EXPECT_EQ(OrvQuorel::GetErrorCode(), 261);
    // The refusal must come before any cloning, so not even the first root may have its renamed
    // copy.
    EXPECT_FALSE(Exists("A2.prt"));
}

TEST_F(OrvNXRenameToolsCloneTest, SingleCloneRefusals)
{
    WritePart("A.prt");
    OrvTmpDir target("target", mDir, 0);
    ASSERT_EQ(target.Create(), 0);
    // The first case pairs a plain file name with a method that is not supported, the other two
    // pair a supported method with a name that leads into another folder. Each refusal thus has a
    // single cause.
    struct Case
    {
        const char* method;
        const char* newName;
        const char* text;
    } cases[] = {
        {"Smart", "A2.prt", "Path is NYI, RenameMethod=Smart"},
        {"UF_Clone", "../A2.prt", "Refusing the new name >../A2.prt<"},
        {"NXEdit", "sub/A2.prt", "Refusing the new name >sub/A2.prt<"},
    };
    for (const Case& c : cases)
    {
        SetOption("QuorelRenameMethod", c.method);
        const OrvNXRenameTools::NameMap map = {{mDir + "/A.prt", c.newName}};
        EXPECT_ABORT(OrvNXRenameTools::SingleClone(mDir + "/A.prt", map, &target, nullptr, 1), c.text);
    }
    // Seen from the target folder, ../A2.prt is A2.prt in the working folder; seen from the
    // working folder, it lies one level higher. Neither file may appear.
    EXPECT_FALSE(Exists("A2.prt"));
    EXPECT_FALSE(std::filesystem::exists(mDir + "/../A2.prt"));
    // The new name x.prt is a plain file name, so the missing source is what ends this call.
    EXPECT_ABORT(
        OrvNXRenameTools::SingleClone(mDir + "/gone.prt", {{mDir + "/gone.prt", "x.prt"}}, &target, nullptr, 1),
        "Internal error (II) in OrvNXRenameTools::SingleClone, file does not exist : >");
}

TEST_F(OrvNXRenameToolsCloneTest, SingleCloneWithoutOwnDirectoryClonesStraightIntoTheTarget)
{
    WritePart("B.prt");
    WritePart("A.prt", {"B.prt"});
    OrvTmpDir target("subassy_0001", mDir, 0);
    ASSERT_EQ(target.Create(), 0);
    // The last argument is 0 here, and the clone then goes into the target without a
    // tmp_clone_dir_ folder of its own.
    OrvNXRenameTools::SingleClone(mDir + "/A.prt", {{mDir + "/A.prt", "A2.prt"}}, &target, nullptr, 0);
    EXPECT_TRUE(Exists("subassy_0001/A2.prt"));
    // B.prt is not in the map but comes along under its old name, because A2.prt refers to it.
    EXPECT_TRUE(Exists("subassy_0001/B.prt"));
    EXPECT_EQ(CountEntries("tmp_clone_dir_"), 0);
    EXPECT_TRUE(DeleteCandidates().empty());
    EXPECT_FALSE(Exists("subassy_0001/A.prt"));
}

TEST_F(OrvNXRenameToolsCloneTest, MissingResultsEndTheRunUnlessTolerated)
{
    for (const char* name : {"A.PRT", "b.prt", "t.xls", "s.sim"})
        WriteText(name, "x\n");
    // The target folder stays empty, so every pair below lacks its result. The outcome depends
    // only on the source file and the toleration option.
    OrvTmpDir target("target", mDir, 0);
    ASSERT_EQ(target.Create(), 0);
    // The extension counts in lower case; spreadsheets and vanished sources are not looked at.
    EXPECT_ABORT(OrvNXRenameTools::CheckResultFiles({{mDir + "/A.PRT", "A2.PRT"}}, &target, nullptr),
                 "Severe error from UF_Clone()/nx_edit, source file >" + mDir +
                     "/A.PRT< does exist, but the target "
                     "file >" +
                     mDir + "/target/A2.PRT< does NOT exist");
    OrvNXRenameTools::CheckResultFiles({{mDir + "/t.xls", "t2.xls"}, {mDir + "/gone.prt", "g2.prt"}}, &target, nullptr);
    // A tolerated source only warns, and the check goes on to the next.
    SetOption("QuorelLoadFailureToleration", "b.prt");
    // Both results are missing. The run ends with the text for s.sim, the second pair, which shows
    // that b.prt did not stop the check.
    EXPECT_ABORT(OrvNXRenameTools::CheckResultFiles({{mDir + "/b.prt", "b2.prt"}, {mDir + "/s.sim", "s2.sim"}}, &target,
                                                    nullptr),
                 "source file >" + mDir + "/s.sim<");
    EXPECT_NE(FileLog().find("source file >" + mDir + "/b.prt< does exist"), std::string::npos);
}

TEST_F(OrvNXRenameToolsCloneTest, TheCloneLogIsEchoedOnlyWhenItIsUnique)
{
    OrvTmpDir cloneDir("clone", mDir, 0);
    ASSERT_EQ(cloneDir.Create(), 0);
    // The text starts with the UTF-8 byte order mark. It must be dropped, or it would stand
    // between the [CLONELOG] prefix and the first line.
    WriteText("clone/NXSIM1.log", "\xEF\xBB\xBFline one\nline two\n");
    EXPECT_EQ(OrvNXRenameTools::AppendCloneLog(&cloneDir), "NXSIM1.log");
    EXPECT_NE(FileLog().find("[CLONELOG] line one"), std::string::npos) << FileLog();
    EXPECT_NE(FileLog().find("[CLONELOG] line two"), std::string::npos);

    // The log is emptied first, since the check for a missing [CLONELOG] would otherwise find the
    // lines echoed before.
    ClearLogs();
    // The name catalog.prt contains log without being a logfile. With it the count is 2, so no
    // file is taken as the clone log and the returned name is empty.
    WriteText("clone/catalog.prt", "x\n");
    EXPECT_EQ(OrvNXRenameTools::AppendCloneLog(&cloneDir), "");
    EXPECT_NE(FileLog().find("Did not find a (unique) NX clone logfile, numlog = >2<"), std::string::npos);
    EXPECT_EQ(FileLog().find("[CLONELOG]"), std::string::npos);

    ClearLogs();
    // With NXEdit no clone log is looked for: the same folder with its two files no longer brings
    // up the numlog message.
    SetOption("QuorelRenameMethod", "NXEdit");
    EXPECT_EQ(OrvNXRenameTools::AppendCloneLog(&cloneDir), "");
    EXPECT_EQ(FileLog().find("numlog"), std::string::npos);
}

} // namespace
