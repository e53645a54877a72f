// Design tables, kinematics archives and file casing around a rename.

#include "tests/nxtools/OrvNXRenameToolsTestSupport.h"
#include "tests/support/OrvAsmTestState.h"
#include "base/log/OrvQuorel.h"
#include "base/system/OrvSystemFault.h"

namespace
{

using OrvNXRenameToolsFilesTest = OrvNXRenameToolsTest;

TEST_F(OrvNXRenameToolsFilesTest, DesignTablesThatExchangeNamesExchangeContents)
{
    WriteText("T1.xls", "one\n");
    WriteText("T2.xls", "two\n");
    WriteText("T3.xls", "three\n");
    // T1 and T2 take each other's names, so copying one straight over the other would lose a
    // table. T3 goes to the free name T4.xls.
    Node(new AsmNode(mDir + "/T1.xls", 0), "T2.xls");
    Node(new AsmNode(mDir + "/T2.xls", 0), "T1.xls");
    Node(new AsmNode(mDir + "/T3.xls", 0), "T4.xls");
    ::chmod((mDir + "/T3.xls").c_str(), 0640);

    // A copy that fails leaves every table as it was, none half exchanged.
    OrvSystemFault::FailNamedCall("mkstemp", 2);
    EXPECT_ABORT(OrvNXRenameTools::RenameDTs(g_MasterAsmStruct), "Cannot put the renamed design tables in place");
    OrvSystemFault::FailCall(0);
    EXPECT_EQ(OrvQuorel::GetErrorCode(), 240);
    EXPECT_EQ(Read("T1.xls"), "one\n");
    EXPECT_EQ(Read("T2.xls"), "two\n");
    // The plain rename is held back as well when the exchange fails.
    EXPECT_FALSE(Exists("T4.xls"));

    const OrvNXRenameTools::NameMap map = OrvNXRenameTools::RenameDTs(g_MasterAsmStruct);
    // Each half of the exchange counts as a pair of its own, which makes three with T3.xls.
    EXPECT_EQ(map.size(), 3u);
    EXPECT_EQ(Read("T1.xls"), "two\n");
    EXPECT_EQ(Read("T2.xls"), "one\n");
    // A plain rename is a copy: the old table stays, and the new one takes its mode.
    EXPECT_EQ(Read("T4.xls"), "three\n");
    EXPECT_EQ(Read("T3.xls"), "three\n");
    struct stat st;
    ASSERT_EQ(::stat((mDir + "/T4.xls").c_str(), &st), 0);
    // The mask drops the file type from st_mode and leaves the permission bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    OrvAsmTestState::ResetStruct(g_MasterAsmStruct);
    ClearLogs();
    EXPECT_TRUE(OrvNXRenameTools::RenameDTs(g_MasterAsmStruct).empty());
    EXPECT_NE(FileLog().find("...is unemployed (empty src/tgt map)"), std::string::npos);
}

TEST_F(OrvNXRenameToolsFilesTest, FilesThatKeepTheirNamesGetTheExpectedCase)
{
    WriteText("ABC.prt", "x\n");
    WriteText("OLD.prt", "y\n");
    Part("abc.prt");
    Part("old.prt", "new.prt"); // renamed: never case-renamed here
    SetTestSwitch("DontAdjustCasing");
    // With the switch set the call must change nothing, so ABC.prt keeps its casing until the
    // switch is cleared.
    OrvNXRenameTools::AdjustCasing();
    EXPECT_TRUE(Exists("ABC.prt"));
    SetTestSwitch("");
    OrvNXRenameTools::AdjustCasing();
    EXPECT_TRUE(Exists("abc.prt"));
    // The former spelling must be gone, as this is a rename and not a copy. The check needs a file
    // system that tells upper from lower case.
    EXPECT_FALSE(Exists("ABC.prt"));
    EXPECT_TRUE(Exists("OLD.prt"));
    EXPECT_NE(FileLog().find("'Case-renaming' the physical file >ABC.prt< to >abc.prt<"), std::string::npos);
}

TEST_F(OrvNXRenameToolsFilesTest, ArchivesOfAChainMoveInAnOrderThatLosesNone)
{
    WriteText("A.zip", "archive A\n");
    WriteText("B.zip", "archive B\n");
    OrvNXKinematics* a = Kinematics("A", {});
    OrvNXKinematics* b = Kinematics("B", {});
    KinArchive(a, "B.zip");
    KinArchive(b, "C.zip");
    // B.zip has to move to C.zip first. If A.zip went first, it would overwrite archive B before
    // that was moved.
    OrvNXRenameTools::RenameKinZips(g_MasterAsmStruct);
    EXPECT_EQ(Count("Found a rename 'carrousel', first rename >B.zip< to >C.zip<"), 1);
    EXPECT_EQ(Read("C.zip"), "archive B\n");
    EXPECT_EQ(Read("B.zip"), "archive A\n");
    EXPECT_FALSE(Exists("A.zip"));
}

TEST_F(OrvNXRenameToolsFilesTest, ArchivesThatExchangeNamesLoseNone)
{
    WriteText("A.zip", "archive A\n");
    WriteText("B.zip", "archive B\n");
    KinArchive(Kinematics("A", {}), "B.zip");
    KinArchive(Kinematics("B", {}), "A.zip");
    // In a closed exchange no order of moves works, as each target is still occupied. One archive
    // has to be set aside for a while, and nothing of that may remain.
    OrvNXRenameTools::RenameKinZips(g_MasterAsmStruct);
    EXPECT_EQ(Read("A.zip"), "archive B\n");
    EXPECT_EQ(Read("B.zip"), "archive A\n");
    EXPECT_EQ(CountEntries("tmp_kin_zip_cycle"), 0);
}

TEST_F(OrvNXRenameToolsFilesTest, RetiredAndTraceHelpers)
{
    EXPECT_ABORT(OrvNXRenameTools::RenameZippies(g_MasterAsmStruct), "No longer use me!");
    // The path up to and including the numbered subassy_ folder becomes <subdir>, while a path
    // without such a folder stays whole.
    EXPECT_EQ(OrvNXRenameTools::RootLabel("/w/subassy_0003/top.prt"), "<subdir>/top.prt");
    EXPECT_EQ(OrvNXRenameTools::RootLabel("/w/top.prt"), "/w/top.prt");
    // A backslash counts as a separator too, so ..\b.prt is no plain file name on any platform.
    for (const char* name : {"", ".", "..", "a/b.prt", "..\\b.prt"})
        EXPECT_FALSE(OrvNXRenameTools::IsLeafName(name)) << name;
    // Two dots are refused only as the whole name or as a folder step, not inside a file name.
    EXPECT_TRUE(OrvNXRenameTools::IsLeafName("b..prt"));
}

} // namespace
