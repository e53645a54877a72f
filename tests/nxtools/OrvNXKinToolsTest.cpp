// Kinematics folders beside their root parts, dumped into the log.

#include <filesystem>
#include <fstream>
#include <string>

#include "nxtools/OrvNXKinTools.h"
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
        OrvNXKinTools::ResetForTests();
    }
    void TearDown() override
    {
        OrvNXKinTools::ResetForTests();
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
    Kinematics(mDir, "arm", {"arm.fem", "arm.afu"});
    fs::create_directories(mDir + "/plain");
    std::ofstream(mDir + "/plain/notes.sim") << "x\n";

    OrvNXKinTools::DumpAllKinematics(mDir + "/robot.prt", 1, 2);
    EXPECT_EQ(Count("motion_robot.sim"), 1);
    EXPECT_EQ(Count("arm.fem"), 0);
    EXPECT_EQ(Count("notes.sim"), 0);
    EXPECT_EQ(Count("Detected a file conglomerate in subdir [arm] that looks like an NX kinematics"), 1);

    // Look-alikes are dumped too when not only valid ones are asked for.
    OrvNXKinTools::DumpAllKinematics(mDir, 0, 2);
    EXPECT_EQ(Count("arm.fem"), 1);
}

TEST_F(OrvKinematicsDumpTest, AfterADumpThatFoundNothingNoneFollows)
{
    const std::string empty = mDir + "/empty";
    fs::create_directories(empty);
    Kinematics(mDir, "robot", {"robot.sim"});
    OrvNXKinTools::DumpAllKinematics(empty, 0, 2);
    OrvNXKinTools::DumpAllKinematics(mDir, 0, 2);
    EXPECT_EQ(Count("robot.sim"), 0);

    // Zipped kinematics are not looked for: such a search finds nothing.
    OrvNXKinTools::ResetForTests();
    OrvNXKinTools::DumpAllKinematics(mDir, 0, 1);
    OrvNXKinTools::DumpAllKinematics(mDir, 0, 2);
    EXPECT_EQ(Count("robot.sim"), 0);
}

TEST_F(OrvKinematicsDumpTest, NothingForWrapperOnlyRuns)
{
    Kinematics(mDir, "robot", {"robot.sim"});
    SetOption("QuorelJTInstantiation", "JtAsWrapperOnly");
    OrvNXKinTools::DumpAllKinematics(mDir, 0, 2);
    EXPECT_EQ(Count("robot.sim"), 0);
    SetOption("QuorelJTInstantiation", "JtAsWrapper");
    OrvNXKinTools::DumpAllKinematics(mDir, 0, 2);
    EXPECT_EQ(Count("robot.sim"), 1);
}

} // namespace
