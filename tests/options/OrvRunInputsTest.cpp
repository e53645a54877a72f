#include "options/OrvRunInputs.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "base/strings/OrvHooks.h"
#include "base/system/OrvFolderTools.h"
#include "tests/common/HookOptions.h"
#include "tests/common/RunStateHooks.h"
#include "tests/common/TempDir.h"
#include "tests/support/OrvOptionsTestState.h"

namespace
{
class OrvRunInputsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mSaved = OrvHooks::Installed();
        TestRunState::Reset();
        TestRunState::Install();
        OrvOptionsTestState::ResetRunInputs();
    }
    void TearDown() override
    {
        OrvOptionsTestState::ResetRunInputs();
        TestRunState::Reset();
        OrvHooks::Installed() = mSaved;
    }

    HookOptions mOptions;
    TempDir mDir;
    OrvHooks::Table mSaved;
};
} // namespace

TEST_F(OrvRunInputsTest, PathsAndFoldersFollowTheOptions)
{
    std::filesystem::create_directories(mDir / "in");
    mOptions.Set("InFile", mDir / "in/asm.prt");
    mOptions.Set("OutFile", "out\\result.qln");
    EXPECT_EQ(OrvRunInputs::InFile(), mDir / "in/asm.prt");
    EXPECT_EQ(OrvRunInputs::InFileDir(), mDir / "in/");
    // The output keeps the spelling it was given; its folder is normalized.
    EXPECT_EQ(OrvRunInputs::OutFile(), "out\\result.qln");
    EXPECT_EQ(OrvRunInputs::OutFileDir(), "out/");

    // A folder as input is its own folder; a bare name lies in the current one.
    mOptions.Set("InFile", mDir / "in");
    EXPECT_EQ(OrvRunInputs::InFileDir(), mDir / "in/");
    mOptions.Set("InFile", "bare.prt");
    mOptions.Set("OutFile", "bare.qln");
    EXPECT_EQ(OrvRunInputs::InFileDir(), OrvFolderTools::GetCurrentDir() + "/");
    EXPECT_EQ(OrvRunInputs::OutFileDir(), OrvFolderTools::GetCurrentDir() + "/");
}

TEST_F(OrvRunInputsTest, WorkingFolders)
{
    const std::string base = mDir / "base";
    const std::string work = mDir / "base/run1";
    std::filesystem::create_directories(work + "/sub");
    // Unset folders hold nothing.
    EXPECT_FALSE(OrvRunInputs::IsInWorkingDirs(work + "/a.prt"));
    EXPECT_FALSE(OrvRunInputs::IsInWorkingDirs("a.prt"));

    TestRunState::SetWorkingDir(work);
    OrvRunInputs::SetWorkingBaseDir(base);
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

TEST_F(OrvRunInputsTest, DirectionsModeAndSubProcesses)
{
    TestRunState::SetCustMode(6);
    EXPECT_TRUE(OrvRunInputs::IsForward());
    EXPECT_FALSE(OrvRunInputs::IsReverse());
    EXPECT_EQ(OrvRunInputs::CustMode(), 6);
    TestRunState::SetDirections(false, true);
    EXPECT_FALSE(OrvRunInputs::IsForward());
    EXPECT_TRUE(OrvRunInputs::IsReverse());

    EXPECT_EQ(OrvRunInputs::SubProcLevel(), 0);
    EXPECT_EQ(OrvRunInputs::SubProcMode(), OrvRunInputs::kMainSubProcMode);
    // Set, the mode is taken as given, also the 0 that is the option's default.
    mOptions.Set("QuorelSubProcMode", "0");
    EXPECT_EQ(OrvRunInputs::SubProcMode(), 0);
    mOptions.Set("QuorelSubProcMode", "5");
    mOptions.Set("QuorelSubProcLevel", "2");
    EXPECT_EQ(OrvRunInputs::SubProcMode(), 5);
    EXPECT_EQ(OrvRunInputs::SubProcLevel(), 2);
}
