/*
 * Checks the pattern language of OrvStringTools, from single-character matching through whole-text
 * patterns and match kinds to records that combine patterns. Tables fix the result for each
 * special character and the warning for each refused pattern; the warnings are read back from the
 * log, so tests clear it wherever a count must belong to one call. A plain recursive matcher at
 * the end restates the rules, and IsLike is compared with it on generated texts and patterns. A
 * rule changed in IsLike therefore has to change in the tables and in that recursion too.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "StringsTestFixture.h"
#include "base/strings/OrvStringTools.h"

namespace
{
struct LikeCase
{
    std::string text;
    std::string pattern;
    bool expected;
};

// One case per special character, its escape and its negation, and the
// backtracking and empty-text rules.
const std::vector<LikeCase> kLikeCases = {
    {"FP123", "FP###", true},
    {"FP12", "FP###", false},
    {"FP1a3", "FP###", false},
    {"Abc", "^*", true},
    {"abc", "^*", false},
    {"", "", true},
    {"a", "", false},
    {"", "*", true},
    {"", "?", false},
    {"", "&", false},
    {"", "$", false},
    {"", "*a", false},
    {"a", "a&", false},
    {"abc", "a&", true},
    {"abc", "&x", true},
    {"abc", "*", true},
    {"abab", "*ab", true},
    {"abcab", "*ab", true},
    {"abcabd", "a*b*d", true},
    {"abcabd", "a*b*e", false},
    {"ab", "a*", true},
    {"a", "a*", true},
    {"a", "a*?", false},
    {"abcdef", "$xyz", true},
    {"abc def", "abc $def", true},
    {"ABC DEF", "ABC$", false},
    {"ABC", "ABC$", false},
    {"ABC ", "ABC$", true},
    {"ABC  ", "ABC$", false},
    {"x y z", "$$z", true},
    {"x y z", "$z", false},
    {"a b", "*$b", true},
    {"a*b", "a\\*b", true},
    {"axb", "a\\*b", false},
    {"a#", "a\\#", true},
    {"a1", "a\\#", false},
    {"a&b", "a\\&b", true},
    {"a$b", "a\\$b", true},
    {"a?", "a\\?", true},
    {"ax", "a\\?", false},
    {"a@", "a\\@", true},
    {"a^", "a\\^", true},
    {"aA", "a\\^", false},
    {"a!", "a\\!", true},
    {"a\\", "a\\\\", true},
    {"ab", "a!#", true},
    {"a1", "a!#", false},
    {"a1", "a!@", true},
    {"ab", "a!@", false},
    {"ab", "a!^", true},
    {"aB", "a!^", false},
    {"ac", "a!\\b", true},
    {"ab", "a!\\b", false},
    {"a#", "a!\\#", false},
    {"a5", "a!\\#", true},
    {"b", "!a", true},
    {"a", "!a", false},
    {"", "!a", false},
    {"x", "!?", false},
    {"z", "^", false},
    {"Z", "^", true},
    {"z", "@", true},
    {"\xE4", "@", false},
    {"\xE4", "?", true},
    {"\xC3\xA4", "??", true},
    {"\xC3\xA4", "?", false},
    {"7", "#", true},
    {"x", "#", false},
    {"abc", "abc", true},
    {"abc", "abd", false},
    {"abc", "ab", false},
};

// Refused patterns: false, and the warning text of the check that refuses them.
struct RefusedCase
{
    std::string text;
    std::string pattern;
    // Holds the text without the "@@ WARNING : " in front, which the test adds.
    std::string warning;
};

const std::vector<RefusedCase> kRefusedCases = {
    {"a!!b", "a!!b", "Matching for >a!!b< is not implemented (duplicate negation)"},
    {"", "**", "Matching for >**< is not implemented (duplicate any match)"},
    {"ab", "a!*", "Pattern >a!*< has a negated star match, this does not make sense"},
    {"ab", "a!&", "Pattern >a!&< has a negated string remainder match, this does not make sense"},
    {"ab", "a!$", "Pattern >a!$< has a negated space termination match, this does not make sense"},
    {"a", "a!", "Pattern >a!< ends with a (non-escaped) negation, this does not make sense"},
    {"ab", "ab\\", "Pattern >ab\\< ends with a (non-escaped) escape, this does not make sense"},
};
} // namespace

class PatternTest : public StringsTest
{
};

TEST_F(PatternTest, IsLikeTable)
{
    for (const LikeCase& c : kLikeCases)
        EXPECT_EQ(OrvStringTools::IsLike(c.text, c.pattern), c.expected)
            << "text >" << c.text << "< pattern >" << c.pattern << "<";
    // Counted once after the loop, since none of the table's patterns may warn, not even those
    // that fail to match.
    EXPECT_EQ(CountLines("@@ WARNING"), 0) << FileLog();
}

TEST_F(PatternTest, RefusedPatternsMatchNothingAndWarnOnce)
{
    for (const RefusedCase& c : kRefusedCases)
    {
        // Without this, warnings of earlier rows would stay in the log that is counted.
        ClearLog();
        // The pattern is checked before the text: "a!!b" is refused even against the identical
        // text.
        EXPECT_FALSE(OrvStringTools::IsLike(c.text, c.pattern)) << c.pattern;
        EXPECT_EQ(CountLines("@@ WARNING : " + c.warning), 1) << FileLog();
        // Asked after the count, so anything it might log cannot disturb the expected 1.
        EXPECT_FALSE(OrvStringTools::CheckPattern(c.pattern));
    }
}

TEST_F(PatternTest, EscapedPairsLetTheCheckPass)
{
    EXPECT_TRUE(OrvStringTools::CheckPattern("a\\!"));
    EXPECT_TRUE(OrvStringTools::IsLike("a!", "a\\!"));
    EXPECT_TRUE(OrvStringTools::CheckPattern("ab\\\\"));
    EXPECT_TRUE(OrvStringTools::CheckPattern("x\\**"));
    // The escaped star takes the literal "*" and the second star takes "yz", so the two stars are
    // no duplicate.
    EXPECT_TRUE(OrvStringTools::IsLike("x*yz", "x\\**"));
    EXPECT_EQ(CountLines("@@ WARNING"), 0) << FileLog();
}

TEST_F(PatternTest, RefusedTailMeetsTheTextOnlyWhereMatchingReachesIt)
{
    // a, two backslashes (an escaped backslash) and a negation sign: the whole
    // pattern passes, but its tail "!" is refused when the text gets that far.
    const std::string pattern = "a\\\\!";
    // The check sees a backslash before the final "!" and takes the sign for escaped, although
    // that backslash is itself the escaped character.
    EXPECT_TRUE(OrvStringTools::CheckPattern(pattern));
    // "b" already fails against "a", so the tail is never looked at and no warning appears.
    EXPECT_FALSE(OrvStringTools::IsLike("b\\x", pattern));
    EXPECT_EQ(CountLines("@@ WARNING"), 0);
    // "a" and the backslash match, which leaves "x" against the lone "!"; that remainder is
    // checked as a pattern of its own and refused.
    EXPECT_FALSE(OrvStringTools::IsLike("a\\x", pattern));
    EXPECT_EQ(CountLines("@@ WARNING : Pattern >!< ends with a (non-escaped) negation"), 1) << FileLog();
}

TEST_F(PatternTest, RefusedTailIsWarnedAboutAtEveryAttemptThatReachesIt)
{
    // "*" tries every start: the tail "!" is met behind each of the three
    // backslashes of the text.
    EXPECT_FALSE(OrvStringTools::IsLike("\\a\\b\\", "*\\\\!"));
    // Behind the third backslash the text is empty, yet the tail still warns: the pattern check
    // comes before the test for empty text.
    EXPECT_EQ(CountLines("@@ WARNING : Pattern >!< ends with a (non-escaped) negation"), 3) << FileLog();
}

TEST_F(PatternTest, CharIsLikeReportsAdvanceAndRejectsBadArguments)
{
    struct Case
    {
        std::string c;
        std::string pattern;
        bool expected;
        // Number of pattern characters the element takes up, not text characters: "!\b" counts 3.
        int advance;
    };
    const Case cases[] = {
        {"5", "#rest", true, 1}, {"x", "\\x", true, 2},  {"y", "!x", true, 2},
        {"b", "!\\b", false, 3}, {"c", "!\\b", true, 3}, {"Q", "^", true, 1},
    };
    for (const Case& c : cases)
    {
        int advance = 0;
        EXPECT_EQ(OrvStringTools::CharIsLike(c.c, c.pattern, advance), c.expected) << c.pattern;
        // The advance is also set when the character does not match, as the "b" row shows.
        EXPECT_EQ(advance, c.advance) << c.pattern;
    }
    // 42 is a value no element can give, so it shows that a rejected call leaves the argument
    // untouched.
    int advance = 42;
    // The first argument must be exactly one character, and the pattern must not be empty.
    EXPECT_FALSE(OrvStringTools::CharIsLike("ab", "?", advance));
    EXPECT_FALSE(OrvStringTools::CharIsLike("a", "", advance));
    EXPECT_EQ(advance, 42);
    EXPECT_EQ(CountLines("@@ WARNING!: Internal error in OrvStringTools::CharIsLike"), 2) << FileLog();
}

TEST_F(PatternTest, MatchKinds)
{
    struct Case
    {
        std::string text;
        std::string pattern;
        int kind;
        bool expected;
    };
    // Kinds 1, 3 and 5 compare the whole text, look for the pattern inside the text, and apply the
    // special characters; 2, 4 and 6 do the same ignoring case. In kind 6 "^" accepts the small
    // "a" of "abc". Folding covers ASCII letters only, and an empty pattern is found in any text
    // of kind 3.
    const Case cases[] = {
        {"xabcx", "abc", 3, true}, {"abc", "xabcx", 3, false}, {"abc", "ABC", 1, false}, {"abc", "ABC", 2, true},
        {"xABCx", "abc", 4, true}, {"abc", "A?C", 5, false},   {"abc", "A?C", 6, true},  {"abc", "", 3, true},
        {"abc", "^BC", 6, true},   {"ab1", "AB#", 6, true},    {"A", "a", 2, true},      {"\xE4", "\xC4", 2, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OrvStringTools::Matches(c.text, c.pattern, c.kind), c.expected)
            << c.text << " / " << c.pattern << " / " << c.kind;
    EXPECT_EQ(CountLines("@@ WARNING!"), 0);

    // The values just outside the defined range 1 to 6.
    for (int undefined : {0, 7})
    {
        ClearLog();
        EXPECT_FALSE(OrvStringTools::Matches("abc", "abc", undefined));
        // The message is checked in two pieces around its line number, so edits to the source file
        // do not break the test.
        EXPECT_EQ(CountLines("@@ WARNING!: Internal error in OrvStringTools::Matches, line "), 1) << FileLog();
        EXPECT_EQ(CountLines(" of file >OrvStringTools.cpp< --- string match type is not defined"), 1);
    }
}

TEST_F(PatternTest, MatchTypeNamesAndUnknown)
{
    EXPECT_EQ(OrvStringTools::MatchTypeToString(FULL_MATCH), "FULL_MATCH");
    EXPECT_EQ(OrvStringTools::MatchTypeToString(PATTERN_MATCH_NON_CASE_SENSITIVE), "PATTERN_MATCH_NON_CASE_SENSITIVE");
    EXPECT_EQ(OrvStringTools::MatchTypeToString(0), "<unknown match type>");
    // Only the unknown value 0 warns; the two known names add nothing to the count.
    EXPECT_EQ(CountLines("Internal error in OrvStringTools::MatchTypeToString"), 1);
}

TEST_F(PatternTest, MatchPatternRecordsFormAConjunction)
{
    OrvMatchPattern prt{"*.prt", PATTERN_MATCH, 0};
    OrvMatchPattern notTmp{"tmp", PARTIAL_MATCH, 1};
    EXPECT_EQ(OrvStringTools::MatchesPattern("a.prt", prt), 1);
    // The pattern matches, and the negate flag turns the 1 into 0.
    EXPECT_EQ(OrvStringTools::MatchesPattern("a.prt", OrvMatchPattern{"*.prt", PATTERN_MATCH, 1}), 0);
    // An empty list sets no condition, so it passes.
    EXPECT_EQ(OrvStringTools::MatchesAllPatterns("a.prt", {}), 1);
    EXPECT_EQ(OrvStringTools::MatchesAllPatterns("a.prt", {prt, notTmp}), 1);
    // The first record holds, but "tmp" occurs in the text and the negated record fails.
    EXPECT_EQ(OrvStringTools::MatchesAllPatterns("tmp_a.prt", {prt, notTmp}), 0);

    // A negated record of undefined kind passes (with its warning); after the
    // first failing record the rest is not evaluated, so no warning then.
    OrvMatchPattern cleared;
    OrvStringTools::ClearMatchPattern(cleared);
    cleared.negate = 1;
    // An undefined kind counts as no match, and the negation makes that a pass.
    EXPECT_EQ(OrvStringTools::MatchesPattern("x", cleared), 1);
    ClearLog();
    // "a.jt" fails "*.prt", so the record that would warn is not reached; changing the order of
    // the records would bring the warning back.
    EXPECT_EQ(OrvStringTools::MatchesAllPatterns("a.jt", {prt, cleared}), 0);
    EXPECT_EQ(CountLines("@@ WARNING!"), 0);
}

TEST_F(PatternTest, AttrMatchTexts)
{
    OrvAttrMatch match;
    OrvStringTools::SetAttrMatch(match, "Colour", "re*", FULL_MATCH, PATTERN_MATCH);
    // The kind of the value is shown in brackets only when it is not FULL_MATCH; compare the next
    // call.
    EXPECT_EQ(OrvStringTools::AttrMatchToString(match, "", 0, true), "Colour == >re*< [PATTERN_MATCH]");

    OrvStringTools::SetAttrMatch(match, "Colour", "red", FULL_MATCH, FULL_MATCH);
    EXPECT_EQ(OrvStringTools::AttrMatchToString(match, "", 2, true), "Colour == >red<");
    // With false as last argument the text goes to the log and the returned string is empty.
    EXPECT_EQ(OrvStringTools::AttrMatchToString(match, "", 2, false), "");
    EXPECT_EQ(CountLines("@@ INFO    :   attrname = >Colour<            "), 1) << FileLog();
    EXPECT_EQ(CountLines("@@ INFO    :   attrval  = >red<               "), 1) << FileLog();

    OrvStringTools::ClearAttrMatch(match);
    EXPECT_TRUE(match.namePattern.empty());
    EXPECT_EQ(match.nameMatchType, 0);
    ClearLog();
    OrvStringTools::AttrMatchToString(match, "P ", 0, false);
    EXPECT_EQ(CountLines("attrname = ><                    [<unknown match type>]"), 1) << FileLog();
    // One warning for the name's kind and one for the value's, both unknown after the clearing.
    EXPECT_EQ(CountLines("@@ WARNING!"), 2);
}

namespace
{
// The matching rules written as the plain left-to-right recursion, to check
// the state-set matcher against on many small texts and patterns.
bool TailRefused(const std::string& pattern)
{
    auto has = [&pattern](const char* part) { return pattern.find(part) != std::string::npos; };
    auto ends = [&pattern](const std::string& suffix)
    {
        return pattern.size() >= suffix.size() &&
               pattern.compare(pattern.size() - suffix.size(), suffix.size(), suffix) == 0;
    };
    // Each pair is searched in the whole string, not position by position: one escaped occurrence
    // anywhere lifts the refusal of that pair. "!!a\!!b" thus passes although it starts with "!!".
    // IsLike is expected to agree, so this must not be made stricter on one side only.
    return (has("!!") && !has("\\!!")) || (has("**") && !has("\\**")) || (has("!*") && !has("\\!*")) ||
           (has("!&") && !has("\\!&")) || (has("!$") && !has("\\!$")) || (ends("!") && !ends("\\!")) ||
           (ends("\\") && !ends("\\\\"));
}

bool ReferenceLike(const std::string& text, const std::string& pattern)
{
    // Runs again for each remaining pattern in the recursion, which is how a tail can be refused
    // after the whole pattern has passed.
    if (TailRefused(pattern))
        return false;
    if (pattern.empty())
        return text.empty();
    // With no text left only a single "*" matches; "&", "$" and negated elements need at least one
    // character.
    if (text.empty())
        return pattern == "*";
    const char c = text[0];
    const char p = pattern[0];
    if (p == '*')
    {
        // The bound includes text.size(), so the star may take the whole text: "*" on "abc"
        // succeeds at i = 3, with both sides empty.
        for (size_t i = 0; i <= text.size(); ++i)
            if (ReferenceLike(text.substr(i), pattern.substr(1)))
                return true;
        return false;
    }
    // The text is not empty here, and whatever follows "&" in the pattern is ignored, so "&x"
    // matches "abc".
    if (p == '&')
        return true;
    if (p == '$')
    {
        const size_t blank = text.find(' ');
        // Without a further blank, or with the first one at the very end, the match succeeds at
        // once and the rest of the pattern is ignored: "$xyz" matches "abcdef".
        if (blank == std::string::npos || blank == text.size() - 1)
            return true;
        // Goes on behind the first blank: "$$z" on "x y z" skips "x " and then "y ". For "ABC  "
        // and "ABC$" one blank remains against an empty pattern, which fails.
        return ReferenceLike(text.substr(blank + 1), pattern.substr(1));
    }
    if (p == '@' || p == '^' || p == '?' || p == '#' || p == '\\' || p == '!')
    {
        // The length of this element in the pattern: 1 for "#", 2 for "\#" or "!#", 3 for "!\#".
        size_t advance = 1;
        bool negated = false;
        bool escaped = false;
        if (p == '!')
        {
            negated = true;
            advance = 2;
            if (pattern.size() > 1 && pattern[1] == '\\')
            {
                escaped = true;
                advance = 3;
            }
        }
        else if (p == '\\')
        {
            escaped = true;
            advance = 2;
        }
        // Keeps the index below inside the pattern when an element is cut short.
        if (advance > pattern.size())
            return false;
        // The last character of the element is the one to test; the signs before it only set the
        // flags.
        const char e = pattern[advance - 1];
        bool result;
        if (escaped)
            result = c == e;
        else if (e == '#')
            result = c >= '0' && c <= '9';
        else if (e == '?')
            result = true;
        else if (e == '@')
            result = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        else if (e == '^')
            result = c >= 'A' && c <= 'Z';
        else
            result = c == e;
        // Negation flips the test of one character but still consumes it, so "!a" matches "b" and
        // not an empty text.
        if (negated)
            result = !result;
        return result && ReferenceLike(text.substr(1), pattern.substr(advance));
    }
    return c == p && ReferenceLike(text.substr(1), pattern.substr(1));
}
} // namespace

TEST_F(PatternTest, AgreesWithThePlainRecursionOnSmallCases)
{
    // Holds the special characters and a few literals, so that short random patterns often form
    // escapes, negations and refused pairs.
    const std::string patternAlphabet = "ab *?#@^\\!&$1A";
    const std::string textAlphabet = "ab 1A*!\\";
    // A fixed seed makes the 20000 cases the same in each run, so a failure can be repeated.
    uint32_t seed = 12345;
    auto next = [&seed](size_t bound)
    {
        // Relies on unsigned arithmetic wrapping around; the shift below drops the low bits, which
        // vary least in such a generator.
        seed = seed * 1664525u + 1013904223u;
        return static_cast<size_t>((seed >> 8) % bound);
    };
    for (int round = 0; round < 20000; ++round)
    {
        std::string pattern;
        std::string text;
        // Lengths run from 0 to 6, so empty texts and patterns occur, and the recursion stays
        // cheap.
        const size_t patternLength = next(7);
        const size_t textLength = next(7);
        for (size_t i = 0; i < patternLength; ++i)
            pattern += patternAlphabet[next(patternAlphabet.size())];
        for (size_t i = 0; i < textLength; ++i)
            text += textAlphabet[next(textAlphabet.size())];
        ASSERT_EQ(OrvStringTools::IsLike(text, pattern), ReferenceLike(text, pattern))
            << "text >" << text << "< pattern >" << pattern << "<";
        // Refused patterns log warnings, so the log is emptied now and then to keep it small.
        if (round % 1000 == 0)
            ClearLog();
    }
}

TEST_F(PatternTest, FileSystemWildcardsKnowOnlyStarAndQuestionMark)
{
    struct Case
    {
        const char* text;
        const char* pattern;
        bool matches;
    } cases[] = {
        {"a.prt", "*.prt", true},  {"a.prt", "**.prt*", true}, {"a.prt", "?.prt", true}, {"ab.prt", "?.prt", false},
        {"a!b", "a!b", true},      {"a$b", "a?b", true},       {"", "*", true},          {"", "?", false},
        {"A.PRT", "*.prt", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OrvStringTools::MatchesWildcard(c.text, c.pattern), c.matches) << c.text << " " << c.pattern;
    // "**" is accepted silently here, while IsLike refuses it with a warning; "!" and "$" are
    // ordinary characters.
    EXPECT_EQ(CountLines("@@ WARNING"), 0) << FileLog();
}
