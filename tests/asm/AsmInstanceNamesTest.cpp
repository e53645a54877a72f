// Part numbers of master-structure files, as the statistics report them.

#include "asm/AsmInstanceNames.h"
#include "asm/AsmLeafNXPart.h"
#include "asm/AsmLeafV5.h"
#include "asm/AsmNodeNXProd.h"
#include "base/strings/OrvStringTools.h"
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

// The count is the number after the part number, alone or after "_" or
// blanks, where the name holds the part number once as the removal of it
// counts: a further copy is looked for only from the second character after
// the first (so "__5" holds "_" once).
TEST_F(OrvQuorelAsmTest, RelationCountsComeFromTheInstanceNameAsTheRemovalOfThePartNumberCounts)
{
    TestRunState::SetCustMode(1);
    const struct
    {
        const char* product;
        const char* name;
        int count;
    } cases[] = {
        {"P1", "P1_3", 3},  {"P1", "P1  12", 12}, {"P1", "P1", -1},     {"P1", "P1_", -1},
        {"P1", "P1x3", -1}, {"P1", "P1_3P1", -1}, {"P1", "P1P1_3", -1}, {"P1", "Q1_3", -1},
        {"_", "__5", 5},    {"_", "___5", -1},    {"_", "_5_", -1},     {"", "_5", -1},
        {"A", "AA7", -1},   {"7", "7 7", -1},     {"7", "77", -1},      {"12", "12_34", 34},
    };
    AsmNode* father = Append(new AsmNodeNXProd("/w/F.prt"), "F");
    for (const auto& c : cases)
    {
        AsmNode* child = Append(new AsmLeafNXPart("/w/C.prt"));
        child->SetProductIdentifier(c.product);
        auto* link = new AsmLink(father, child, 1);
        link->SetInstanceName(c.name);
        AsmInstanceNames::SetRelCountFromInstanceName(link);
        EXPECT_EQ(link->GetRelCount(), c.count) << c.product << " in " << c.name;
        // The same answer as removing the part number with the string tools.
        int removed = 0;
        const std::string rest = OrvStringTools::ReplaceSubString(c.name, c.product, "", &removed);
        const bool counted = *c.product != '\0' && OrvStringTools::StartsWith(c.name, c.product) && removed == 1;
        EXPECT_EQ(link->GetRelCount(), counted ? std::stoi(AsmInstanceNames::ParseRelCountSuffix(rest)) : -1)
            << c.product << " in " << c.name;
    }
}

} // namespace
