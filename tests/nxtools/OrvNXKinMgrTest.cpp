// Kinematics archive nodes of an imported structure bound to their
// kinematics.

#include <filesystem>
#include <fstream>
#include <string>

#include "asm/AsmLeafNXKinArc.h"
#include "asm/OrvNXKinematics.h"
#include "base/log/OrvQuorel.h"
#include "nxtools/OrvNXKinMgr.h"
#include "tests/nxtools/NXToolsTestSupport.h"

namespace fs = std::filesystem;

namespace
{

class OrvNXKinMgrTest : public NXToolsTest
{
protected:
    void SetUp() override
    {
        NXToolsTest::SetUp();
        OrvQuorel::SetWorkingDir(mDir);
    }
    void TearDown() override
    {
        g_MasterAsmStruct.Reset();
        OrvNXKinMgr::GetInstance().ResetForTests();
        NXToolsTest::TearDown();
    }
    // The root part "<name>.prt" and its folder with the files.
    void Kinematics(const std::string& name, std::initializer_list<const char*> files)
    {
        WritePart(name + ".prt");
        fs::create_directories(mDir + "/" + name);
        for (const char* file : files)
            std::ofstream(mDir + "/" + name + "/" + file) << "x\n";
    }
    AsmNode* Archive(const std::string& name) { return Append(new AsmLeafNXKinArc(mDir + "/" + name + ".zip")); }
};

TEST_F(OrvNXKinMgrTest, UnpackedKinematicsIsBoundToItsArchiveNode)
{
    Kinematics("robot", {"robot.sim"});
    AsmNode* node = Archive("robot");
    OrvNXKinMgr::GetInstance().PreProcess(g_MasterAsmStruct);
    ASSERT_NE(node->GetKinematics(), nullptr);
    EXPECT_TRUE(node->GetKinematics()->IsValid());
    EXPECT_EQ(node->GetKinematics()->GetKinDirName(), "robot");
}

TEST_F(OrvNXKinMgrTest, KinematicsThatCannotBeClonedEndsTheRun)
{
    Kinematics("arm", {"arm.fem"});
    Archive("arm");
    EXPECT_ABORT(OrvNXKinMgr::GetInstance().PreProcess(g_MasterAsmStruct),
                 "does not appear to be clonable [No .sim file is present in the subdirectory]");
    EXPECT_EQ(OrvQuorel::GetErrorCode(), 297);
}

TEST_F(OrvNXKinMgrTest, NothingForMetaDataOnlyRunsNorForAMissingArchiveInAQlnExport)
{
    Kinematics("arm", {"arm.fem"});
    AsmNode* node = Archive("arm");
    SetOption("QuorelActivateMetaDataOnly", "Yes");
    OrvNXKinMgr::GetInstance().PreProcess(g_MasterAsmStruct);
    SetOption("QuorelActivateMetaDataOnly", "No");
    SetOption("QuorelQlnExport", "Yes");
    OrvNXKinMgr::GetInstance().PreProcess(g_MasterAsmStruct);
    EXPECT_EQ(node->GetKinematics(), nullptr);
}

} // namespace
