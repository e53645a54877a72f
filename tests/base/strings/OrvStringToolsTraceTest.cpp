/*
 * Each test turns on one switch word, calls a string tool, and checks both the returned value and
 * the lines the tool wrote to the captured log. SetSwitches comes before the first call in every
 * test, and CountLines then counts log lines that contain a given text. No test here clears the
 * log in between, so a count covers all calls made so far in that test.
 */
#include <gtest/gtest.h>

#include <string>

#include "StringsTestFixture.h"
#include "tests/support/OrvStringsTestState.h"

// The traces and built-in checks that test-switch words turn on.
class StringToolsTraceTest : public StringsOptionsTest
{
protected:
    void SetSwitches(const std::string& words)
    {
        // The option is set before the reset, so whatever state the string tools build up
        // afterwards starts with the new words in place.
        SetOption("QuorelGenericTestSwitch", words);
        OrvStringsTestState::ResetStringTools();
    }
};

TEST_F(StringToolsTraceTest, IsLikeTraceFollowsTheRecursion)
{
    SetSwitches("OSTIsLike");
    EXPECT_TRUE(OrvStringTools::IsLike("abab", "*ab"));
    // A lower bound, since the number of nested calls is not pinned here; the exact result line is
    // checked below.
    EXPECT_GE(CountLines("[OrvStringTools::IsLike]"), 4) << FileLog();
    EXPECT_GE(CountLines("* is a multi match character"), 1);
    EXPECT_GE(CountLines("a is not a pattern-style character"), 1);
    // Text and pattern are padded to fixed columns, so the blanks count: >abab< is 6 characters
    // plus 10 blanks, 16 in all, just as >a< takes 13 blanks further down.
    EXPECT_EQ(CountLines(">abab<          islike >*ab<      returns TRUE"), 1) << FileLog();
    // The traced and the untraced matcher agree.
    EXPECT_FALSE(OrvStringTools::IsLike("x y z", "$z"));
    // Positions count from zero: the blanks of "x y z" are at 1 and 3, and the first one is
    // reported.
    EXPECT_EQ(CountLines("blankpos within >x y z< = >1<"), 1) << FileLog();
    EXPECT_TRUE(OrvStringTools::IsLike("a1", "a!@"));
}

TEST_F(StringToolsTraceTest, IsLikeTracedKeepsLongInputsOffTheStack)
{
    auto Repeat = [](const std::string& piece, int count)
    {
        std::string result;
        for (int i = 0; i < count; ++i)
            result += piece;
        return result;
    };
    SetSwitches("OSTIsLike");
    // The patterns below also describe 3000 characters. The one ending in b differs only at the
    // very end, so the matcher has to get through 2999 characters before it can refuse.
    const std::string text(3000, 'a');
    struct Case
    {
        std::string pattern;
        bool expected;
    } cases[] = {
        {std::string(3000, 'a'), true},
        {std::string(2999, '?') + "b", false},
        {Repeat("*a", 1500), true},
        {Repeat("a*", 1500), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OrvStringTools::IsLike(text, c.pattern), c.expected) << c.pattern.substr(0, 10);
    // At the bound the deepest traced form still runs and traces.
    EXPECT_TRUE(OrvStringTools::IsLike(std::string(256, 'a'), std::string(256, 'a')));
    // The line belongs to the last of the 256 character pairs. The count also covers the
    // 3000-character runs above, so it is 1 only if they wrote no such line.
    EXPECT_EQ(CountLines(">a<             islike >a<        returns TRUE"), 1) << FileLog().substr(0, 2000);
}

TEST_F(StringToolsTraceTest, DebugFlagTracesReplaceSubStringIntoTheLogFile)
{
    SetSwitches("ORVTOOLSDEBUG");
    EXPECT_EQ(OrvStringTools::ReplaceSubString("a_b", "_", "-"), "a-b");
    EXPECT_EQ(CountLines("@@ DEBUG   : ReplaceSubString ----------------"), 1) << FileLog();
    EXPECT_EQ(CountLines("@@ DEBUG   : ReplaceSubString 0  str       = a_b"), 1);
    EXPECT_EQ(CountLines("@@ DEBUG   : ReplaceSubString 3a replace at = 1"), 1) << FileLog();
    EXPECT_EQ(CountLines("@@ DEBUG   : ReplaceSubString 3b newStr    = a-b"), 1) << FileLog();
    EXPECT_EQ(CountLines("@@ DEBUG   : ReplaceSubString 5  final a-b"), 1);
}

TEST_F(StringToolsTraceTest, TracedMatchingWarnsAboutARefusedTailAsOftenAsTheUntraced)
{
    SetSwitches("OSTIsLike");
    EXPECT_FALSE(OrvStringTools::IsLike("\\a\\b\\", "*\\\\!"));
    EXPECT_EQ(CountLines("@@ WARNING : Pattern >!< ends with a (non-escaped) negation"), 3) << FileLog();
}

TEST_F(StringToolsTraceTest, XmlTraceWritesTheSteps)
{
    SetSwitches("ReplaceSpecialXMLChars");
    OrvStringTools::ReplaceSpecialXMLChars("a<b", 1, 0);
    EXPECT_EQ(CountLines("ret orig  = >a<b<"), 1) << FileLog();
    EXPECT_EQ(CountLines("ret final = >a&lt;b<"), 1);
}

TEST_F(StringToolsTraceTest, ToEnglishLocaleSelfCheckPasses)
{
    SetSwitches("TestIsNumber");
    EXPECT_EQ(OrvStringTools::ToEnglishLocale("x 1,5"), "x 1.5");
    EXPECT_EQ(CountLines("@@ ERROR"), 0) << FileLog();
}

TEST_F(StringToolsTraceTest, ShrinkTrace)
{
    SetSwitches("OrvStringTools::Shrink");
    // Of the tokens A204, FP003, 3 and 1 only the 3 is dropped; FP003 stays because it matches the
    // pattern in the parentheses.
    EXPECT_EQ(OrvStringTools::Shrink("A204_FP003_3_1", "_", 1, "(FP###)"), "A204_FP003_1");
    EXPECT_EQ(CountLines("Token >FP003< is     matching pattern >FP###<"), 1) << FileLog();
    EXPECT_EQ(CountLines("Token >3< is not matching pattern >FP###<"), 1);
    EXPECT_EQ(CountLines("Exiting  with ret = >A204_FP003_1<"), 1);
}
