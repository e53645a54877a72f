// The driver's small run-state operations: QLN version, id mapping, memory
// maxima, delete-candidate registration, reverse post-processing and the
// closing lines of the run finish.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "qln/OrvQLNRunModes.h"
#include "run/OrvRunState.h"
#include "main/OrvDriver.h"
#include "DriverTestSupport.h"
#include "tests/common/ExpectAbort.h"
#include "base/log/OrvLog.h"
#include "main/OrvMainRun.h"
#include "options/OrvOpt.h"
#include "options/OrvOptionValue.h"
#include "run/OrvQuorelStats.h"
#include "tests/support/OrvMainTestState.h"
#include "tests/support/OrvLogTestState.h"
#include "tests/support/OrvRunTestState.h"

namespace fs = std::filesystem;

namespace
{

// Sets small pieces of driver and run state and checks what the getters, the log and the files
// then show. The state is process-wide, so the fixture resets it on both sides of each test. The
// later tests call OrvFinishRun, whose output depends on the options, the customer mode and the
// recorded statistics, so these must be in place before the call. Calls that must stop the run are
// wrapped in EXPECT_ABORT.
class OrvQuorelRunStateTest : public DriverTest
{
protected:
    void SetUp() override
    {
        DriverTest::SetUp();
        OrvLogTestState::ResetQuorel();
        OrvRunTestState::ResetRunState();
        OrvMainTestState::ResetDriver();
        OrvRunTestState::ResetStats();
    }
    void TearDown() override
    {
        OrvRunTestState::ResetStats();
        OrvLogTestState::ResetQuorel();
        OrvRunTestState::ResetRunState();
        OrvMainTestState::ResetDriver();
        DriverTest::TearDown();
    }
};

TEST_F(OrvQuorelRunStateTest, QlnVersionIdMappingAndMemoryMaxima)
{
    // The version is not always the digits of the text: "Quellin 4.7" gives 470, but "Quellin 4.8"
    // gives 460 and "V 4.7" gives 450. An empty text gives 480.
    const struct
    {
        const char* text;
        int version;
    } versions[] = {{"", 480},           {"Quellin 4.4.1", 441}, {"Quellin 4.8", 460},
                    {"V 4.7", 450},      {"Quellin 4.5", 450},   {"Quellin 4.6", 460},
                    {"Quellin 4.7", 470}};
    for (const auto& c : versions)
    {
        OrvQLNRunModes::SetQLNVersion(c.text);
        EXPECT_EQ(OrvQLNRunModes::GetQLNVersion(), c.version) << c.text;
    }

    OrvDriver::AddIdMapping("A", "X");
    OrvDriver::AddIdMapping("B", "X");
    // A key keeps its first value, so this pair changes nothing and the lookup of "Y" gives an
    // empty string. "X" was registered under both A and B, and its lookup gives A.
    OrvDriver::AddIdMapping("A", "Y");
    EXPECT_EQ(OrvDriver::GetIdMapKey("X"), "A");
    EXPECT_EQ(OrvDriver::GetIdMapKey("Y"), "");

    // Without the DoTaskLogging switch the value is dropped and the getter stays at -1.
    OrvQuorel::SetMaxSubProcMemoryUsage(500);
    EXPECT_EQ(OrvQuorel::GetMaxSubProcMemoryUsage(), -1);
    Given({"-QuorelGenericTestSwitch=DoTaskLogging"});
    OrvQuorel::SetMaxSubProcMemoryUsage(500);
    // The smaller value must not replace the larger one: after 500 and 300 the getter still gives
    // 500.
    OrvQuorel::SetMaxSubProcMemoryUsage(300);
    EXPECT_EQ(OrvQuorel::GetMaxSubProcMemoryUsage(), 500);

    EXPECT_ABORT(OrvRunState::GetRootPart(), "Root part is not set");
}

TEST_F(OrvQuorelRunStateTest, DeleteCandidateRegistration)
{
    const std::string dir = mDir.Path();
    OrvRunState::SetCustMode(1);
    OrvRunState::AddDeleteCandidate("bare.prt", "DELETE_EVENTUALLY");
    EXPECT_TRUE(Logged("OrvQuorel::AddDeleteCandidate expects full paths, input = >bare.prt<"));
    OrvRunState::AddDeleteCandidate(dir + "/ARR00000000.prt", "DELETE_EVENTUALLY");
    EXPECT_TRUE(Logged("Omit the artificial root, this is handled in the end"));
    // The artificial root is recognized by its exact case, so the lower-case name is registered
    // like an ordinary file.
    OrvRunState::AddDeleteCandidate(dir + "/arr00000000.prt", "DELETE_EVENTUALLY");
    OrvRunState::AddDeleteCandidate(dir + "/a.prt", "DELETE_DEFINTIVELY");
    // Registering the same path again replaces its mode, so one entry with DELETE_EVENTUALLY
    // remains.
    OrvRunState::AddDeleteCandidate(dir + "/a.prt", "DELETE_EVENTUALLY");
    // Comparing the whole map also proves that the bare name and the upper-case root were not
    // registered.
    const std::map<std::string, std::string> expected = {{dir + "/a.prt", "DELETE_EVENTUALLY"},
                                                         {dir + "/arr00000000.prt", "DELETE_EVENTUALLY"}};
    EXPECT_EQ(OrvRunState::GetDeleteCandidates(), expected);

    OrvDriver::AddNewlyCreatedFileToBeDeletedWhenSuppChildrenAreThere(dir + "/n.prt");
    // Registering the file is not enough by itself to have it reported as due for deletion.
    EXPECT_EQ(OrvDriver::IsNewlyCreatedFileToBeDeleted(dir + "/n.prt"), 0);
}

TEST_F(OrvQuorelRunStateTest, ReversePostProcessingOutsideAReverseRunDeletesNothing)
{
    // A real file on disk, so that a wrong deletion would show.
    const std::string file = MakeFile("old.prt");
    OrvRunState::SetWorkingDir(mDir.Path());
    OrvRunState::AddDeleteCandidate(file, "DELETE_EVENTUALLY");
    // Neither direction is set, so the call must abort before it touches the registered candidate.
    OrvRunState::SetDirections(false, false);
    EXPECT_ABORT(OrvDriver::PostProcessReverse(), "Internal error in PostProcessReverse");
    EXPECT_TRUE(fs::exists(file));
}

TEST_F(OrvQuorelRunStateTest, RunFinishClosingLines)
{
    // At level 1 the closing line names the sub-process by its ID, here <<SubProc 3>>; at level 0
    // below the tag is absent.
    Given({"-QuorelSubProcLevel=1", "-QuorelSubProcID=3"});
    OrvRunState::SetCustMode(2);
    OrvFinishRun(OrvOpt::InFile(), 0);
    EXPECT_NE(mLog.File().find("\n*** " + Product() + " <<SubProc 3>> finished successfully ! *** \n\n"),
              std::string::npos)
        << mLog.File();
    // Outside customer mode 1 the obsolete files go here.
    EXPECT_TRUE(Logged("Start    to delete obsolete files"));

    // The first finish logged the start of the deletion, which would fail the last check if it
    // stayed in the log.
    mLog.Clear();
    Given({"-QuorelSubProcLevel=0"});
    OrvLogTestState::ResetQuorel();
    OrvRunTestState::ResetRunState();
    OrvMainTestState::ResetDriver();
    // Set only after ResetRunState, so that the reset cannot take the mode back.
    OrvRunState::SetCustMode(1);
    OrvFinishRun(OrvOpt::InFile(), 1);
    EXPECT_NE(mLog.File().find("\n*** " + Product() + " finished successfully ! *** \n"), std::string::npos);
    EXPECT_FALSE(Logged("Start    to delete obsolete files"));
}

TEST_F(OrvQuorelRunStateTest, RunFinishWritesTheErrorFileOfRegisteredWarnings)
{
    OrvRunState::SetWorkingDir(mDir.Path());
    const std::string errorFile = mDir / "DravonelError.txt";
    Given({"-QuorelWriteErrorFile=OnRegisteredError"});
    // Only a bare file name is given; the file is expected in the working folder set above.
    ASSERT_TRUE(OrvOptionValue::Set("QuorelErrorFile", "DravonelError.txt"));
    // Nothing is registered yet, so this finish must not write an error file. It shows that the
    // file found later comes from the statistics.
    OrvFinishRun(OrvOpt::InFile(), 0);
    EXPECT_FALSE(fs::exists(errorFile));

    // The error file lists the files of the classification values.
    const std::string bad = MakeFile("bad.prt");
    OrvQuorelStats::AddStats(bad, QUOR_STATS_FILEEXISTS);
    OrvQuorelStats::AddStats(bad, QUOR_STATS_IDENT_FILES);
    // No reset in between: the statistics just added have to be there when the run finishes again.
    OrvFinishRun(OrvOpt::InFile(), 0);
    std::ifstream in(errorFile);
    // The parentheses around the first iterator keep this from being parsed as a function
    // declaration. If the file is missing, the text is empty and the checks below fail.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find(OrvQuorelStats::GetClassificationHeader(QUOR_STATS_IDENT_FILES)), std::string::npos) << text;
    EXPECT_NE(text.find("bad.prt"), std::string::npos) << text;
}

} // namespace
