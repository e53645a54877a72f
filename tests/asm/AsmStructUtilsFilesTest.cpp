/*
 * Checks the helpers that place a bare file name in the directory of the assembly's root and that
 * recognise spreadsheet nodes, with the log showing which way was taken.
 */
#include <gtest/gtest.h>

#include "tests/common/RunStateHooks.h"
#include "asm/AsmStructUtils.h"
#include "tests/asm/AsmTestSupport.h"
#include "tests/support/OrvAsmTestState.h"

namespace
{
bool Logged(const std::string& log, const std::string& text)
{
    return log.find(text) != std::string::npos;
}
} // namespace

TEST_F(AsmTest, RootPathAndDesignTablesFromTheMasterStructure)
{
    // Without a root the name comes back unchanged, with a warning.
    OrvAsmTestState::ResetStruct(g_MasterAsmStruct);
    EXPECT_EQ(AsmStructUtils::AddRootPath("a.prt"), "a.prt");
    EXPECT_TRUE(Logged(Log(), "@@ WARNING : No Asm Root in OrvFileTools::AddRootPath\n"));

    auto* root = new AsmNode("/root/dir/top.xls", 0);
    g_MasterAsmStruct.AppendNode(root);
    EXPECT_EQ(AsmStructUtils::AddRootPath("a.prt"), "/root/dir/a.prt");

    ClearLogs();
    EXPECT_EQ(AsmStructUtils::IsXLSNode(root), 1);
    EXPECT_FALSE(Logged(Log(), "fall back to file extension check"));
    // The answer stays 1 in this mode, but now rests on the .xls extension.
    TestRunState::SetCustMode(1);
    EXPECT_EQ(AsmStructUtils::IsXLSNode(root), 1);
    EXPECT_TRUE(
        Logged(Log(), "OrvFileTools::IsXLSNode - node has no qln file entity, fall back to file extension check"));
    EXPECT_THROW(AsmStructUtils::IsXLSNode(nullptr), OrvError);
    TestRunState::SetCustMode(0);
}
