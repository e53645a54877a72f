// The check report of a reverse run through the driver, and the environment
// dump and JT wrapping of the driver utilities.

#include <filesystem>
#include <string>

#include "main/OrvDriver.h"
#include "run/OrvRunState.h"
#include "main/OrvDriverUtils.h"
#include "DriverTestSupport.h"
#include "asm/AsmNodeNXProd.h"
#include "asm/AsmStruct.h"
#include "base/log/OrvQuorel.h"
#include "base/strings/OrvError.h"
#include "nxwrapper/ORVNXObjectManager.h"
#include "nxwrapper/ORVNXPart.h"
#include "nxwrapper/ORVNXPartClassificator.h"
#include "nxwrapper/ORVNXSysUtils.h"
#include "tests/support/ORVNXTesting.h"
#include "run/OrvQuorelStats.h"
#include "run/OrvQuorelUtils.h"
#include "tests/support/OrvMainTestState.h"
#include "tests/support/OrvLogTestState.h"
#include "tests/support/OrvRunTestState.h"
#include "tests/support/OrvAsmTestState.h"

namespace fs = std::filesystem;

namespace
{

// Runs the driver's reporting, environment dump and JT wrapping against a temporary folder and
// checks log text, error codes and files on disk. Options enter through Given, and the calls under
// test then read them together with process-wide state. That state outlives a test, so the fixture
// resets it before and after each one. Calls that end the run throw OrvError, and the tests catch
// it to inspect the message, then the error code and the surviving files.
class OrvQuorelReportsTest : public DriverTest
{
protected:
    void SetUp() override
    {
        DriverTest::SetUp();
        OrvLogTestState::ResetQuorel();
        OrvRunTestState::ResetRunState();
        OrvMainTestState::ResetDriver();
        OrvRunTestState::ResetStats();
        // Comes after ResetRunState, so that the reset cannot undo it.
        OrvRunState::SetWorkingDir(mDir.Path());
    }
    void TearDown() override
    {
        OrvRunTestState::ResetStats();
        OrvLogTestState::ResetQuorel();
        OrvRunTestState::ResetRunState();
        OrvMainTestState::ResetDriver();
        DriverTest::TearDown();
    }
    std::string FileLog() const { return mLog.File(); }
};

TEST_F(OrvQuorelReportsTest, ReverseRunWritesTheCheckReportOnRequest)
{
    OrvRunState::SetDirections(false, true);
    g_MasterAsmStruct.AppendNode(new AsmNodeNXProd(mDir.Path() + "/top.prt"));
    OrvQuorelStats::AddStats(mDir.Path() + "/top.prt", QUOR_STATS_C_STRUCT_HAS_BROKEN);
    // No switch is given yet, so this first dump is the counter-check: the same node and
    // statistics must produce no report.
    Given({"-OutFile=" + mDir.Path() + "/out.qln"});
    OrvQuorelStats::DumpProcessedFiles();
    EXPECT_FALSE(fs::exists(mDir.Path() + "/Sarnic_top.txt"));
    // The switch is the one new condition. The report takes its name from the root part: top.prt
    // gives Sarnic_top.txt.
    Given({"-QuorelGenericTestSwitch=SarnicStats"});
    OrvQuorelStats::DumpProcessedFiles();
    EXPECT_TRUE(fs::exists(mDir.Path() + "/Sarnic_top.txt"));
    // The fixture's own resets leave out the master structure, so the test empties it itself;
    // otherwise the node would reach later tests.
    OrvAsmTestState::ResetStruct(g_MasterAsmStruct);
}

TEST_F(OrvQuorelReportsTest, EnvironmentDumpMasksSecretsAndListsThePath)
{
    ScopedEnv secret("ORV_TEST_API_TOKEN", "hunter2");
    // The double colon makes an empty middle element. Split at the colons, the value gives /a,
    // nothing and /b, and the checks below expect an entry for the empty one too.
    ScopedEnv path("PATH", "/a::/b");
    OrvDriverUtils::DumpEnvironment(1, 0, 0);
    EXPECT_EQ(Log().find("ORV_TEST_API_TOKEN"), std::string::npos);

    OrvDriverUtils::DumpEnvironment(0, 0, 1);
    const std::string log = Log();
    EXPECT_NE(log.find("ORV_TEST_API_TOKEN=***"), std::string::npos);
    // Searches the whole log, so the value may not slip out through some other line of the dump
    // either.
    EXPECT_EQ(log.find("hunter2"), std::string::npos);
    EXPECT_NE(log.find("PATH : /a;"), std::string::npos);
    EXPECT_NE(log.find("PATH : ;"), std::string::npos);
    EXPECT_NE(log.find("Start    dumping relevant run-time information: "), std::string::npos);
    EXPECT_NE(log.find("UGII_BASE_DIR                "), std::string::npos);
}

TEST_F(OrvQuorelReportsTest, EnvironmentDumpOnlyWhenAskedAndItsSwitchedBlocks)
{
    // Keeps a setting in the calling shell from influencing the first call, which must log
    // nothing.
    ScopedEnv dump("QUOREL_DUMP_ENV", nullptr);
    // Points the library search at the temporary folder, so the test decides whether
    // libFennicLogger.so can be found.
    ScopedEnv libraries("LD_LIBRARY_PATH", mDir.Path().c_str());
    OrvDriverUtils::DumpEnvironment(1, 1, 0);
    EXPECT_EQ(Log(), "");

    OrvDriverUtils::DumpEnvironment(0, 0, 1);
    EXPECT_TRUE(Logged("Start    dumping compiler defines\n"));
    // Holds only where the compiler defines __linux__, which ties this test to Linux builds.
    EXPECT_TRUE(Logged("#define >__linux__<               is set\n"));
    EXPECT_TRUE(Logged("Finished dumping compiler defines\n"));
    EXPECT_FALSE(Logged("TZr library version"));
    EXPECT_FALSE(Logged("FennicLogger"));

    // One option value carries two comma-separated switches, and each brings its own block into
    // the dump.
    Given({"-QuorelGenericTestSwitch=DumpTZRLibVersion,CheckFennicLogger"});
    mLog.Clear();
    OrvDriverUtils::DumpEnvironment(0, 0, 0);
    EXPECT_TRUE(Logged("TZr library version          = [<none>] [<?\?\?>]\n"));
    EXPECT_TRUE(Logged("WARNING : Cannot locate libFennicLogger.so"));
    EXPECT_TRUE(Logged("This will result in problems loading the TZr checker lib"));

    // Found beside the other libraries of the run, nothing is said.
    MakeFile("libFennicLogger.so");
    // Without this the warning of the previous dump would still be in the log and fail the check.
    mLog.Clear();
    OrvDriverUtils::DumpEnvironment(0, 0, 0);
    EXPECT_FALSE(Logged("Cannot locate")) << Log();
}

TEST_F(OrvQuorelReportsTest, WrapperizeAllWithoutJtFilesOpensNothing)
{
    Given({"-InFile=" + MakeFile("top.qln")});
    // The content is no valid part, so an attempt to open it would end in an error, as the next
    // test shows. Passing here means it was left alone.
    MakeFile("model.prt", "not a part file\n");
    // The upper-case extension does not count: the log must still say that no JT files are
    // present.
    MakeFile("PART.JT");
    OrvDriverUtils::WrapperizeAll();
    const std::string task = "to wrapperize all JT files within >" + mDir.Path() + "/<";
    EXPECT_TRUE(Logged("Start    " + task));
    EXPECT_TRUE(Logged("No need " + task + " (no JT files present)"));
}

TEST_F(OrvQuorelReportsTest, WrapperizeAllEndsOnAFileNXCannotOpen)
{
    Given({"-InFile=" + MakeFile("top.qln")});
    MakeFile("broken.prt", "not a part file\n");
    // A JT file has to be there, or the call would stop early with "No need" and never reach the
    // broken part.
    MakeFile("bolt.jt", "NXSIM-JT 1\n");
    try
    {
        OrvDriverUtils::WrapperizeAll();
        FAIL() << "no error";
    }
    catch (const OrvError& error)
    {
        EXPECT_NE(error.GetMessage().find(
                      "Internal error in OrvQuorelUtils::WrapperizeAll --- Cannot open existing file >broken.prt<"),
                  std::string::npos);
    }
    EXPECT_EQ(OrvQuorel::GetErrorCode(), 222);
    EXPECT_TRUE(fs::exists(mDir.Path() + "/bolt.jt"));
}

// A tolerated failed save that leaves no wrapper still ends the run, before
// any JT file goes: the JT file is the only copy of its geometry.
TEST_F(OrvQuorelReportsTest, WrapperizeAllKeepsTheJtFilesWhenAWrapperIsNotWritten)
{
    Given({"-InFile=" + MakeFile("top.qln")});
    const std::string bolt = MakeFile("bolt.jt", "NXSIM-JT 1\n");
    const std::string nut = MakeFile("nut.jt", "NXSIM-JT 1\n");
    ORVNXObjectManager::GetInstance().SetJtInstantiation(ORV_JT_WRAPPER_TYPE_WRAPPER);
    // Opened ahead of the run, so that the toleration can be set on the part before WrapperizeAll
    // saves its wrapper.
    ORVNXPart* part = ORVNXPart::Open(bolt.c_str(), nullptr, 0, 0, ORV_CLASSIFY_VALIDATE_MODE_NONE, nullptr,
                                      ORV_NXPART_TYPE_UNDEFINED);
    ASSERT_NE(part, nullptr);
    part->SetSaveFailureToleration();
    ORVNXTesting_AddFault("bolt* save-status 900004");
    // The wrapper's fatal stops reach the driver as in a run.
    ORVNXSysUtils_SetAbortCallbackMethod([](const char* reason, int code)
                                         { OrvQuorel::AbortWithCode(code, reason, 1); });
    try
    {
        OrvDriverUtils::WrapperizeAll();
        // Not FAIL(), which would return at once and skip the removal of the callback below.
        ADD_FAILURE() << "the run went on";
    }
    catch (const OrvError& error)
    {
        EXPECT_NE(error.GetMessage().find("/bolt_jt.prt<, file does not exist after Save()"), std::string::npos)
            << error.GetMessage();
    }
    // The callback is global and the fixture's own TearDown does not remove it.
    ORVNXSysUtils_SetAbortCallbackMethod(nullptr);
    EXPECT_EQ(OrvQuorel::GetErrorCode(), 240);
    EXPECT_TRUE(fs::exists(bolt));
    // No fault was set for nut.jt, yet it must stay as well: one missing wrapper holds back the
    // deletion of all JT files.
    EXPECT_TRUE(fs::exists(nut));
    EXPECT_FALSE(fs::exists(mDir.Path() + "/bolt_jt.prt"));
    EXPECT_TRUE(OrvRunState::GetDeleteCandidates().empty());
}

} // namespace
