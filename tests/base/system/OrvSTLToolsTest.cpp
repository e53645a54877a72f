/*
 * Checks the container tools on plain values first (differences, conversions, merges, filters,
 * sorting by hash), then on what they write to the log or to disk. The tools are called without an
 * object and keep the dump message type between calls, so the fixture resets them before each
 * test. Log checks count lines holding a given text, and a test that dumps more than once calls
 * ClearLog where earlier lines could spoil a count.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "tests/base/strings/StringsTestFixture.h"
#include "base/system/OrvSTLTools.h"
#include "base/system/OrvSystemTools.h"
#include "tests/common/TempDir.h"
#include "tests/support/OrvSystemTestState.h"

using List = std::list<std::string>;
using TextMap = std::map<std::string, std::string>;

namespace
{
// Objects that order by a hash of their own, as nodes and kinematics do.
struct HashedNode
{
    uint32_t hash;
    // Strictly greater, so two equal hashes give false both ways; a sort needs that to treat them
    // as a tie.
    bool IsHashGreaterThan(HashedNode* other) { return hash > other->hash; }
};

// Same order as HashedNode but under another member name, so SortMap has to work with either
// comparison.
struct HashedKinematics
{
    uint32_t hash;
    bool CompareHash(HashedKinematics* other) { return hash > other->hash; }
};
} // namespace

class STLToolsTest : public StringsTest
{
protected:
    void SetUp() override
    {
        StringsTest::SetUp();
        // DumpMapFromArrays ends with message type 2 still set; without this reset a later test in
        // the same process could log its first dump as a warning.
        OrvSystemTestState::ResetSTLTools();
    }
};

TEST_F(STLToolsTest, DifferencesAndLeftOnly)
{
    // The value tells the side a text was found on alone: 1 for the left list, 2 for the right.
    // The shared b is left out, and order does not count as a difference.
    const std::map<std::string, int> expected = {{"a", 1}, {"c", 2}};
    EXPECT_EQ(OrvSTLTools::GetDifferences(List{"a", "b"}, List{"b", "c"}), expected);
    EXPECT_TRUE(OrvSTLTools::GetDifferences(List{"a", "b"}, List{"b", "a"}).empty());
    // The result is sorted and free of duplicates: c, a, c becomes a, c.
    EXPECT_EQ(OrvSTLTools::GetLeftOnly(List{"c", "a", "c"}, List{"b"}), List({"a", "c"}));
    // Maps are compared by key only: b is dropped although y and z differ, and a comes back with
    // "1" in place of its own value x.
    EXPECT_EQ(OrvSTLTools::GetLeftOnly(TextMap{{"a", "x"}, {"b", "y"}}, TextMap{{"b", "z"}}), TextMap({{"a", "1"}}));
}

TEST_F(STLToolsTest, ConversionsAndMerges)
{
    EXPECT_EQ(OrvSTLTools::ListToMap({"b", "a", "b"}), TextMap({{"a", "1"}, {"b", "1"}}));
    EXPECT_EQ(OrvSTLTools::ListToIntMap({"b"}), (std::map<std::string, int>{{"b", 1}}));
    EXPECT_EQ(OrvSTLTools::MapToList({{"b", "1"}, {"a", "2"}}), List({"a", "b"}));

    List target = {"a"};
    OrvSTLTools::AppendList(target, {"b", "c"});
    EXPECT_EQ(target, List({"a", "b", "c"}));
    // Appending a list to itself must stop after the three texts it held at the start; a loop
    // running to the live end would never finish.
    OrvSTLTools::AppendList(target, target);
    EXPECT_EQ(target, List({"a", "b", "c", "a", "b", "c"}));

    TextMap map = {{"a", "1"}, {"b", "2"}};
    // On a shared key the merged-in value wins: b goes from 2 to 3.
    OrvSTLTools::MergeMap(map, {{"b", "3"}, {"c", "4"}});
    EXPECT_EQ(map, TextMap({{"a", "1"}, {"b", "3"}, {"c", "4"}}));

    std::map<OrvNXKinematics*, int> kinematics;
    // No object lives at this address; it serves as a map key only, so the merge may copy and
    // compare the pointer but not follow it.
    auto* k1 = reinterpret_cast<OrvNXKinematics*>(0x10);
    OrvSTLTools::MergeMap(kinematics, {{k1, 5}});
    EXPECT_EQ(kinematics[k1], 5);
}

TEST_F(STLToolsTest, FilterListKeepsTextsMatchingEveryPattern)
{
    const List files = {"a.prt", "tmp_b.prt", "c.jt"};
    EXPECT_EQ(OrvSTLTools::FilterList(files, {}), files);
    // A text must pass both patterns, and the 1 in the second turns its match round. The first
    // drops c.jt, the second drops tmp_b.prt for containing tmp_, and a.prt remains.
    EXPECT_EQ(OrvSTLTools::FilterList(files, {{"*.prt", PATTERN_MATCH, 0}, {"tmp_", PARTIAL_MATCH, 1}}),
              List({"a.prt"}));
}

TEST_F(STLToolsTest, SortMapByHashDescendingWithMapOrderForTies)
{
    // The first and third nodes tie at 5, so the expected order is 9, 5, 5, 1 with the tie settled
    // by address.
    HashedNode nodes[] = {{5}, {9}, {5}, {1}};
    std::map<HashedNode*, int> map;
    for (HashedNode& node : nodes)
        map[&node] = 1;
    const std::vector<HashedNode*> sorted = OrvSTLTools::SortMap(map);
    ASSERT_EQ(sorted.size(), 4u);
    EXPECT_EQ(sorted[0]->hash, 9u);
    EXPECT_EQ(sorted[3]->hash, 1u);
    // The two nodes of hash 5 in map (address) order.
    EXPECT_LT(sorted[1], sorted[2]);

    HashedKinematics kinematics[] = {{3}, {7}};
    std::map<HashedKinematics*, int> kinematicsMap = {{&kinematics[0], 1}, {&kinematics[1], 1}};
    const std::vector<HashedKinematics*> sortedKinematics = OrvSTLTools::SortMap(kinematicsMap);
    EXPECT_EQ(sortedKinematics[0]->hash, 7u);

    EXPECT_TRUE(OrvSTLTools::SortMap(std::map<HashedNode*, int>()).empty());
}

TEST_F(STLToolsTest, DumpMapFormat)
{
    OrvSTLTools::DumpMap(TextMap{{"a", "b"}}, "M", false, "");
    // Keys are padded to 50 columns: one letter and 49 spaces here, and a.prt with 45 spaces
    // further down.
    EXPECT_EQ(CountLines("M [1|1] a" + std::string(49, ' ')), 1) << FileLog();
    ClearLog();
    OrvSTLTools::DumpMap(TextMap{{"a", "b"}}, "M", true, "");
    EXPECT_EQ(CountLines("M [1|1] a" + std::string(49, ' ') + " | b"), 1) << FileLog();
    ClearLog();
    // At 55 characters the key is past the column width; it is neither cut nor padded, and the
    // value follows directly.
    const std::string longKey(55, 'k');
    OrvSTLTools::DumpMap(TextMap{{longKey, "v"}}, "M", true, "");
    EXPECT_EQ(CountLines("M [1|1] " + longKey + " | v"), 1);
    ClearLog();
    // The last argument is a leading folder taken off both the key and the value.
    OrvSTLTools::DumpMap(TextMap{{"C:/work/a.prt", "C:/work/b.prt"}}, "M", true, "C:/work/");
    EXPECT_EQ(CountLines("M [1|1] a.prt" + std::string(45, ' ') + " | b.prt"), 1) << FileLog();
    ClearLog();
    OrvSTLTools::DumpMap(TextMap{}, "M");
    EXPECT_EQ(CountLines("M <empty map>"), 1);
}

TEST_F(STLToolsTest, DumpMapFromArrays)
{
    char a[] = "a";
    char b[] = "b";
    char one[] = "1";
    // Both arrays end at a null pointer. There are two keys but one value, so the dump stops at
    // the shorter array: a is paired with 1, b is left out and the total is 1.
    char* keys[] = {a, b, nullptr};
    char* values[] = {one, nullptr};
    OrvSTLTools::DumpMap(keys, values, "A", true);
    EXPECT_EQ(CountLines("A [1|1] a"), 1) << FileLog();
    EXPECT_EQ(CountLines(" | 1"), 1);
    EXPECT_EQ(CountLines("[1|"), 1);

    ClearLog();
    OrvSTLTools::SetDumpMessageType(2);
    OrvSTLTools::DumpMap(nullptr, values, "A", true);
    OrvSTLTools::DumpMap(keys, nullptr, "A", true);
    EXPECT_EQ(CountLines("@@ WARNING : A ppLeft = NULL"), 1) << FileLog();
    EXPECT_EQ(CountLines("@@ WARNING : A ppRight = NULL"), 1);
    // A call turned down for a null array does not use up the message type, unlike a finished
    // dump, which puts it back to 3.
    EXPECT_EQ(OrvSTLTools::GetDumpMessageType(), 2);
}

// Members that normalise paths, hash, dump lists or write files.
TEST_F(STLToolsTest, IsSubsetOnNormalisedPaths)
{
    EXPECT_TRUE(OrvSTLTools::IsSubset("", {"A", "B"}, {"C", "B", "A"}));
    EXPECT_FALSE(OrvSTLTools::IsSubset("", {"A", "D"}, {"A"}));
    // D is the extra text here, accepted on the left without being on the right; any other text,
    // such as E in the next check, still has to be found there.
    EXPECT_TRUE(OrvSTLTools::IsSubset("D", {"D"}, {}));
    EXPECT_FALSE(OrvSTLTools::IsSubset("D", {"D", "E"}, {}));
    EXPECT_TRUE(OrvSTLTools::IsSubset("", {}, {}));
    EXPECT_TRUE(OrvSTLTools::IsSubset("", {"dir/./a.prt"}, {"dir/a.prt"}));
    EXPECT_TRUE(OrvSTLTools::IsSubset("x/../D", {"D", "E"}, {"E"}));
}

TEST_F(STLToolsTest, SortListAscendingByHash)
{
    const List texts = {"delta", "alpha", "charlie", "bravo", "alpha"};
    const List sorted = OrvSTLTools::SortList(texts);
    // The size check comes first because the loop below would also pass if the second alpha had
    // been dropped.
    ASSERT_EQ(sorted.size(), texts.size());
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
    // One frame line above all counts twice: the title followed by 52 dashes, apart from the three
    // numbered entries.
    EXPECT_EQ(CountLines(frame), 2) << FileLog();
    EXPECT_EQ(CountLines("@@ INFO    : Files: [1|3] a"), 1);
    EXPECT_EQ(CountLines("@@ INFO    : Files: [3|3] c"), 1);

    ClearLog();
    List twelve;
    for (int i = 0; i < 12; ++i)
        twelve.push_back("x" + std::to_string(i));
    // With an empty title the entry follows the message prefix directly, and the position is
    // right-aligned to the two digits of 12.
    OrvSTLTools::DumpList(twelve, "");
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
    // Two frame lines and one entry make three, all at the type set before. The dump of Q sets
    // none and is back at INFO.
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
    // The map's order decides the order of lines, so a=1 comes before b=2. The old text must be
    // gone, not appended to, and the log says so once.
    OrvSTLTools::WriteMapToFile(TextMap{{"b", "2"}, {"a", "1"}}, path, true, "=");
    EXPECT_EQ(TempDir::ReadFile(path), "a=1\nb=2\n");
    EXPECT_EQ(CountLines("@@ WARNING : " + path + " already exists, deleting"), 1) << FileLog();

    // With the flag false only the key is written, without separator or value.
    OrvSTLTools::WriteMapToFile(TextMap{{"k", "v"}}, path, false, "=");
    EXPECT_EQ(TempDir::ReadFile(path), "k\n");

    // Nothing to write means no file at all, not an empty one, even though the step before left
    // one at this path.
    OrvSTLTools::WriteMapToFile(TextMap{}, path, true, "=");
    EXPECT_FALSE(TempDir::Exists(path));
}
