#include "base/system/OrvRelocator.h"

#include "OrvFileTestSupport.h"
#include "base/system/OrvSystemFault.h"
#include "tests/support/OrvSystemTestState.h"

#include <sys/stat.h>

#include <string>

namespace
{
using orvtest::FileToolsTest;

class OrvRelocatorTest : public FileToolsTest
{
protected:
    void SetUp() override
    {
        FileToolsTest::SetUp();
        Write(Path("in/asm.prt"), "assembly");
        Write(Path("in/x.log"), "old log");
        Write(Path("in/sub/child.prt"), "child");
        ::mkdir(Path("work").c_str(), 0755);
        mOptions->SetString("InFile", Path("in/asm.prt"));
        mOptions->SetString("OutFile", Path("in/out.qln"));
        mOptions->SetString("OtherFile", Path("in2/keep.txt"));
        mOptions->SetString("QuorelWorkLocallyIn", Path("work"));
    }

    // What the driver hands over: the options of the moment and their rewrite.
    OrvRelocator::Settings Given() const
    {
        return {mOptions->Get("QuorelWorkLocally"),
                mOptions->Get("QuorelWorkLocallyIn"),
                mOptions->Get("InFile"),
                &OrvHooks::ReplaceOptionValues,
                {}};
    }
};

TEST_F(OrvRelocatorTest, NoRelocation)
{
    mOptions->SetString("QuorelWorkLocally", "No");
    {
        OrvRelocator relocator(Given());
        EXPECT_EQ(relocator.IsActive(), 0);
        EXPECT_EQ(relocator.GetDirectory(), "<UNSET WORK DIR>");
    }
    mOptions->SetString("QuorelWorkLocally", "Smart");
    OrvRelocator relocator(Given());
    EXPECT_EQ(relocator.IsActive(), 0);
    EXPECT_TRUE(
        Logged("OrvRelocator: input directory >" + Path("in") + "< appears to be 'local', no need for relocation"));
    EXPECT_TRUE(OrvFolderTools::ScanDir(Path("work"), "*", 0, 0, nullptr).empty());
}

TEST_F(OrvRelocatorTest, RoundTripBringsEveryResultHome)
{
    mOptions->SetString("QuorelWorkLocally", "Always");
    std::string work;
    {
        OrvRelocator relocator(Given());
        ASSERT_EQ(relocator.IsActive(), 1);
        work = relocator.GetDirectory();
        EXPECT_TRUE(OrvFolderTools::IsSubPath(Path("work"), work));
        EXPECT_EQ(mOptions->Get("InFile"), work + "/asm.prt");
        EXPECT_EQ(mOptions->Get("OutFile"), work + "/out.qln");
        EXPECT_EQ(Read(work + "/asm.prt"), "assembly");
        EXPECT_FALSE(Exists(work + "/x.log"));
        EXPECT_FALSE(Exists(work + "/sub"));

        // What the run in the copy produces, in the folder and below it.
        Write(work + "/asm.prt", "updated");
        Write(work + "/out.qln", "result");
        Write(work + "/run.log", "new log");
        Write(work + "/report/stats.txt", "stats");
    }
    EXPECT_EQ(mOptions->Get("InFile"), Path("in/asm.prt"));
    EXPECT_EQ(mOptions->Get("OtherFile"), Path("in2/keep.txt"));
    EXPECT_EQ(Read(Path("in/asm.prt")), "updated");
    EXPECT_EQ(Read(Path("in/out.qln")), "result");
    EXPECT_EQ(Read(Path("in/run.log")), "new log");
    EXPECT_EQ(Read(Path("in/report/stats.txt")), "stats");
    EXPECT_EQ(Read(Path("in/sub/child.prt")), "child");
    EXPECT_FALSE(Exists(work));
}

// The results go in the way a save puts a part: a replaced file keeps its
// mode; a copy the work left as it was replaces nothing, however the file it
// came from changed meanwhile; a place this user may not write stops all of
// them, and they wait in a kept folder.
TEST_F(OrvRelocatorTest, ResultsGoInTogetherTheWayASaveDoes)
{
    mOptions->SetString("QuorelWorkLocally", "Always");
    Write(Path("in/console.txt"), "first line\n");
    ::chmod(Path("in/asm.prt").c_str(), 0640);
    {
        OrvRelocator relocator(Given());
        ASSERT_EQ(relocator.IsActive(), 1);
        const std::string work = relocator.GetDirectory();
        Write(work + "/asm.prt", "updated");
        ::chmod((work + "/asm.prt").c_str(), 0600);
        Write(Path("in/console.txt"), "first line\nlast line\n");
    }
    EXPECT_EQ(Read(Path("in/asm.prt")), "updated");
    struct stat st;
    ASSERT_EQ(::stat(Path("in/asm.prt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(Read(Path("in/console.txt")), "first line\nlast line\n");
    EXPECT_TRUE(mHooks->SevereWarnings().empty());

    ::chmod(Path("in/asm.prt").c_str(), 0444);
    std::string work;
    {
        OrvRelocator relocator(Given());
        ASSERT_EQ(relocator.IsActive(), 1);
        work = relocator.GetDirectory();
        Write(work + "/asm.prt", "again");
        Write(work + "/out.qln", "result");
    }
    EXPECT_EQ(Read(Path("in/asm.prt")), "updated");
    EXPECT_FALSE(Exists(Path("in/out.qln")));
    EXPECT_TRUE(Logged("Cannot put >" + Path("in") + "/asm.prt< in place, the file is read-only"));
    EXPECT_TRUE(Logged("OrvRelocator - not every result came back to >" + Path("in") + "<"));
    EXPECT_EQ(Read(work + "_kept/asm.prt"), "again");
    EXPECT_EQ(Read(work + "_kept/out.qln"), "result");
    ::chmod(Path("in/asm.prt").c_str(), 0644);
}

// A call that fails before the first result goes in leaves every place as it
// was, and the results go with the working directory, as the next run
// removes them after a kill at that point: nothing waits in a kept folder.
TEST_F(OrvRelocatorTest, CallFailingBeforeTheFirstResultGoesInKeepsNoResult)
{
    mOptions->SetString("QuorelWorkLocally", "Always");
    for (const char* call : {"place-stage", "place-move"})
    {
        SCOPED_TRACE(call);
        std::string work;
        {
            OrvRelocator relocator(Given());
            ASSERT_EQ(relocator.IsActive(), 1);
            work = relocator.GetDirectory();
            Write(work + "/asm.prt", "again");
            Write(work + "/out.qln", "result");
            OrvSystemFault::FailNamedCall(call, 1);
        }
        OrvSystemTestState::ResetSystemFault();
        EXPECT_EQ(Read(Path("in/asm.prt")), "assembly");
        EXPECT_FALSE(Exists(Path("in/out.qln")));
        EXPECT_TRUE(Logged("none of the results of the local work went in, their places are as they were"));
        EXPECT_FALSE(Exists(work + "_kept"));
        EXPECT_FALSE(Exists(work));
    }
}

TEST_F(OrvRelocatorTest, MissingParentFallsBackToTheTempFolder)
{
    mOptions->SetString("QuorelWorkLocally", "Always");
    mOptions->SetString("QuorelWorkLocallyIn", Path("nowhere"));
    std::string work;
    {
        OrvRelocator relocator(Given());
        EXPECT_EQ(relocator.IsActive(), 1);
        work = relocator.GetDirectory();
        EXPECT_TRUE(Logged("Option WorkLocallyIn = >" + Path("nowhere") + "< does not point to a valid directory"));
    }
    EXPECT_FALSE(Exists(work));
    EXPECT_EQ(Read(Path("in/asm.prt")), "assembly");
}
} // namespace
