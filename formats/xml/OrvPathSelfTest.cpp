// The self test of the string tools and the path match.
#include "base/strings/OrvStringTools.h"
#include "formats/xml/OrvPath.h"

namespace
{
// Words for the report of a case, which takes texts rather than bool values.
const char* BoolText(bool value)
{
    return value ? "TRUE" : "FALSE";
}
} // namespace

// Runs one path match and reports it as passed when the outcome equals expected, so a case with
// expected false passes by not matching. The arguments from matchType on mean the same as in
// OrvPath::Matches.
void OrvMatchPathSingle(const std::string& path, const std::string& pattern, string_match_type matchType, bool expected,
                        bool lastElement, int firstIndex, int lastIndex)
{
    const OrvPath pathValue(path);
    const OrvPath patternValue(pattern);
    const bool out = pathValue.Matches(patternValue, matchType, lastElement, firstIndex, lastIndex);
    OrvSelfTestCase("OrvMatchPathSingle", out == expected, __LINE__, BoolText(out), BoolText(expected));
}

void OrvPath::SelfTest()
{
    // Runs of repeated digits put the searched text at the start, in the middle and at the end of
    // the inputs, and in d also directly behind itself.
    const std::string a = "1223334444555551223334444555551223334444555551";
    const std::string b = "122333444455555122333444455555122333444455555122";
    const std::string c = "333122333444455555122333444455555122333444455555122333";
    const std::string d = "44441223334444555551223334444555551223334444555551224444";
    // The searched "1" is the first and the last character here, so both ends must be replaced.
    OrvReplaceTestSingle(a, "1", "_", "_22333444455555_22333444455555_22333444455555_");
    OrvReplaceTestSingle(a, "1", "__", "__22333444455555__22333444455555__22333444455555__");
    OrvReplaceTestSingle(b, "2", "_", "1__3334444555551__3334444555551__3334444555551__");
    OrvReplaceTestSingle(b, "2", "__", "1____3334444555551____3334444555551____3334444555551____");
    OrvReplaceTestSingle(c, "333", "_", "_122_444455555122_444455555122_444455555122_");
    OrvReplaceTestSingle(c, "333", "__", "__122__444455555122__444455555122__444455555122__");
    // A run of three holds "33" once, counted from the left: "333" becomes "_3", not "3_".
    OrvReplaceTestSingle(c, "33", "_", "_3122_3444455555122_3444455555122_3444455555122_3");
    OrvReplaceTestSingle(c, "33", "__", "__3122__3444455555122__3444455555122__3444455555122__3");
    OrvReplaceTestSingle(c, "33", "___", "___3122___3444455555122___3444455555122___3444455555122___3");
    // "4444" holds "44" twice without overlap and becomes "__".
    OrvReplaceTestSingle(d, "44", "_", "__122333__55555122333__55555122333__55555122__");
    OrvReplaceTestSingle(d, "44", "__", "____122333____55555122333____55555122333____55555122____");
    OrvReplaceTestSingle(d, "44", "___", "______122333______55555122333______55555122333______55555122______");
    // Replaced text must not be searched again: "333" becomes "33" and stays so, though that is
    // the searched text itself.
    OrvReplaceTestSingle(c, "33", "3", "3312233444455555122334444555551223344445555512233");

    OrvMatchTestSingle("AAA", "AAA", FULL_MATCH, true);
    OrvMatchTestSingle("AAA", "AAAA", FULL_MATCH, false);
    OrvMatchTestSingle("AAA", "Aaa", FULL_MATCH_NON_CASE_SENSITIVE, true);
    OrvMatchTestSingle("AAA", "AAAA", FULL_MATCH_NON_CASE_SENSITIVE, false);
    OrvMatchTestSingle("AAA", "A", PARTIAL_MATCH, true);
    OrvMatchTestSingle("AAA", "AAA", PARTIAL_MATCH, true);
    // A partial match needs the second text inside the first, so a longer second one fails.
    OrvMatchTestSingle("AAA", "AAAA", PARTIAL_MATCH, false);
    OrvMatchTestSingle("Aab", "aB", PARTIAL_MATCH_NON_CASE_SENSITIVE, true);
    OrvMatchTestSingle("AAA", "AAB", PARTIAL_MATCH_NON_CASE_SENSITIVE, false);
    // "?" has to cover the A and "*" the D.
    OrvMatchTestSingle("ABCD", "?BC*", PATTERN_MATCH, true);
    OrvMatchTestSingle("AAA", "B", PARTIAL_MATCH_NON_CASE_SENSITIVE, false);

    const std::string path = "Ich/bin/ein/guter/Pfadfinder";
    // Each element is matched on its own: "Ich" within "Ich" and "bi" within "bin".
    OrvMatchPathSingle("Ich/bin", "Ich/bi", PARTIAL_MATCH, true, false, 0, -1);
    // The same pair with lastElement set compares just "bin" with "bi".
    OrvMatchPathSingle("Ich/bin", "Ich/bi", PARTIAL_MATCH, true, true, 0, -1);
    OrvMatchPathSingle(path, "Ich/bin/ein/ute/Pfadfinder", PARTIAL_MATCH, true, false, 0, -1);
    OrvMatchPathSingle(path, "Ich/bin/ein/*/Pfadfinder", PATTERN_MATCH, true, false, 0, -1);
    OrvMatchPathSingle(path, "Ich/bin/ein/*/pfadfinder", PATTERN_MATCH_NON_CASE_SENSITIVE, true, false, 0, -1);
    // Indices 3 and 4 restrict the match to "guter" against "*" and to the last element.
    OrvMatchPathSingle(path, "Ich/bin/ein/*/Pfadfinder", PATTERN_MATCH, true, false, 3, 4);
    // "ein" and "kein" differ at index 2, outside the range 3 to 4, so this matches; the next case
    // starts at 2 and must fail.
    OrvMatchPathSingle(path, "Ich/bin/kein/guter/Pfadfinder", FULL_MATCH_NON_CASE_SENSITIVE, true, false, 3, 4);
    OrvMatchPathSingle(path, "Ich/bin/kein/guter/Pfadfinder", FULL_MATCH_NON_CASE_SENSITIVE, false, false, 2, 4);
}
