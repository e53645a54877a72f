/*
 * Checks the container tools that compare, sort, dump and write lists and maps, by return value,
 * by log lines or by the file left on disk. The fixture resets the tools' shared state before each
 * test, so that a dump starts at the default message type. Dumps are checked by counting log
 * lines, with ClearLog between steps to keep earlier lines out of the next count.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <list>
#include <map>
#include <string>

#include "base/strings/OrvSTLTools.h"
#include "base/system/OrvSystemTools.h"
#include "tests/base/strings/StringsTestFixture.h"
#include "tests/common/TempDir.h"

using List = std::list<std::string>;
using TextMap = std::map<std::string, std::string>;

namespace
{

// The members of the container tools that normalise paths, hash, dump
// lists or write files.
class STLToolsTest : public StringsTest
{
protected:
    void SetUp() override
    {
        StringsTest::SetUp();
        OrvSTLTools::ResetForTests();
    }
};

TEST_F(STLToolsTest, IsSubsetOnNormalisedPaths)
{
    EXPECT_TRUE(OrvSTLTools::IsSubset("", {"A", "B"}, {"C", "B", "A"}));
    EXPECT_FALSE(OrvSTLTools::IsSubset("", {"A", "D"}, {"A"}));
    // The first text counts as present on the right: D alone passes against an empty list, while
    // {"D", "E"} still lacks E.
    EXPECT_TRUE(OrvSTLTools::IsSubset("D", {"D"}, {}));
    EXPECT_FALSE(OrvSTLTools::IsSubset("D", {"D", "E"}, {}));
    EXPECT_TRUE(OrvSTLTools::IsSubset("", {}, {}));
    EXPECT_TRUE(OrvSTLTools::IsSubset("", {"dir/./a.prt"}, {"dir/a.prt"}));
    // The first text is normalised as well: x/../D becomes D, and E is found on the right.
    EXPECT_TRUE(OrvSTLTools::IsSubset("x/../D", {"D", "E"}, {"E"}));
}

TEST_F(STLToolsTest, SortListAscendingByHash)
{
    const List texts = {"delta", "alpha", "charlie", "bravo", "alpha"};
    const List sorted = OrvSTLTools::SortList(texts);
    ASSERT_EQ(sorted.size(), texts.size());
    // The lowest value lets the first hash pass whatever it is. Equal neighbours are allowed,
    // since alpha comes twice and both must be kept.
    int64_t previous = INT64_MIN;
    for (const std::string& text : sorted)
    {
        const int64_t hash = OrvSystemTools::GetHash(text);
        EXPECT_LE(previous, hash) << text;
        previous = hash;
    }
    EXPECT_TRUE(OrvSTLTools::SortList({}).empty());
}

TEST_F(STLToolsTest, DumpListFormat)
{
    OrvSTLTools::DumpList({"a", "b", "c"}, "Files:");
    const std::string frame = "@@ INFO    : Files: " + std::string(52, '-');
    EXPECT_EQ(CountLines(frame), 2) << FileLog();
    EXPECT_EQ(CountLines("@@ INFO    : Files: [1|3] a"), 1);
    EXPECT_EQ(CountLines("@@ INFO    : Files: [3|3] c"), 1);

    ClearLog();
    List twelve;
    for (int i = 0; i < 12; ++i)
        twelve.push_back("x" + std::to_string(i));
    OrvSTLTools::DumpList(twelve, "");
    // The position is padded to the width of the total, so 1 of 12 shows as " 1".
    EXPECT_EQ(CountLines("@@ INFO    : [ 1|12] x0"), 1) << FileLog();
    EXPECT_EQ(CountLines("@@ INFO    : [12|12] x11"), 1);
    EXPECT_EQ(CountLines("@@ INFO    : " + std::string(52, '-')), 2);

    ClearLog();
    OrvSTLTools::DumpList({}, "X");
    EXPECT_EQ(CountLines("@@ INFO    : X <empty list>"), 1);
    EXPECT_EQ(OrvSTLTools::GetDumpMessageType(), 3);
    // Outside the development environment directory names are shown as they are.
    OrvSTLTools::DumpList({"D:/run/subassy_3/x.prt"}, "X");
    EXPECT_EQ(CountLines("X [1|1] D:/run/subassy_3/x.prt"), 1);
}

TEST_F(STLToolsTest, DumpMessageTypeHoldsForOneDump)
{
    OrvSTLTools::SetDumpMessageType(2);
    OrvSTLTools::DumpList({"a"}, "P");
    EXPECT_EQ(CountLines("@@ WARNING : P"), 3) << FileLog();
    OrvSTLTools::DumpList({"a"}, "Q");
    EXPECT_EQ(CountLines("@@ INFO    : Q"), 3);
}

TEST_F(STLToolsTest, WriteMapToFileReplacesAnOldFile)
{
    TempDir dir;
    const std::string path = dir.Path() + "/map.txt";
    {
        std::ofstream old(path);
        old << "old content\n";
    }
    OrvSTLTools::WriteMapToFile(TextMap{{"b", "2"}, {"a", "1"}}, path, true, "=");
    EXPECT_EQ(TempDir::ReadFile(path), "a=1\nb=2\n");
    EXPECT_EQ(CountLines("@@ WARNING : " + path + " already exists, deleting"), 1) << FileLog();

    OrvSTLTools::WriteMapToFile(TextMap{{"k", "v"}}, path, false, "=");
    EXPECT_EQ(TempDir::ReadFile(path), "k\n");

    // The file from the step before is still there; an empty map removes it and writes none.
    OrvSTLTools::WriteMapToFile(TextMap{}, path, true, "=");
    EXPECT_FALSE(TempDir::Exists(path));
}

} // namespace
