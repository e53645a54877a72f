#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "tests/common/TempDir.h"
#include "base/system/OrvSystemTools.h"
#include "asm/OrvNXKinematics.h"

TEST(NXKinematicsTest, NamesFilesAndHashOrder)
{
    TempDir dir;
    const std::string root = dir.Path() + "/CELL_A.prt";
    std::filesystem::create_directory(dir.Path() + "/CELL_A");
    std::filesystem::create_directory(dir.Path() + "/CELL_A/sub");
    TempDir::WriteFile(dir.Path() + "/CELL_A/m.sim", "s");
    TempDir::WriteFile(dir.Path() + "/CELL_A/m.afu", "a");

    OrvNXKinematics kinematics(root, ORV_NXKIN_UNZIPPED);
    EXPECT_EQ(kinematics.GetKinDirFullName(), OrvSystemTools::GetUniquePath(dir.Path() + "/CELL_A", 0));
    EXPECT_EQ(kinematics.GetKinDirName(), "CELL_A");
    EXPECT_EQ(kinematics.GetFiles(false), (std::map<std::string, int>{{"m.afu", 1}, {"m.sim", 1}}));
    EXPECT_EQ(kinematics.GetRelFiles(), (std::map<std::string, int>{{"CELL_A\\m.afu", 1}, {"CELL_A\\m.sim", 1}}));

    OrvNXKinematics other(dir.Path() + "/CELL_B.prt", ORV_NXKIN_ZIPPED_SIMPLE);
    EXPECT_NE(kinematics.GetHash(), 0u);
    EXPECT_EQ(kinematics.CompareHash(&other), other.GetHash() < kinematics.GetHash());
    EXPECT_EQ(other.CompareHash(&kinematics), kinematics.GetHash() < other.GetHash());
    EXPECT_FALSE(kinematics.CompareHash(&kinematics));
}
