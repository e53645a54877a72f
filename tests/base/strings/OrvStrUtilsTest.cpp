/*
 * Checks two C-string helpers with small tables and edge cases: a keyword comparison that ignores
 * case, and a trim that works in place.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/strings/OrvStrUtils.h"

TEST(StrUtilsTest, MatchNoCase)
{
    struct Case
    {
        const char* text;
        const char* keyword;
        int expected;
    };
    // Lengths must agree. A blank or underscore in the keyword matches another character, as in
    // "ab" against " b". Case is folded for ASCII letters only, so "\xE4" and "\xC4" differ.
    const Case cases[] = {
        {"step_ap214", "STEP-AP214", 1},
        {"STEP-AP21", "STEP-AP214", 0},
        {"ab", " b", 1},
        {"abc", "ABC", 1},
        {"", "", 1},
        {"", "a", 0},
        {"Yes", "___", 1},
        {"\xE4", "\xC4", 0},
        {"No", "Yes", 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(OrvStrMatchNoCase(c.text, c.keyword), c.expected) << c.text << " / " << c.keyword;
        EXPECT_EQ(OrvStrMatchNoCase(std::string(c.text), c.keyword), c.expected);
        EXPECT_EQ(OrvStrMatchNoCase(std::string(c.text), std::string(c.keyword)), c.expected);
    }
}

TEST(StrUtilsTest, TrimRightBlanksOnly)
{
    // A writable array, because the trim shortens the text itself and returns the same pointer.
    char text[] = "a b  ";
    EXPECT_EQ(OrvStrTrimRight(text), text);
    EXPECT_STREQ(text, "a b");
    char blanks[] = "   ";
    EXPECT_STREQ(OrvStrTrimRight(blanks), "");
    char tab[] = "a\t";
    EXPECT_STREQ(OrvStrTrimRight(tab), "a\t");
    char empty[] = "";
    EXPECT_STREQ(OrvStrTrimRight(empty), "");
    OrvDebugStop();
}
