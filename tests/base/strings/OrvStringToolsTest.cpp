/*
 * Checks the string helpers of OrvStringTools, and the case-blind OrvNoCaseString, by comparing
 * results with fixed expected values, mostly through tables of cases that a loop feeds to one
 * helper. Many rows pin edge behaviour that callers can come to rely on: empty texts, unknown mode
 * numbers, self-overlapping matches and bytes above 0x7F. Where a helper reports through the log,
 * the test also counts matching log lines, and it clears the log first when earlier output could
 * spoil the count. Failing internal checks are expected to throw OrvError as well as to log.
 * Encoders and decoders are additionally run against each other, and fast code is compared with a
 * slow reference.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "StringsTestFixture.h"
#include "base/strings/OrvNoCaseString.h"
#include "base/strings/OrvStringTools.h"

using Strings = std::vector<std::string>;

// Adds nothing of its own; it gives the tests their suite name. The log helpers ClearLog,
// CountLines and FileLog are not declared here and come in through the base class.
class StringToolsTest : public StringsTest
{
};

TEST_F(StringToolsTest, PrefixSuffixAndContains)
{
    // The flag caseSensitive has no effect on rows with test 2, because Contains is called with
    // the two texts alone and compares exactly.
    struct Case
    {
        int test; // 0 StartsWith, 1 EndsWith, 2 Contains
        std::string text;
        std::string part;
        bool caseSensitive;
        bool expected;
    };
    // An empty part is found in every text, the empty one included. The last two rows hold the
    // Latin-1 bytes of an upper and a lower case umlaut: they must not match even with case
    // ignored, since folding stops at ASCII.
    const Case cases[] = {
        {0, "abc", "", true, true},
        {1, "abc", "", false, true},
        {0, "", "", true, true},
        {0, "ab", "abc", true, false},
        {0, "ABCdef", "abc", false, true},
        {0, "ABCdef", "abc", true, false},
        {1, "PART.PRT", ".prt", false, true},
        {1, "PART.PRT", ".prt", true, false},
        {1, "t", "prt", false, false},
        {2, "abc", "", true, true},
        {2, "", "", true, true},
        {2, "", "a", true, false},
        {2, "Abc", "a", true, false},
        {0, "\xC4x", "\xE4", false, false},
        {1, "x\xC4", "\xE4", false, false},
    };
    for (const Case& c : cases)
    {
        // Every test number other than 0 and 1 falls through to Contains, so a new kind of row
        // needs its own branch here.
        bool result = c.test == 0   ? OrvStringTools::StartsWith(c.text, c.part, c.caseSensitive)
                      : c.test == 1 ? OrvStringTools::EndsWith(c.text, c.part, c.caseSensitive)
                                    : OrvStringTools::Contains(c.text, c.part);
        EXPECT_EQ(result, c.expected) << c.test << " " << c.text << " / " << c.part;
    }
    // The UTF-16 overloads are called without a case flag and compare exactly.
    EXPECT_TRUE(OrvStringTools::StartsWith(u"abc", u"ab"));
    EXPECT_FALSE(OrvStringTools::StartsWith(u"abc", u"AB"));
    EXPECT_TRUE(OrvStringTools::EndsWith(u"abc", u""));
    EXPECT_FALSE(OrvStringTools::EndsWith(u"c", u"bc"));
}

TEST_F(StringToolsTest, CaseFoldsAsciiOnly)
{
    EXPECT_EQ(OrvStringTools::ToUpper("ab1-\xE4"), "AB1-\xE4");
    // The literal is split because a hex escape takes in all hex digits that follow: written in
    // one piece, the B would become part of the escape.
    EXPECT_EQ(OrvStringTools::ToLower("\xC4"
                                      "B"),
              "\xC4"
              "b");
    // The result has three values and is no plain boolean: 1 for identical texts, 2 for texts that
    // differ in case alone, 0 for different texts. A caller testing for 1 would miss the second
    // kind.
    EXPECT_EQ(OrvStringTools::CompareIgnoreCase("Abc", "Abc"), 1);
    EXPECT_EQ(OrvStringTools::CompareIgnoreCase("Abc", "aBC"), 2);
    EXPECT_EQ(OrvStringTools::CompareIgnoreCase("Abc", "Abd"), 0);
    EXPECT_EQ(OrvStringTools::EqualsIgnoreCase("Part.PRT", "part.prt"), 1);
    EXPECT_EQ(OrvStringTools::EqualsIgnoreCase("ab", "abc"), 0);
    EXPECT_TRUE(OrvStringTools::LowerCaseEquals("ABC", "abc"));

    EXPECT_EQ(OrvNoCaseString("Part.PRT"), OrvNoCaseString("part.prt"));
    // Together with the next line this fixes the order abc < ABD < abe. A plain byte comparison
    // would put ABD first, as capitals come before small letters in ASCII.
    EXPECT_LT(OrvNoCaseString("abc"), OrvNoCaseString("ABD"));
    EXPECT_LT(OrvNoCaseString("ABD"), OrvNoCaseString("abe"));
    EXPECT_NE(OrvNoCaseString("ab"), OrvNoCaseString("abc"));
    // The letters fold to equal, so the second character decides: '_' is 0x5F and '^' is 0x5E,
    // which makes the left side greater. Both lie between 'Z' and 'a' and are no letters.
    EXPECT_EQ(OrvNoCaseTraits::compare("a_", "A^", 2), 1);
}

TEST_F(StringToolsTest, FillUp)
{
    // With left set, the fill characters go in front of the text, otherwise behind it.
    struct Case
    {
        std::string text;
        int width;
        bool left;
        char fill;
        std::string expected;
        bool warns;
    };
    // The width is a minimum and never cuts: "abcdef" with width 3 stays whole. Width 0 is
    // silently accepted, while a negative width returns the text unchanged and logs a warning.
    const Case cases[] = {
        {"42", 5, true, ' ', "   42", false},  {"42", 5, true, '0', "00042", false},
        {"ab", 5, false, ' ', "ab   ", false}, {"abcdef", 3, false, ' ', "abcdef", false},
        {"abc", 3, true, ' ', "abc", false},   {"", 4, true, ' ', "    ", false},
        {"abc", 0, true, ' ', "abc", false},   {"abc", -1, true, ' ', "abc", true},
        {"", -5, false, ' ', "", true},
    };
    for (const Case& c : cases)
    {
        // The count below covers the whole log, so without clearing it the second negative width
        // would find two warnings instead of one.
        ClearLog();
        EXPECT_EQ(OrvStringTools::FillUp(c.text, c.width, c.left, c.fill), c.expected);
        EXPECT_EQ(CountLines("@@ WARNING : OrvStringTools::FillUp : maxlen < 0"), c.warns ? 1 : 0);
    }
}

TEST_F(StringToolsTest, TrimCutAndTrimFromChar)
{
    // Without a second argument only blanks are stripped; the tabs further down stay. A second
    // argument is a set of characters, not a text to match: "xax" with "xyz" leaves "a".
    EXPECT_EQ(OrvStringTools::Trim("  a b  "), "a b");
    EXPECT_EQ(OrvStringTools::Trim("xxx", "x"), "");
    EXPECT_EQ(OrvStringTools::Trim("xax", "xyz"), "a");
    // The third argument chooses the side: 1 trims the front, 2 the back, and an unknown value
    // such as 7 trims nothing. A null set stands for the default one.
    EXPECT_EQ(OrvStringTools::Trim("  a ", nullptr, 1), "a ");
    EXPECT_EQ(OrvStringTools::Trim("  a ", nullptr, 2), "  a");
    EXPECT_EQ(OrvStringTools::Trim("  a ", nullptr, 7), "  a ");
    EXPECT_EQ(OrvStringTools::Trim(""), "");
    EXPECT_EQ(OrvStringTools::Trim("\ta\t"), "\ta\t");

    // Here mode 1 cuts at the front, 2 at the back and 0 at both ends, so "abcdef" less two
    // characters on each side is "cd".
    EXPECT_EQ(OrvStringTools::Cut("abcdef", 2, 1), "cdef");
    EXPECT_EQ(OrvStringTools::Cut("abcdef", 2, 2), "abcd");
    EXPECT_EQ(OrvStringTools::Cut("abcdef", 2, 0), "cd");
    // The count reaches the text length, which yields an empty text even though mode 9 is unknown.
    // With a smaller count an unknown mode leaves the text alone, as the "abcd" case with mode 5
    // shows.
    EXPECT_EQ(OrvStringTools::Cut("abcdef", 6, 9), "");
    EXPECT_EQ(OrvStringTools::Cut("abcd", 2, 0), "");
    EXPECT_EQ(OrvStringTools::Cut("abcd", 1, 5), "abcd");

    // The three numbers say which occurrence counts (1 first, 2 last), which side is removed (1
    // front, 2 back) and whether the character itself stays. For 2, 1, 1 the last dot of "a.b.c"
    // is found, the front goes and the dot is kept, giving ".c".
    EXPECT_EQ(OrvStringTools::TrimFromChar("a.b.c", '.', 1, 1, 0), "b.c");
    EXPECT_EQ(OrvStringTools::TrimFromChar("a.b.c", '.', 2, 2, 0), "a.b");
    EXPECT_EQ(OrvStringTools::TrimFromChar("a.b.c", '.', 2, 1, 1), ".c");
    EXPECT_EQ(OrvStringTools::TrimFromChar("a.b.c", '.', 1, 2, 1), "a.");
    EXPECT_EQ(OrvStringTools::TrimFromChar("abc", '.', 1, 1, 0), "abc");
    EXPECT_EQ(OrvStringTools::TrimFromChar("ab.", '.', 1, 1, 0), "");
    // Takes its numbers in the same order: first '=', drop the back, drop the character.
    EXPECT_EQ(OrvStringTools::SubStrAtChar("k=v=w", '=', 1, 2, 0), "k");
}

TEST_F(StringToolsTest, ReplaceSubStringResumeRules)
{
    // The count works in both directions: going in it limits the replacements, with 0 or a
    // negative value meaning no limit, and coming out it holds the number made.
    struct Case
    {
        std::string text;
        std::string search;
        std::string replacement;
        int countIn;
        std::string expected;
        int countOut;
    };
    // The rows fit a search that resumes at the match start plus the larger of 1 and (replacement
    // length - search length + 1). For "abb" with "ab" to "aa", the first match gives "aab", the
    // search resumes at 1, finds "ab" again and ends with "aaa" after two replacements. For "a" to
    // "aa" it resumes at 2, behind the inserted text, so growth cannot run on for ever.
    const Case cases[] = {
        {"a___b", "__", "_", 0, "a__b", 1},
        {"a_b_c", "_", "-", 1, "a-b_c", 1},
        {"abc", "x", "y", 0, "abc", 0},
        {"aaaa", "aa", "a", 0, "aa", 2},
        {"abb", "ab", "aa", 0, "aaa", 2},
        {"abc", "", "X", 0, "XaXbXc", 3},
        {"abc", "", "", 0, "abc", 3},
        {"", "", "X", 0, "", 0},
        {"", "a", "b", 0, "", 0},
        {"aa", "a", "aa", 0, "aaaa", 2},
        {"aXa", "a", "bab", 0, "babXbab", 2},
        {"xababx", "ab", "b", -1, "xbbx", 2},
        {"12121", "121", "1", 0, "121", 1},
    };
    for (const Case& c : cases)
    {
        // The call overwrites the variable, so each row starts from its own copy of the limit.
        int count = c.countIn;
        EXPECT_EQ(OrvStringTools::ReplaceSubString(c.text, c.search, c.replacement, &count), c.expected)
            << c.text << " / " << c.search << " / " << c.replacement;
        EXPECT_EQ(count, c.countOut) << c.text << " / " << c.search;
    }
    EXPECT_EQ(OrvStringTools::ReplaceSubString("a.b", ".", ""), "ab");
}

TEST_F(StringToolsTest, ReplaceSubStringOmitTexts)
{
    // A match is left alone where one of these texts begins at the same position, and such a match
    // is not counted: of the two ampersands below only the first is replaced.
    const std::vector<std::string> omit = {"&amp;", "&lt;"};
    int count = 0;
    EXPECT_EQ(OrvStringTools::ReplaceSubString("x & y &amp; z", "&", "&amp;", &count, &omit), "x &amp; y &amp; z");
    EXPECT_EQ(count, 1);
    // A vetoed match moves on by one character: an ampersand right behind a kept entity is replaced.
    EXPECT_EQ(OrvStringTools::ReplaceSubString("&lt;&x", "&", "&amp;", nullptr, &omit), "&lt;&amp;x");
    // An empty text could be found at every position and would veto every match, so an empty entry
    // has to be without effect.
    const std::vector<std::string> emptyOmit = {""};
    EXPECT_EQ(OrvStringTools::ReplaceSubString("a&b", "&", "+", nullptr, &emptyOmit), "a+b");
}

TEST_F(StringToolsTest, TrailingSubStringsAndDelimiters)
{
    // The text is changed at its very end and with exact case only. An empty suffix fits any text,
    // which turns the call into an append.
    EXPECT_EQ(OrvStringTools::ReplaceTrailingSubString("name.prt", ".prt", ".jt"), "name.jt");
    EXPECT_EQ(OrvStringTools::ReplaceTrailingSubString("name.PRT", ".prt", ".jt"), "name.PRT");
    EXPECT_EQ(OrvStringTools::ReplaceTrailingSubString("name", "", ".jt"), "name.jt");
    EXPECT_EQ(OrvStringTools::RemoveTrailingDelimiter("a\\/"), "a");
    EXPECT_EQ(OrvStringTools::RemoveTrailingDelimiter("a/\\"), "a/");
    EXPECT_EQ(OrvStringTools::RemoveTrailingDelimiter("a//"), "a/");
    EXPECT_EQ(OrvStringTools::TrimTrailingDelimiters("a\\\\//"), "a");
    EXPECT_EQ(OrvStringTools::TrimTrailingDelimiters("a/\\"), "a/");
}

TEST_F(StringToolsTest, XmlEntitiesTable)
{
    // A toXml of 1 encodes and 0 decodes. The newline flag governs the line feed alone; tabs are
    // converted in both directions whatever it says.
    struct Case
    {
        std::string input;
        int toXml;
        int newline;
        std::string expected;
    };
    // Decoding must undo exactly one level: "&amp;lt;" becomes "&lt;" and must not go on to "<".
    // Entity names are matched with exact case, and the decimal form "&#10;" is left as it stands.
    const Case cases[] = {
        {"a<b>\"c\"'d'", 1, 0, "a&lt;b&gt;&quot;c&quot;&apos;d&apos;"},
        {"a & b & c", 1, 0, "a &amp; b &amp; c"},
        {"x\ty\nz", 1, 1, "x&#x9;y&#xA;z"},
        {"x\ty\nz", 1, 0, "x&#x9;y\nz"},
        // Every ampersand is escaped, also one that looks like an entity.
        {"&lt;&x", 1, 0, "&amp;lt;&amp;x"},
        {"a&#38;b", 1, 0, "a&amp;#38;b"},
        {"&quot;", 1, 0, "&amp;quot;"},
        {"a&lt;b&gt;", 0, 0, "a<b>"},
        {"&amp;lt;", 0, 0, "&lt;"},
        {"&amp;quot;", 0, 0, "&quot;"},
        {"&#xA;&#x9;", 0, 0, "&#xA;\t"},
        {"&#xA;&#x9;", 0, 1, "\n\t"},
        {"&#10;", 0, 0, "&#10;"},
        {"&AMP;", 0, 0, "&AMP;"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OrvStringTools::ReplaceSpecialXMLChars(c.input, c.toXml, c.newline), c.expected) << c.input;
}

TEST_F(StringToolsTest, XmlEncodingRoundTripsEveryText)
{
    // Most of these texts already look like entities or contain characters that need one; they
    // would come back changed if encoding spared an existing entity or decoding ran twice over its
    // own result.
    const std::string texts[] = {
        "&lt;", "&amp;", "a&quot;b", "&#38;", "&#x9;", "x\"y", "<&>\"'\t", "&amp;lt;", "plain", "",
    };
    for (const std::string& text : texts)
    {
        const std::string encoded = OrvStringTools::ReplaceSpecialXMLChars(text, 1, 0);
        EXPECT_EQ(OrvStringTools::ReplaceSpecialXMLChars(encoded, 0, 0), text) << encoded;
        // Both calls need the same newline flag: a line feed encoded with 1 stays "&#xA;" when
        // decoded with 0.
        const std::string encodedLf = OrvStringTools::ReplaceSpecialXMLChars(text + "\n", 1, 1);
        EXPECT_EQ(OrvStringTools::ReplaceSpecialXMLChars(encodedLf, 0, 1), text + "\n") << encodedLf;
    }
}

TEST_F(StringToolsTest, XmlConversionReportsOnlyChanges)
{
    // This has to run before the converting call, because the zero count below looks at the whole
    // log.
    OrvStringTools::ReplaceSpecialXMLChars("plain", 1, 0);
    EXPECT_EQ(CountLines("@@ DEBUG"), 0);
    OrvStringTools::ReplaceSpecialXMLChars("a<b", 1, 0);
    EXPECT_EQ(CountLines("[OrvStringTools::ReplaceSpecialXMLChars]"), 1) << FileLog();
    EXPECT_EQ(CountLines("toXml=>1<, Converting >a<b< to "), 1);
    // The converted text stands on a log line of its own behind 67 blanks, so the indent is part
    // of the checked format.
    EXPECT_EQ(CountLines(std::string(67, ' ') + ">a&lt;b<"), 1) << FileLog();
}

TEST_F(StringToolsTest, NameTests)
{
    struct Case
    {
        std::string text;
        int result;
        std::string name;
        std::string number;
    };
    // The split is at the last underscore once the mirror mark is out of the way: the mark may
    // stand before or behind the number, is removed, and leaves "_M" on the name. Small letters,
    // an empty name, an empty number or a letter in the number make the split fail.
    const Case cases[] = {
        {"ABC_123", 1, "ABC", "123"},
        {"A_B_12", 1, "A_B", "12"},
        {"ABC_12_TZR_MIRRORED", 1, "ABC_M", "12"},
        {"ABC_TZR_MIRRORED_12", 1, "ABC_M", "12"},
        {"abc_12", 0, "", ""},
        {"_12", 0, "", ""},
        {"ABC_", 0, "", ""},
        {"ABC_12a", 0, "", ""},
        {"ABC", 0, "", ""},
        {"", 0, "", ""},
    };
    for (const Case& c : cases)
    {
        // Both outputs start with old content to prove that a failed split empties them instead of
        // leaving them untouched.
        std::string name = "old";
        std::string number = "old";
        EXPECT_EQ(OrvStringTools::SplitNameAndNumber(c.text, name, number), c.result) << c.text;
        EXPECT_EQ(name, c.name) << c.text;
        EXPECT_EQ(number, c.number) << c.text;
    }

    // The check looks for single Latin-1 bytes. The sharp s does not count as an umlaut, and an
    // umlaut written as two UTF-8 bytes goes unnoticed, so the answer depends on the text's
    // encoding.
    EXPECT_FALSE(OrvStringTools::IsUmlautFree("K\xF6ln"));
    EXPECT_TRUE(OrvStringTools::IsUmlautFree("Stra\xDF"
                                             "e"));
    EXPECT_TRUE(OrvStringTools::IsUmlautFree("K\xC3\xB6ln"));
    EXPECT_TRUE(OrvStringTools::IsUmlautFree(""));

    // Two entries fit ".jt", so the order of the list decides which one comes back. An empty
    // search text finds nothing here, unlike in Contains and EndsWith.
    const std::list<std::string> files = {"a.prt", "b.jt", "c.jt"};
    EXPECT_EQ(OrvStringTools::FindFirstContaining(files, ".jt"), "b.jt");
    EXPECT_EQ(OrvStringTools::FindFirstContaining(files, "x"), "");
    EXPECT_EQ(OrvStringTools::FindFirstContaining(files, ""), "");
    EXPECT_EQ(OrvStringTools::FindEndingWith(files, ".jt"), "b.jt");
    EXPECT_EQ(OrvStringTools::FindEndingWith(files, ""), "");
}

TEST_F(StringToolsTest, ShrinkCollapsesLikeRepeatedReplacementInLinearTime)
{
    // The collapse step's definition: the leftmost doubled separator replaced, again and again.
    auto byReplacement = [](std::string text, const std::string& separator)
    {
        // The limit of one replacement per call makes each round start again at the front of the
        // text, so a doubled separator formed by the previous round is seen too. The loop ends
        // when a call reports 0 replacements.
        for (int count = 1; count != 0;)
        {
            count = 1;
            text = OrvStringTools::ReplaceSubString(text, separator + separator, separator, &count);
        }
        return text;
    };
    // Separators such as "aa" and "aba" overlap themselves, where a simple scan can go wrong. For
    // "aa" the pattern is four letters shrinking to two: a run of five becomes three, a run of
    // seven becomes five and then three.
    const std::pair<const char*, const char*> cases[] = {
        {"_", "__A___B____"}, {"aa", "aaaaaxaaaaaaa"}, {"aba", "abaababaabaaba"},
        {"ab", "aabababbab"}, {"--", "A-----B---"},    {"xyx", "xyxyxxyxxyxyx"},
    };
    for (const auto& [separator, text] : cases)
        EXPECT_EQ(OrvStringTools::Shrink(text, separator, 0, ""), byReplacement(text, separator))
            << separator << " " << text;

    // Two runs of 200000 separators make an algorithm with quadratic cost exceed the generous time
    // limit, while a linear one stays far below it.
    const std::string run(200000, '_');
    // The steady clock never jumps, so a change of the system time cannot disturb the measurement.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(OrvStringTools::Shrink("A" + run + "B" + run, "_", 0, ""), "A_B_");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST_F(StringToolsTest, ShrinkAndAbbreviate)
{
    struct Case
    {
        std::string text;
        int shorten;
        std::string keep;
        std::string expected;
    };
    // Doubled separators are collapsed first. With shorten set, the first and last parts stay and
    // a middle part survives only if it fits one of the bracketed patterns: "A204_FP003_3_1" keeps
    // FP003 for "(FP###)" and loses the 3. A part that fits two patterns, as in the last row,
    // still appears once.
    const Case cases[] = {
        {"A__B___C", 0, "", "A_B_C"},
        {"A_B", 1, "", "A_B"},
        {"A_B_C", 1, "", "A_C"},
        {"ABC", 1, "", "ABC"},
        {"A__B", 1, "(*)", "A_B"},
        {"", 1, "(*)", ""},
        {"A204_FP003_3_1", 1, "(FP###)", "A204_FP003_1"},
        {"FP001_FP003_3_1", 1, "(FP###)", "FP001_FP003_1"},
        {"BZB_A204_3_1", 1, "(FP###)(A*)(H*)", "BZB_A204_1"},
        {"BZB_H204_3_1", 1, "(FP###)(A*)(H*)", "BZB_H204_1"},
        {"A204", 1, "(FP###)", "A204"},
        {"A204_1", 1, "(FP###)", "A204_1"},
        {"A204__3_1", 1, "(FP###)", "A204_1"},
        {"A204_XX_3_1", 1, "(FP###)", "A204_1"},
        {"X_A204_1", 1, "(A*)(A2*)", "X_A204_1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OrvStringTools::Shrink(c.text, "_", c.shorten, c.keep), c.expected) << c.text << " " << c.keep;

    // Shortening is supported for separators of one character; a longer one returns the text
    // unchanged and logs a warning.
    EXPECT_EQ(OrvStringTools::Shrink("A--B", "--", 1, ""), "A--B");
    EXPECT_EQ(CountLines("@@ WARNING!: NYI func in OrvStringTools::Shrink"), 1);

    // Ten characters exceed the limit of 8, so two from each end are kept around the four
    // characters " .. ", which makes exactly 8. A text within the limit, or a limit too small for
    // the kept ends, returns the text as it was.
    EXPECT_EQ(OrvStringTools::Abbreviate("ABCDEFGHIJ", 8, 2), "AB .. IJ");
    EXPECT_EQ(OrvStringTools::Abbreviate("ABCDEFGHIJ", 10, 2), "ABCDEFGHIJ");
    EXPECT_EQ(OrvStringTools::Abbreviate("ABCDEFGHIJ", 1, 2), "ABCDEFGHIJ");
    const std::string long61(61, 'x');
    // The text has 61 characters, and two ends of 30 already fill the limit of 60. Each end
    // therefore gives up one character to make room for a two-blank gap: 29 + 2 + 29 = 60.
    const std::string shown = OrvStringTools::Abbreviate(std::string(30, 'a') + "m" + std::string(30, 'b'), 60, 30);
    EXPECT_EQ(shown, std::string(29, 'a') + "  " + std::string(29, 'b'));
    EXPECT_EQ(shown.size(), 60u);
}

TEST_F(StringToolsTest, Exportify)
{
    // Each unwanted character is replaced singly, so the dot and the blank behind it give two
    // underscores. A null set selects the default one, and an empty replacement deletes.
    EXPECT_EQ(OrvStringTools::Exportify("Part No. 1/2"), "Part_No__1_2");
    EXPECT_EQ(OrvStringTools::Exportify("Part No. 1/2", nullptr, "-"), "Part-No--1-2");
    EXPECT_EQ(OrvStringTools::Exportify("Part No. 1/2", nullptr, ""), "PartNo12");
    // A set passed in takes the place of the default one instead of adding to it, which is why the
    // blank survives in the next call.
    EXPECT_EQ(OrvStringTools::Exportify("a&b<c>", "&\"<>"), "a_b_c_");
    EXPECT_EQ(OrvStringTools::Exportify("x y", "&\"<>"), "x y");
    // The work is done byte by byte: one umlaut in UTF-8 is two bytes and becomes two underscores.
    EXPECT_EQ(OrvStringTools::Exportify("M\xC3\xBC"), "M__");
}

TEST_F(StringToolsTest, SymbolCodes)
{
    EXPECT_EQ(OrvStringTools::DecodeSymbolCodes("x&#8960;y&#176;z"), "x<DIAMETER>y`z");
    EXPECT_EQ(OrvStringTools::DecodeSymbolCodes("&#228;&#9418;"), "\xE4(U)");
    EXPECT_EQ(OrvStringTools::DecodeSymbolCodes("a&b"), "a&b");
    // The first ampersand starts no code and is copied; the search must then look at the second
    // one afresh, or the real code behind it would be lost.
    EXPECT_EQ(OrvStringTools::DecodeSymbolCodes("a&&#9008;"), "a&<TOTAL-RUNOUT>");
    EXPECT_EQ(OrvStringTools::DecodeSymbolCodes("a&#12x"), "a&#12x");
    // A code cut off by the end of the text is copied as it stands, without reading past the end.
    EXPECT_EQ(OrvStringTools::DecodeSymbolCodes("abc&"), "abc&");
    EXPECT_EQ(OrvStringTools::DecodeSymbolCodes("abc&#12"), "abc&#12");
    // A complete code without digits counts as unknown rather than as plain text, and so gets the
    // same tag as an unlisted number.
    EXPECT_EQ(OrvStringTools::DecodeSymbolCodes("&#;"), "<UNKNOWN>");
    // A run of 64 digits is too long to be taken as a code and comes back unchanged, even though
    // it is closed properly.
    const std::string longRun = "&#" + std::string(64, '1') + ";";
    EXPECT_EQ(OrvStringTools::DecodeSymbolCodes(longRun.c_str()), longRun);
    EXPECT_EQ(OrvStringTools::SymbolCodeToTag(9005), "<CYLINDRICITY>");
    EXPECT_EQ(OrvStringTools::SymbolCodeToTag(1), "<UNKNOWN>");
}

TEST_F(StringToolsTest, SplittingAndBrackets)
{
    std::vector<std::string> tokens;
    OrvStringTools::SplitSeparated("a b", &tokens, "x");
    EXPECT_EQ(tokens, Strings({"a b"}));
    tokens.clear();
    OrvStringTools::SplitSeparated("a\tb", &tokens);
    EXPECT_EQ(tokens, Strings({"a", "b"}));
    tokens = {"kept"};
    // Tokens are appended, so the old entry stays in front, and empty tokens are kept at both ends
    // and between the two blanks. An empty text adds nothing at all, hence the five entries
    // further down.
    OrvStringTools::SplitSeparated(" a  b ", &tokens, " ");
    EXPECT_EQ(tokens, Strings({"kept", "", "a", "b", ""}));
    OrvStringTools::SplitSeparated("", &tokens, " ");
    EXPECT_EQ(tokens.size(), 5u);

    EXPECT_TRUE(OrvStringTools::ParenthesizedToMap("a::1", "::", 0).empty());
    EXPECT_TRUE(OrvStringTools::ParenthesizedToMap("()", "::", 0).empty());
    using Map = std::map<std::string, std::string>;
    // An entry must split into exactly two parts: "(b)" has one and "(c::2::3)" three, so both are
    // dropped without an error. "(d::)" has two, the second being empty.
    EXPECT_EQ(OrvStringTools::ParenthesizedToMap("(a::1)(b)(c::2::3)(d::)", "::", 0), Map({{"a", "1"}, {"d", ""}}));
    // The last argument puts a five-digit counter before each key, so the sorted map follows the
    // order of the text: b comes before a here.
    EXPECT_EQ(OrvStringTools::ParenthesizedToMap("(b::1)(a::2)", "::", 1), Map({{"00001_b", "1"}, {"00002_a", "2"}}));

    using List = std::list<std::string>;
    // Only the opening bracket is passed; the closing one follows from it. A text without brackets
    // is returned as a single entry, but an unclosed bracket yields an empty list.
    EXPECT_EQ(OrvStringTools::TokenizeBracketed("[x][y]", "["), List({"x", "y"}));
    EXPECT_EQ(OrvStringTools::TokenizeBracketed("(a)()(b)", "("), List({"a", "", "b"}));
    EXPECT_EQ(OrvStringTools::TokenizeBracketed("plain", "("), List({"plain"}));
    EXPECT_EQ(OrvStringTools::TokenizeBracketed("", "("), List({""}));
    EXPECT_TRUE(OrvStringTools::TokenizeBracketed("(x", "(").empty());

    EXPECT_EQ(OrvStringTools::ListToString({}), "[]");
    EXPECT_EQ(OrvStringTools::ListToString({"a", "b"}), "[a,b]");
    EXPECT_EQ(OrvStringTools::ListToString({"a", "b"}, "|"), "[a|b]");
    // A count of 0 does not give an empty text but a full line of 80 characters.
    EXPECT_EQ(OrvStringTools::Repeat('-', 0), std::string(80, '-'));
    EXPECT_EQ(OrvStringTools::Repeat('-', 3), "---");
    EXPECT_EQ(OrvStringTools::GetSeparatorLine(), "@@ " + std::string(76, '='));
}

TEST_F(StringToolsTest, Tokenize)
{
    using List = std::list<std::string>;
    struct Case
    {
        std::string text;
        std::string separator;
        int skip;
        List expected;
    };
    // The separator is matched as one whole text from the left: "a,,,b" with ",," splits at the
    // first two commas and leaves ",b". An empty text has no tokens even when empty ones are
    // wanted, while a lone separator has two.
    const Case cases[] = {
        {"", ",", 0, {}},
        {"", ",", 1, {}},
        {"a,b,", ",", 0, {"a", "b", ""}},
        {"a,b,", ",", 1, {"a", "b"}},
        {",a", ",", 0, {"", "a"}},
        {",", ",", 0, {"", ""}},
        {",", ",", 1, {}},
        {"a,,,b", ",,", 0, {"a", ",b"}},
        {"a][b][c", "][", 0, {"a", "b", "c"}},
        {"aXb", "x", 0, {"aXb"}},
        {"  a  b ", " ", 1, {"a", "b"}},
        {"abc", "", 0, {"abc"}},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(OrvStringTools::Tokenize(c.text, c.separator, c.skip), c.expected) << c.text;
        // The vector variant must agree with the list variant on every row, so both share one
        // expected value.
        const std::vector<std::string> vector = OrvStringTools::TokenizeToVector(c.text, c.separator, c.skip);
        EXPECT_EQ(List(vector.begin(), vector.end()), c.expected) << c.text;
    }
    using Map = std::map<std::string, std::string>;
    EXPECT_EQ(OrvStringTools::TokenizeToSet("b a b", " ", 1), Map({{"a", "1"}, {"b", "1"}}));
}

TEST_F(StringToolsTest, DblTokenizeStopsAtABadEntryWithAWarning)
{
    using Map = std::map<std::string, std::string>;
    EXPECT_EQ(OrvStringTools::DblTokenize("alpha: one; beta: two; ", "; ", ": ", 1),
              Map({{"alpha", "one"}, {"beta", "two"}}));
    EXPECT_EQ(OrvStringTools::DblTokenize("alpha: one; alpha: three", "; ", ": ", 1), Map({{"alpha", "three"}}));
    // The skip flag decides whether an empty value is allowed: with 0 the pair has an empty second
    // part, with 1 that part is dropped and the same text becomes a bad entry further down.
    EXPECT_EQ(OrvStringTools::DblTokenize("alpha: ", "; ", ": ", 0), Map({{"alpha", ""}}));
    EXPECT_EQ(CountLines("@@ WARNING!"), 0);

    // Reading stops at the first entry that is no pair. What was read before it is kept, and the
    // good entry behind it is lost.
    EXPECT_EQ(OrvStringTools::DblTokenize("alpha: one; bad; beta: two", "; ", ": ", 1), Map({{"alpha", "one"}}));
    EXPECT_EQ(CountLines("@@ WARNING!: Internal error in OrvStringTools::DblTokenize. Cannot handle >alpha: one; "
                         "bad; beta: two<"),
              1)
        << FileLog();
    EXPECT_TRUE(OrvStringTools::DblTokenize("alpha: ", "; ", ": ", 1).empty());
    EXPECT_EQ(CountLines("@@ WARNING!"), 2);
}

TEST_F(StringToolsTest, Joins)
{
    EXPECT_EQ(OrvStringTools::JoinList({"a", "b", "c"}, ", "), "a, b, c");
    EXPECT_EQ(OrvStringTools::JoinList({}, ", "), "");
    const std::map<std::string, std::string> map = {{"b", "2"}, {"a", "1"}};
    // The map sorts its keys, so a comes out first although b was inserted first. The separator
    // stands between entries, not behind the last.
    EXPECT_EQ(OrvStringTools::MapKeysToString(map, "[", " ", "]"), "[a] [b]");
    EXPECT_EQ(OrvStringTools::MapKeysToString({}, "[", " ", "]"), "");
    EXPECT_EQ(OrvStringTools::MapToParenthesized(map, "="), "(a=1)(b=2)");
}

TEST_F(StringToolsTest, DigitsAndCounters)
{
    EXPECT_EQ(OrvStringTools::RemoveDotsAndCommas("1.234,5"), "12345");
    EXPECT_EQ(OrvStringTools::GroupDigits("1234567", ".", 3), "1.234.567");
    EXPECT_EQ(OrvStringTools::GroupDigits("123", ".", 3), "123");
    EXPECT_EQ(OrvStringTools::GroupDigits("1234", ".", 3), "1.234");
    EXPECT_EQ(OrvStringTools::GroupDigits("300000000", ".", 3), "300.000.000");
    EXPECT_EQ(OrvStringTools::GroupDigits("", ".", 3), "");
    // Groups are counted in characters from the right, blanks included, which would give " .
    // 1.234". With a dot as separator, the one between blanks is itself turned into a blank; the
    // comma in the next case stays.
    EXPECT_EQ(OrvStringTools::GroupDigits("   1234", ".", 3), "    1.234");
    EXPECT_EQ(OrvStringTools::GroupDigits("   1234", ",", 3), " ,  1,234");
    EXPECT_EQ(OrvStringTools::GroupDigits("1234", ".", 0), "1234");

    // The counter is padded with blanks to the width of the total, so successive counters line up.
    // A negative total is shown as a question mark and gives no width to pad to.
    EXPECT_EQ(OrvStringTools::CounterText(5, 120), "[  5|120]");
    EXPECT_EQ(OrvStringTools::CounterText(120, 120), "[120|120]");
    EXPECT_EQ(OrvStringTools::CounterText(1000, 5), "[1000|5]");
    EXPECT_EQ(OrvStringTools::CounterText(7, -1), "[7|?]");
    // Itoa's form: the low 32 bits, signed.
    EXPECT_EQ(OrvStringTools::CounterText(-1, 5), "[-1|5]");
    EXPECT_EQ(OrvStringTools::CounterText(-1, -1), "[-1|?]");

    EXPECT_EQ(OrvStringTools::CharSumParity("a"), 1);
    EXPECT_EQ(OrvStringTools::CharSumParity("ab"), 1);
    EXPECT_EQ(OrvStringTools::CharSumParity("aa"), 0);
    // The byte is read as a signed character, -1, and the remainder of -1 by 2 is -1 in C++. The
    // result is thus not limited to 0 and 1, and this expectation holds where char is signed.
    EXPECT_EQ(OrvStringTools::CharSumParity("\xFF"), -1);
}

TEST_F(StringToolsTest, ListComparisons)
{
    using Map = std::map<std::string, std::string>;
    // Entries found on both sides are left out, and the repeated b on the left makes no
    // difference.
    EXPECT_EQ(OrvStringTools::CompareLists({"a", "b", "b"}, {"b", "c"}), Map({{"a", "onlyleft"}, {"c", "onlyright"}}));

    const std::map<std::string, string_match_type> full = {{"abc", FULL_MATCH}};
    // A partial match works in both directions: the searched text may lie within the entry, as
    // "ab" does, or contain it, as "xabcx" does.
    const std::map<std::string, string_match_type> partial = {{"abc", PARTIAL_MATCH}};
    EXPECT_EQ(OrvStringTools::ListContains(full, "abc"), 1);
    EXPECT_EQ(OrvStringTools::ListContains(full, "ab"), 0);
    EXPECT_EQ(OrvStringTools::ListContains(partial, "ab"), 1);
    EXPECT_EQ(OrvStringTools::ListContains(partial, "xabcx"), 1);
    EXPECT_EQ(OrvStringTools::ListContains(partial, "abd"), 0);
    EXPECT_EQ(OrvStringTools::ListContains({}, "abd"), 0);

    const std::map<std::string, string_match_type> bad = {{"abc", PATTERN_MATCH}};
    EXPECT_THROW(OrvStringTools::ListContains(bad, "abc"), OrvError);
    // The expected text stops before the line number, so that edits to the source do not break the
    // test. The source file name checked below does tie the function to that file.
    EXPECT_EQ(CountLines("@@ ERROR   : Internal error in OrvStringTools::ListContains, line "), 1) << FileLog();
    EXPECT_NE(FileLog().find(" of file >OrvStringToolsTokens.cpp< --- This is NYI"), std::string::npos);
}

// Callers hand in __FILE__ as the build gives it: the text names the file alone.
TEST_F(StringToolsTest, InternalErrorNamesTheSourceFileWithoutItsFolders)
{
    // Both slash and backslash end a folder, whatever the platform, and a bare file name passes
    // through unchanged.
    const struct
    {
        const char* file;
        const char* named;
    } cases[] = {
        {"/home/build/quorel/nxtools/OrvNXEditRefs.cpp", "OrvNXEditRefs.cpp"},
        {"formats/xml/OrvXMLAttributeMatchDef.cpp", "OrvXMLAttributeMatchDef.cpp"},
        {"C:\\build\\OrvDRWTools.cpp", "OrvDRWTools.cpp"},
        {"OrvMDManagerPRT.cpp", "OrvMDManagerPRT.cpp"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OrvStringTools::InternalError("X::Y", 12, c.file, "why"),
                  std::string("Internal error in X::Y, line 12 of file >") + c.named + "< --- why")
            << c.file;
}

TEST_F(StringToolsTest, CheckMultiPattern)
{
    const std::string pattern = "[Business-Unit|ZQW][Department|Body_in_white][Template_Type|*]";
    struct Case
    {
        std::string values;
        std::string sensitivity;
        int expected;
    };
    // Pattern and values must have the same keys: a missing one fails and so does an extra one. A
    // star accepts any value, while the sensitivity text names the sides, key or value, that are
    // compared with exact case.
    const Case cases[] = {
        {"[Business-Unit|ZQW][Department|BODY_IN_WHITE][Template_Type|KWEREF]", "No", 1},
        {"[Business-Unit|ZQW][Department|BODY_IN_WHITE][Template_Type|KWEREF]", "Value", 0},
        {"[Business-Unit|ZQW][DEPARTMENT|Body_in_white][Template_Type|KWEREF]", "No", 1},
        {"[Business-Unit|ZQW][DEPARTMENT|Body_in_white][Template_Type|KWEREF]", "Key", 0},
        {"[Business-Unit|][Department|Body_in_white][Template_Type|KWEREF]", "No", 0},
        {"[Department|Body_in_white][Template_Type|KWEREF]", "No", 0},
        {"[Business-Unit|ZQW][Department|Body_in_white][Template_Type|KWEREF][Colour|red]", "No", 0},
        {"[Business-Unit|ZQW][Department|Body_in_white][Template_Type|x]", "KeyValue", 1},
    };
    for (const Case& c : cases)
    {
        std::list<std::string> keys;
        EXPECT_EQ(OrvStringTools::CheckMultiPattern(pattern, c.values, c.sensitivity, keys), c.expected) << c.values;
    }
    // The pattern's keys are appended behind existing entries, and this happens even when there
    // are no values and the check fails.
    std::list<std::string> keys = {"first"};
    ClearLog();
    EXPECT_EQ(OrvStringTools::CheckMultiPattern(pattern, "", "No", keys), 0);
    EXPECT_EQ(keys, std::list<std::string>({"first", "Business-Unit", "Department", "Template_Type"}));
    EXPECT_EQ(CountLines("[OrvStringTools::CheckMultiPattern]"), 3);
    EXPECT_EQ(CountLines("pattern         = >" + pattern + "<"), 1);
    EXPECT_EQ(CountLines("result          = >"), 0);

    // A pattern entry without a value and, below, a value entry with three parts are treated as
    // programming errors: they throw instead of returning 0, each with its own mark in the
    // message.
    EXPECT_THROW(OrvStringTools::CheckMultiPattern("[Key]", "", "No", keys), OrvError);
    EXPECT_EQ(CountLines("@@ ERROR   : Internal error (II) in OrvStringTools::CheckMultiPattern"), 1);
    EXPECT_THROW(OrvStringTools::CheckMultiPattern(pattern, "[a|b|c]", "No", keys), OrvError);
    EXPECT_EQ(CountLines("@@ ERROR   : Internal error (III) in OrvStringTools::CheckMultiPattern"), 1);
}

TEST_F(StringToolsTest, NumberAndBooleanTexts)
{
    // Dot and comma both serve as the decimal sign, and digits may be missing on one side of it.
    const char* numbers[] = {"13", "1.3", "1,3", "+1.3", "-1.3", "11.3e-3", "11,3e+5", "1.5E+10", ".5", "5.", "0"};
    for (const char* text : numbers)
        EXPECT_EQ(OrvStringTools::IsNumber(text), 1) << text;
    // A number holds at least one digit, and an exponent marker stands behind
    // the digits and is followed by digits.
    const char* notNumbers[] = {"a",  "+-50",      "+1.3e5", "22.444,00", "",  "e+", "1e+5e-3", " 5",  "5 ",
                                "5-", "1,000,000", "+",      "-",         ".", ",",  "e+5",     "5e+", "1.5E10"};
    for (const char* text : notNumbers)
        EXPECT_EQ(OrvStringTools::IsNumber(text), 0) << text;

    EXPECT_EQ(OrvStringTools::IsDigits(""), 0);
    EXPECT_EQ(OrvStringTools::IsDigits("0123"), 1);
    EXPECT_EQ(OrvStringTools::IsDigits("-1"), 0);
    EXPECT_EQ(OrvStringTools::IsDigits("1.0"), 0);

    for (char c : std::string("aZ"))
        EXPECT_EQ(OrvStringTools::IsLetter(c), 1);
    // The characters '@', '[', '`' and '{' are the direct neighbours of the two ASCII letter
    // ranges and catch a bound that is off by one.
    for (char c : std::string("0_@[`{\x80\xE4"))
        EXPECT_EQ(OrvStringTools::IsLetter(c), 0) << static_cast<int>(c);

    for (const char* text : {"yes", "True", "1"})
        EXPECT_EQ(OrvStringTools::IsTrueText(text), 1) << text;
    // The text is compared whole: no blanks are trimmed and no shorter forms are accepted.
    for (const char* text : {" 1", "on", "y"})
        EXPECT_EQ(OrvStringTools::IsTrueText(text), 0) << text;
    for (const char* text : {"no", "False", "0"})
        EXPECT_EQ(OrvStringTools::IsFalseText(text), 1) << text;
    EXPECT_EQ(OrvStringTools::IsFalseText("00"), 0);
    EXPECT_EQ(OrvStringTools::IsBoolText("Yes"), 1);
    EXPECT_EQ(OrvStringTools::IsBoolText("FALSE"), 1);
    EXPECT_EQ(OrvStringTools::IsBoolText("maybe"), 0);
    EXPECT_EQ(OrvStringTools::IsBoolText(""), 0);
}

TEST_F(StringToolsTest, ToEnglishLocaleRewritesNumberWordsInPlace)
{
    struct Case
    {
        std::string text;
        std::string expected;
    };
    // Blanks alone separate words, so a tab or a semicolon between two numbers leaves both
    // unchanged. Replacement goes by position: in "a1,5 1,5" a search for the text "1,5" would
    // also hit the first word. Runs of blanks are preserved.
    const Case cases[] = {
        {"x = 1,5 mm", "x = 1.5 mm"},
        {"-0,25", "-0.25"},
        {"1,5e+3", "1.5e+3"},
        {"1,5 2,5", "1.5 2.5"},
        {"1,5;2,5", "1,5;2,5"},
        {"1,5\t2,5", "1,5\t2,5"},
        {"22.444,00", "22.444,00"},
        {"1,5mm", "1,5mm"},
        // Only the number words themselves change.
        {"a1,5 1,5", "a1,5 1.5"},
        {"a , b,c", "a , b,c"},
        {"", ""},
        {"   ", "   "},
        {" 1,5  2,5 ", " 1.5  2.5 "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OrvStringTools::ToEnglishLocale(c.text), c.expected) << c.text;
}

TEST_F(StringToolsTest, Format)
{
    EXPECT_EQ(OrvStringTools::Format("%02X", 10), "0A");
    EXPECT_EQ(OrvStringTools::Format("0x%02X", 255), "0xFF");
    EXPECT_EQ(OrvStringTools::Format("%d", -5), "-5");
    // The result has 20002 characters, which shows that long output is not cut to a small fixed
    // buffer.
    const std::string big(20000, 'q');
    EXPECT_EQ(OrvStringTools::Format("<%s>", big.c_str()), "<" + big + ">");
}

TEST_F(StringToolsTest, SelfTestCaseFailureAbortsWithBothOutcomes)
{
    // The expected text is wrong on purpose: replacing b by x gives "axc", not "abc", so the
    // helper has to throw and log both texts.
    EXPECT_THROW(OrvReplaceTestSingle("abc", "b", "x", "abc"), OrvError);
    EXPECT_EQ(CountLines("@@ ERROR   : Internal error in OrvReplaceTestSingle, line "), 1) << FileLog();
    const std::string log = FileLog();
    EXPECT_NE(log.find("out = >axc< "), std::string::npos) << log;
    EXPECT_NE(log.find("exp = >abc<"), std::string::npos);
    EXPECT_THROW(OrvMatchTestSingle("a", "b", FULL_MATCH, true), OrvError);
    // The log is read again here, because the copy taken above predates this second failure.
    EXPECT_NE(FileLog().find("out = >FALSE< "), std::string::npos);
}
