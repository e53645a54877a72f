#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/strings/OrvNoCaseString.h"

// How a text is compared with a pattern (OrvStringTools::Matches). Stored as an
// int; 0 occurs only in cleared records and counts as undefined.
enum string_match_type : int
{
    FULL_MATCH = 1,
    FULL_MATCH_NON_CASE_SENSITIVE = 2,
    PARTIAL_MATCH = 3,
    PARTIAL_MATCH_NON_CASE_SENSITIVE = 4,
    PATTERN_MATCH = 5,
    PATTERN_MATCH_NON_CASE_SENSITIVE = 6
};

// A name pattern and a value pattern with one match kind each.
struct OrvAttrMatch
{
    std::string namePattern;
    std::string valuePattern;
    string_match_type nameMatchType = static_cast<string_match_type>(0);
    string_match_type valueMatchType = static_cast<string_match_type>(0);
};

// One pattern of a filter; a list of them is a conjunction.
struct OrvMatchPattern
{
    std::string pattern;
    string_match_type matchType = static_cast<string_match_type>(0);
    int negate = 0;
};

// Text utilities of the whole program: all static.
class OrvStringTools
{
public:
    OrvStringTools() = delete;

    // ---- Comparisons, case and match kinds
    // The case flag of the narrow prefix and suffix tests defaults to exact, as nearly all callers pass.
    static bool StartsWith(const std::string& text, const std::string& prefix, bool caseSensitive = true);
    static bool EndsWith(const std::string& text, const std::string& suffix, bool caseSensitive = true);
    static bool StartsWith(const std::u16string& text, const std::u16string& prefix);
    static bool EndsWith(const std::u16string& text, const std::u16string& suffix);
    static bool Contains(const std::string& text, const std::string& part);
    static std::string ToLower(const std::string& text);
    static std::string ToUpper(const std::string& text);
    static bool LowerCaseEquals(const std::string& a, const std::string& b);
    static int EqualsIgnoreCase(const std::string& a, const std::string& b);
    static int CompareIgnoreCase(const std::string& a, const std::string& b);
    // "Internal error in <function>, line <line> of file ><file>< --- <reason>":
    // the one form in which every class reports its own internal failures.
    // file is the caller's __FILE__; the text names it without its folders.
    static std::string InternalError(const std::string& function, int line, const std::string& file,
                                     const std::string& reason);
    static bool Matches(const std::string& text, const std::string& pattern, string_match_type matchType);
    static bool Matches(const std::string& text, const std::string& pattern, int matchType);
    static std::string MatchTypeToString(int matchType);
    static void SetAttrMatch(OrvAttrMatch& match, const std::string& namePattern, const std::string& valuePattern,
                             string_match_type nameMatchType, string_match_type valueMatchType);
    static void ClearAttrMatch(OrvAttrMatch& match);
    static std::string AttrMatchToString(const OrvAttrMatch& match, const std::string& prefix, int indent,
                                         bool oneLine);
    static void ClearMatchPattern(OrvMatchPattern& pattern);
    static int MatchesPattern(const std::string& text, const OrvMatchPattern& pattern);
    static int MatchesAllPatterns(const std::string& text, const std::vector<OrvMatchPattern>& patterns);

    // ---- Wildcard patterns: * ? # @ ^ \x !e & $
    static bool IsLike(const std::string& text, const std::string& pattern);
    // The file system's wildcards only: '*' any run, '?' any one character,
    // every other character itself (file names may hold the marks of IsLike).
    static bool MatchesWildcard(const std::string& text, const std::string& pattern);
    static bool CharIsLike(const std::string& character, const std::string& pattern, int& advance);
    static bool CheckPattern(const std::string& pattern);

    // ---- XML entities and small name tests
    static std::string ReplaceSpecialXMLChars(const std::string& text, int toXml, int newline);
    static bool IsUmlautFree(const std::string& text);
    static int SplitNameAndNumber(const std::string& text, std::string& name, std::string& number);
    static std::string FindFirstContaining(const std::list<std::string>& texts, const std::string& part);

    // ---- Trimming, padding, cutting and replacing
    static std::string FillUp(const std::string& text, int width, bool fillLeft, char fill);
    static std::string Trim(const std::string& text, const char* character = nullptr, int where = 0);
    static std::string Cut(const std::string& text, int count, int where);
    static std::string TrimFromChar(const std::string& text, char character, int which, int side, int include);
    // The same as TrimFromChar, under the name some callers use.
    static std::string SubStrAtChar(const std::string& text, char character, int which, int side, int include)
    {
        return TrimFromChar(text, character, which, side, include);
    }
    static std::string ReplaceSubString(const std::string& text, const std::string& search,
                                        const std::string& replacement, int* count = nullptr,
                                        const std::vector<std::string>* omitTexts = nullptr);
    static std::string ReplaceTrailingSubString(const std::string& text, const std::string& suffix,
                                                const std::string& replacement);
    static std::string RemoveTrailingDelimiter(const std::string& path);
    static std::string TrimTrailingDelimiters(const std::string& path);

    // ---- Latin-1, UTF-8 and wide strings
    static void SetUTF8Conversion(int value);
    static int GetUTF8Conversion();
    static std::string ConvertToUTF8(const std::string& text);
    static std::string ConvertFromUTF8(const std::string& text);
    // Every byte as the Latin-1 letter it is, whatever the conversion switch
    // says and even where the bytes would also read as UTF-8.
    static std::string Latin1ToUTF8(std::string_view text);
    static std::u16string UTF8ToWide(const std::string& text);
    static std::string WideToUTF8(const std::u16string& text);
    static std::string WideToUTF8(const char16_t* text);
    static std::wstring NarrowToWide(const char* text);
    static std::string WideToNarrow(const std::wstring& text);
    static std::string WideToNarrow(const wchar_t* text);
    // A user's word as a message quotes it: each character that would not
    // show written out, a tab, carriage return or line feed as \t, \r, \n,
    // another ASCII control and a byte that is no UTF-8 as \xNN, any other
    // code point that shows nothing as <U+XXXX>.
    static std::string Visible(std::string_view text);

    // ---- Name shortening
    static std::string Shrink(const std::string& text, const std::string& separator, int shorten,
                              const std::string& keepPatterns);
    static std::string Abbreviate(const std::string& text, int length, int keep);

    // ---- Characters not allowed in target names
    static std::string Exportify(const std::string& text, const char* characters = nullptr,
                                 const char* replacement = nullptr);

    // ---- Symbol codes
    static std::string DecodeSymbolCodes(const char* text);
    static std::string SymbolCodeToTag(int code);

    // ---- Splitting, joining and searching
    static void SplitSeparated(const char* text, std::vector<std::string>* tokens, const char* separator = nullptr);
    static std::map<std::string, std::string> ParenthesizedToMap(const std::string& text, const std::string& separator,
                                                                 int numbering);
    // The same as ParenthesizedToMap, under the name some callers use.
    static std::map<std::string, std::string> ParenthesizedToSet(const std::string& text, const std::string& separator,
                                                                 int numbering)
    {
        return ParenthesizedToMap(text, separator, numbering);
    }
    static std::list<std::string> TokenizeBracketed(const std::string& text, const std::string& opening);
    static std::string ListToString(const std::list<std::string>& texts, const char* separator = nullptr);
    static std::string Repeat(char character, int count);
    static std::string GetSeparatorLine();
    static std::string FindEndingWith(const std::list<std::string>& texts, const std::string& suffix);

    // ---- Tokenizing and joining
    static std::list<std::string> Tokenize(const std::string& text, const std::string& separator, int skipEmpty);
    static std::vector<std::string> TokenizeToVector(const std::string& text, const std::string& separator,
                                                     int skipEmpty);
    static std::map<std::string, std::string> TokenizeToSet(const std::string& text, const std::string& separator,
                                                            int skipEmpty);
    static std::map<std::string, std::string> DblTokenize(const std::string& text, const std::string& entrySeparator,
                                                          const std::string& pairSeparator, int skipEmpty);
    static std::string JoinList(const std::list<std::string>& texts, const std::string& separator);
    static std::string MapKeysToString(const std::map<std::string, std::string>& map, const std::string& prefix,
                                       const std::string& separator, const std::string& suffix);
    static std::string MapToParenthesized(const std::map<std::string, std::string>& map, const std::string& separator);

    // ---- Digit grouping, counters and pattern-list checks
    static std::string RemoveDotsAndCommas(const std::string& text);
    static std::string GroupDigits(const std::string& text, const std::string& separator, int groupSize);
    static std::string CounterText(int64_t index, int total);
    static int CharSumParity(const std::string& text);
    static std::map<std::string, std::string> CompareLists(const std::list<std::string>& left,
                                                           const std::list<std::string>& right);
    static int ListContains(const std::map<std::string, string_match_type>& map, const std::string& text);
    static int CheckMultiPattern(const std::string& pattern, const std::string& values,
                                 const std::string& caseSensitivity, std::list<std::string>& keys);

    // ---- Encoding-tolerant comparison, number and boolean tests
    static int CompareModuloEncoding(const std::string& a, int encodingA, const std::string& b, int encodingB);
    static int IsLetter(char character);
    static int IsDigits(const std::string& text);
    static int IsNumber(const std::string& text);
    static int IsTrueText(const std::string& text);
    static int IsFalseText(const std::string& text);
    static int IsBoolText(const std::string& text);

    // ---- Decimal comma to point
    static std::string ToEnglishLocale(const std::string& text);

    // ---- Formatting
    static std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
    // The text with each control character as a reference ("&#xA;" for a line
    // feed): a message line must not be cut or broken by the name it reports.
    static std::string ShowControlChars(const std::string& text);

    // Process-wide state; a fresh one is the state at process start.
    struct Statics
    {
        // The class-wide debug flag: -1 until settled by the first tracing function.
        int debugFlag = -1;
        // The UTF-8 conversion switch, on at program start.
        int utf8Conversion = 1;
        // Numbers the cases of the self test in the order they run.
        int selfTestCounter = 0;
    };

private:
    friend class OrvStringsTestState;
    static Statics& State();
    static bool DebugFlag();
};

// The case functions of the self test; each numbers its case with a shared counter.
// OrvSelfTestCase reports one case: numbered when passed, an abort when not.
void OrvSelfTestCase(const char* function, bool passed, int line, const std::string& out, const std::string& expected);
void OrvReplaceTestSingle(const std::string& text, const std::string& search, const std::string& replacement,
                          const std::string& expected);
void OrvMatchTestSingle(const std::string& text, const std::string& pattern, string_match_type matchType,
                        bool expected);
void OrvMatchPathSingle(const std::string& path, const std::string& pattern, string_match_type matchType, bool expected,
                        bool lastElement, int firstIndex, int lastIndex);
