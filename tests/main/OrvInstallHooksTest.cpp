// The lower layers reach the structure and the driver once the hooks are installed.

#include <gtest/gtest.h>

#include <filesystem>
#include <list>
#include <string>

#include "run/OrvRunState.h"
#include "main/OrvDriver.h"
#include "asm/AsmNode.h"
#include "asm/AsmNodeNXProd.h"
#include "asm/AsmStruct.h"
#include "asm/AsmStructUtils.h"
#include "base/log/OrvQuorel.h"
#include "base/strings/OrvHooks.h"
#include "base/system/OrvFolderTools.h"
#include "main/OrvInstallHooks.h"
#include "run/OrvQuorelStats.h"
#include "tests/common/LogCapture.h"
#include "tests/common/TempDir.h"
#include "tests/support/OrvMainTestState.h"
#include "tests/support/OrvLogTestState.h"
#include "tests/support/OrvAsmTestState.h"
#include "tests/support/OrvRunTestState.h"

namespace
{

// Checks that OrvInstallHooks connects the lower layers, such as the directory scan, the
// severe-warning output and the statistics reports, to the master structure, the driver and the NX
// tools. SetUp saves the hook table before the install and TearDown puts it back, so that a test
// leaves the hooks as it found them. Where a test needs a structure it appends nodes to
// g_MasterAsmStruct, then calls a lower-layer function and reads its result or the captured log.
class OrvInstallHooksTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Installed() gives access to the live table, as the assignment in TearDown shows, so the
        // copy has to be taken before OrvInstallHooks changes it.
        mSaved = OrvHooks::Installed();
        OrvInstallHooks();
        OrvAsmTestState::ResetStruct(g_MasterAsmStruct);
    }
    void TearDown() override
    {
        OrvAsmTestState::ResetStruct(g_MasterAsmStruct);
        OrvHooks::Installed() = mSaved;
        OrvAsmTestState::ResetStructServices();
        OrvRunTestState::ResetStatsHooks();
        OrvLogTestState::ResetQuorel();
        OrvRunTestState::ResetRunState();
        OrvMainTestState::ResetDriver();
    }

    OrvHooks::Table mSaved;
};

TEST_F(OrvInstallHooksTest, ScanDirLeavesOutFilesOfMarkedNodes)
{
    LogCapture log;
    TempDir dir;
    std::filesystem::create_directories(dir / "m");
    for (const char* name : {"a.prt", "B.prt", "c.prt"})
        dir.Write(std::string("m/") + name, "x");
    // The node lies in another folder and is spelled b.PRT, while the scan meets B.prt. That file
    // is left out all the same, so the match goes by file name, without regard to case or folder.
    auto* node = new AsmNode(dir / "elsewhere/b.PRT", 0);
    node->SetMarker("SKIP", "1");
    g_MasterAsmStruct.AppendNode(node);
    std::list<std::string> markers = {"OTHER", "SKIP"};
    EXPECT_EQ(OrvFolderTools::ScanDir(dir / "m", "prt$", 1, 1, &markers), (std::list<std::string>{"a.prt", "c.prt"}));
    EXPECT_NE(log.All().find("Omitting >B.prt< due to marker >SKIP<"), std::string::npos) << log.All();
    // Without a suffix pattern the markers are not asked.
    EXPECT_EQ(OrvFolderTools::ScanDir(dir / "m", "prt", 1, 1, &markers).size(), 3u);
}

TEST_F(OrvInstallHooksTest, SummaryNamesTheToleratedFiles)
{
    LogCapture log;
    auto* node = new AsmNode("/w/broken.prt", 0);
    node->SetMarker("ASM-NODE-CANNOT-BE-LOADED-AND-IS-TOLERATED", "");
    g_MasterAsmStruct.AppendNode(node);
    g_MasterAsmStruct.AppendNode(new AsmNode("/w/fine.prt", 0));
    OrvQuorel::PrintSevereWarningSummary();
    EXPECT_NE(log.All().find("The following file could not be loaded"), std::string::npos) << log.All();
    EXPECT_NE(log.All().find("[UNLOADABLE FILE]  broken.prt"), std::string::npos);
    EXPECT_EQ(log.All().find("fine.prt"), std::string::npos);
}

TEST_F(OrvInstallHooksTest, LowerLayersPrintThroughTheDriver)
{
    LogCapture log;
    OrvHooks::PrintSevereWarning("from below");
    EXPECT_NE(log.All().find("@@ WARNING!: from below"), std::string::npos) << log.All();
    // Status 1 shows that the warning reached the run status as well as the log.
    EXPECT_EQ(OrvQuorel::GetStatus(), 1);
}

// The processed-files report learns part types from the NX tools.
TEST_F(OrvInstallHooksTest, StatisticsReportsAskTheNXToolsAndTheDriver)
{
    LogCapture log;
    const OrvQuorelStats::Hooks& hooks = OrvQuorelStats::InstalledHooks();
    auto* product = new AsmNodeNXProd("/w/top.prt");
    g_MasterAsmStruct.AppendNode(product);
    EXPECT_EQ(hooks.partType("/w/top.prt", product), "PRODUCT");
    // With no node given, the path alone has to decide: ARR00000000.prt counts as a product by its
    // name, and the .jt suffix gives JT-PRT.
    EXPECT_EQ(hooks.partType("/w/ARR00000000.prt", nullptr), "PRODUCT");
    EXPECT_EQ(hooks.partType("/w/gear.jt", nullptr), "JT-PRT");
    EXPECT_EQ(hooks.partType("/w/gear.prt", nullptr), "<PARTTYPE : NOT_RETRIEVABLE>");
}

} // namespace
