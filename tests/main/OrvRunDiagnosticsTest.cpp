// Run diagnostics of the driver: kinematics folders beside their root parts,
// dumped into the log, and object tracking set up from the options.

#include <filesystem>
#include <fstream>
#include <string>

#include "main/OrvRunDiagnostics.h"
#include "nxwrapper/ORVNXObjectManager.h"
#include "tests/nxtools/NXToolsTestSupport.h"

namespace fs = std::filesystem;

namespace
{

class OrvKinematicsDumpTest : public NXToolsTest
{
protected:
    void SetUp() override
    {
        NXToolsTest::SetUp();
        OrvResetKinematicsDump();
    }
    void TearDown() override
    {
        OrvResetKinematicsDump();
        NXToolsTest::TearDown();
    }
    // The root part "<name>.prt" with a folder "<name>" holding the files.
    void Kinematics(const std::string& dir, const std::string& name, const std::vector<std::string>& files)
    {
        fs::create_directories(dir + "/" + name);
        std::ofstream(dir + "/" + name + ".prt") << "x\n";
        for (const std::string& file : files)
            std::ofstream(dir + "/" + name + "/" + file) << "x\n";
    }
};

TEST_F(OrvKinematicsDumpTest, DumpsValidKinematicsAndWarnsAboutLookAlikes)
{
    Kinematics(mDir, "robot", {"motion_robot.sim"});
    Kinematics(mDir, "arm", {"arm.sim", "arm.fem"});
    fs::create_directories(mDir + "/plain");
    std::ofstream(mDir + "/plain/notes.sim") << "x\n";

    OrvDumpAllKinematics(mDir + "/robot.prt", 1, 2);
    EXPECT_EQ(Count("motion_robot.sim"), 1);
    EXPECT_EQ(Count("arm.fem"), 0);
    EXPECT_EQ(Count("notes.sim"), 0);
    EXPECT_EQ(Count("Detected a file conglomerate in subdir [arm] that looks like an NX kinematics"), 1);

    // Look-alikes are dumped too when not only valid ones are asked for.
    OrvDumpAllKinematics(mDir, 0, 2);
    EXPECT_EQ(Count("arm.fem"), 1);
}

TEST_F(OrvKinematicsDumpTest, AfterADumpThatFoundNothingNoneFollows)
{
    const std::string empty = mDir + "/empty";
    fs::create_directories(empty);
    Kinematics(mDir, "robot", {"robot.sim"});
    OrvDumpAllKinematics(empty, 0, 2);
    OrvDumpAllKinematics(mDir, 0, 2);
    EXPECT_EQ(Count("robot.sim"), 0);

    // Zipped kinematics are not looked for: such a search finds nothing.
    OrvResetKinematicsDump();
    OrvDumpAllKinematics(mDir, 0, 1);
    OrvDumpAllKinematics(mDir, 0, 2);
    EXPECT_EQ(Count("robot.sim"), 0);
}

TEST_F(OrvKinematicsDumpTest, NothingForWrapperOnlyRuns)
{
    Kinematics(mDir, "robot", {"robot.sim"});
    SetOption("QuorelJTInstantiation", "JtAsWrapperOnly");
    OrvDumpAllKinematics(mDir, 0, 2);
    EXPECT_EQ(Count("robot.sim"), 0);
    SetOption("QuorelJTInstantiation", "JtAsWrapper");
    OrvDumpAllKinematics(mDir, 0, 2);
    EXPECT_EQ(Count("robot.sim"), 1);
}

using OrvObjectTrackingTest = NXToolsTest;

TEST_F(OrvObjectTrackingTest, TracksTheGivenTagsAndAddresses)
{
    SetOption("QuorelTrackNXObjectTags", "12, 7,,x1");
    SetOption("QuorelTrackNXObjectPtrs", "00000000DEADBEEF");
    OrvSetupObjectTracking();
    ORVNXObjectManager& manager = ORVNXObjectManager::GetInstance();
    EXPECT_EQ(manager.IsTrackedTag(12), 1);
    EXPECT_EQ(manager.IsTrackedTag(7), 1);
    // A word that is no number must not turn into tag 0, which tracks everything.
    EXPECT_EQ(manager.IsTrackedTag(13), 0);
    EXPECT_EQ(Count("Ignoring the NX object tag >x1<, it is no number"), 1);
    EXPECT_EQ(manager.IsTrackedPtr("00000000DEADBEEF"), 1);
}

TEST_F(OrvObjectTrackingTest, EmptyOptionsTrackNothing)
{
    OrvSetupObjectTracking();
    ORVNXObjectManager& manager = ORVNXObjectManager::GetInstance();
    EXPECT_EQ(manager.IsTrackedTag(12), 0);
    EXPECT_FALSE(manager.HasTrackedPtrs());
}

} // namespace
