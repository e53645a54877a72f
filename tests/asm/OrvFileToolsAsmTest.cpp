/*
 * Checks that file names without a folder take the folder of the master structure's first root,
 * and how spreadsheet nodes are recognised.
 */
#include <gtest/gtest.h>

#include "base/system/OrvFileTools.h"
#include "tests/asm/AsmTestSupport.h"

namespace
{
bool Logged(const std::string& log, const std::string& text)
{
    return log.find(text) != std::string::npos;
}
} // namespace

TEST_F(AsmTest, FileToolsNamesFromTheMasterStructure)
{
    g_MasterAsmStruct.Reset();
    EXPECT_EQ(OrvFileTools::AddRootPath("a.prt"), "a.prt");
    // Without a root the name comes back unchanged and the log says why.
    EXPECT_TRUE(Logged(Log(), "No Asm Root in OrvFileTools::AddRootPath"));

    auto* root = new AsmNode("/root/dir/top.xls", 0);
    g_MasterAsmStruct.AppendNode(root);
    EXPECT_EQ(OrvFileTools::AddRootPath("a.prt"), "/root/dir/a.prt");

    ClearLogs();
    EXPECT_EQ(OrvFileTools::IsXLSNode(root), 1);
    EXPECT_FALSE(Logged(Log(), "fall back to file extension check"));
    // Customer mode 1 gives the same answer, but by the file extension and with a message; a null
    // node throws.
    OrvQuorel::SetCustMode(1);
    EXPECT_EQ(OrvFileTools::IsXLSNode(root), 1);
    EXPECT_TRUE(
        Logged(Log(), "OrvFileTools::IsXLSNode - node has no qln file entity, fall back to file extension check"));
    EXPECT_THROW(OrvFileTools::IsXLSNode(nullptr), OrvError);
    OrvQuorel::SetCustMode(0);
}
