// The list of product files for the product-creation child: what it can
// carry, and that the child reads back what the parent wrote.
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "run/OrvProductCreationList.h"
#include "tests/common/LogCapture.h"
#include "tests/common/TempDir.h"

TEST(OrvProductCreationListTest, HoldsOnlyNamesThatComeBackFromTheirLine)
{
    struct Case
    {
        std::string name;
        bool held;
    } cases[] = {
        {"A100.prt", true},
        {"a b.prt", true},
        {" lead.prt", true},
        {"x%0A.prt", true},
        {"P200\nevil.prt", false},
        {"P200.prt\r", false},
        {std::string("a\0b.prt", 7), false},
        {"tab\t.prt", false},
        {"", false},
        {"   ", false},
        {".", false},
        {"..", false},
        {"../escape.prt", false},
        {"sub/a.prt", false},
        {"sub\\a.prt", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OrvProductCreationList::CanHold(c.name), c.held) << c.name;
}

TEST(OrvProductCreationListTest, ChildReadsBackTheNamesItCanHold)
{
    LogCapture log;
    TempDir dir;
    const std::string path = dir.Write("QuorelCreateProducts.txt", "stale.prt\n");
    const std::set<std::string> names{"B200.prt", "P200\nevil.prt", " lead.prt", "A100.prt", "../x.prt"};
    EXPECT_TRUE(OrvProductCreationList::Write(names, path));
    EXPECT_EQ(TempDir::ReadFile(path), " lead.prt\nA100.prt\nB200.prt\n");
    EXPECT_EQ(OrvProductCreationList::Read(path), (std::set<std::string>{" lead.prt", "A100.prt", "B200.prt"}));
    EXPECT_NE(log.All().find(path + " already exists, deleting"), std::string::npos) << log.All();
    for (const char* refused : {"P200&#xA;evil.prt", "../x.prt"})
        EXPECT_NE(log.All().find(std::string("@@ WARNING!: Refused to list >") + refused +
                                 "< for creation, it is no plain file name"),
                  std::string::npos)
            << refused << "\n"
            << log.All();

    // Repeated, blank and Windows-ended lines of a list count as the child takes them.
    TempDir::WriteFile(path, "B.prt\r\n\n  \nA.prt\nB.prt\n");
    EXPECT_EQ(OrvProductCreationList::Read(path), (std::set<std::string>{"A.prt", "B.prt"}));

    // A list that cannot be written says so.
    EXPECT_FALSE(OrvProductCreationList::Write({"A.prt"}, dir / "missing/list.txt"));
}
