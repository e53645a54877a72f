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
#include "base/strings/OrvUnicode.h"

namespace
{
OrvStringTools::Statics gState;

const char* SourceFileName()
{
    const char* name = __FILE__;
    const char* slash = std::strrchr(name, '/');
    return slash != nullptr ? slash + 1 : name;
}

char ToUpperAscii(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

char LowerAsciiChar(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsAsciiUpper(char c)
{
    return c >= 'A' && c <= 'Z';
}

bool TestSwitch(const char* word)
{
    return OrvHooks::TestSwitchIsSetTo(word);
}

void Debug(const std::string& context, const std::string& text, const std::string& detail = "")
{
    OrvHooks::DebugOutput(context, text, detail, 0, 1, 0, 0, 0);
}

// ---------------------------------------------------------------------------
// Wildcard matching

// Which of the seven pattern tests refuses the pattern; 0 when it passes.
int FindPatternProblem(const std::string& pattern)
{
    auto contains = [&pattern](const char* part) { return pattern.find(part) != std::string::npos; };
    auto endsWith = [&pattern](const char* suffix)
    {
        size_t length = std::strlen(suffix);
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

bool IsSingleCharacterElement(char p)
{
    return p == '@' || p == '^' || p == '?' || p == '#' || p == '\\' || p == '!';
}

// Length of the single-character element at the start of the pattern and its
// evaluation for one character; the element is the character after the "!" and "\" prefixes.
struct ElementShape
{
    int advance = 1;
    bool negated = false;
    bool escaped = false;
};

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
    if (index >= length)
        return false;
    char e = pattern[index];
    bool result;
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
    return shape.negated ? !result : result;
}

// Matching over the set of text positions reachable at each pattern position:
// every state (text position, pattern position) is visited once, so several
// "*" cost time linear in the text instead of backtracking. The results are
// those of the left-to-right recursion: a pattern tail that the pattern check
// refuses matches nothing and is reported once per call.
class PatternMatcher
{
public:
    PatternMatcher(const std::string& text, const std::string& pattern)
        : mText(text), mPattern(pattern), mRows(ROWS * (text.size() + 1), 0), mWarned(pattern.size() + 1, 0)
    {
    }

    bool Run()
    {
        const size_t n = mText.size();
        const size_t m = mPattern.size();
        Mark(0, 0);
        for (size_t p = 0; p <= m; ++p)
        {
            if (mRowOf[p % ROWS] != p)
                continue;
            uint8_t* here = Row(p);
            if (!TailPasses(p))
            {
                Release(p);
                continue;
            }
            if (p == m)
                return here[n] != 0;
            // An empty rest of text matches only the tail "*".
            if (here[n] != 0 && p + 1 == m && mPattern[p] == '*')
                return true;
            const char element = mPattern[p];
            if (element == '*')
            {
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
                for (size_t i = 0; i < n; ++i)
                    if (here[i] != 0)
                        return true;
            }
            else if (element == '$')
            {
                size_t nextBlank = std::string::npos;
                for (size_t i = n; i-- > 0;)
                {
                    if (mText[i] == ' ')
                        nextBlank = i;
                    if (here[i] == 0)
                        continue;
                    if (nextBlank == std::string::npos || nextBlank == n - 1)
                        return true;
                    Mark(nextBlank + 1, p + 1);
                }
            }
            else if (IsSingleCharacterElement(element))
            {
                const char* rest = mPattern.data() + p;
                const size_t restLength = m - p;
                ElementShape shape = ShapeOf(rest, restLength);
                if (p + static_cast<size_t>(shape.advance) <= m)
                {
                    for (size_t i = 0; i < n; ++i)
                        if (here[i] != 0 && ElementMatches(mText[i], rest, restLength, shape))
                            Mark(i + 1, p + static_cast<size_t>(shape.advance));
                }
            }
            else
            {
                for (size_t i = 0; i < n; ++i)
                    if (here[i] != 0 && mText[i] == element)
                        Mark(i + 1, p + 1);
            }
            Release(p);
        }
        return false;
    }

private:
    // An element takes at most three pattern characters, so the states of four
    // pattern positions are alive at a time; their rows are reused in turn.
    static constexpr size_t ROWS = 4;
    static constexpr size_t NONE = static_cast<size_t>(-1);

    uint8_t* Row(size_t p) { return mRows.data() + (p % ROWS) * (mText.size() + 1); }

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

    bool TailPasses(size_t p)
    {
        std::string tail = mPattern.substr(p);
        int problem = FindPatternProblem(tail);
        if (problem == 0)
            return true;
        if (mWarned[p] == 0)
        {
            mWarned[p] = 1;
            OrvHooks::Output(PatternProblemText(problem, tail), "", ORV_OUT_WARNING, 1, 0, 0, 0);
        }
        return false;
    }

    const std::string& mText;
    const std::string& mPattern;
    std::vector<uint8_t> mRows;
    size_t mRowOf[ROWS] = {NONE, NONE, NONE, NONE};
    std::vector<uint8_t> mWarned;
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

    bool Match(size_t i, size_t p)
    {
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
        if (!OrvStringTools::CheckPattern(pattern))
            return false;
        bool result = false;
        if (pattern.empty())
        {
            result = text.empty();
        }
        else if (text.empty())
        {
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
                if (OrvStringTools::CharIsLike(std::string(1, c), pattern, advance))
                    result = Match(i + 1, p + static_cast<size_t>(advance));
            }
            else if (element == '*')
            {
                Debug(context, std::string(1, element) + " is a multi match character");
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

// ---------------------------------------------------------------------------
// Comparisons, case and match kinds

bool OrvStringTools::StartsWith(const std::string& text, const std::string& prefix, bool caseSensitive)
{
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
    const size_t start = text.size() - suffix.size();
    if (caseSensitive)
        return text.compare(start, suffix.size(), suffix) == 0;
    return OrvNoCaseTraits::compare(text.data() + start, suffix.data(), suffix.size()) == 0;
}

bool OrvStringTools::StartsWith(const std::u16string& text, const std::u16string& prefix)
{
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

bool OrvStringTools::EndsWith(const std::u16string& text, const std::u16string& suffix)
{
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool OrvStringTools::Contains(const std::string& text, const std::string& part)
{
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
    return "Internal error in " + function + ", line " + std::to_string(line) + " of file >" + file + "< --- " + reason;
}

int OrvStringTools::EqualsIgnoreCase(const std::string& a, const std::string& b)
{
    // Compared in place: option lookups call this for every table row.
    return a.size() == b.size() && OrvNoCaseTraits::compare(a.data(), b.data(), a.size()) == 0 ? 1 : 0;
}

int OrvStringTools::CompareIgnoreCase(const std::string& a, const std::string& b)
{
    if (a == b)
        return 1;
    return EqualsIgnoreCase(a, b) != 0 ? 2 : 0;
}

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
    case PARTIAL_MATCH: return Contains(text, pattern);
    case PARTIAL_MATCH_NON_CASE_SENSITIVE: return Contains(ToUpper(text), ToUpper(pattern));
    case PATTERN_MATCH: return IsLike(text, pattern);
    case PATTERN_MATCH_NON_CASE_SENSITIVE: return IsLike(ToUpper(text), ToUpper(pattern));
    default:
        OrvHooks::PrintSevereWarning(
            InternalError("OrvStringTools::Matches", __LINE__, SourceFileName(), "string match type is not defined"),
            "", 0, 1, 0, 0, 0);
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
        OrvHooks::PrintSevereWarning(InternalError("OrvStringTools::MatchTypeToString", __LINE__, SourceFileName(),
                                                   "string match type is not defined"),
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
    match = OrvAttrMatch();
}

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
    if (pattern.negate != 0)
        result = !result;
    return result ? 1 : 0;
}

int OrvStringTools::MatchesAllPatterns(const std::string& text, const std::vector<OrvMatchPattern>& patterns)
{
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
            star = p++;
            mark = t;
        }
        else if (star != std::string::npos)
        {
            p = star + 1;
            t = ++mark;
        }
        else
            return false;
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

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
    const std::string context = "OrvStringTools::ReplaceSpecialXMLChars";
    const bool trace = TestSwitch("ReplaceSpecialXMLChars");
    std::string result = text;
    if (trace)
        Debug(context, "ret orig  = >" + result + "<");

    // Ordered by the byte value of the character.
    std::map<char, std::string> entities;
    entities['\t'] = "&#x9;";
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

    if (result != text)
        Debug(context, "toXml=>" + std::to_string(toXml) + "<, Converting >" + text + "< to ",
              std::string(67, ' ') + ">" + result + "<");
    return result;
}

bool OrvStringTools::IsUmlautFree(const std::string& text)
{
    static const char umlauts[] = {'\xE4', '\xC4', '\xF6', '\xD6', '\xFC', '\xDC'};
    for (char umlaut : umlauts)
        if (text.find(umlaut) != std::string::npos)
            return false;
    return true;
}

int OrvStringTools::SplitNameAndNumber(const std::string& text, std::string& name, std::string& number)
{
    name.clear();
    number.clear();
    if (text.empty())
        return 0;
    const std::string rest = ReplaceSubString(text, "_TZR_MIRRORED", "");
    const bool mirrored = rest != text;
    std::vector<std::string> tokens = TokenizeToVector(rest, "_", 0);
    if (tokens.size() < 2)
        return 0;
    const std::string& last = tokens.back();
    if (IsDigits(last) == 0)
        return 0;
    const std::string candidate = rest.substr(0, rest.size() - last.size() - 1);
    if (!IsLike(candidate, "^*"))
        return 0;
    name = mirrored ? candidate + "_M" : candidate;
    number = last;
    return 1;
}

std::string OrvStringTools::FindFirstContaining(const std::list<std::string>& texts, const std::string& part)
{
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
    if (width < 0)
    {
        OrvHooks::Output("OrvStringTools::FillUp : maxlen < 0", "", ORV_OUT_WARNING, 1, 0, 0, 0);
        return text;
    }
    const size_t target = static_cast<size_t>(width);
    if (text.size() >= target)
        return text;
    const std::string fillText(target - text.size(), fill);
    return fillLeft ? fillText + text : text + fillText;
}

std::string OrvStringTools::Trim(const std::string& text, const char* character, int where)
{
    const char c = (character != nullptr) ? character[0] : ' ';
    if (where != 0 && where != 1 && where != 2)
        return text;
    size_t start = 0;
    size_t end = text.size();
    if (where == 0 || where == 1)
        while (start < end && text[start] == c)
            ++start;
    if (where == 0 || where == 2)
        while (end > start && text[end - 1] == c)
            --end;
    return text.substr(start, end - start);
}

std::string OrvStringTools::Cut(const std::string& text, int count, int where)
{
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
    case 0: return Cut(text.substr(n), count, 2);
    default: return text;
    }
}

std::string OrvStringTools::TrimFromChar(const std::string& text, char character, int which, int side, int include)
{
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

    char At(size_t k) const { return k < mCarry.size() ? mCarry[k] : mText[mIndex + (k - mCarry.size())]; }

    bool StartsWithAt(size_t k, const std::string& part) const
    {
        if (Size() - k < part.size())
            return false;
        for (size_t j = 0; j < part.size(); ++j)
            if (At(k + j) != part[j])
                return false;
        return true;
    }

    size_t Find(const std::string& search) const
    {
        if (Size() == 0)
            return std::string::npos;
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

    std::string Materialize() const
    {
        std::string window = mCarry;
        window.append(mText, mIndex, std::string::npos);
        return window;
    }

private:
    const std::string& mText;
    std::string mCarry;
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
                if (omit.empty())
                    continue;
                if (trace)
                    ReplaceTrace("2 check omit match = " + omit);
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
            window.Advance(position + 1, output);
            if (window.Size() == 0)
                break;
            continue;
        }
        ++replacements;
        const size_t advance = 1 + (replacement.size() > search.size() ? replacement.size() - search.size() : 0);
        if (trace)
        {
            ReplaceTrace("3a replace at = " + std::to_string(position));
            ReplaceTrace("4a advance   = " + std::to_string(advance));
        }
        if (maximum > 0 && replacements == maximum)
        {
            window.Replace(position, search.size(), replacement, 0, output);
            break;
        }
        if (!window.Replace(position, search.size(), replacement, advance, output))
            break;
        if (trace)
            ReplaceTrace("4b pos       = " + std::to_string(output.size()));
    }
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
    if (!EndsWith(text, suffix, true))
        return text;
    return text.substr(0, text.size() - suffix.size()) + replacement;
}

std::string OrvStringTools::RemoveTrailingDelimiter(const std::string& path)
{
    return ReplaceTrailingSubString(ReplaceTrailingSubString(path, "/", ""), "\\", "");
}

std::string OrvStringTools::TrimTrailingDelimiters(const std::string& path)
{
    return Trim(Trim(path, "/", 2), "\\", 2);
}

// ---------------------------------------------------------------------------
// Latin-1, UTF-8 and wide strings

void OrvStringTools::SetUTF8Conversion(int value)
{
    Debug("", std::string("[DBGWARNING] ") + (value != 0 ? "SET" : "UNSET") +
                  " from/to UTF8 conversion, val = " + std::to_string(value));
    gState.utf8Conversion = value;
}

int OrvStringTools::GetUTF8Conversion()
{
    return gState.utf8Conversion;
}

namespace
{
// True when the text holds a byte of 0x80 or more and is well-formed UTF-8 as a whole.
bool IsNonAsciiUTF8(const std::string& text)
{
    bool nonAscii = false;
    const auto* source = reinterpret_cast<const OrvUnicode::UTF8*>(text.data());
    const auto* end = source + text.size();
    while (source < end)
    {
        if (*source < 0x80)
        {
            ++source;
            continue;
        }
        nonAscii = true;
        if (!OrvUnicode::IsLegalUTF8Sequence(source, end))
            return false;
        source += 1 + (*source >= 0xF0 ? 3 : *source >= 0xE0 ? 2 : 1);
    }
    return nonAscii;
}
} // namespace

std::string OrvStringTools::Latin1ToUTF8(std::string_view text)
{
    std::string result;
    result.reserve(text.size() + text.size() / 4);
    for (const char c : text)
    {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80)
        {
            result += c;
            continue;
        }
        result += static_cast<char>(0xC0 | (b >> 6));
        result += static_cast<char>(0x80 | (b & 0x3F));
    }
    return result;
}

std::string OrvStringTools::ConvertToUTF8(const std::string& text)
{
    const std::string context = "OrvStringTools::ConvertToUTF8";
    const bool trace = DebugFlag() || TestSwitch("OrvStringTools::ConvertToUTF8");
    if (gState.utf8Conversion == 0)
    {
        if (trace)
            Debug(context, "Do not ConvertToUTF8");
        return text;
    }
    // A text that already is UTF-8 stays as it is: encoding it once more would
    // turn every non-ASCII character into two wrong ones.
    if (IsNonAsciiUTF8(text))
        return text;
    std::string result;
    result.reserve(text.size() + text.size() / 4);
    for (char c : text)
    {
        const unsigned char b = static_cast<unsigned char>(c);
        if (b < 0x80)
        {
            result += c;
            continue;
        }
        const unsigned char b0 = static_cast<unsigned char>(0xC0 + (b >> 6));
        const unsigned char b1 = static_cast<unsigned char>(0x80 + (b & 0x3F));
        if (trace)
        {
            Debug(context, "chr (int) = >" + std::to_string(b) + "< chr = >" + std::string(1, c) + "<");
            Debug(context, "pB0 (int) = >" + std::to_string(b0) + "<");
            Debug(context, "pB1 (int) = >" + std::to_string(b1) + "<");
            OrvHooks::LogFileLine("@@ DEBUG   : pB0       = >" + std::to_string(b0) + "<");
            OrvHooks::LogFileLine("@@ DEBUG   : pB1       = >" + std::to_string(b1) + "<");
        }
        result += static_cast<char>(b0);
        result += static_cast<char>(b1);
    }
    if (result != text)
    {
        Debug(context, "instr = >" + text + "<");
        Debug(context, "ret   = >" + result + "<");
    }
    return result;
}

std::string OrvStringTools::ConvertFromUTF8(const std::string& text)
{
    const std::string context = "OrvStringTools::ConvertFromUTF8";
    const bool trace = DebugFlag() || TestSwitch("OrvStringTools::ConvertFromUTF8");
    if (gState.utf8Conversion == 0)
    {
        if (trace)
            Debug(context, "Do not ConvertFromUTF8");
        return text;
    }
    std::string result;
    result.reserve(text.size());
    bool replaced = false;
    const auto* source = reinterpret_cast<const OrvUnicode::UTF8*>(text.data());
    const auto* end = source + text.size();
    while (source < end)
    {
        const OrvUnicode::UTF8 b0 = *source;
        if (b0 < 0x80)
        {
            result += static_cast<char>(b0);
            ++source;
            continue;
        }
        const int length = 1 + (b0 >= 0xF0 ? 3 : b0 >= 0xE0 ? 2 : b0 >= 0xC0 ? 1 : 0);
        if (length > 1 && end - source < length)
        {
            bool truncated = b0 >= 0xC2 && b0 <= 0xF4;
            for (const auto* next = source + 1; truncated && next < end; ++next)
                truncated = *next >= 0x80 && *next <= 0xBF;
            if (!truncated)
            {
                // Not the start of a character: a Latin-1 byte already.
                result += static_cast<char>(b0);
                ++source;
                continue;
            }
            // The text ends inside a character.
            OrvHooks::Output("Internal error in OrvStringTools::ConvertFromUTF8, instr cannot be UTF8",
                             "Input = >" + text + "<", ORV_OUT_WARNING, 1, 0, 0, 0);
            if (trace)
                Debug(context, "chr0  (int) = >" + std::to_string(b0) + "< chr01 = >unknown<");
            result.append(reinterpret_cast<const char*>(source), static_cast<size_t>(end - source));
            break;
        }
        if (length == 1 || !OrvUnicode::IsLegalUTF8(source, length))
        {
            // Not UTF-8: the byte is kept as it is, a Latin-1 character already.
            result += static_cast<char>(b0);
            ++source;
            continue;
        }
        std::u32string decoded =
            OrvUnicode::UTF8ToUTF32(std::string(reinterpret_cast<const char*>(source), static_cast<size_t>(length)));
        const char32_t codePoint = decoded.empty() ? U'?' : decoded[0];
        unsigned char out = '?';
        if (codePoint <= 0xFF)
            out = static_cast<unsigned char>(codePoint);
        else
            replaced = true;
        if (trace)
        {
            Debug(context, "chr0  (int) = >" + std::to_string(b0) + "< chr01 = >" +
                               std::string(reinterpret_cast<const char*>(source), static_cast<size_t>(length)) + "<");
            Debug(context, "ascii (int) = >" + std::to_string(out) + "<");
        }
        result += static_cast<char>(out);
        source += length;
    }
    if (replaced)
        OrvHooks::Output("OrvStringTools::ConvertFromUTF8: characters outside ISO 8859-1 replaced by '?'",
                         "Input = >" + text + "<", ORV_OUT_WARNING, 1, 0, 0, 0);
    if (result != text)
    {
        Debug(context, "instr = >" + text + "<");
        Debug(context, "ret   = >" + result + "<");
    }
    return result;
}

std::u16string OrvStringTools::UTF8ToWide(const std::string& text)
{
    return OrvUnicode::UTF8ToUTF16(text);
}

std::string OrvStringTools::WideToUTF8(const std::u16string& text)
{
    return OrvUnicode::UTF16ToUTF8(text);
}

std::string OrvStringTools::WideToUTF8(const char16_t* text)
{
    return OrvUnicode::UTF16ToUTF8(text);
}

std::wstring OrvStringTools::NarrowToWide(const char* text)
{
    if (text == nullptr)
        return std::wstring();
    const size_t length = std::strlen(text);
    wchar_t* buffer = OrvScratchBufferPool::GetInstance().GetWideBuffer(length + 2);
    std::mbstate_t state{};
    size_t in = 0;
    size_t out = 0;
    while (in < length)
    {
        wchar_t character = 0;
        size_t used = std::mbrtowc(&character, text + in, length - in, &state);
        if (used == static_cast<size_t>(-1) || used == static_cast<size_t>(-2) || used == 0)
        {
            // A byte the locale cannot read keeps its own value.
            character = static_cast<wchar_t>(static_cast<unsigned char>(text[in]));
            used = 1;
            state = std::mbstate_t{};
        }
        buffer[out++] = character;
        in += used;
    }
    return std::wstring(buffer, out);
}

std::string OrvStringTools::WideToNarrow(const std::wstring& text)
{
    std::string result;
    for (wchar_t character : text)
    {
        std::mbstate_t state{};
        char* buffer = OrvScratchBufferPool::GetInstance().GetNarrowBuffer(MB_LEN_MAX + 2);
        size_t length = std::wcrtomb(buffer, character, &state);
        if (length == static_cast<size_t>(-1))
            result += '_';
        else
            result.append(buffer, length);
    }
    return result;
}

std::string OrvStringTools::WideToNarrow(const wchar_t* text)
{
    return text == nullptr ? std::string() : WideToNarrow(std::wstring(text));
}

// ---------------------------------------------------------------------------
// Name shortening

namespace
{

// Replacing the leftmost separator + separator by one separator until none is
// left, in one pass: the text is copied on, and whenever the copy ends in a
// doubled separator its second half goes. The leftmost doubled separator is
// always the one that ends first, so the result is that of the repeated
// replacement, in linear time even for long runs of separators.
std::string CollapseDoubled(const std::string& text, const std::string& separator)
{
    const std::string doubled = separator + separator;
    std::string result;
    result.reserve(text.size());
    for (const char c : text)
    {
        result += c;
        while (result.size() >= doubled.size() &&
               result.compare(result.size() - doubled.size(), doubled.size(), doubled) == 0)
            result.resize(result.size() - separator.size());
    }
    return result;
}

} // namespace

std::string OrvStringTools::Shrink(const std::string& text, const std::string& separator, int shorten,
                                   const std::string& keepPatterns)
{
    const std::string context = "OrvStringTools::Shrink";
    const bool trace = TestSwitch("OrvStringTools::Shrink");
    if (trace)
    {
        Debug(context, "Entering with:");
        Debug(context, "s   = >" + text + "<");
        Debug(context, "sub = >" + separator + "<");
        Debug(context, "ric = >" + std::to_string(shorten) + "<");
        Debug(context, "kip = >" + keepPatterns + "<");
    }
    // An empty separator would never stop the collapse step.
    if (separator.empty())
        return text;
    std::string result = text;
    if (shorten != 0)
    {
        if (separator.size() > 1)
        {
            OrvHooks::PrintSevereWarning("NYI func in OrvStringTools::Shrink", "", 0, 1, 0, 0, 0);
        }
        else if (keepPatterns.empty())
        {
            const size_t first = text.find(separator[0]);
            const size_t last = text.rfind(separator[0]);
            if (first != std::string::npos && first != last)
                result = text.substr(0, first) + text.substr(last);
        }
        else
        {
            std::vector<std::string> patterns = TokenizeToVector(Trim(Trim(keepPatterns, "(", 1), ")", 2), ")(", 0);
            std::vector<std::string> tokens = TokenizeToVector(text, separator, 0);
            const size_t count = tokens.size();
            for (size_t i = 1; i <= count; ++i)
            {
                const std::string& token = tokens[i - 1];
                if (trace)
                    Debug(context, "token[" + std::to_string(i) + "] = >" + token + "<");
                if (i == 1)
                {
                    result = token;
                    if (trace)
                        Debug(context, "ret00[" + std::to_string(i) + "] = >" + result + "<");
                    continue;
                }
                if (i == count)
                {
                    result += separator + token;
                    if (trace)
                        Debug(context, "retLL[" + std::to_string(i) + "] = >" + result + "<");
                    continue;
                }
                if (trace)
                    Debug(context, "ret1 [" + std::to_string(i) + "] = >" + result + "<");
                for (const std::string& pattern : patterns)
                {
                    if (trace)
                        Debug(context, "pattern = >" + pattern + "<");
                    if (IsLike(token, pattern))
                    {
                        result += separator + token;
                        if (trace)
                        {
                            Debug(context, "Token >" + token + "< is     matching pattern >" + pattern + "<");
                            Debug(context, "ret2 [" + std::to_string(i) + "] = >" + result + "<");
                        }
                        break;
                    }
                    if (trace)
                        Debug(context, "Token >" + token + "< is not matching pattern >" + pattern + "<");
                }
            }
        }
    }
    if (trace)
        Debug(context, "ret3 = >" + result + "<");
    result = CollapseDoubled(result, separator);
    if (trace)
        Debug(context, "Exiting  with ret = >" + result + "<");
    return result;
}

std::string OrvStringTools::Abbreviate(const std::string& text, int length, int keep)
{
    if (length < 2 || static_cast<size_t>(length) >= text.size())
        return text;
    if (keep >= length / 2)
        keep = length / 2 - 1;
    if (keep < 0)
        keep = 0;
    const size_t n = static_cast<size_t>(keep);
    const std::string head = text.substr(0, n);
    const std::string tail = text.substr(text.size() - n);
    return FillUp(head + " ", length - keep - 1, false, '.') + " " + tail;
}

// ---------------------------------------------------------------------------
// Characters not allowed in target names

std::string OrvStringTools::Exportify(const std::string& text, const char* characters, const char* replacement)
{
    const std::string context = "OrvStringTools::Exportify";
    const bool trace = DebugFlag();
    const std::string target = replacement != nullptr ? replacement : "_";
    std::string result;
    result.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        bool replace;
        if (characters == nullptr)
            replace = !(IsAsciiLetter(c) || IsAsciiDigit(c) || c == '_');
        else
            replace = c != '\0' && std::strchr(characters, c) != nullptr;
        if (replace)
        {
            if (trace)
                Debug(context, "replace : " + std::to_string(i) + "|" + std::string(1, c));
            result += target;
        }
        else
        {
            result += c;
        }
        if (trace)
            Debug(context, "ret     : " + std::to_string(i) + "|" + result);
    }
    if (trace)
    {
        Debug(context, "In       = " + text);
        Debug(context, "Out      = " + result);
        Debug(context, "tgtchar  = >" + target + "<");
    }
    return result;
}

// ---------------------------------------------------------------------------
// Symbol codes

std::string OrvStringTools::DecodeSymbolCodes(const char* text)
{
    if (text == nullptr)
        return std::string();
    // Longer digit runs would not have fitted the reference buffer: such an attempt stays text.
    constexpr size_t MAX_DIGITS = 63;
    std::string result;
    const size_t length = std::strlen(text);
    size_t i = 0;
    while (i < length)
    {
        if (text[i] != '&')
        {
            result += text[i++];
            continue;
        }
        const size_t start = i;
        size_t j = i + 1;
        if (j >= length || text[j] != '#')
        {
            // The attempt ends; its text is copied and the ending byte is handled as plain text.
            result.append(text + start, j - start);
            i = j;
            continue;
        }
        ++j;
        const size_t digitsStart = j;
        while (j < length && IsAsciiDigit(text[j]))
            ++j;
        const size_t digits = j - digitsStart;
        if (j < length && text[j] == ';' && digits <= MAX_DIGITS)
        {
            int code = 0;
            for (size_t k = digitsStart; k < j; ++k)
            {
                code = code * 10 + (text[k] - '0');
                if (code > 0x10FFFF)
                {
                    code = -1;
                    break;
                }
            }
            result += SymbolCodeToTag(code);
            i = j + 1;
            continue;
        }
        result.append(text + start, j - start);
        i = j;
    }
    return result;
}

std::string OrvStringTools::SymbolCodeToTag(int code)
{
    switch (code)
    {
    case 176: return "`";
    case 196:
    case 214:
    case 220:
    case 223:
    case 228:
    case 246:
    case 252: return std::string(1, static_cast<char>(code));
    case 8960: return "<DIAMETER>";
    case 8982: return "<POSITION>";
    case 9005: return "<CYLINDRICITY>";
    case 9007: return "<SYMMETRY>";
    case 9008: return "<TOTAL-RUNOUT>";
    case 9418: return "(U)";
    default: return "<UNKNOWN>";
    }
}

// ---------------------------------------------------------------------------
// Splitting, joining and searching

void OrvStringTools::SplitSeparated(const char* text, std::vector<std::string>* tokens, const char* separator)
{
    if (text == nullptr || tokens == nullptr || *text == '\0')
        return;
    const char sep = (separator != nullptr && separator[0] != '\0') ? separator[0] : '\t';
    std::string token;
    for (const char* c = text;; ++c)
    {
        if (*c != sep && *c != '\0')
        {
            token += *c;
            continue;
        }
        if (*c == sep && c[1] == sep)
            continue;
        tokens->push_back(token);
        token.clear();
        if (*c == '\0')
            break;
    }
}

std::map<std::string, std::string> OrvStringTools::ParenthesizedToMap(const std::string& text,
                                                                      const std::string& separator, int numbering)
{
    std::map<std::string, std::string> result;
    if (!StartsWith(text, "(", true) || !EndsWith(text, ")", true) || text.size() < 2)
        return result;
    const std::vector<std::string> pieces = TokenizeToVector(text.substr(1, text.size() - 2), ")(", 0);
    int added = 0;
    for (const std::string& piece : pieces)
    {
        const std::vector<std::string> parts = TokenizeToVector(piece, separator, 0);
        if (parts.size() != 2)
            continue;
        ++added;
        std::string key = parts[0];
        if (numbering != 0)
            key = FillUp(std::to_string(added), 5, true, '0') + "_" + key;
        result[key] = parts[1];
    }
    return result;
}

std::list<std::string> OrvStringTools::TokenizeBracketed(const std::string& text, const std::string& opening)
{
    const std::string closing = opening == "(" ? ")" : "]";
    std::list<std::string> result;
    if (text.size() >= opening.size() + closing.size() && StartsWith(text, opening, true) &&
        EndsWith(text, closing, true))
    {
        const std::string inner = text.substr(opening.size(), text.size() - opening.size() - closing.size());
        const std::vector<std::string> pieces = TokenizeToVector(inner, closing + opening, 0);
        if (pieces.empty())
            result.push_back(std::string());
        else
            result.assign(pieces.begin(), pieces.end());
        return result;
    }
    if (!Contains(text, opening) && !Contains(text, closing))
        result.push_back(text);
    return result;
}

std::string OrvStringTools::ListToString(const std::list<std::string>& texts, const char* separator)
{
    const std::string sep = separator != nullptr ? separator : ",";
    std::string result = "[";
    bool first = true;
    for (const std::string& text : texts)
    {
        if (!first)
            result += sep;
        result += text;
        first = false;
    }
    return result + "]";
}

std::string OrvStringTools::Repeat(char character, int count)
{
    return std::string(count > 0 ? static_cast<size_t>(count) : 80, character);
}

std::string OrvStringTools::GetSeparatorLine()
{
    return "@@ " + std::string(76, '=');
}

std::string OrvStringTools::FindEndingWith(const std::list<std::string>& texts, const std::string& suffix)
{
    if (suffix.empty())
        return std::string();
    for (const std::string& text : texts)
        if (EndsWith(text, suffix, true))
            return text;
    return std::string();
}

// ---------------------------------------------------------------------------
// Tokenizing and joining

namespace
{
// Hands each token to the sink, in order; shared by the list, vector and set forms.
template <class Sink> void ForEachToken(const std::string& text, const std::string& separator, int skipEmpty, Sink sink)
{
    if (text.empty())
        return;
    // An empty separator stands nowhere: the whole text is the one token.
    if (separator.empty())
    {
        sink(text, 0, text.size());
        return;
    }
    size_t start = 0;
    while (true)
    {
        const size_t found = text.find(separator, start);
        const size_t end = found == std::string::npos ? text.size() : found;
        if (end > start || skipEmpty == 0)
            sink(text, start, end - start);
        if (found == std::string::npos)
            break;
        start = found + separator.size();
    }
}
} // namespace

std::list<std::string> OrvStringTools::Tokenize(const std::string& text, const std::string& separator, int skipEmpty)
{
    std::list<std::string> result;
    ForEachToken(text, separator, skipEmpty,
                 [&result](const std::string& t, size_t start, size_t length)
                 { result.emplace_back(t, start, length); });
    return result;
}

std::vector<std::string> OrvStringTools::TokenizeToVector(const std::string& text, const std::string& separator,
                                                          int skipEmpty)
{
    // Counted first, so that a long text fills one block instead of regrowing it.
    size_t count = 0;
    ForEachToken(text, separator, skipEmpty, [&count](const std::string&, size_t, size_t) { ++count; });
    std::vector<std::string> result;
    result.reserve(count);
    ForEachToken(text, separator, skipEmpty,
                 [&result](const std::string& t, size_t start, size_t length)
                 { result.emplace_back(t, start, length); });
    return result;
}

std::map<std::string, std::string> OrvStringTools::TokenizeToSet(const std::string& text, const std::string& separator,
                                                                 int skipEmpty)
{
    std::map<std::string, std::string> result;
    for (const std::string& token : Tokenize(text, separator, skipEmpty))
        result[token] = "1";
    return result;
}

std::map<std::string, std::string> OrvStringTools::DblTokenize(const std::string& text,
                                                               const std::string& entrySeparator,
                                                               const std::string& pairSeparator, int skipEmpty)
{
    std::map<std::string, std::string> result;
    for (const std::string& entry : TokenizeToVector(text, entrySeparator, skipEmpty))
    {
        if (entry.empty())
            continue;
        const std::vector<std::string> pair = TokenizeToVector(entry, pairSeparator, skipEmpty);
        if (pair.size() != 2)
        {
            OrvHooks::PrintSevereWarning("Internal error in OrvStringTools::DblTokenize. Cannot handle >" + text + "<",
                                         "", 0, 1, 0, 0, 0);
            return result;
        }
        result[pair[0]] = pair[1];
    }
    return result;
}

std::string OrvStringTools::JoinList(const std::list<std::string>& texts, const std::string& separator)
{
    std::string result;
    bool first = true;
    for (const std::string& text : texts)
    {
        if (!first)
            result += separator;
        result += text;
        first = false;
    }
    return result;
}

std::string OrvStringTools::MapKeysToString(const std::map<std::string, std::string>& map, const std::string& prefix,
                                            const std::string& separator, const std::string& suffix)
{
    std::string result;
    bool first = true;
    for (const auto& entry : map)
    {
        if (!first)
            result += separator;
        result += prefix + entry.first + suffix;
        first = false;
    }
    return result;
}

std::string OrvStringTools::MapToParenthesized(const std::map<std::string, std::string>& map,
                                               const std::string& separator)
{
    std::string result;
    for (const auto& entry : map)
        result += "(" + entry.first + separator + entry.second + ")";
    return result;
}

// ---------------------------------------------------------------------------
// Digit grouping, counters and pattern-list checks

std::string OrvStringTools::RemoveDotsAndCommas(const std::string& text)
{
    return ReplaceSubString(ReplaceSubString(text, ".", ""), ",", "");
}

std::string OrvStringTools::GroupDigits(const std::string& text, const std::string& separator, int groupSize)
{
    // A group size below 1 has no groups.
    if (groupSize < 1)
        return text;
    const size_t length = text.size();
    std::string reversed;
    for (size_t k = 0; k < length; ++k)
    {
        const size_t position = length - 1 - k;
        const size_t counter = k + 1;
        reversed.push_back(text[position]);
        if (position != 0 && position != length - 1 && counter % static_cast<size_t>(groupSize) == 0)
            reversed.append(separator.rbegin(), separator.rend());
    }
    const std::string result(reversed.rbegin(), reversed.rend());
    return ReplaceSubString(result, " .", "  ");
}

std::string OrvStringTools::CounterText(int64_t index, int total)
{
    // Numbers as the system's Itoa writes them: the low 32 bits, signed.
    const std::string indexText = std::to_string(static_cast<int32_t>(index));
    if (total < 0)
        return "[" + indexText + "|?]";
    const std::string totalText = std::to_string(total);
    return "[" + FillUp(indexText, static_cast<int>(totalText.size()), true, ' ') + "|" + totalText + "]";
}

int OrvStringTools::CharSumParity(const std::string& text)
{
    long long sum = 0;
    for (char c : text)
        sum += static_cast<signed char>(c);
    return static_cast<int>(sum % 2);
}

std::map<std::string, std::string> OrvStringTools::CompareLists(const std::list<std::string>& left,
                                                                const std::list<std::string>& right)
{
    const std::set<std::string> leftSet(left.begin(), left.end());
    const std::set<std::string> rightSet(right.begin(), right.end());
    std::map<std::string, std::string> result;
    for (const std::string& text : left)
        if (rightSet.count(text) == 0)
            result[text] = "onlyleft";
    for (const std::string& text : right)
        if (leftSet.count(text) == 0)
            result[text] = "onlyright";
    return result;
}

int OrvStringTools::ListContains(const std::map<std::string, string_match_type>& map, const std::string& text)
{
    for (const auto& [key, kind] : map)
    {
        if (kind == FULL_MATCH)
        {
            if (key == text)
                return 1;
        }
        else if (kind == PARTIAL_MATCH)
        {
            if (Contains(key, text) || Contains(text, key))
                return 1;
        }
        else
        {
            OrvHooks::Abort(InternalError("OrvStringTools::ListContains", __LINE__, SourceFileName(), "This is NYI"),
                            1);
        }
    }
    return 0;
}

int OrvStringTools::CheckMultiPattern(const std::string& pattern, const std::string& values,
                                      const std::string& caseSensitivity, std::list<std::string>& keys)
{
    const std::string context = "OrvStringTools::CheckMultiPattern";
    Debug(context, "pattern         = >" + pattern + "<");
    Debug(context, "values          = >" + values + "<");
    Debug(context, "caseSensitivity = >" + caseSensitivity + "<");
    const bool keySensitive = Contains(caseSensitivity, "Key");
    const bool valueSensitive = Contains(caseSensitivity, "Value");
    auto foldKey = [keySensitive](const std::string& key) { return keySensitive ? key : ToUpper(key); };
    auto foldValue = [valueSensitive](const std::string& value) { return valueSensitive ? value : ToUpper(value); };

    std::map<std::string, std::map<std::string, int>> allowed;
    for (const std::string& element : Tokenize(Trim(Trim(pattern, "[", 1), "]", 2), "][", 0))
    {
        const std::vector<std::string> pieces = TokenizeToVector(element, "|", 0);
        if (pieces.size() < 2)
        {
            OrvHooks::Abort("Internal error (II) in OrvStringTools::CheckMultiPattern", 1);
            if (pieces.empty())
                continue;
        }
        keys.push_back(pieces[0]);
        std::map<std::string, int> set;
        for (size_t i = 1; i < pieces.size(); ++i)
            set[foldValue(pieces[i])] = 1;
        allowed[foldKey(pieces[0])] = set;
    }
    if (values.empty())
        return 0;

    std::map<std::string, std::string> given;
    for (const std::string& element : Tokenize(Trim(Trim(values, "[", 1), "]", 2), "][", 0))
    {
        const std::vector<std::string> pieces = TokenizeToVector(element, "|", 0);
        if (pieces.size() != 2)
        {
            OrvHooks::Abort("Internal error (III) in OrvStringTools::CheckMultiPattern", 1);
            // Going on after a returning abort: a lone key has no value.
            if (pieces.size() < 2)
                continue;
        }
        given[foldKey(pieces[0])] = foldValue(pieces[1]);
    }

    size_t matches = 0;
    for (const auto& [key, value] : given)
    {
        auto found = allowed.find(key);
        if (found == allowed.end())
            return 0;
        if (found->second.count(value) != 0 || found->second.count("*") != 0)
            ++matches;
    }
    const int result = matches == allowed.size() ? 1 : 0;
    Debug(context, "result          = >" + std::to_string(result) + "<");
    return result;
}

// ---------------------------------------------------------------------------
// Encoding-tolerant comparison, number and boolean tests

int OrvStringTools::CompareModuloEncoding(const std::string& a, int encodingA, const std::string& b, int encodingB)
{
    if (a == b)
        return 1;
    // 2 is UTF-8; every other code means the text is compared as it is.
    const std::string convertedA = encodingA == 2 ? ConvertFromUTF8(a) : a;
    const std::string convertedB = encodingB == 2 ? ConvertFromUTF8(b) : b;
    return (a == convertedB || convertedA == b || convertedA == convertedB) ? 1 : 0;
}

int OrvStringTools::IsLetter(char character)
{
    return IsAsciiLetter(character) ? 1 : 0;
}

int OrvStringTools::IsDigits(const std::string& text)
{
    if (text.empty())
        return 0;
    for (char c : text)
        if (!IsAsciiDigit(c))
            return 0;
    return 1;
}

int OrvStringTools::IsNumber(const std::string& text)
{
    // An optional sign, digits with at most one "." or ",", at least one digit,
    // and at most one exponent marker "e+", "e-", "E+" or "E-" followed by digits.
    size_t i = 0;
    const size_t n = text.size();
    if (i < n && (text[i] == '+' || text[i] == '-'))
        ++i;
    size_t mantissaDigits = 0;
    int separators = 0;
    while (i < n)
    {
        const char c = text[i];
        if (IsAsciiDigit(c))
            ++mantissaDigits;
        else if (c == '.' || c == ',')
            ++separators;
        else
            break;
        ++i;
    }
    if (mantissaDigits == 0 || separators > 1)
        return 0;
    if (i == n)
        return 1;
    if (n - i < 3 || (text[i] != 'e' && text[i] != 'E') || (text[i + 1] != '+' && text[i + 1] != '-'))
        return 0;
    for (i += 2; i < n; ++i)
        if (!IsAsciiDigit(text[i]))
            return 0;
    return 1;
}

int OrvStringTools::IsTrueText(const std::string& text)
{
    const std::string upper = ToUpper(text);
    return (upper == "YES" || upper == "TRUE" || upper == "1") ? 1 : 0;
}

int OrvStringTools::IsFalseText(const std::string& text)
{
    const std::string upper = ToUpper(text);
    return (upper == "NO" || upper == "FALSE" || upper == "0") ? 1 : 0;
}

int OrvStringTools::IsBoolText(const std::string& text)
{
    return (IsTrueText(text) != 0 || IsFalseText(text) != 0) ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Decimal comma to point

std::string OrvStringTools::ToEnglishLocale(const std::string& text)
{
    // Each blank-separated word that is a number is rewritten in place; other
    // words, also ones that contain a number's text, stay as they are.
    std::string result;
    result.reserve(text.size());
    size_t start = 0;
    while (start <= text.size())
    {
        size_t blank = text.find(' ', start);
        if (blank == std::string::npos)
            blank = text.size();
        const std::string word = text.substr(start, blank - start);
        result += (!word.empty() && IsNumber(word) != 0) ? ReplaceSubString(word, ",", ".") : word;
        if (blank == text.size())
            break;
        result += ' ';
        start = blank + 1;
    }

    if (TestSwitch("TestIsNumber"))
    {
        struct Case
        {
            const char* text;
            int expected;
            int line;
        };
        const Case cases[] = {
            {"13", 1, __LINE__},   {"1.3", 1, __LINE__},     {"1,3", 1, __LINE__},       {"+1.3", 1, __LINE__},
            {"-1.3", 1, __LINE__}, {"11.3e-3", 1, __LINE__}, {"11,3e+5", 1, __LINE__},   {"a", 0, __LINE__},
            {"+-50", 0, __LINE__}, {"+1.3e5", 0, __LINE__},  {"22.444,00", 0, __LINE__},
        };
        int number = 0;
        for (const Case& c : cases)
        {
            ++number;
            if (IsNumber(c.text) != c.expected)
                OrvHooks::Abort(
                    InternalError("OrvStringTools::ToEnglishLocale", c.line, SourceFileName(), std::to_string(number)),
                    1);
        }
    }
    return result;
}

// ---------------------------------------------------------------------------
// Formatting and the self test

std::string OrvStringTools::Format(const char* format, ...)
{
    if (format == nullptr)
        return std::string();
    va_list arguments;
    va_start(arguments, format);
    va_list copy;
    va_copy(copy, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, arguments);
    va_end(arguments);
    if (length < 0)
    {
        va_end(copy);
        return std::string();
    }
    std::string result(static_cast<size_t>(length) + 1, '\0');
    std::vsnprintf(result.data(), result.size(), format, copy);
    va_end(copy);
    result.resize(static_cast<size_t>(length));
    return result;
}

std::string OrvStringTools::ShowControlChars(const std::string& text)
{
    const auto control = [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; };
    if (std::none_of(text.begin(), text.end(), control))
        return text;
    std::string shown;
    for (char c : text)
    {
        if (!control(c))
        {
            shown += c;
            continue;
        }
        char reference[8];
        std::snprintf(reference, sizeof reference, "&#x%X;", static_cast<unsigned>(static_cast<unsigned char>(c)));
        shown += reference;
    }
    return shown;
}

namespace
{
const char* BoolText(bool value)
{
    return value ? "TRUE" : "FALSE";
}

} // namespace

void OrvSelfTestCase(const char* function, bool passed, int line, const std::string& out, const std::string& expected)
{
    ++gState.selfTestCounter;
    if (passed)
    {
        OrvHooks::PrintInfoForced(
            "Test " + OrvStringTools::FillUp("#" + std::to_string(gState.selfTestCounter), 4, true, ' ') +
                " OK : " + function,
            "");
        return;
    }
    OrvHooks::Abort(OrvStringTools::InternalError(function, line, SourceFileName(),
                                                  "\nout = >" + out + "< \nexp = >" + expected + "<"),
                    1);
}

void OrvReplaceTestSingle(const std::string& text, const std::string& search, const std::string& replacement,
                          const std::string& expected)
{
    const std::string out = OrvStringTools::ReplaceSubString(text, search, replacement);
    OrvSelfTestCase("OrvReplaceTestSingle", out == expected, __LINE__, out, expected);
}

void OrvMatchTestSingle(const std::string& text, const std::string& pattern, string_match_type matchType, bool expected)
{
    const bool out = OrvStringTools::Matches(text, pattern, matchType);
    OrvSelfTestCase("OrvMatchTestSingle", out == expected, __LINE__, BoolText(out), BoolText(expected));
}
