// Part numbers of master-structure files, as the statistics report them.

#include "asm/AsmInstanceNames.h"
#include "asm/AsmLeafNXPart.h"
#include "asm/AsmLeafV5.h"
#include "asm/AsmNodeNXProd.h"
#include "tests/asm/AsmTestSupport.h"

namespace
{

using OrvQuorelAsmTest = AsmTest;

TEST_F(OrvQuorelAsmTest, PartNumbersOfAFileComeFromProductsOrFromTheFathersOfParts)
{
    AsmNode* p2 = Append(new AsmNodeNXProd("/w/P2.prt"), "200");
    AsmNode* p1 = Append(new AsmNodeNXProd("/w/P1.prt"), "100");
    AsmNode* part = Append(new AsmLeafNXPart("/w/bolt.prt"));
    // The same file twice in the structure, below both products and twice below one.
    AsmNode* again = Append(new AsmLeafNXPart("/sub/bolt.prt"));
    new AsmLink(p2, part, 1);
    new AsmLink(p1, part, 1);
    new AsmLink(p1, again, 1);

    EXPECT_EQ(AsmInstanceNames::GetSNRListOfFile("bolt.prt"), (std::vector<std::string>{"100", "200"}));
    EXPECT_EQ(AsmInstanceNames::GetSNRListOfFile("P1.prt"), std::vector<std::string>{"100"});
    EXPECT_TRUE(AsmInstanceNames::GetSNRListOfFile("BOLT.prt").empty());
}

TEST_F(OrvQuorelAsmTest, OtherNodeKindsHaveNoPartNumbersYet)
{
    AsmNode* drawing = Append(new AsmLeafV5("d.CATDrawing", ""));
    EXPECT_TRUE(AsmInstanceNames::GetSNRList(drawing).empty());
    EXPECT_NE(Log().find("OrvQuorel::GetSNRList is NYI for filename = d.CATDrawing"), std::string::npos) << Log();
}

} // namespace
