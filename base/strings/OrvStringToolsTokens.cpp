// Name shortening, target-name characters, splitting, tokenizing, digit
// grouping, formatting and the self test.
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
    // The separator must not be empty: doubled would be empty too, the comparison would hold each
    // time and the inner loop would not end. Shrink returns early in that case.
    const std::string doubled = separator + separator;
    std::string result;
    result.reserve(text.size());
    for (const char c : text)
    {
        result += c;
        // For "A___B" with "_", the copy reaches "A__" and is cut to "A_", the third "_" is cut
        // the same way, and the result is "A_B".
        while (result.size() >= doubled.size() &&
               result.compare(result.size() - doubled.size(), doubled.size(), doubled) == 0)
            result.resize(result.size() - separator.size());
    }
    return result;
}

} // namespace

// With shorten 0 only doubled separators are collapsed. Otherwise middle tokens are dropped first:
// all of them when keepPatterns is empty, else those that match no pattern. "A_B_C_D" with "_" and
// no patterns becomes "A_D".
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
        // A separator of several characters gets the warning and no shortening, but the collapse
        // step at the end still applies to it.
        if (separator.size() > 1)
        {
            OrvHooks::PrintSevereWarning("NYI func in OrvStringTools::Shrink", "", 0, 1, 0, 0, 0);
        }
        else if (keepPatterns.empty())
        {
            // A middle part exists when the first and last separator differ. In "A_B_C" they stand
            // at 1 and 3, which joins "A" and "_C". The tail keeps its own separator, so none is
            // added.
            const size_t first = text.find(separator[0]);
            const size_t last = text.rfind(separator[0]);
            if (first != std::string::npos && first != last)
                result = text.substr(0, first) + text.substr(last);
        }
        else
        {
            // The outer brackets are taken off first, so that splitting at ")(" leaves bare
            // patterns: "(A*)(B*)" is meant to give "A*" and "B*".
            std::vector<std::string> patterns = TokenizeToVector(Trim(Trim(keepPatterns, "(", 1), ")", 2), ")(", 0);
            // Empty tokens are kept here. A doubled separator therefore yields an empty middle
            // token, which is checked against the patterns like any other.
            std::vector<std::string> tokens = TokenizeToVector(text, separator, 0);
            const size_t count = tokens.size();
            for (size_t i = 1; i <= count; ++i)
            {
                const std::string& token = tokens[i - 1];
                if (trace)
                    Debug(context, "token[" + std::to_string(i) + "] = >" + token + "<");
                // Tested before the last position, because a single token is both first and last
                // and must not be added twice.
                if (i == 1)
                {
                    result = token;
                    if (trace)
                        Debug(context, "ret00[" + std::to_string(i) + "] = >" + result + "<");
                    continue;
                }
                // The last token is kept without asking the patterns, just like the first.
                if (i == count)
                {
                    result += separator + token;
                    if (trace)
                        Debug(context, "retLL[" + std::to_string(i) + "] = >" + result + "<");
                    continue;
                }
                if (trace)
                    Debug(context, "ret1 [" + std::to_string(i) + "] = >" + result + "<");
                // If B is the one middle token of "A_B_C_D" that matches, the result grows from
                // "A" to "A_B", C is left out, and the last token gives "A_B_D".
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
                        // One match is enough. Going on would add the token again for each further
                        // pattern it matches.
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
    // Runs for each non-empty separator, because kept empty tokens and unshortened text can still
    // hold doubled separators.
    result = CollapseDoubled(result, separator);
    if (trace)
        Debug(context, "Exiting  with ret = >" + result + "<");
    return result;
}

// Keeps the first and last keep characters and fills the gap with dots. For length 10 and keep 3
// the front part is filled to 10 - 3 - 1 = 6 characters, and a blank and three tail characters
// bring it to 10.
std::string OrvStringTools::Abbreviate(const std::string& text, int length, int keep)
{
    if (length < 2 || static_cast<size_t>(length) >= text.size())
        return text;
    // The cap leaves room for both ends and the two blanks. With length 10 and keep 8, keep
    // becomes 4: the head with its blank takes 5, the second blank 1 and the tail 4.
    if (keep >= length / 2)
        keep = length / 2 - 1;
    if (keep < 0)
        keep = 0;
    const size_t n = static_cast<size_t>(keep);
    // After the limits above, n is at most length / 2 - 1 and thus smaller than the text, so both
    // substrings stay in range.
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
        // Without a character list, all but ASCII letters, digits and "_" is replaced, so "a-b"
        // becomes "a_b" by default. With a list, just the listed characters are. The test works on
        // bytes: a two-byte UTF-8 letter gives two replacements when no list is passed. The null
        // check is needed because strchr also finds the list's terminator.
        if (characters == nullptr)
            replace = !(IsAsciiLetter(c) || IsAsciiDigit(c) || c == '_');
        else
            replace = c != '\0' && std::strchr(characters, c) != nullptr;
        if (replace)
        {
            if (trace)
                Debug(context, "replace : " + std::to_string(i) + "|" + std::string(1, c));
            // The replacement is a string: an empty one removes the character and a longer one
            // lengthens the result.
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
// Splitting, joining and searching

void OrvStringTools::SplitSeparated(const char* text, std::vector<std::string>* tokens, const char* separator)
{
    // Tokens are appended, so entries the caller already has stay in the vector. Null or empty
    // text adds nothing.
    if (text == nullptr || tokens == nullptr || *text == '\0')
        return;
    // One character separates. Further characters of the separator string are ignored, and a null
    // or empty one means tab.
    const char sep = (separator != nullptr && separator[0] != '\0') ? separator[0] : '\t';
    std::string token;
    // The loop has no end test because the terminator must be processed too: it pushes the last
    // token before the break.
    for (const char* c = text;; ++c)
    {
        if (*c != sep && *c != '\0')
        {
            token += *c;
            continue;
        }
        // In a run of separators just the last one ends a token, so "a,,b" gives "a" and "b". A
        // leading or trailing separator still yields one empty token: "a," gives "a" and "".
        // Reading c[1] stays within the text, as *c is not the terminator.
        if (*c == sep && c[1] == sep)
            continue;
        tokens->push_back(token);
        token.clear();
        if (*c == '\0')
            break;
    }
}

// Reads "(a=1)(b=2)" with separator "=" as a to 1 and b to 2. Text not enclosed in parentheses
// gives an empty map. Without numbering, a repeated key keeps its last value.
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
        // A piece such as "(a)" or "(a=1=2)" is passed over silently and does not use up a number.
        if (parts.size() != 2)
            continue;
        ++added;
        std::string key = parts[0];
        // The number keeps repeated keys apart. Zero padding to five places makes the sorted map
        // follow the order of the text: "a" as the first pair becomes "00001_a".
        if (numbering != 0)
            key = FillUp(std::to_string(added), 5, true, '0') + "_" + key;
        result[key] = parts[1];
    }
    return result;
}

// Splits "[a][b]" into "a" and "b". Any opening other than "(" is closed by "]".
std::list<std::string> OrvStringTools::TokenizeBracketed(const std::string& text, const std::string& opening)
{
    const std::string closing = opening == "(" ? ")" : "]";
    std::list<std::string> result;
    if (text.size() >= opening.size() + closing.size() && StartsWith(text, opening, true) &&
        EndsWith(text, closing, true))
    {
        const std::string inner = text.substr(opening.size(), text.size() - opening.size() - closing.size());
        const std::vector<std::string> pieces = TokenizeToVector(inner, closing + opening, 0);
        // The tokenizer gives no token for an empty text, so "[]" needs this case to return one
        // empty string instead of an empty list.
        if (pieces.empty())
            result.push_back(std::string());
        else
            result.assign(pieces.begin(), pieces.end());
        return result;
    }
    // Text without brackets is a single element. Text with brackets that do not enclose it, such
    // as "[a]b", gives an empty list.
    if (!Contains(text, opening) && !Contains(text, closing))
        result.push_back(text);
    return result;
}

// An empty list gives "[]" and a null separator means a comma. Elements are not escaped, so one
// that contains the separator looks like two.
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
    // A count of 0 or less selects the default of 80 characters, not an empty string.
    return std::string(count > 0 ? static_cast<size_t>(count) : 80, character);
}

std::string OrvStringTools::GetSeparatorLine()
{
    return "@@ " + std::string(76, '=');
}

// Returns the first match in list order. An empty result means that nothing matched or that the
// suffix was empty.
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
    // Empty text yields no token at all, even when empty tokens are kept.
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
        // For "a,,b" the sink gets start and length (0,1), (2,0) and (3,1), and a non-zero
        // skipEmpty leaves out the middle one. A separator at the very end leads to a last pass
        // with length 0, so "a," has two tokens when empty ones are kept.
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
    // Both passes must use the same arguments, as the reserved size is the count found here.
    ForEachToken(text, separator, skipEmpty, [&count](const std::string&, size_t, size_t) { ++count; });
    std::vector<std::string> result;
    result.reserve(count);
    ForEachToken(text, separator, skipEmpty,
                 [&result](const std::string& t, size_t start, size_t length)
                 { result.emplace_back(t, start, length); });
    return result;
}

// The map serves as a set: each token is a key with the value "1", so duplicates merge and the
// order is that of the keys, not of the text.
std::map<std::string, std::string> OrvStringTools::TokenizeToSet(const std::string& text, const std::string& separator,
                                                                 int skipEmpty)
{
    std::map<std::string, std::string> result;
    for (const std::string& token : Tokenize(text, separator, skipEmpty))
        result[token] = "1";
    return result;
}

// Splits twice: "a=1;b=2" with ";" and "=" gives a to 1 and b to 2. For a repeated key the last
// value stays.
std::map<std::string, std::string> OrvStringTools::DblTokenize(const std::string& text,
                                                               const std::string& entrySeparator,
                                                               const std::string& pairSeparator, int skipEmpty)
{
    std::map<std::string, std::string> result;
    for (const std::string& entry : TokenizeToVector(text, entrySeparator, skipEmpty))
    {
        if (entry.empty())
            continue;
        // The same skipEmpty applies inside an entry. "a=" is a pair with an empty value when it
        // is 0, but a single token, and so an error, when it is not.
        const std::vector<std::string> pair = TokenizeToVector(entry, pairSeparator, skipEmpty);
        if (pair.size() != 2)
        {
            OrvHooks::PrintSevereWarning("Internal error in OrvStringTools::DblTokenize. Cannot handle >" + text + "<",
                                         "", 0, 1, 0, 0, 0);
            // The first entry that is not a pair ends the work. The caller gets the pairs read
            // before it.
            return result;
        }
        result[pair[0]] = pair[1];
    }
    return result;
}

std::string OrvStringTools::JoinList(const std::list<std::string>& texts, const std::string& separator)
{
    std::string result;
    // A flag is used instead of testing the result for emptiness, since the first text may itself
    // be empty: "" and "b" must join to ",b".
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

// Values are ignored and the keys come in sorted order. Prefix and suffix go around each key, the
// separator between them.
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

// Writes the form that ParenthesizedToMap reads without numbering. The way back works as long as
// the separator is not empty and neither it nor ")(" occurs in a key or value.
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
    // Both signs go, whatever their role: "1.234,56" becomes "123456", so the position of the
    // decimals is lost.
    return ReplaceSubString(ReplaceSubString(text, ".", ""), ",", "");
}

// Counts groups from the right, so the text is built backwards and then reversed. "1234567" with
// "." and 3 grows as "765.432.1" and ends as "1.234.567".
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
        // Position 0 is left out so that "123456" does not start with a separator. The separator
        // is appended backwards because the final reversal turns it round again.
        if (position != 0 && position != length - 1 && counter % static_cast<size_t>(groupSize) == 0)
            reversed.append(separator.rbegin(), separator.rend());
    }
    const std::string result(reversed.rbegin(), reversed.rend());
    // This serves texts padded with blanks: three blanks and "123" first become three blanks, "."
    // and "123", and then the dot turns into a blank. It has an effect for separators that begin
    // with a dot, or for texts holding " .".
    return ReplaceSubString(result, " .", "  ");
}

// Index 7 of 120 gives "[  7|120]". A negative total stands for an unknown one and gives "[7|?]".
std::string OrvStringTools::CounterText(int64_t index, int total)
{
    // Numbers as the system's Itoa writes them: the low 32 bits, signed.
    const std::string indexText = std::to_string(static_cast<int32_t>(index));
    if (total < 0)
        return "[" + indexText + "|?]";
    const std::string totalText = std::to_string(total);
    // The index is filled up to the width of the total, so that the texts of one count line up.
    return "[" + FillUp(indexText, static_cast<int>(totalText.size()), true, ' ') + "|" + totalText + "]";
}

// Characters count as signed values on each platform, so bytes from 0x80 up are negative. An odd
// negative sum gives -1: byte 0xE9 alone is -23, and -23 % 2 is -1. The result is therefore -1, 0
// or 1.
int OrvStringTools::CharSumParity(const std::string& text)
{
    long long sum = 0;
    for (char c : text)
        sum += static_cast<signed char>(c);
    return static_cast<int>(sum % 2);
}

// Lists the texts that occur on one side only. Order and duplicates do not matter, and an empty
// map means that both lists hold the same set of texts.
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
            // A partial match works both ways: the key may contain the text or the text the key.
            if (Contains(key, text) || Contains(text, key))
                return 1;
        }
        else
        {
            // Entries are visited in key order and the first match returns, so an unsupported kind
            // is noticed only if no earlier entry matched.
            OrvHooks::Abort(InternalError("OrvStringTools::ListContains", __LINE__, __FILE__, "This is NYI"), 1);
        }
    }
    return 0;
}

// Checks values such as "[A|2][B|x]" against a pattern such as "[A|1|2][B|*]", where each element
// is a key followed by its allowed values. Returns 1 when each pattern key is given with an
// allowed value and no other key is given.
int OrvStringTools::CheckMultiPattern(const std::string& pattern, const std::string& values,
                                      const std::string& caseSensitivity, std::list<std::string>& keys)
{
    const std::string context = "OrvStringTools::CheckMultiPattern";
    Debug(context, "pattern         = >" + pattern + "<");
    Debug(context, "values          = >" + values + "<");
    Debug(context, "caseSensitivity = >" + caseSensitivity + "<");
    // One string carries both choices: "KeyValue" makes keys and values case-sensitive, and a text
    // with neither word makes both insensitive.
    const bool keySensitive = Contains(caseSensitivity, "Key");
    const bool valueSensitive = Contains(caseSensitivity, "Value");
    // Pattern and values must pass through the same folding, or the map lookups below would miss
    // keys that differ in case.
    auto foldKey = [keySensitive](const std::string& key) { return keySensitive ? key : ToUpper(key); };
    auto foldValue = [valueSensitive](const std::string& value) { return valueSensitive ? value : ToUpper(value); };

    std::map<std::string, std::map<std::string, int>> allowed;
    for (const std::string& element : Tokenize(Trim(Trim(pattern, "[", 1), "]", 2), "][", 0))
    {
        const std::vector<std::string> pieces = TokenizeToVector(element, "|", 0);
        if (pieces.size() < 2)
        {
            // If the abort returns, a key without values stays in the table with an empty set.
            // Nothing can match it, so the final result is 0.
            OrvHooks::Abort("Internal error (II) in OrvStringTools::CheckMultiPattern", 1);
            if (pieces.empty())
                continue;
        }
        // The caller's list receives the key as written, not folded, after whatever it already
        // holds.
        keys.push_back(pieces[0]);
        std::map<std::string, int> set;
        for (size_t i = 1; i < pieces.size(); ++i)
            set[foldValue(pieces[i])] = 1;
        // When a pattern names a key twice, the later set of values replaces the earlier one.
        allowed[foldKey(pieces[0])] = set;
    }
    // By now the keys have been collected, so a call with empty values can be used to get them,
    // with 0 as its result.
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
        // A key that the pattern does not know fails the whole check at once, whatever the other
        // values are.
        if (found == allowed.end())
            return 0;
        // A "*" among the allowed values accepts whatever value is given for that key.
        if (found->second.count(value) != 0 || found->second.count("*") != 0)
            ++matches;
    }
    // Both maps hold a key once, so equal counts mean that each pattern key was matched. For
    // "[A|1|2][B|*]", the values "[A|2]" give 1 match against 2 keys and thus 0.
    const int result = matches == allowed.size() ? 1 : 0;
    Debug(context, "result          = >" + std::to_string(result) + "<");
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
    // The measuring call uses up its argument list, so the writing call needs a copy taken before
    // it.
    va_list copy;
    va_copy(copy, arguments);
    // With a null buffer and size 0 vsnprintf writes nothing and returns the length needed,
    // without the terminator.
    const int length = std::vsnprintf(nullptr, 0, format, arguments);
    va_end(arguments);
    if (length < 0)
    {
        // A copied list needs its own va_end on this path too. A formatting error gives an empty
        // string.
        va_end(copy);
        return std::string();
    }
    // The extra character is room for the terminator that vsnprintf writes. It is cut off again
    // below, so that size() equals the text length.
    std::string result(static_cast<size_t>(length) + 1, '\0');
    std::vsnprintf(result.data(), result.size(), format, copy);
    va_end(copy);
    result.resize(static_cast<size_t>(length));
    return result;
}

// Writes control characters as hexadecimal references: a line feed between "a" and "b" gives
// "a&#xA;b". An "&" in the text is not escaped.
std::string OrvStringTools::ShowControlChars(const std::string& text)
{
    // The cast keeps bytes from 0x80 up out of the control range. Where char is signed they would
    // be negative and compare as below 0x20.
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
        // The longest reference, such as "&#x7F;", takes six characters and the terminator.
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
    // The counter is shared state and rises before the result is looked at, so numbers run on
    // across all test functions and a failed case uses one too.
    ++SharedState().selfTestCounter;
    if (passed)
    {
        OrvHooks::PrintInfoForced(
            "Test " + OrvStringTools::FillUp("#" + std::to_string(SharedState().selfTestCounter), 4, true, ' ') +
                " OK : " + function,
            "");
        return;
    }
    // A failed case goes to Abort with the actual and expected text, one below the other for
    // comparison.
    OrvHooks::Abort(
        OrvStringTools::InternalError(function, line, __FILE__, "\nout = >" + out + "< \nexp = >" + expected + "<"), 1);
}

void OrvReplaceTestSingle(const std::string& text, const std::string& search, const std::string& replacement,
                          const std::string& expected)
{
    const std::string out = OrvStringTools::ReplaceSubString(text, search, replacement);
    // The line passed on is that of this call and so the same for all replacement cases. A failing
    // one is recognised by its two texts.
    OrvSelfTestCase("OrvReplaceTestSingle", out == expected, __LINE__, out, expected);
}

void OrvMatchTestSingle(const std::string& text, const std::string& pattern, string_match_type matchType, bool expected)
{
    const bool out = OrvStringTools::Matches(text, pattern, matchType);
    // The truth values are turned into text because the test report takes strings for the actual
    // and the expected result.
    OrvSelfTestCase("OrvMatchTestSingle", out == expected, __LINE__, BoolText(out), BoolText(expected));
}
