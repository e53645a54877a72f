// One piece as a child of the program: its label, input, verdict, clean-up
// and the switches that stop a run of pieces.
#include <filesystem>
#include <string>

#include "run/OrvRunState.h"
#include "base/log/OrvQuorel.h"
#include "base/system/OrvConfig.h"
#include "base/system/OrvRunMadeFiles.h"
#include "run/OrvSubAssManager.h"
#include "tests/asm/AsmTestSupport.h"
#include "tests/common/ExpectAbort.h"
#include "tests/common/TempDir.h"
#include "tests/run/FakeChild.h"
#include "tests/support/OrvLogTestState.h"
#include "tests/support/OrvRunTestState.h"
#include "tests/support/OrvSystemTestState.h"

namespace fs = std::filesystem;

namespace
{

// Runs a single piece against a fake child script. The resets clear state that would otherwise
// carry over from one test to the next. Two folders keep the sides apart: mDir is the run's
// working directory and mChildDir takes what the script leaves behind, so StrayFiles() does not
// count the child's own traces.
class OrvSubAssPieceTest : public AsmTest
{
protected:
    void SetUp() override
    {
        AsmTest::SetUp();
        OrvLogTestState::ResetQuorel();
        OrvRunTestState::ResetRunState();
        OrvRunTestState::ResetSubAssManager();
        OrvSystemTestState::ResetRunMadeFiles();
        OrvRunState::SetWorkingDir(mDir.Path());
        // The input lies in the working directory itself, which is why StrayFiles() has to leave
        // out in.qln by name.
        SetOption("InFile", mDir.Write("in.qln", "qln\n"));
    }
    void TearDown() override
    {
        OrvConfig::GetInstance().Add("ORV_EXECUTABLE", "");
        // The run folder goes while the manager still has its state; the resets follow.
        OrvSubAssManager::RemoveRunFolder();
        OrvLogTestState::ResetQuorel();
        OrvRunTestState::ResetRunState();
        OrvRunTestState::ResetSubAssManager();
        OrvSystemTestState::ResetRunMadeFiles();
        AsmTest::TearDown();
    }
    // The product-creation piece: one child without a node.
    int RunProductCreation()
    {
        OrvSubAssManager::SetSubAssMode(SUBASS_MODE_PRODUCT_CREATION);
        // Starts at -1, so that the 0 expected below shows that Process() has written it.
        int proceed = -1;
        const int result = OrvSubAssManager::Process(&proceed, 1);
        EXPECT_EQ(proceed, 0);
        return result;
    }
    // A started fake child leaves args.txt, which stays until a test removes it.
    bool ChildRan() const { return fs::exists(mChildDir.Path() + "/args.txt"); }
    // Files of the working directory other than the run's input.
    int StrayFiles() const
    {
        // Looks at the top level and skips directories, so a subfolder still standing does not
        // count as a leftover.
        int count = 0;
        for (const auto& entry : fs::directory_iterator(mDir.Path()))
            if (entry.path().filename() != "in.qln" && !entry.is_directory())
                ++count;
        return count;
    }

    TempDir mDir;
    TempDir mChildDir;
};

// The script gets the option file as $1, cuts the path out of its -InFile= line and copies that
// file to input-seen. This works only while the input copy exists, so input-seen proves that it
// was there during the child's run and StrayFiles() that it went afterwards.
TEST_F(OrvSubAssPieceTest, ChildWithoutNodeReadsACopyOfTheInputThatGoesAfterwards)
{
    // The child saw its own input beside the run's.
    WriteFakeChild(mChildDir.Path(), "in=\"$(sed -n 's/^-InFile=//p' \"$1\")\"\ncp \"$in\" \"" + mChildDir.Path() +
                                         "/input-seen\"\necho child-line >> \"$log\"\n");
    EXPECT_EQ(RunProductCreation(), 0);
    EXPECT_TRUE(fs::exists(mChildDir.Path() + "/input-seen"));
    const std::string args = FakeChildArgs(mChildDir.Path());
    // Stops at the slash after the folder and so leaves the name of the copy open; the next check
    // ends in a newline and pins the whole prefix.
    EXPECT_NE(args.find("-InFile=" + mDir.Path() + "/"), std::string::npos) << args;
    EXPECT_NE(args.find("-QuorelConsoleLogPrefix=[1|1][PRD-CRTN]\n"), std::string::npos) << args;
    const std::string log = Log();
    // The script writes a bare child-line, so the [PRD-CRTN] in front of it is added by the
    // parent.
    for (const char* line :
         {"For [PRODUCT CREATION] we do not work in a subdir",
          "[MAJORPROC] [1|1] Start    processing [PRODUCT CREATION]", "This is the log for the subproc >>>>",
          "[PRD-CRTN] child-line", "<<<< End of log for subproc", "Successfully processed subprocess \n",
          "[MAJORPROC] [1|1] Finished processing [PRODUCT CREATION]"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    // The copy of the input and the option file are gone.
    EXPECT_EQ(StrayFiles(), 0);
}

TEST_F(OrvSubAssPieceTest, StopSwitchesEndTheRunBeforeOrAfterTheChild)
{
    // The switches without a 2 are matched against the number of the subprocess, those ending in 2
    // against its log prefix.
    const struct Case
    {
        const char* option;
        const char* value;
        bool childRuns;
        const char* text;
    } cases[] = {
        {"QuorelStopBeforeSubProc", "1", false, "Hups, Stopping subprocessing right before subproc #1"},
        {"QuorelStopBeforeSubProc2", "[1|1][PRD-CRTN]", false,
         "Hups, Stopping subprocessing right before subproc >[1|1][PRD-CRTN]<"},
        {"QuorelStopAfterSubProc", "1", true, "Hups, Stopping subprocessing!"},
        {"QuorelStopAfterSubProc2", "[1|1][PRD-CRTN]", true, "Hups, Stopping subprocessing (2) !"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.option);
        // Each case needs fresh state within one test. The two folders are members and outlast
        // this, so files in them must be cleared by hand.
        TearDown();
        SetUp();
        WriteFakeChild(mChildDir.Path());
        SetOption(c.option, c.value);
        EXPECT_ABORT(RunProductCreation(), c.text);
        EXPECT_EQ(ChildRan(), c.childRuns);
        OrvRunMadeFiles::RemoveUnchanged();
        EXPECT_EQ(StrayFiles(), 0);
        SetOption(c.option, std::string(c.option).back() == '2' ? "<none>" : "-1");
        // Without this the fourth case would find the args.txt of the third and pass even if its
        // child had not run.
        fs::remove(mChildDir.Path() + "/args.txt");
    }
}

TEST_F(OrvSubAssPieceTest, FailedChildEndsTheRunWith212)
{
    // Neither sign of success is enough alone: the first child exits with 0 but leaves its log
    // unclosed, the second closes its log but exits with 112.
    const struct Case
    {
        bool closesLog;
        int exitCode;
        const char* text;
    } cases[] = {
        {false, 0, "Error processing (sub)assembly "},
        {true, 112, "Processor batch execution aborted, rc = >112<"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        TearDown();
        SetUp();
        WriteFakeChild(mChildDir.Path(), "", c.closesLog, c.exitCode);
        EXPECT_ABORT(RunProductCreation(), c.text);
        // The run ends with its own code in both cases, even where the child returned 112.
        EXPECT_EQ(OrvQuorel::GetErrorCode(), 212);
        // The copy of the input handed to the child goes with the failed run.
        OrvRunMadeFiles::RemoveUnchanged();
        EXPECT_EQ(StrayFiles(), 0);
    }
}

} // namespace
