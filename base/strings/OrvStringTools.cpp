/*
 * Implements text helpers: comparisons, match kinds, wildcard patterns, XML escaping, trimming and
 * replacing. Matches picks the comparison for a match kind, and its pattern kinds go on to IsLike,
 * which runs a table-driven matcher or, while tracing, a recursive one that must give the same
 * answer. Both share the pattern check and the element functions. ReplaceSubString works on a
 * window over the text, and the XML conversion and the name splitting are built on it. The main
 * debug flag is looked up on first use and kept in the one state object that State and SharedState
 * hand out.
 */
#include "base/strings/OrvStringTools.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <fstream>
#include <set>

#include "base/strings/OrvHooks.h"
#include "base/strings/OrvScratchBufferPool.h"
#include "base/strings/OrvStringToolsText.h"
#include "base/strings/OrvUnicode.h"

using namespace OrvStringToolsText;

namespace
{
OrvStringTools::Statics gState;

// ---------------------------------------------------------------------------
// Wildcard matching

// Which of the seven pattern tests refuses the pattern; 0 when it passes.
int FindPatternProblem(const std::string& pattern)
{
    // The tests run in order and the first that hits gives the number, so "a!!" reports 1 for the
    // duplicate negation and not 6 for its ending. A pair is let through when its escaped form
    // occurs in the pattern: "a!!b" is refused, "a\!!b" passes.
    auto contains = [&pattern](const char* part) { return pattern.find(part) != std::string::npos; };
    auto endsWith = [&pattern](const char* suffix)
    {
        size_t length = std::strlen(suffix);
        // The length test comes first, because for a shorter pattern the subtraction would wrap
        // around.
        return pattern.size() >= length && pattern.compare(pattern.size() - length, length, suffix) == 0;
    };
    if (contains("!!") && !contains("\\!!"))
        return 1;
    if (contains("**") && !contains("\\**"))
        return 2;
    if (contains("!*") && !contains("\\!*"))
        return 3;
    if (contains("!&") && !contains("\\!&"))
        return 4;
    if (contains("!$") && !contains("\\!$"))
        return 5;
    if (endsWith("!") && !endsWith("\\!"))
        return 6;
    if (endsWith("\\") && !endsWith("\\\\"))
        return 7;
    return 0;
}

// The numbers are those FindPatternProblem returns, so the two must be changed together. Any other
// number, 0 included, gives an empty text.
std::string PatternProblemText(int problem, const std::string& pattern)
{
    switch (problem)
    {
    case 1: return "Matching for >" + pattern + "< is not implemented (duplicate negation)";
    case 2: return "Matching for >" + pattern + "< is not implemented (duplicate any match)";
    case 3: return "Pattern >" + pattern + "< has a negated star match, this does not make sense";
    case 4: return "Pattern >" + pattern + "< has a negated string remainder match, this does not make sense";
    case 5: return "Pattern >" + pattern + "< has a negated space termination match, this does not make sense";
    case 6: return "Pattern >" + pattern + "< ends with a (non-escaped) negation, this does not make sense";
    case 7: return "Pattern >" + pattern + "< ends with a (non-escaped) escape, this does not make sense";
    default: return std::string();
    }
}

// True for a character that begins an element taking exactly one text character; "!" and "\" count
// because they are prefixes of such an element. The special characters "*", "&" and "$" are left
// to the matchers themselves.
bool IsSingleCharacterElement(char p)
{
    return p == '@' || p == '^' || p == '?' || p == '#' || p == '\\' || p == '!';
}

// Length of the single-character element at the start of the pattern and its
// evaluation for one character; the element is the character after the "!" and "\" prefixes.
struct ElementShape
{
    // Pattern characters the element takes, prefixes included; the character it tests is the last
    // of them.
    int advance = 1;
    bool negated = false;
    bool escaped = false;
};

// A negation may be followed by an escape, but not the other way round: "#" gives advance 1, "!#"
// and "\#" give 2, "!\#" gives 3, while "\!#" is an escaped "!" of length 2 with a separate "#"
// behind it. The shape is set from the prefixes alone, so advance can point past the end when
// nothing follows them.
ElementShape ShapeOf(const char* pattern, size_t length)
{
    ElementShape shape;
    if (length > 0 && pattern[0] == '!')
    {
        shape.negated = true;
        shape.advance = 2;
        if (length > 1 && pattern[1] == '\\')
        {
            shape.escaped = true;
            shape.advance = 3;
        }
    }
    else if (length > 0 && pattern[0] == '\\')
    {
        shape.escaped = true;
        shape.advance = 2;
    }
    return shape;
}

bool ElementMatches(char c, const char* pattern, size_t length, const ElementShape& shape)
{
    size_t index = static_cast<size_t>(shape.advance - 1);
    // A prefix with nothing after it matches no character, even when negated.
    if (index >= length)
        return false;
    char e = pattern[index];
    bool result;
    // An escaped character stands for itself, so "\#" accepts "#" and no digit.
    if (shape.escaped)
    {
        result = c == e;
    }
    else
    {
        switch (e)
        {
        case '#': result = IsAsciiDigit(c); break;
        case '?': result = true; break;
        case '@': result = IsAsciiLetter(c); break;
        case '^': result = IsAsciiUpper(c); break;
        default: result = c == e; break;
        }
    }
    // Negation comes after the class test: "!#" accepts "a" and refuses "7".
    return shape.negated ? !result : result;
}

// Matching over the set of text positions reachable at each pattern position:
// every state (text position, pattern position) is visited once, so several
// "*" cost time linear in the text instead of backtracking. The results are
// those of the left-to-right recursion: a pattern tail that the pattern check
// refuses matches nothing and is reported for every text position reaching it.
class PatternMatcher
{
public:
    // A row has one byte for each text position from 0 up to the text's length; the extra one
    // stands for a text that is used up.
    PatternMatcher(const std::string& text, const std::string& pattern)
        : mText(text), mPattern(pattern), mRows(ROWS * (text.size() + 1), 0)
    {
    }

    bool Run()
    {
        const size_t n = mText.size();
        const size_t m = mPattern.size();
        Mark(0, 0);
        for (size_t p = 0; p <= m; ++p)
        {
            // No text position reaches p when its row belongs to another pattern position or to
            // none. Such a p is skipped before the pattern check, so an unreached tail gives no
            // warning.
            if (mRowOf[p % ROWS] != p)
                continue;
            uint8_t* here = Row(p);
            if (!TailPasses(p))
            {
                Release(p);
                continue;
            }
            // With the pattern used up, the text must be used up too.
            if (p == m)
                return here[n] != 0;
            // An empty rest of text matches only the tail "*".
            if (here[n] != 0 && p + 1 == m && mPattern[p] == '*')
                return true;
            const char element = mPattern[p];
            if (element == '*')
            {
                // A star may take any number of characters, none included, so every position from
                // the first reachable one to the text's end becomes reachable behind it. For the
                // text "abc" and first 1, the positions 1, 2 and 3 are marked. A star reached only
                // at the text's end marks nothing here, because that case was settled above.
                size_t first = 0;
                while (first < n && here[first] == 0)
                    ++first;
                if (first < n)
                {
                    uint8_t* next = Use(p + 1);
                    std::fill(next + first, next + n + 1, 1);
                }
            }
            else if (element == '&')
            {
                // The "&" takes the rest of the text, which must hold at least one character: "a&"
                // matches "ab" but not "a". Whatever follows it in the pattern is not compared.
                for (size_t i = 0; i < n; ++i)
                    if (here[i] != 0)
                        return true;
            }
            else if (element == '$')
            {
                // Scanning backwards keeps the first blank at or after i in nextBlank, so one pass
                // serves every start position.
                size_t nextBlank = std::string::npos;
                for (size_t i = n; i-- > 0;)
                {
                    if (mText[i] == ' ')
                        nextBlank = i;
                    if (here[i] == 0)
                        continue;
                    // With no blank ahead, or only one that is the text's last character, "$" ends
                    // the match with success whatever pattern follows.
                    if (nextBlank == std::string::npos || nextBlank == n - 1)
                        return true;
                    // Otherwise matching goes on behind the blank: for "ab cd" and "$cd" the blank
                    // is at 2, so position 3 is marked for the next pattern character.
                    Mark(nextBlank + 1, p + 1);
                }
            }
            else if (IsSingleCharacterElement(element))
            {
                const char* rest = mPattern.data() + p;
                const size_t restLength = m - p;
                ElementShape shape = ShapeOf(rest, restLength);
                // Keeps a bare prefix at the end of the pattern from marking a position past it.
                if (p + static_cast<size_t>(shape.advance) <= m)
                {
                    for (size_t i = 0; i < n; ++i)
                        if (here[i] != 0 && ElementMatches(mText[i], rest, restLength, shape))
                            Mark(i + 1, p + static_cast<size_t>(shape.advance));
                }
            }
            else
            {
                // Any other character stands for itself, case included.
                for (size_t i = 0; i < n; ++i)
                    if (here[i] != 0 && mText[i] == element)
                        Mark(i + 1, p + 1);
            }
            // The row is cleared before p + 4, which shares it, can use it; marks left behind
            // would count as reachable positions there.
            Release(p);
        }
        // Reached when no text position arrives at the end of the pattern.
        return false;
    }

private:
    // An element takes at most three pattern characters, so the states of four
    // pattern positions are alive at a time; their rows are reused in turn.
    static constexpr size_t ROWS = 4;
    // Owner of a free row; no pattern position has this value.
    static constexpr size_t NONE = static_cast<size_t>(-1);

    uint8_t* Row(size_t p) { return mRows.data() + (p % ROWS) * (mText.size() + 1); }

    // Claims the row for p without clearing it: Release left it empty, and earlier marks for the
    // same p must stay.
    uint8_t* Use(size_t p)
    {
        mRowOf[p % ROWS] = p;
        return Row(p);
    }

    void Mark(size_t i, size_t p) { Use(p)[i] = 1; }

    void Release(size_t p)
    {
        std::fill(Row(p), Row(p) + mText.size() + 1, 0);
        mRowOf[p % ROWS] = NONE;
    }

    // The recursion checks the tail again at every text position that
    // reaches it, and warns each time.
    bool TailPasses(size_t p)
    {
        // The tail is checked alone, because a pattern can pass as a whole and still fail later:
        // "\**b**" is let through by its escaped pair, but its tail "*b**" is refused.
        std::string tail = mPattern.substr(p);
        int problem = FindPatternProblem(tail);
        if (problem == 0)
            return true;
        const uint8_t* here = Row(p);
        const std::string text = PatternProblemText(problem, tail);
        for (size_t i = 0; i <= mText.size(); ++i)
            if (here[i] != 0)
                OrvHooks::Output(text, "", ORV_OUT_WARNING, 1, 0, 0, 0);
        return false;
    }

    // Held by reference, so both strings must outlive the matcher.
    const std::string& mText;
    const std::string& mPattern;
    std::vector<uint8_t> mRows;
    size_t mRowOf[ROWS] = {NONE, NONE, NONE, NONE};
};

// The traced form: the recursion itself, each call writing its trace lines.
// Failed states are remembered so that "*" does not explore them twice.
class TracedMatcher
{
public:
    TracedMatcher(const std::string& text, const std::string& pattern)
        : mText(text), mPattern(pattern), mFailed((text.size() + 1) * (pattern.size() + 1), 0)
    {
    }

    // Tells whether the text from i on matches the pattern from p on. Only failures need
    // remembering, since the first success ends the whole search. A state that failed once writes
    // its trace lines and warnings no second time.
    bool Match(size_t i, size_t p)
    {
        // One slot for each pair: with a pattern of 3 characters, i = 2 and p = 1 give 2 * 4 + 1 =
        // 9.
        const size_t key = i * (mPattern.size() + 1) + p;
        if (mFailed[key] != 0)
            return false;
        bool result = Step(i, p);
        if (!result)
            mFailed[key] = 1;
        return result;
    }

private:
    bool Step(size_t i, size_t p)
    {
        const std::string text = mText.substr(i);
        const std::string pattern = mPattern.substr(p);
        // Warns and gives up on a refused tail, the counterpart of TailPasses in the untraced
        // matcher.
        if (!OrvStringTools::CheckPattern(pattern))
            return false;
        bool result = false;
        if (pattern.empty())
        {
            result = text.empty();
        }
        else if (text.empty())
        {
            // Once the text is used up, a lone star is the only pattern left that matches, as in
            // PatternMatcher::Run.
            result = pattern == "*";
        }
        else
        {
            const char c = text[0];
            const char element = pattern[0];
            const std::string context = "OrvStringTools::IsLike";
            if (IsSingleCharacterElement(element))
            {
                Debug(context, std::string(1, element) + " is a single character");
                int advance = 1;
                // CharIsLike sets advance to the element's length. It returns true only if the
                // element's character exists, so p + advance stays within the pattern and the key
                // within mFailed.
                if (OrvStringTools::CharIsLike(std::string(1, c), pattern, advance))
                    result = Match(i + 1, p + static_cast<size_t>(advance));
            }
            else if (element == '*')
            {
                Debug(context, std::string(1, element) + " is a multi match character");
                // Tries the shortest run first and goes up to k at the text's end, where the star
                // has taken everything.
                for (size_t k = i; k <= mText.size() && !result; ++k)
                    result = Match(k, p + 1);
            }
            else if (element == '&')
            {
                Debug(context, std::string(1, element) + " is a string remainder matcher");
                result = true;
            }
            else if (element == '$')
            {
                Debug(context, std::string(1, element) + " is a space terminate matcher");
                // The blank is counted from i, not from the start of the whole text, hence the i +
                // blank + 1 in the nested call.
                size_t blank = text.find(' ');
                Debug(context, "blankpos within >" + text + "< = >" +
                                   (blank == std::string::npos ? std::string("-1") : std::to_string(blank)) + "<");
                if (blank == std::string::npos || blank == text.size() - 1)
                    result = true;
                else
                    result = Match(i + blank + 1, p + 1);
            }
            else
            {
                Debug(context, std::string(1, element) + " is not a pattern-style character");
                result = c == element && Match(i + 1, p + 1);
            }
        }
        // Written after the nested calls, so the results appear from the innermost call outwards.
        Debug("OrvStringTools::IsLike", OrvStringTools::FillUp(">" + text + "<", 15, false, ' ') + " islike " +
                                            OrvStringTools::FillUp(">" + pattern + "<", 10, false, ' ') + " returns " +
                                            (result ? "TRUE" : "FALSE"));
        return result;
    }

    const std::string& mText;
    const std::string& mPattern;
    std::vector<uint8_t> mFailed;
};

// The traced recursion nests once per pattern element and copies the rest of
// the text at every step: beyond this joint length of text and pattern the call
// is matched untraced, so that no input can exhaust the stack.
constexpr size_t MAX_TRACED_LENGTH = 512;
} // namespace

// ---------------------------------------------------------------------------
// State

bool OrvStringTools::DebugFlag()
{
    // A negative flag means that the switches have not been looked up yet. Afterwards the answer
    // is kept, so a switch changed later has no effect while the flag stays at 0 or 1.
    if (gState.debugFlag < 0)
    {
        // Settled as off first, so that a lookup that uses the string tools does not come back here.
        gState.debugFlag = 0;
        gState.debugFlag = (TestSwitch("OrvStringTools") || TestSwitch("ORVTOOLSDEBUG")) ? 1 : 0;
    }
    return gState.debugFlag == 1;
}

OrvStringTools::Statics& OrvStringTools::State()
{
    return gState;
}

OrvStringTools::Statics& OrvStringToolsText::SharedState()
{
    return gState;
}

// ---------------------------------------------------------------------------
// Comparisons, case and match kinds

bool OrvStringTools::StartsWith(const std::string& text, const std::string& prefix, bool caseSensitive)
{
    // The traits' compare reads prefix.size() characters from both sides without looking for an
    // end, so a shorter text must be turned away first. An empty prefix fits every text.
    if (text.size() < prefix.size())
        return false;
    if (caseSensitive)
        return text.compare(0, prefix.size(), prefix) == 0;
    return OrvNoCaseTraits::compare(text.data(), prefix.data(), prefix.size()) == 0;
}

bool OrvStringTools::EndsWith(const std::string& text, const std::string& suffix, bool caseSensitive)
{
    if (text.size() < suffix.size())
        return false;
    // Cannot wrap around after the size test.
    const size_t start = text.size() - suffix.size();
    if (caseSensitive)
        return text.compare(start, suffix.size(), suffix) == 0;
    return OrvNoCaseTraits::compare(text.data() + start, suffix.data(), suffix.size()) == 0;
}

bool OrvStringTools::StartsWith(const std::u16string& text, const std::u16string& prefix)
{
    // Case always counts here; the comparison goes code unit by code unit.
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

bool OrvStringTools::EndsWith(const std::u16string& text, const std::u16string& suffix)
{
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool OrvStringTools::Contains(const std::string& text, const std::string& part)
{
    // An empty part is found in every text, even in an empty one.
    return text.find(part) != std::string::npos;
}

std::string OrvStringTools::ToLower(const std::string& text)
{
    std::string result = text;
    for (char& c : result)
        c = LowerAsciiChar(c);
    return result;
}

std::string OrvStringTools::ToUpper(const std::string& text)
{
    std::string result = text;
    for (char& c : result)
        c = ToUpperAscii(c);
    return result;
}

bool OrvStringTools::LowerCaseEquals(const std::string& a, const std::string& b)
{
    return ToLower(a) == ToLower(b);
}

std::string OrvStringTools::InternalError(const std::string& function, int line, const std::string& file,
                                          const std::string& reason)
{
    // Callers pass __FILE__: the build machine's folders are no business of the reader.
    const std::size_t folder = file.find_last_of("/\\");
    // The last separator of either kind counts, so "src\base/X.cpp" gives "X.cpp"; a name without
    // a folder is kept whole.
    const std::string name = folder == std::string::npos ? file : file.substr(folder + 1);
    return "Internal error in " + function + ", line " + std::to_string(line) + " of file >" + name + "< --- " + reason;
}

// Returns 1 or 0. One length serves both sides of the traits' compare, so the sizes must be equal
// before it is called.
int OrvStringTools::EqualsIgnoreCase(const std::string& a, const std::string& b)
{
    // Compared in place: option lookups call this for every table row.
    return a.size() == b.size() && OrvNoCaseTraits::compare(a.data(), b.data(), a.size()) == 0 ? 1 : 0;
}

// Returns 1 for identical texts, 2 for texts that differ only in case and 0 otherwise: "STEP"
// against "step" gives 2. A caller that ignores case has to test against 0, not against 1.
int OrvStringTools::CompareIgnoreCase(const std::string& a, const std::string& b)
{
    if (a == b)
        return 1;
    return EqualsIgnoreCase(a, b) != 0 ? 2 : 0;
}

// Lets callers pass the enum; the int version also takes a number that is no match kind and
// reports it.
bool OrvStringTools::Matches(const std::string& text, const std::string& pattern, string_match_type matchType)
{
    return Matches(text, pattern, static_cast<int>(matchType));
}

bool OrvStringTools::Matches(const std::string& text, const std::string& pattern, int matchType)
{
    switch (matchType)
    {
    case FULL_MATCH: return text == pattern;
    case FULL_MATCH_NON_CASE_SENSITIVE: return ToUpper(text) == ToUpper(pattern);
    // Looks for the pattern inside the text, not the other way round; an empty pattern is found in
    // every text.
    case PARTIAL_MATCH: return Contains(text, pattern);
    case PARTIAL_MATCH_NON_CASE_SENSITIVE: return Contains(ToUpper(text), ToUpper(pattern));
    case PATTERN_MATCH: return IsLike(text, pattern);
    // The pattern's own letters are raised as well, or they could not equal the raised text. A "^"
    // then also accepts letters that were lower case in the original text.
    case PATTERN_MATCH_NON_CASE_SENSITIVE: return IsLike(ToUpper(text), ToUpper(pattern));
    default:
        // A number outside the known kinds counts as no match and is reported as an internal
        // error.
        OrvHooks::PrintSevereWarning(
            InternalError("OrvStringTools::Matches", __LINE__, __FILE__, "string match type is not defined"), "", 0, 1,
            0, 0, 0);
        return false;
    }
}

std::string OrvStringTools::MatchTypeToString(int matchType)
{
    switch (matchType)
    {
    case FULL_MATCH: return "FULL_MATCH";
    case FULL_MATCH_NON_CASE_SENSITIVE: return "FULL_MATCH_NON_CASE_SENSITIVE";
    case PARTIAL_MATCH: return "PARTIAL_MATCH";
    case PARTIAL_MATCH_NON_CASE_SENSITIVE: return "PARTIAL_MATCH_NON_CASE_SENSITIVE";
    case PATTERN_MATCH: return "PATTERN_MATCH";
    case PATTERN_MATCH_NON_CASE_SENSITIVE: return "PATTERN_MATCH_NON_CASE_SENSITIVE";
    default:
        // The unknown kind is reported, but a readable text still comes back, so callers can put
        // it into a message without a check.
        OrvHooks::PrintSevereWarning(
            InternalError("OrvStringTools::MatchTypeToString", __LINE__, __FILE__, "string match type is not defined"),
            "", 0, 1, 0, 0, 0);
        return "<unknown match type>";
    }
}

void OrvStringTools::SetAttrMatch(OrvAttrMatch& match, const std::string& namePattern, const std::string& valuePattern,
                                  string_match_type nameMatchType, string_match_type valueMatchType)
{
    match.namePattern = namePattern;
    match.valuePattern = valuePattern;
    match.nameMatchType = nameMatchType;
    match.valueMatchType = valueMatchType;
}

void OrvStringTools::ClearAttrMatch(OrvAttrMatch& match)
{
    // Assigning a fresh object brings back the defaults of the type, so a field added later needs
    // no change here.
    match = OrvAttrMatch();
}

// Works in two ways. With oneLine it returns a text such as "color [PARTIAL_MATCH] == >red<" and
// ignores prefix and indent; without it, it prints two lines through the hooks and returns an
// empty text. A FULL_MATCH kind is left unmentioned in both.
std::string OrvStringTools::AttrMatchToString(const OrvAttrMatch& match, const std::string& prefix, int indent,
                                              bool oneLine)
{
    if (oneLine)
    {
        auto kindText = [](int kind)
        { return kind == FULL_MATCH ? std::string() : " [" + MatchTypeToString(kind) + "]"; };
        std::string nameKind = kindText(match.nameMatchType);
        std::string valueKind = kindText(match.valueMatchType);
        return match.namePattern + nameKind + " == >" + match.valuePattern + "<" + valueKind;
    }
    auto kindText = [](int kind) { return kind == FULL_MATCH ? std::string() : "  [" + MatchTypeToString(kind) + "]"; };
    // Padding an empty text to the width gives exactly indent blanks.
    const std::string indentation = FillUp("", indent, true, ' ');
    OrvHooks::Print(indentation + prefix + "attrname = " + FillUp(">" + match.namePattern + "<", 20, false, ' ') +
                        kindText(match.nameMatchType),
                    "", ORV_OUT_INFO, 1, 0, 0, 0);
    OrvHooks::Print(indentation + prefix + "attrval  = " + FillUp(">" + match.valuePattern + "<", 20, false, ' ') +
                        kindText(match.valueMatchType),
                    "", ORV_OUT_INFO, 1, 0, 0, 0);
    return std::string();
}

void OrvStringTools::ClearMatchPattern(OrvMatchPattern& pattern)
{
    pattern = OrvMatchPattern();
}

int OrvStringTools::MatchesPattern(const std::string& text, const OrvMatchPattern& pattern)
{
    bool result = Matches(text, pattern.pattern, static_cast<int>(pattern.matchType));
    // Negation is applied here, to the finished answer, so Matches itself knows nothing of it.
    if (pattern.negate != 0)
        result = !result;
    return result ? 1 : 0;
}

int OrvStringTools::MatchesAllPatterns(const std::string& text, const std::vector<OrvMatchPattern>& patterns)
{
    // An empty list matches every text. Otherwise the first pattern that fails decides, and the
    // rest are not tried.
    int result = 1;
    for (const OrvMatchPattern& pattern : patterns)
    {
        result = MatchesPattern(text, pattern);
        if (result != 1)
            break;
    }
    return result;
}

// ---------------------------------------------------------------------------
// Wildcard patterns

bool OrvStringTools::IsLike(const std::string& text, const std::string& pattern)
{
    // In a pattern "#" takes a digit, "@" a letter, "^" an upper-case letter and "?" any
    // character; "*" takes a run of any length, "&" a non-empty rest and "$" the text through the
    // next blank. A "!" negates the single-character element behind it and "\" makes the next
    // character literal. The pattern has to account for the whole text: "^*" accepts "AB_12" but
    // not "ab_12".
    const bool trace = DebugFlag() || TestSwitch("OSTIsLike");
    if (trace && text.size() + pattern.size() <= MAX_TRACED_LENGTH)
    {
        TracedMatcher matcher(text, pattern);
        return matcher.Match(0, 0);
    }
    PatternMatcher matcher(text, pattern);
    return matcher.Run();
}

bool OrvStringTools::MatchesWildcard(const std::string& text, const std::string& pattern)
{
    // This is a smaller pattern language than that of IsLike, with "?" and "*" as its special
    // characters, no escape and no pattern check. It needs no recursion, because two positions are
    // enough to resume after a mismatch.
    size_t t = 0;
    size_t p = 0;
    size_t star = std::string::npos;
    size_t mark = 0;
    while (t < text.size())
    {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t]))
        {
            ++t;
            ++p;
        }
        else if (p < pattern.size() && pattern[p] == '*')
        {
            // Remembers the star and the text position where it was met; at first the star takes
            // no character.
            star = p++;
            mark = t;
        }
        else if (star != std::string::npos)
        {
            // On a mismatch the latest star takes one character more and matching restarts behind
            // it. For the text "aXbXc" and the pattern "*Xc", the X at 1 fails on the following b,
            // and the star grows until the X at 3 fits. Earlier stars need no retry, since the
            // latest one can take up the difference.
            p = star + 1;
            t = ++mark;
        }
        else
            return false;
    }
    // Stars left over after the text may stand for nothing; any other leftover means no match.
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

// Tests one character against the element at the start of the pattern and tells in advance how
// many pattern characters that element takes, 3 for "!\#x". The value is set whether or not the
// character matches, but left alone when the input is refused as an internal error.
bool OrvStringTools::CharIsLike(const std::string& character, const std::string& pattern, int& advance)
{
    const bool trace = DebugFlag() || TestSwitch("OrvStringTools::CharIsLike");
    if (character.size() != 1 || pattern.empty())
    {
        OrvHooks::PrintSevereWarning("Internal error in OrvStringTools::CharIsLike", "", 0, 1, 0, 0, 0);
        return false;
    }
    const std::string context = "OrvStringTools::CharIsLike";
    ElementShape shape = ShapeOf(pattern.data(), pattern.size());
    advance = shape.advance;
    if (trace && shape.escaped)
        Debug(context, ">" + pattern + "< is escaped");
    if (trace && shape.negated)
        Debug(context, ">" + pattern + "< match will be negated");
    bool result = ElementMatches(character[0], pattern.data(), pattern.size(), shape);
    if (trace)
        Debug(context, ">" + character + "<" + " char-islike " + (shape.escaped ? " (escaped)" : "") +
                           (shape.negated ? " (negated)" : "") + ">" + pattern + "<" + " returns " +
                           (result ? "TRUE" : "FALSE") + " (advance = " + std::to_string(advance) + ")");
    return result;
}

bool OrvStringTools::CheckPattern(const std::string& pattern)
{
    // Reports only the first problem found, so a pattern with several shows them one at a time as
    // they are corrected.
    int problem = FindPatternProblem(pattern);
    if (problem == 0)
        return true;
    OrvHooks::Output(PatternProblemText(problem, pattern), "", ORV_OUT_WARNING, 1, 0, 0, 0);
    return false;
}

// ---------------------------------------------------------------------------
// XML entities and small name tests

std::string OrvStringTools::ReplaceSpecialXMLChars(const std::string& text, int toXml, int newline)
{
    // A non-zero toXml encodes, zero decodes. Encoding starts with the ampersand, so that the
    // ampersands brought in by the other entities are not escaped again: "a<b&c" becomes
    // "a&lt;b&amp;c".
    const std::string context = "OrvStringTools::ReplaceSpecialXMLChars";
    const bool trace = TestSwitch("ReplaceSpecialXMLChars");
    std::string result = text;
    if (trace)
        Debug(context, "ret orig  = >" + result + "<");

    // Ordered by the byte value of the character.
    std::map<char, std::string> entities;
    entities['\t'] = "&#x9;";
    // Without the newline flag a line feed stays as it is when encoding, and "&#xA;" stays as it
    // is when decoding.
    if (newline != 0)
        entities['\n'] = "&#xA;";
    entities['"'] = "&quot;";
    entities['\''] = "&apos;";
    entities['<'] = "&lt;";
    entities['>'] = "&gt;";

    if (toXml != 0)
    {
        // Every ampersand is escaped, also one that already begins an entity:
        // the text is taken literally, so a literal "&lt;" reads back as "&lt;".
        result = ReplaceSubString(result, "&", "&amp;");
    }
    if (trace)
        Debug(context, "ret 1     = >" + result + "<");

    // When encoding, no entity contains a character that this loop replaces, so what one pass
    // writes is not changed by a later one.
    for (const auto& [character, entity] : entities)
    {
        if (toXml != 0)
            result = ReplaceSubString(result, std::string(1, character), entity);
        else
            result = ReplaceSubString(result, entity, std::string(1, character));
        if (trace)
            Debug(context, "ret 2     = >" + result + "<");
    }
    if (trace)
        Debug(context, "ret 3     = >" + result + "<");

    // Last, so that "&amp;lt;" decodes to "&lt;" and not to "<".
    if (toXml == 0)
        result = ReplaceSubString(result, "&amp;", "&");
    if (trace)
        Debug(context, "ret final = >" + result + "<");

    // Depends on whether the text changed, not on the trace switch.
    if (result != text)
        Debug(context, "toXml=>" + std::to_string(toXml) + "<, Converting >" + text + "< to ",
              std::string(67, ' ') + ">" + result + "<");
    return result;
}

bool OrvStringTools::IsUmlautFree(const std::string& text)
{
    // Each byte is looked for on its own, whatever encoding the text is in; an empty text passes.
    static const char umlauts[] = {'\xE4', '\xC4', '\xF6', '\xD6', '\xFC', '\xDC'};
    for (char umlaut : umlauts)
        if (text.find(umlaut) != std::string::npos)
            return false;
    return true;
}

int OrvStringTools::SplitNameAndNumber(const std::string& text, std::string& name, std::string& number)
{
    // Cleared first, so both are empty whenever 0 is returned. For the same reason text must not
    // be the same object as name or number.
    name.clear();
    number.clear();
    if (text.empty())
        return 0;
    // The marker is taken out before the split and comes back as a short suffix of the name:
    // "PART_TZR_MIRRORED_12" becomes "PART_12" and gives "PART_M" and "12".
    const std::string rest = ReplaceSubString(text, "_TZR_MIRRORED", "");
    const bool mirrored = rest != text;
    std::vector<std::string> tokens = TokenizeToVector(rest, "_", 0);
    if (tokens.size() < 2)
        return 0;
    const std::string& last = tokens.back();
    if (IsDigits(last) == 0)
        return 0;
    // Takes off the number and the underscore in front of it.
    const std::string candidate = rest.substr(0, rest.size() - last.size() - 1);
    // The name has to begin with an upper-case letter, so an empty name is refused too.
    if (!IsLike(candidate, "^*"))
        return 0;
    name = mirrored ? candidate + "_M" : candidate;
    number = last;
    return 1;
}

std::string OrvStringTools::FindFirstContaining(const std::list<std::string>& texts, const std::string& part)
{
    // An empty part would be found in the first text of the list, so it is answered as not found.
    // An empty result means that no text contains the part.
    if (part.empty())
        return std::string();
    for (const std::string& text : texts)
        if (Contains(text, part))
            return text;
    return std::string();
}

// ---------------------------------------------------------------------------
// Trimming, padding, cutting and replacing

std::string OrvStringTools::FillUp(const std::string& text, int width, bool fillLeft, char fill)
{
    // Tested before the conversion to size_t, which would turn a negative width into a huge one.
    if (width < 0)
    {
        OrvHooks::Output("OrvStringTools::FillUp : maxlen < 0", "", ORV_OUT_WARNING, 1, 0, 0, 0);
        return text;
    }
    const size_t target = static_cast<size_t>(width);
    // Pads but never cuts: a text that already has the width comes back unchanged.
    if (text.size() >= target)
        return text;
    const std::string fillText(target - text.size(), fill);
    return fillLeft ? fillText + text : text + fillText;
}

std::string OrvStringTools::Trim(const std::string& text, const char* character, int where)
{
    // Only the first character of the string counts; a null pointer means a blank.
    const char c = (character != nullptr) ? character[0] : ' ';
    // 0 trims both ends, 1 the left and 2 the right; any other value leaves the text alone.
    if (where != 0 && where != 1 && where != 2)
        return text;
    size_t start = 0;
    size_t end = text.size();
    if (where == 0 || where == 1)
        while (start < end && text[start] == c)
            ++start;
    // Stopping at start keeps the range valid when the whole text consists of c.
    if (where == 0 || where == 2)
        while (end > start && text[end - 1] == c)
            --end;
    return text.substr(start, end - start);
}

std::string OrvStringTools::Cut(const std::string& text, int count, int where)
{
    // Signed, so that a negative count compares as negative; against the unsigned size it would be
    // converted to a huge number.
    const int64_t length = static_cast<int64_t>(text.size());
    if (count >= length)
        return std::string();
    // A negative count is outside the contract; nothing is cut.
    if (count < 0)
        return text;
    const size_t n = static_cast<size_t>(count);
    switch (where)
    {
    case 1: return text.substr(n);
    case 2: return text.substr(0, text.size() - n);
    // The right-hand cut works on what the left one leaves and goes through the length test again:
    // "abcde" with 2 gives "cde" and then "c", while "abc" ends up empty.
    case 0: return Cut(text.substr(n), count, 2);
    default: return text;
    }
}

std::string OrvStringTools::TrimFromChar(const std::string& text, char character, int which, int side, int include)
{
    // The value 1 picks the first occurrence, any other the last. Side 1 then keeps the part to
    // the right, any other the part to the left: for "a.b.c" without the dot, first and right give
    // "b.c", last and left give "a.b".
    const size_t position = (which == 1) ? text.find(character) : text.rfind(character);
    if (position == std::string::npos)
        return text;
    if (side == 1)
        return include != 0 ? text.substr(position) : text.substr(position + 1);
    return include != 0 ? text.substr(0, position + 1) : text.substr(0, position);
}

namespace
{
// The search window of ReplaceSubString: the tail of the last replacement that
// may still take part in a match (always shorter than the search text), followed
// by the rest of the original text. Matching and resuming follow the window
// rules exactly, but nothing is copied per step, so the cost stays linear.
class ReplaceWindow
{
public:
    ReplaceWindow(const std::string& text) : mText(text) {}

    size_t Size() const { return mCarry.size() + (mText.size() - mIndex); }

    // Position k runs through the carry first and then on in the text. With the carry "ab" and
    // mIndex 3, k = 2 reads character 3 of the text.
    char At(size_t k) const { return k < mCarry.size() ? mCarry[k] : mText[mIndex + (k - mCarry.size())]; }

    bool StartsWithAt(size_t k, const std::string& part) const
    {
        // k must not exceed Size(), or the subtraction wraps around.
        if (Size() - k < part.size())
            return false;
        for (size_t j = 0; j < part.size(); ++j)
            if (At(k + j) != part[j])
                return false;
        return true;
    }

    size_t Find(const std::string& search) const
    {
        // An empty search text would still be found in an empty window; with this test an empty
        // text stays empty.
        if (Size() == 0)
            return std::string::npos;
        // Starts inside the carry are tried first, because such a match may run on into the text,
        // where a plain find would miss it. Results are counted from the start of the window.
        for (size_t k = 0; k < mCarry.size(); ++k)
            if (StartsWithAt(k, search))
                return k;
        size_t found = mText.find(search, mIndex);
        if (found == std::string::npos)
            return std::string::npos;
        return mCarry.size() + (found - mIndex);
    }

    // Moves the window start on by count characters; they become final output.
    void Advance(size_t count, std::string& output)
    {
        // count must not exceed Size(), since mIndex moves on by the full amount even if the text
        // has fewer characters left.
        const size_t fromCarry = std::min(count, mCarry.size());
        output.append(mCarry, 0, fromCarry);
        mCarry.erase(0, fromCarry);
        const size_t fromText = count - fromCarry;
        output.append(mText, mIndex, fromText);
        mIndex += fromText;
    }

    // Replaces the search text at k with the replacement and resumes at resume
    // (counted from k); returns false when the resume position is past the window.
    bool Replace(size_t k, size_t searchLength, const std::string& replacement, size_t resume, std::string& output)
    {
        Advance(k, output);
        // Drop the matched characters (from the carry first, then the text).
        const size_t fromCarry = std::min(searchLength, mCarry.size());
        mCarry.erase(0, fromCarry);
        mIndex += searchLength - fromCarry;
        // The window is now replacement + carry + text; the carry is empty here
        // because it is shorter than the search text that began at or before it.
        if (resume <= replacement.size())
        {
            output.append(replacement, 0, resume);
            mCarry = replacement.substr(resume) + mCarry;
        }
        else
        {
            // The resume position lies behind the replacement, so the characters in between are
            // copied out without being searched.
            output.append(replacement);
            const size_t beyond = resume - replacement.size();
            if (beyond > Size())
            {
                Advance(Size(), output);
                return false;
            }
            Advance(beyond, output);
        }
        return Size() > 0;
    }

    void Finish(std::string& output) { Advance(Size(), output); }

    // Copies the whole window, so it is used for trace lines only.
    std::string Materialize() const
    {
        std::string window = mCarry;
        window.append(mText, mIndex, std::string::npos);
        return window;
    }

private:
    const std::string& mText;
    std::string mCarry;
    // Start of the text that has been neither written out nor replaced.
    size_t mIndex = 0;
};

void ReplaceTrace(const std::string& text)
{
    OrvHooks::LogFileLine("@@ DEBUG   : ReplaceSubString " + text);
}
} // namespace

std::string OrvStringTools::ReplaceSubString(const std::string& text, const std::string& search,
                                             const std::string& replacement, int* count,
                                             const std::vector<std::string>* omitTexts)
{
    const bool trace = DebugFlag();
    // The counter works both ways: a positive value limits the number of replacements, and on
    // return it holds the number made. A caller that reuses the variable therefore passes its old
    // result as a limit. Zero, a negative value or a null pointer means no limit.
    const int maximum = (count != nullptr && *count > 0) ? *count : 0;
    if (trace)
    {
        ReplaceTrace("----------------");
        ReplaceTrace("0  start ");
        ReplaceTrace("0  str       = " + text);
        ReplaceTrace("0  substring = " + search);
        ReplaceTrace("0  repl      = " + replacement);
    }
    std::string output;
    output.reserve(text.size());
    ReplaceWindow window(text);
    int replacements = 0;
    while (true)
    {
        // An empty search text is found in front of each remaining character: "ab" with ""
        // replaced by "-" gives "-a-b".
        const size_t position = window.Find(search);
        if (position == std::string::npos)
            break;
        if (trace)
        {
            ReplaceTrace("1  pos       = " + std::to_string(position));
            ReplaceTrace("1  newStr    = " + output + window.Materialize());
            ReplaceTrace("1  searchStr = " + window.Materialize());
        }
        bool vetoed = false;
        if (omitTexts != nullptr)
        {
            for (const std::string& omit : *omitTexts)
            {
                // An empty omit text would veto every hit.
                if (omit.empty())
                    continue;
                if (trace)
                    ReplaceTrace("2 check omit match = " + omit);
                // An omit text counts when it begins where the hit begins. Replacing "ab" by "x"
                // in "abcab" with "abc" omitted leaves the first hit alone and gives "abcx".
                if (window.StartsWithAt(position, omit))
                {
                    vetoed = true;
                    if (trace)
                    {
                        ReplaceTrace("2 omit match = " + omit);
                        ReplaceTrace("2 do not replace pos = " + std::to_string(position));
                    }
                    break;
                }
            }
        }
        if (vetoed)
        {
            // Only one character of the vetoed hit is passed over, so a hit that begins inside the
            // omitted text is still found.
            window.Advance(position + 1, output);
            if (window.Size() == 0)
                break;
            continue;
        }
        ++replacements;
        // Resuming here leaves fewer characters of the replacement in the window than the search
        // text has, as ReplaceWindow requires. Replacing "&" by "&amp;" resumes at 5, behind the
        // replacement, so its own ampersand is not found again. A tail that stays in the window
        // can join a new match: in "abcc", replacing "abc" by "xab" gives "xxab".
        const size_t advance = 1 + (replacement.size() > search.size() ? replacement.size() - search.size() : 0);
        if (trace)
            ReplaceTrace("3a replace at = " + std::to_string(position));
        // After the last allowed replacement nothing is searched any more, so it resumes at 0 and
        // the whole replacement stays in the window until Finish writes it out.
        const bool last = maximum > 0 && replacements == maximum;
        const bool more = window.Replace(position, search.size(), replacement, last ? 0 : advance, output);
        if (trace)
            ReplaceTrace("3b newStr    = " + output + window.Materialize());
        if (last)
            break;
        if (trace)
            ReplaceTrace("4a advance   = " + std::to_string(advance));
        if (!more)
            break;
        if (trace)
            ReplaceTrace("4b pos       = " + std::to_string(output.size()));
    }
    // Needed on every way out of the loop, since the unsearched rest of the text is still in the
    // window.
    window.Finish(output);
    if (count != nullptr)
        *count = replacements;
    if (trace)
        ReplaceTrace("5  final " + output);
    return output;
}

std::string OrvStringTools::ReplaceTrailingSubString(const std::string& text, const std::string& suffix,
                                                     const std::string& replacement)
{
    // Case counts, and only one occurrence is replaced. Every text ends with an empty suffix, so
    // the replacement is then simply appended.
    if (!EndsWith(text, suffix, true))
        return text;
    return text.substr(0, text.size() - suffix.size()) + replacement;
}

std::string OrvStringTools::RemoveTrailingDelimiter(const std::string& path)
{
    // Removes at most one "/" and then at most one "\": "dir//" becomes "dir/", and "dir\/"
    // becomes "dir".
    return ReplaceTrailingSubString(ReplaceTrailingSubString(path, "/", ""), "\\", "");
}

std::string OrvStringTools::TrimTrailingDelimiters(const std::string& path)
{
    // Removes whole runs, but the slashes strictly before the backslashes: "dir\//" becomes "dir",
    // while "dir/\" keeps its slash.
    return Trim(Trim(path, "/", 2), "\\", 2);
}
