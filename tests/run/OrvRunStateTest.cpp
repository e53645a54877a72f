/*
 * Checks the run-wide state: working folder, customer mode, directions, delete candidates and the
 * files a run has persistified. The tests set it through static setters and read it back directly
 * and through the hooks that lower layers use. Since this state outlives a test, the fixture
 * resets it before and after; settled run inputs are reset too, or the setters of a following test
 * would end the run.
 */
#include "run/OrvRunState.h"

#include <set>
#include <string>

#include <gtest/gtest.h>

#include "base/strings/OrvError.h"
#include "base/strings/OrvHooks.h"
#include "options/OrvRunInputs.h"
#include "run/OrvQuorelStats.h"
#include "tests/common/ExpectAbort.h"
#include "tests/common/LogCapture.h"
#include "tests/support/OrvOptionsTestState.h"
#include "tests/support/OrvRunTestState.h"

namespace
{
class OrvRunStateTest : public ::testing::Test
{
protected:
    void SetUp() override { OrvRunTestState::ResetRunState(); }
    void TearDown() override
    {
        OrvRunTestState::ResetRunState();
        OrvOptionsTestState::ResetRunInputs();
    }
    LogCapture mLog;
};
} // namespace

// The lower layers see what the run's state holds, through their hooks.
TEST_F(OrvRunStateTest, LowerLayersReadTheStateThroughTheirHooks)
{
    EXPECT_EQ(OrvRunState::GetWorkingDir(1), ""); // unset: no root directory
    OrvRunState::SetWorkingDir("/jobs/run1");
    EXPECT_EQ(OrvRunState::GetWorkingDir(0), "/jobs/run1");
    // The argument 1 asks for a closing slash, 0 gives the path as it was set.
    EXPECT_EQ(OrvRunState::GetWorkingDir(1), "/jobs/run1/");
    EXPECT_EQ(OrvHooks::GetWorkingDir(1), "/jobs/run1/");

    OrvRunState::SetCustMode(1);
    EXPECT_EQ(OrvHooks::GetCustMode(), 1);
    // Forward is already active here, before any call of SetDirections in this test.
    EXPECT_TRUE(OrvHooks::IsForwardActive());
    EXPECT_FALSE(OrvHooks::IsReverseActive());
    OrvRunState::SetDirections(false, true);
    EXPECT_FALSE(OrvHooks::IsForwardActive());
    EXPECT_TRUE(OrvHooks::IsReverseActive());
    // Without a direction there is no customer mode.
    OrvRunState::SetDirections(false, false);
    // The mode was set to 1 above and not set again; it reads as 0 because both directions are
    // off.
    EXPECT_EQ(OrvRunState::GetCustMode(), 0);
    EXPECT_EQ(OrvHooks::GetCustMode(), 0);
}

TEST_F(OrvRunStateTest, BothDirectionsAtOnceEndTheRun)
{
    // The setter accepts the contradictory pair; the error comes when a direction is asked for.
    OrvRunState::SetDirections(true, true);
    EXPECT_THROW(OrvRunState::IsReverseActive(), OrvError);
    EXPECT_THROW(OrvRunState::IsActive(), OrvError);
}

TEST_F(OrvRunStateTest, AnotherCustomerModeIsASevereWarning)
{
    OrvRunState::SetCustMode(1);
    OrvRunState::SetCustMode(1);
    // Setting the same mode again is no change, so nothing is counted; only the step from 1 to 2
    // below warns.
    EXPECT_EQ(OrvQuorel::GetSevereWarnings().size(), 0u);
    OrvRunState::SetCustMode(2);
    EXPECT_NE(mLog.All().find("Resetting the customer mode form >Velmora< to Corvale"), std::string::npos)
        << mLog.All();
    // The warning does not block the change: the new mode is in force.
    EXPECT_EQ(OrvRunState::GetCurrentCustModeName(), "Corvale");
}

// The folder, the mode and the directions are inputs of the run: once they
// are settled, setting them ends the run and they stay as they were.
TEST_F(OrvRunStateTest, SettledFolderModeAndDirectionsStay)
{
    OrvRunState::SetWorkingDir("/jobs/run1");
    OrvRunState::SetCustMode(2);
    OrvRunState::SetDirections(false, true);
    OrvRunInputs::Settle();
    // Each refused call carries a value different from the settled one, so a setter that wrote
    // before it checked would show in the reads below.
    EXPECT_ABORT(OrvRunState::SetWorkingDir("/jobs/run2"), "the run's inputs are settled");
    EXPECT_ABORT(OrvRunState::SetCustMode(1), "the run's inputs are settled");
    EXPECT_ABORT(OrvRunState::SetDirections(true, false), "the run's inputs are settled");
    EXPECT_EQ(OrvHooks::GetWorkingDir(0), "/jobs/run1");
    EXPECT_EQ(OrvHooks::GetCustMode(), 2);
    // IsActive gives 0 with only the reverse direction on, although a customer mode is set.
    EXPECT_EQ(OrvRunState::IsActive(), 0);
    EXPECT_TRUE(OrvHooks::IsReverseActive());
}

TEST_F(OrvRunStateTest, DeleteCandidatesNeedAFileName)
{
    // A path ending in a slash has no file name, so it is reported and not listed.
    OrvRunState::AddDeleteCandidate("/jobs/run1/", "DELETE_EVENTUALLY");
    EXPECT_TRUE(OrvRunState::GetDeleteCandidates().empty());
    EXPECT_NE(mLog.All().find("OrvQuorel::AddDeleteCandidate expects full paths"), std::string::npos);
    OrvRunState::AddDeleteCandidate("/jobs/run1/a.prt", "DELETE_EVENTUALLY");
    ASSERT_EQ(OrvRunState::GetDeleteCandidates().size(), 1u);
    OrvRunState::RemoveDeleteCandidate("/jobs/run1/a.prt");
    EXPECT_TRUE(OrvRunState::GetDeleteCandidates().empty());
}

// Products the run created are known by their unique path, and each one
// counts in the statistics.
TEST_F(OrvRunStateTest, PersistifiedFilesAreKnownByTheirUniquePath)
{
    // Cleared first so that the statistics found below can only come from this test, and again at
    // the end because the fixture does not reset them.
    OrvRunTestState::ResetStats();
    EXPECT_FALSE(OrvRunState::IsPersistifiedFile("/w/P.prt"));
    // Adding, asking and removing each reduce their path first: "/w/a/../P.prt", "/w/./P.prt" and
    // "/w/x/../P.prt" all meet in the one entry "/w/P.prt".
    OrvRunState::AddPersistifiedFile("/w/a/../P.prt");
    EXPECT_EQ(OrvRunState::GetPersistifiedFiles(), std::set<std::string>{"/w/P.prt"});
    EXPECT_TRUE(OrvRunState::IsPersistifiedFile("/w/./P.prt"));
    EXPECT_NE(OrvQuorelStats::HasStats(QUOR_STATS_WAS_PERSISTIFIED), 0);
    OrvRunState::RemovePersistifiedFile("/w/x/../P.prt");
    EXPECT_FALSE(OrvRunState::IsPersistifiedFile("/w/P.prt"));
    EXPECT_TRUE(OrvRunState::GetPersistifiedFiles().empty());
    OrvRunTestState::ResetStats();
}
