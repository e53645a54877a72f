// Renaming through the part file reference editor, and the editor driver.

#include "base/system/OrvSystemFault.h"
#include "nxtools/OrvNXEditRefs.h"
#include "tests/nxtools/OrvNXRenameToolsTestSupport.h"

namespace
{

// Renames a small assembly, in which A uses B and C and B uses C, with the method option set to
// NXEdit. Some tests enter through the rename tools, others step the editor driver directly. Where
// the calls matter, a shell script takes the editor's place and appends its folder, its arguments
// and the reference list it was given to files that the checks read. The editor has to be
// installed before the rename starts, because that sets the option leading to the executable.
class OrvNXRenameToolsNXEditTest : public OrvNXRenameToolsTest
{
protected:
    void SetUp() override
    {
        // The base selects UF_Clone, so the NXEdit option has to be set after it to hold.
        OrvNXRenameToolsTest::SetUp();
        SetOption("QuorelRenameMethod", "NXEdit");
        WritePart("C.prt");
        WritePart("B.prt", {"C.prt"});
        WritePart("A.prt", {"B.prt", "C.prt"});
        // No part written here refers to these two files: the first shows that a JT of the folder
        // is copied along, the second that the suffix is matched by case.
        WriteText("x.jt", "NXSIM-JT 1\n");
        WriteText("X.PRT", "upper-case suffix\n");
    }
    // The script appends, so the lists of several runs stand one behind the other; without a run
    // the text is empty.
    std::string Refs() const { return Read("editor/refs.txt"); }
};

TEST_F(OrvNXRenameToolsNXEditTest, CopiesEveryPartAndCallsTheEditorOnceForAll)
{
    InstallRecordingEditor(0);
    OrvTmpDir target("target", mDir, 0);
    ASSERT_EQ(target.Create(), 0);
    OrvNXRenameTools::SingleClone(mDir + "/A.prt", {{mDir + "/A.prt", "A2.prt"}, {mDir + "/B.prt", "B2.prt"}}, &target,
                                  nullptr, 1);

    // C.prt has no mapping and x.jt no user, yet both are copied under their old names.
    for (const char* name : {"A2.prt", "B2.prt", "C.prt", "x.jt"})
        EXPECT_TRUE(Exists(std::string("target/") + name)) << name;
    EXPECT_FALSE(Exists("target/X.PRT"));
    EXPECT_FALSE(Exists("target/A.prt"));
    const std::vector<std::string> calls = EditorCalls();
    ASSERT_EQ(calls.size(), 1u);
    // Started in the folder of the copies, with the three list files as arguments.
    EXPECT_NE(calls[0].find("|-edit A2.prt.infiles.txt A2.prt.fileref.txt A2.prt.specref.txt"), std::string::npos)
        << calls[0];
    // C.prt keeps its name and is not listed. A second run would have appended its list here.
    EXPECT_EQ(Refs(), "A.prt==>A2.prt\nB.prt==>B2.prt\n");
    // The list files and whatever the editor left beside the copies are gone.
    EXPECT_FALSE(Exists("target/A2.prt.infiles.txt"));
    EXPECT_NE(FileLog().find("Renaming/moving A.prt"), std::string::npos);
    EXPECT_EQ(Count("[OMIT-IN-DIFF] Into "), 1);
    // No clone log with this method.
    EXPECT_EQ(FileLog().find("[CLONELOG]"), std::string::npos);
}

TEST_F(OrvNXRenameToolsNXEditTest, WithTheEditorStandInTheCopiesReferenceTheNewNames)
{
    UseEditorStandIn();
    // Replaces the part from SetUp to add a reference to a JT, which the clone renames to y.jt.
    WritePart("A.prt", {"B.prt", "C.prt", "x.jt"});
    OrvTmpDir target("target", mDir, 0);
    ASSERT_EQ(target.Create(), 0);
    OrvNXRenameTools::SingleClone(mDir + "/A.prt",
                                  {{mDir + "/A.prt", "A2.prt"}, {mDir + "/B.prt", "B2.prt"}, {mDir + "/x.jt", "y.jt"}},
                                  &target, nullptr, 1);
    const std::string a2 = Read("target/A2.prt");
    EXPECT_NE(a2.find("|B2.prt|"), std::string::npos) << a2;
    EXPECT_NE(a2.find("|C.prt|"), std::string::npos) << a2;
    EXPECT_NE(a2.find("|y.jt|"), std::string::npos) << a2;
    // B uses just C.prt, which keeps its name, so its copy must come out with the same content.
    EXPECT_EQ(Read("target/B2.prt"), Read("B.prt"));
    // The originals are untouched.
    EXPECT_NE(Read("A.prt").find("|B.prt|"), std::string::npos);
}

TEST_F(OrvNXRenameToolsNXEditTest, OneEditorRunPerPartOnRequest)
{
    InstallRecordingEditor(0);
    SetTestSwitch("ProcessSingleNXEdits");
    OrvTmpDir target("target", mDir, 0);
    ASSERT_EQ(target.Create(), 0);
    OrvNXRenameTools::SingleClone(mDir + "/A.prt", {{mDir + "/A.prt", "A2.prt"}}, &target, nullptr, 1);
    // A, B and C get one run each, although A alone is renamed.
    EXPECT_EQ(EditorCalls().size(), 3u);
}

TEST_F(OrvNXRenameToolsNXEditTest, SimulationMappingsDoNotReachTheEditorOfAPartRoot)
{
    InstallRecordingEditor(0);
    // The call takes null-terminated arrays of writable text, paired by position: A.prt goes with
    // A2.prt and m.sim with n.sim.
    char a[] = "A.prt", a2[] = "A2.prt", sim[] = "/k/KIN/m.sim", sim2[] = "n.sim";
    std::string aPath = mDir + "/" + a;
    char* sources[] = {aPath.data(), sim, nullptr};
    char* targets[] = {a2, sim2, nullptr};
    std::filesystem::create_directories(mDir + "/out");
    OrvNXRenameTools::RenameByNXEdit(aPath, sources, targets, mDir + "/out", nullptr);
    EXPECT_EQ(Refs(), "A.prt==>A2.prt\n");
}

TEST_F(OrvNXRenameToolsNXEditTest, AFailingEditorEndsTheRunWithAdvice)
{
    InstallRecordingEditor(1);
    OrvTmpDir target("target", mDir, 0);
    ASSERT_EQ(target.Create(), 0);
    try
    {
        OrvNXRenameTools::SingleClone(mDir + "/A.prt", {{mDir + "/A.prt", "A2.prt"}}, &target, nullptr, 1);
        ADD_FAILURE() << "no abort";
    }
    catch (const OrvError& error)
    {
        EXPECT_NE(error.GetMessage().find("consider to use the classic UF_Clone by setting "
                                          "-QuorelRenameMethod=UF_Clone"),
                  std::string::npos);
    }
    EXPECT_EQ(OrvQuorel::GetErrorCode(), 272);
    // The log shows the script's exit code 1 itself; a raw wait status would read 256.
    EXPECT_NE(FileLog().find("System call fails with return code >1<"), std::string::npos);
}

TEST_F(OrvNXRenameToolsNXEditTest, TheEditorDriverWritesItsListsAndRestoresAFailedFile)
{
    InstallRecordingEditor(1);
    OrvNXKinematics* kinematics = Kinematics("KIN", {});
    kinematics->SetRenameScheme("KIN", "NEWKIN");
    OrvNXEditRefs editor;
    editor.SetKinematics(kinematics);
    editor.AddFileRefMapping("x.jt", "y.jt");
    editor.AddFileRefMapping("KIN_m.sim", "NEWKIN_m.sim");
    // This replaces the first mapping of x.jt, so z.jt is the name that reaches the list.
    editor.AddFileRefMapping("x.jt", "z.jt");
    EXPECT_NE(FileLog().find("Resetting file mapping for >x.jt< (from >y.jt< to >z.jt<"), std::string::npos);
    const std::string before = Read("B.prt");
    editor.Process(mDir + "/B.prt");
    // The list is in name order, not in the order of adding: the upper-case K sorts before x. A JT
    // is listed in the form of a part name, so x.jt becomes x_jt.prt.
    EXPECT_EQ(Refs(), "KIN_m.sim==>NEWKIN_m.sim\nx_jt.prt==>z_jt.prt\n");
    EXPECT_EQ(editor.GetStatus(), ORV_NXEDITREFS_FAILURE);
    EXPECT_EQ(Read("B.prt"), before);
    EXPECT_FALSE(Exists("B.prt.bck"));
    EXPECT_FALSE(Exists("B.prt.fileref.txt"));
    EXPECT_NE(FileLog().find("Restoring backup >" + mDir + "/B.prt.bck<"), std::string::npos);
    // The ".specref.txt" list names the folder of each file, for a simulation its renamed kinematics.
    const std::string log = FileLog();
    EXPECT_NE(log.find("[FILE_SPEC_MAPPING]  KIN_m.sim==>" + mDir + "/NEWKIN"), std::string::npos) << log;
    // The line break ends the match right after the folder, so a JT listed below NEWKIN would not
    // pass.
    EXPECT_NE(log.find("[FILE_SPEC_MAPPING]  x_jt.prt==>" + mDir + "\n"), std::string::npos);
    // The failure holds for the object: the next file's cycle skips the editor
    // and puts back its untouched file from the fresh backup.
    const std::string untouched = Read("C.prt");
    editor.Process(mDir + "/C.prt");
    EXPECT_EQ(EditorCalls().size(), 1u);
    EXPECT_EQ(editor.GetStatus(), ORV_NXEDITREFS_FAILURE);
    EXPECT_EQ(Read("C.prt"), untouched);
    EXPECT_FALSE(Exists("C.prt.bck"));
    EXPECT_NE(FileLog().find("Restoring backup >" + mDir + "/C.prt.bck<"), std::string::npos);
    EXPECT_NE(FileLog().find("Overwritting current executable >"), std::string::npos);
}

// Calls the driver's steps by hand, in the order executable, input file, Setup, Run, Finalize, so
// that a fault can be planted in Setup alone. Without a backup the editor must not touch the part,
// since nothing could restore it.
TEST_F(OrvNXRenameToolsNXEditTest, ABackupThatCannotBeMadeLeavesThePartAsItIs)
{
    InstallRecordingEditor(0);
    OrvNXEditRefs editor;
    editor.AddFileRefMapping("C.prt", "C2.prt");
    editor.SetExecutableFromOpts();
    editor.SetInFile(mDir + "/B.prt");
    const std::string before = Read("B.prt");
    // The fault is taken back right after Setup, so Run and Finalize meet just the failure status
    // that Setup left.
    OrvSystemFault::FailCall(1);
    editor.Setup();
    OrvSystemFault::FailCall(0);
    EXPECT_EQ(editor.GetStatus(), ORV_NXEDITREFS_FAILURE);
    EXPECT_FALSE(Exists("B.prt.bck"));
    editor.Run();
    editor.Finalize();
    EXPECT_EQ(Read("B.prt"), before);
    EXPECT_TRUE(EditorCalls().empty());
    EXPECT_NE(FileLog().find("cannot create backup file >" + mDir + "/B.prt.bck<, skip the handling"),
              std::string::npos);
    // The restore is tried as after any failure; copying nothing replaces nothing.
    EXPECT_NE(FileLog().find("Restoring backup >" + mDir + "/B.prt.bck<"), std::string::npos);
}

TEST_F(OrvNXRenameToolsNXEditTest, AnEmptyMappingIsNothingToEdit)
{
    InstallRecordingEditor(0);
    OrvNXEditRefs editor;
    const std::string before = Read("B.prt");
    editor.Process(mDir + "/B.prt");
    // Having nothing to rename counts as success, not as failure.
    EXPECT_EQ(editor.GetStatus(), ORV_NXEDITREFS_SUCCESS);
    EXPECT_TRUE(EditorCalls().empty());
    EXPECT_EQ(Read("B.prt"), before);
    for (const char* left : {"B.prt.bck", "B.prt.infiles.txt", "B.prt.fileref.txt", "B.prt.specref.txt"})
        EXPECT_FALSE(Exists(left)) << left;
    EXPECT_NE(FileLog().find("No need to call NXEditRefs with an empty reference mapping"), std::string::npos);
}

TEST_F(OrvNXRenameToolsNXEditTest, NamesThatWouldBreakTheEditorsListsAreRefused)
{
    // A list line reads old==>new. The old name a==>b.prt would give a==>b.prt==>x.prt, which can
    // be split in two places, and a line break would start another line. The old name, the new
    // name and the input file are each checked on entry.
    for (const char* name : {"a==>b.prt", "a\"b.prt", "a\nb.prt", "a\rb.prt"})
    {
        SCOPED_TRACE(name);
        OrvNXEditRefs editor;
        EXPECT_ABORT(editor.AddFileRefMapping(name, "x.prt"), "for the reference editor");
        EXPECT_ABORT(editor.AddFileRefMapping("x.prt", name), "for the reference editor");
        EXPECT_ABORT(editor.SetInFile(mDir + "/" + name), "for the reference editor");
    }
}

TEST_F(OrvNXRenameToolsNXEditTest, BothEditorPathOptionsAreRefused)
{
    InstallRecordingEditor(0);
    // Installing the script has already set the absolute path; with the relative one added, the
    // driver aborts instead of preferring either.
    SetOption("QuorelNXEditRefsRelPath", "editor/part_file_reference_editor");
    OrvNXEditRefs editor;
    EXPECT_ABORT(editor.SetExecutableFromOpts(), "Please do *NOT* specify options -QuorelNXEditRefsRelPath and -");
}

} // namespace
