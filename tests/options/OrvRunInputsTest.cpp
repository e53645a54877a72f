#include "options/OrvRunInputs.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "base/system/OrvFolderTools.h"
#include "tests/common/ExpectAbort.h"
#include "tests/common/HookOptions.h"
#include "tests/common/LogCapture.h"
#include "tests/common/TempDir.h"
#include "tests/support/OrvOptionsTestState.h"

namespace
{
class OrvRunInputsTest : public ::testing::Test
{
protected:
    void SetUp() override { OrvOptionsTestState::ResetRunInputs(); }
    void TearDown() override { OrvOptionsTestState::ResetRunInputs(); }

    // An edit after the settle ends the run: its lines go here, and no
    // error file into the current folder.
    LogCapture mLog;
    TempDir mDir;
};
} // namespace

TEST_F(OrvRunInputsTest, PathsAndTheirFolders)
{
    std::filesystem::create_directories(mDir / "in");
    struct Case
    {
        std::string inFile;
        std::string outFile;
        std::string inFileDir;
        std::string outFileDir;
    };
    const std::string cwd = OrvFolderTools::GetCurrentDir() + "/";
    const Case cases[] = {
        // The output keeps the spelling it was given; its folder is normalized.
        {mDir / "in/asm.prt", "out\\result.qln", mDir / "in/", "out/"},
        // A folder as input is its own folder; a bare name lies in the current one.
        {mDir / "in", "result.qln", mDir / "in/", cwd},
        {"bare.prt", "bare.qln", cwd, cwd},
        // Nothing stored yet reads as a bare name.
        {"", "", cwd, cwd},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.inFile);
        OrvRunInputs::Edit().inFile = c.inFile;
        OrvRunInputs::Edit().outFile = c.outFile;
        EXPECT_EQ(OrvRunInputs::InFile(), c.inFile);
        EXPECT_EQ(OrvRunInputs::OutFile(), c.outFile);
        EXPECT_EQ(OrvRunInputs::InFileDir(), c.inFileDir);
        EXPECT_EQ(OrvRunInputs::OutFileDir(), c.outFileDir);
    }
}

TEST_F(OrvRunInputsTest, WorkingFolders)
{
    const std::string base = mDir / "base";
    const std::string work = mDir / "base/run1";
    std::filesystem::create_directories(work + "/sub");
    // Unset folders hold nothing.
    EXPECT_FALSE(OrvRunInputs::IsInWorkingDirs(work + "/a.prt"));
    EXPECT_FALSE(OrvRunInputs::IsInWorkingDirs("a.prt"));

    OrvRunInputs::Edit().workingDir = work;
    OrvRunInputs::Edit().workingBaseDir = base;
    EXPECT_EQ(OrvRunInputs::WorkingDir(), work);
    EXPECT_EQ(OrvRunInputs::WorkingBaseDir(), base);

    struct Case
    {
        std::string path;
        bool inDir;
        bool inSubDir;
        bool inBaseDir;
    };
    const Case cases[] = {
        {work + "/a.prt", true, false, false},
        {work, true, false, false},
        {work + "/sub/../a.prt", true, false, false},
        {work + "/sub/a.prt", false, true, false},
        {work + "/sub/deeper/a.prt", false, true, false},
        {base + "/a.prt", false, false, true},
        // Only under a folder at a delimiter counts, and case matters.
        {mDir / "base/run10/a.prt", false, false, false},
        {mDir / "base/RUN1/a.prt", false, false, false},
        {mDir / "a.prt", false, false, false},
        {work + "/../../a.prt", false, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(OrvRunInputs::IsInWorkingDir(c.path), c.inDir);
        EXPECT_EQ(OrvRunInputs::IsInWorkingSubDir(c.path), c.inSubDir);
        EXPECT_EQ(OrvRunInputs::IsInWorkingDirOrSubDir(c.path), c.inDir || c.inSubDir);
        EXPECT_EQ(OrvRunInputs::IsInWorkingBaseDir(c.path), c.inBaseDir);
        EXPECT_EQ(OrvRunInputs::IsInWorkingDirs(c.path), c.inDir || c.inSubDir || c.inBaseDir);
    }
}

// The inputs are read from the value alone: options changed after the
// driver stored them do not reach the run.
TEST_F(OrvRunInputsTest, OptionsChangedLaterDoNotReachTheInputs)
{
    HookOptions options;
    OrvRunInputs::Edit().inFile = mDir / "a.qln";
    OrvRunInputs::Edit().outFile = "a_out.qln";
    OrvRunInputs::Edit().subProcLevel = 1;
    OrvRunInputs::Edit().subProcMode = 5;
    options.Set("InFile", mDir / "b.qln");
    options.Set("OutFile", "b_out.qln");
    options.Set("QuorelSubProcLevel", "2");
    options.Set("QuorelSubProcMode", "7");
    EXPECT_EQ(OrvRunInputs::InFile(), mDir / "a.qln");
    EXPECT_EQ(OrvRunInputs::OutFile(), "a_out.qln");
    EXPECT_EQ(OrvRunInputs::SubProcLevel(), 1);
    EXPECT_EQ(OrvRunInputs::SubProcMode(), 5);
}

TEST_F(OrvRunInputsTest, SettledInputsAreFrozen)
{
    OrvRunInputs::Value& inputs = OrvRunInputs::Edit();
    inputs.inFile = mDir / "a.qln";
    inputs.forward = false;
    inputs.reverse = true;
    inputs.custMode = 6;
    inputs.qlnMode = 4;
    inputs.workingDir = mDir.Path();
    EXPECT_FALSE(OrvRunInputs::IsSettled());
    OrvRunInputs::Settle();
    EXPECT_TRUE(OrvRunInputs::IsSettled());

    EXPECT_ABORT(OrvRunInputs::Edit().inFile = "other.qln",
                 "Internal error in OrvRunInputs::Edit, the run's inputs are settled");
    EXPECT_ABORT(OrvRunInputs::Edit().qlnMode = 1, "the run's inputs are settled");
    EXPECT_EQ(OrvRunInputs::InFile(), mDir / "a.qln");
    EXPECT_FALSE(OrvRunInputs::IsForward());
    EXPECT_TRUE(OrvRunInputs::IsReverse());
    EXPECT_EQ(OrvRunInputs::CustMode(), 6);
    EXPECT_EQ(OrvRunInputs::QlnMode(), 4);
    EXPECT_EQ(OrvRunInputs::WorkingDir(), mDir.Path());

    // A reset starts a fresh run: nothing settled, nothing stored.
    OrvOptionsTestState::ResetRunInputs();
    EXPECT_FALSE(OrvRunInputs::IsSettled());
    EXPECT_EQ(OrvRunInputs::InFile(), "");
    EXPECT_TRUE(OrvRunInputs::IsForward());
}
