// The UUID repair of the all-in-one mode: when a sub-process is needed and
// the file pair each node must have.
#include <filesystem>
#include <fstream>
#include <string>

#include "run/OrvRunState.h"
#include "asm/AsmNodeNXProd.h"
#include "base/log/OrvQuorel.h"
#include "base/system/OrvConfig.h"
#include "run/OrvQuorelUtils.h"
#include "run/OrvSubAssManager.h"
#include "tests/asm/AsmTestSupport.h"
#include "tests/common/ExpectAbort.h"
#include "tests/common/TempDir.h"
#include "tests/run/FakeChild.h"
#include "tests/support/OrvLogTestState.h"
#include "tests/support/OrvRunTestState.h"

namespace fs = std::filesystem;

namespace
{

// Gives each test a working folder with an input file, and a fake child program in a folder of its
// own. Log, run state and sub-assembly manager are process-wide, so they are reset on both sides
// of a test.
class OrvUuidRepairTest : public AsmTest
{
protected:
    void SetUp() override
    {
        AsmTest::SetUp();
        OrvLogTestState::ResetQuorel();
        OrvRunTestState::ResetRunState();
        OrvRunTestState::ResetSubAssManager();
        OrvRunState::SetWorkingDir(mDir.Path());
        SetOption("InFile", mDir.Write("in.qln", "qln\n"));
        WriteFakeChild(mChildDir.Path());
    }
    void TearDown() override
    {
        // The configuration is a singleton that outlives the fixture, so the executable entry is
        // blanked rather than left for the next test.
        OrvConfig::GetInstance().Add("ORV_EXECUTABLE", "");
        OrvSubAssManager::RemoveRunFolder();
        OrvLogTestState::ResetQuorel();
        OrvRunTestState::ResetRunState();
        OrvRunTestState::ResetSubAssManager();
        AsmTest::TearDown();
    }
    // A started fake child leaves args.txt behind, so the file's presence tells whether one ran.
    bool ChildRan() const { return fs::exists(mChildDir.Path() + "/args.txt"); }

    TempDir mDir;
    TempDir mChildDir;
};

TEST_F(OrvUuidRepairTest, NoSubProcessUnlessAllInOneFilesAreThere)
{
    // The row with a sub-process mode has to stay last: its option and the file GOOD_UUID_a.prt
    // are not taken back inside the loop, so a row after it would run with both.
    const struct
    {
        const char* allInOne;
        const char* testSwitch;
        const char* subProcMode;
        const char* line;
    } cases[] = {
        {"No", "", "", "Exiting in classic mode"},
        {"Yes", "OmitRepairUUIDsInSubProc", "", "Exiting in classic mode"},
        // A directory with the prefix is no file to repair.
        {"Yes", "", "", "Nothing to do, exiting"},
        {"Yes", "", "13", "Exiting in [UUID] subproc mode"},
    };
    fs::create_directory(mDir.Path() + "/GOOD_UUID_folder");

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.line);
        // Two rows expect the same line; without clearing, the second would pass on the text
        // logged by the first.
        ClearLogs();
        SetOption("QuorelAllInOneHandling", c.allInOne);
        SetTestSwitch(c.testSwitch);
        if (*c.subProcMode != '\0')
        {
            // Inside the repair child the files are there, but no further child starts.
            SetOption("QuorelSubProcMode", c.subProcMode);
            mDir.Write("GOOD_UUID_a.prt", "x\n");
        }
        // Having no reason to start a child is a normal outcome, so the result is 0 in each row.
        EXPECT_EQ(OrvQuorelUtils::RepairUUIDsInSubProc(), 0);
        EXPECT_NE(Log().find(c.line), std::string::npos) << Log();
        EXPECT_FALSE(ChildRan());
    }
}

TEST_F(OrvUuidRepairTest, OneChildRepairsAllFilesAndGetsValidOptions)
{
    for (const char* name : {"GOOD_UUID_a.prt", "GOOD_UUID_b.prt", "GOOD_UUID_c.prt"})
        mDir.Write(name, "x\n");
    SetOption("QuorelAllInOneHandling", "Yes");
    EXPECT_EQ(OrvQuorelUtils::RepairUUIDsInSubProc(), 0);
    EXPECT_NE(Log().find("Trigger a subprocess for UUID repair of >3< files"), std::string::npos) << Log();
    // Three files, yet process 1 of 1: the files share one child.
    EXPECT_NE(Log().find("[MAJORPROC] [1|1] Start    processing [UUID REPAIR]"), std::string::npos);
    EXPECT_EQ(OrvSubAssManager::GetSubAssMode(), SUBASS_MODE_UUID_REPAIR);
    const std::string args = FakeChildArgs(mChildDir.Path());
    // The line end pins the whole value. Without it, "-QuorelAllInOneHandling=No" would also match
    // a value such as NoBB.
    for (const char* line : {"-QuorelSubProcMode=13\n", "-QuorelRecoverUUIDImport=Yes\n", "-QuorelMDProcessing=NoBB\n",
                             "-QuorelMetaDataProcessing=NoBB\n", "-QuorelAllInOneHandling=No\n"})
        EXPECT_NE(args.find(line), std::string::npos) << line << args;
    // "NoBB" is a value the child accepts.
    EXPECT_TRUE(OrvOptionValue::Set("QuorelMDProcessing", "NoBB"));
    EXPECT_TRUE(OrvOptionValue::Set("QuorelMetaDataProcessing", "NoBB"));
}

TEST_F(OrvUuidRepairTest, EveryNodeNeedsBothFilesInTheMainProcess)
{
    // Only the path is given here; p.prt does not exist yet.
    AsmNode* node = Append(new AsmNodeNXProd(mDir.Path() + "/p.prt"), "p");
    SetOption("QuorelSubProcLevel", "1");
    // At level 1 the check returns although both files are missing; the same call at level 0
    // aborts.
    OrvQuorelUtils::CheckUUIDRepairFiles(node);
    SetOption("QuorelSubProcLevel", "0");
    EXPECT_ABORT(OrvQuorelUtils::CheckUUIDRepairFiles(node),
                 "UUID repair: expect presence of ('oldnamed' + bad-UUID) file >p.prt<");
    EXPECT_EQ(OrvQuorel::GetErrorCode(), 233);
    // The bad-UUID file is looked for first, so the complaint about the prefixed one can only show
    // once p.prt exists.
    mDir.Write("p.prt", "x\n");
    EXPECT_ABORT(OrvQuorelUtils::CheckUUIDRepairFiles(node),
                 "UUID repair: expect presence of ('newnamed' + prefixed + good-UUID) file >GOOD_UUID_p.prt<");
    mDir.Write("GOOD_UUID_p.prt", "x\n");
    // With both files in place the call must simply return.
    OrvQuorelUtils::CheckUUIDRepairFiles(node);
}

} // namespace
