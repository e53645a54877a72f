/*
 * Pins how a path text splits into elements, how the getters, truncation and relative depth treat
 * their edges, and how two paths are matched. The checks run largely from tables, so a new edge is
 * one more row. The log counts as part of the result: good input must leave it empty and bad input
 * must leave its warning there, which is why loops that check warnings case by case clear it
 * first.
 */
#include <string>
#include <vector>

#include "formats/xml/OrvPath.h"
#include "tests/formats/xml/XmlTestSupport.h"

namespace
{

class OrvPathTest : public XmlTest
{
};

const char* const kNoNameWarning = "@@ WARNING!: Found element in path >";

TEST_F(OrvPathTest, ElementsIgnoreEmptyPieces)
{
    // Empty pieces between slashes are dropped, so /a//b/ gives a and b. Split returns 1 for the
    // empty text but 0 for ///, although neither has elements.
    struct Case
    {
        const char* path;
        std::vector<std::string> elements;
        int splitResult;
    } cases[] = {
        {"/a//b/", {"a", "b"}, 0}, {"/A/B/C", {"A", "B", "C"}, 0}, {"name", {"name"}, 0}, {"", {}, 1}, {"///", {}, 0},
    };
    for (const Case& c : cases)
    {
        const OrvPath path(c.path);
        // The preset entry shows that Split appends to the vector. Had Split cleared it, the erase
        // below would take the first real element and the comparison would fail.
        std::vector<std::string> elements{"kept"};
        EXPECT_EQ(path.Split(elements, false), c.splitResult) << c.path;
        elements.erase(elements.begin());
        EXPECT_EQ(elements, c.elements) << c.path;
        EXPECT_EQ(path.GetDepth(), static_cast<int>(c.elements.size())) << c.path;
        // front() and back() need a non-empty vector, and the getters would log a warning that
        // breaks the empty-log check at the end.
        if (!c.elements.empty())
        {
            EXPECT_EQ(path.GetFirstElement(), c.elements.front()) << c.path;
            EXPECT_EQ(path.GetLastElement(), c.elements.back()) << c.path;
            EXPECT_TRUE(path.EndsWithElement(c.elements.back())) << c.path;
            EXPECT_TRUE(path.ContainsElement(c.elements.front())) << c.path;
        }
    }
    std::vector<std::string> reversed;
    OrvPath("/a/b/c").Split(reversed, true);
    EXPECT_EQ(reversed, (std::vector<std::string>{"c", "b", "a"}));
    EXPECT_EQ(OrvPath("/a/b/c").GetElement(1, true), "b");
    EXPECT_FALSE(OrvPath("/a/b").ContainsElement("A"));
    EXPECT_FALSE(OrvPath("").EndsWithElement(""));
    EXPECT_TRUE(OrvPath("/a/b/") == OrvPath("/a/b/"));
    // Equality goes by the text: both paths have the elements a and b, yet the trailing slash
    // makes them differ.
    EXPECT_FALSE(OrvPath("/a/b") == OrvPath("/a/b/"));
    EXPECT_EQ(Log(), "");
}

TEST_F(OrvPathTest, MissingElementsGiveTheNoNameText)
{
    // Indexes start at 0, so 3 is one past c.
    EXPECT_EQ(OrvPath("/a/b/c").GetElement(3, false), "#NO_NAME#");
    EXPECT_TRUE(LogHas(kNoNameWarning + std::string("/a/b/c< without name. Rename the element to #NO_NAME#"))) << Log();
    ClearLog();
    EXPECT_EQ(OrvPath("").GetLastElement(), "#NO_NAME#");
    EXPECT_TRUE(LogHas(kNoNameWarning)) << Log();
}

TEST_F(OrvPathTest, SplitFirstTruncateAndRelativeDepth)
{
    struct SplitCase
    {
        const char* path;
        const char* first;
        const char* rest;
    } splits[] = {{"/a/b/c", "a", "/b/c"}, {"/a", "a", ""}, {"//a", "", "/a"}, {"a/b", "", ""}};
    for (const SplitCase& c : splits)
    {
        // The presets prove that both outputs are overwritten even when the path lacks its leading
        // slash and the split fails.
        std::string first = "x";
        std::string rest = "y";
        OrvPath(c.path).SplitFirst(first, rest);
        EXPECT_EQ(first, c.first) << c.path;
        EXPECT_EQ(rest, c.rest) << c.path;
    }
    EXPECT_TRUE(LogHas("@@ WARNING!: Failure while processing product path: Path does not start with /.")) << Log();
    EXPECT_TRUE(LogHas("Path is: [a/b]")) << Log();

    // The cut is made at the last slash: /a/b/ loses just that slash, and a text without one
    // becomes empty.
    struct TruncateCase
    {
        const char* path;
        const char* after;
    } truncates[] = {{"/a/b", "/a"}, {"/a", ""}, {"/a/b/", "/a/b"}, {"a", ""}, {"", ""}};
    for (const TruncateCase& c : truncates)
    {
        ClearLog();
        OrvPath path(c.path);
        path.Truncate();
        EXPECT_EQ(path.ToString(), c.after) << c.path;
        EXPECT_EQ(LogHas("@@ WARNING!: Truncating empty OrvPath!"), std::string(c.path).empty()) << c.path;
    }

    const OrvPath abc("/a/b/c");
    EXPECT_EQ(abc.GetRelativeDepth("/a"), 2);
    EXPECT_EQ(abc.GetRelativeDepth("/a/b/c"), 0);
    // Only a is shared, so two of the three elements remain. With nothing shared, or a longer
    // argument, the result is -1.
    EXPECT_EQ(abc.GetRelativeDepth("/a/x"), 2);
    EXPECT_EQ(abc.GetRelativeDepth("/x"), -1);
    EXPECT_EQ(abc.GetRelativeDepth(""), -1);
    EXPECT_EQ(abc.GetRelativeDepth("/a/b/c/d"), -1);
}

TEST_F(OrvPathTest, MatchesElementByElement)
{
    // Types 1 and 2 compare whole elements, 2 ignoring case; 5 and 6 add wildcards, 6 ignoring
    // case. A last index of -1 means up to the final element, and both indexes are inclusive.
    struct Case
    {
        const char* path;
        const char* other;
        int matchType;
        bool lastOnly;
        int first;
        int last;
        bool expected;
    } cases[] = {
        {"/A/B", "/a/b", 2, false, 0, -1, true},
        {"/A/B", "/a/b", 1, false, 0, -1, false},
        {"/A/B", "/a", 2, false, 0, -1, false},
        {"/A/B", "/a", 6, false, 0, -1, false},
        {"/A/B", "/b", 2, true, 0, -1, true},
        {"/x/B", "/y/B", 1, false, 1, 1, true},
        {"/x/B", "/y/B", 1, false, 0, 1, false},
        // The other path's elements are the patterns.
        {"/top/Part", "/top/P*", 5, false, 0, -1, true},
        {"/top/P*", "/top/Part", 5, false, 0, -1, false},
        {"Ich/bin/ein/guter/Pfadfinder", "Ich/bin/ein/*/pfadfinder", 6, false, 0, -1, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OrvPath(c.path).Matches(OrvPath(c.other), c.matchType, c.lastOnly, c.first, c.last), c.expected)
            << c.path << " " << c.other << " " << c.matchType;
    EXPECT_EQ(Log(), "");

    // The warning shows the given range and then the highest valid index: 1 for /a/b, and -1 for
    // the empty path.
    struct BadCase
    {
        const char* path;
        int first;
        int last;
        const char* warning;
    } bad[] = {
        {"", 0, -1, "OrvPath::Matches - Bad indices [0|-1][-1]"},
        {"/a/b", 1, 0, "OrvPath::Matches - Bad indices [1|0][1]"},
        {"/a/b", -1, 1, "OrvPath::Matches - Bad indices [-1|1][1]"},
        {"/a/b", 0, 2, "OrvPath::Matches - Bad indices [0|2][1]"},
    };
    for (const BadCase& c : bad)
    {
        ClearLog();
        // The path is compared with itself, so a false result can come from the indexes alone.
        EXPECT_FALSE(OrvPath(c.path).Matches(OrvPath(c.path), 1, false, c.first, c.last)) << c.path;
        EXPECT_TRUE(LogHas(std::string("@@ WARNING : ") + c.warning)) << Log();
    }
}

} // namespace
