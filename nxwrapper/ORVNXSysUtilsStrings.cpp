/*
 * Tests, edits, converts and formats text for the rest of the library. Two sets of character
 * traits fold case (one also folds blanks), and the other functions mostly take strings and return
 * new ones, keeping no state between calls. Larger helpers build on smaller ones: the substring
 * test counts through ReplaceAll, a split can feed a map, and the clock functions all start from
 * one local-time reading. Yes/no answers are ints, 1 or 0, except in StripQuotes, where 1 reports
 * unbalanced quotes. Only the conversion from UTF-8 writes to the log.
 */
#include "nxwrapper/ORVNXSysUtilsStrings.h"

#include <cctype>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <ctime>

#include "nxwrapper/ORVNXSysUtils.h"

namespace
{

// The cast to unsigned char is needed because toupper is undefined for negative values other than
// EOF, which a byte above 0x7F becomes where char is signed.
char Upper(char c)
{
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}
char BlankAsUnderscore(char c)
{
    return c == ' ' ? '_' : c;
}

// localtime_r fills a struct of the caller's own, so no static buffer is shared between threads.
std::tm LocalNow()
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

} // namespace

bool ORVNXNoCaseCharTraits::eq(char a, char b)
{
    return Upper(a) == Upper(b);
}
bool ORVNXNoCaseCharTraits::lt(char a, char b)
{
    return Upper(a) < Upper(b);
}
// Equality and order both go through eq and lt, so the three must keep folding alike; otherwise
// strings that compare equal could still sort apart.
int ORVNXNoCaseCharTraits::compare(const char* a, const char* b, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
    {
        if (!eq(a[i], b[i]))
        {
            return lt(a[i], b[i]) ? -1 : 1;
        }
    }
    return 0;
}
const char* ORVNXNoCaseCharTraits::find(const char* s, std::size_t n, char c)
{
    for (std::size_t i = 0; i < n; ++i)
    {
        if (eq(s[i], c))
            return s + i;
    }
    return nullptr;
}

// A blank turns into "_" before case is folded, so "my part" equals "MY_PART". The same folding is
// repeated in lt, which keeps order and equality consistent.
bool ORVNXNoCaseBlankCharTraits::eq(char a, char b)
{
    return Upper(BlankAsUnderscore(a)) == Upper(BlankAsUnderscore(b));
}
bool ORVNXNoCaseBlankCharTraits::lt(char a, char b)
{
    return Upper(BlankAsUnderscore(a)) < Upper(BlankAsUnderscore(b));
}
int ORVNXNoCaseBlankCharTraits::compare(const char* a, const char* b, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
    {
        if (!eq(a[i], b[i]))
        {
            return lt(a[i], b[i]) ? -1 : 1;
        }
    }
    return 0;
}
const char* ORVNXNoCaseBlankCharTraits::find(const char* s, std::size_t n, char c)
{
    for (std::size_t i = 0; i < n; ++i)
    {
        if (eq(s[i], c))
            return s + i;
    }
    return nullptr;
}

// compare clamps the length to the text, so a text shorter than the prefix compares unequal
// instead of reading past its end. An empty prefix matches every text.
int ORVNXSysUtils_StartsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0 && text.size() >= prefix.size() ? 1 : 0;
}

int ORVNXSysUtils_EndsWith(const std::string& text, const std::string& suffix)
{
    // The size test must come first: without it the unsigned subtraction would wrap for a text
    // shorter than the suffix.
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0 ? 1
                                                                                                                 : 0;
}

int ORVNXSysUtils_Contains(const std::string& text, const std::string& part)
{
    // ReplaceAll does nothing for an empty search and would leave the count at 0, so the empty
    // part, contained in every text, is answered here.
    if (part.empty())
    {
        return 1;
    }
    // Zero on the way in means no limit to ReplaceAll; on the way out it holds the number of
    // replacements. The edited copy is discarded.
    int count = 0;
    ORVNXSysUtils_ReplaceAll(text, part, "", &count);
    return count > 0 ? 1 : 0;
}

int ORVNXSysUtils_EqualsIgnoreCase(const std::string& text, const std::string& other)
{
    // Equal sizes are checked first because compare reads the same number of characters from both
    // texts.
    return text.size() == other.size() && ORVNXNoCaseCharTraits::compare(text.data(), other.data(), text.size()) == 0
               ? 1
               : 0;
}

std::string ORVNXSysUtils_ToUpper(const std::string& text)
{
    std::string out = text;
    for (char& c : out)
        c = Upper(c);
    return out;
}

std::string ORVNXSysUtils_ToLower(const std::string& text)
{
    std::string out = text;
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Accepts ASCII letters only, whatever the locale. Empty text and text of 512 characters or more
// give 0, so 511 is the longest that can pass.
int ORVNXSysUtils_IsAlphabetic(const std::string& text)
{
    if (text.empty() || text.size() >= 512)
    {
        return 0;
    }
    for (char c : text)
    {
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
            return 0;
    }
    return 1;
}

std::string ORVNXSysUtils_Quote(const std::string& text)
{
    bool front = text.empty() || text.front() != '"';
    bool back = text.empty() || text.back() != '"';
    return (front ? "\"" : "") + text + (back ? "\"" : "");
}

// Removes matching outer quotes in place, one layer per pass, and calls itself until a pass
// removes nothing. Returns 1 when a quote stands at one end only, and layers already removed stay
// removed: "'a" inside double quotes comes back as 'a with result 1.
int ORVNXSysUtils_StripQuotes(std::string& text)
{
    if (text.size() < 2)
    {
        return 0;
    }
    // Taken before any stripping, so one pass handles a single layer; a different quote underneath
    // is left to the recursive call.
    const char first = text.front();
    const char last = text.back();
    std::size_t before = text.size();
    for (char quote : {'"', '\''})
    {
        bool atFront = first == quote;
        bool atBack = last == quote;
        if (atFront != atBack)
        {
            return 1;
        }
        if (atFront && atBack && text.size() >= 2 && text.front() == quote && text.back() == quote)
        {
            text = text.substr(1, text.size() - 2);
        }
    }
    if (text.size() < before)
    {
        return ORVNXSysUtils_StripQuotes(text);
    }
    return 0;
}

// Mode 0 trims both ends, 1 the front, 2 the back. Any other mode, or a character argument that is
// not exactly one character long, returns the text unchanged.
std::string ORVNXSysUtils_Trim(const std::string& text, const std::string& character, int mode)
{
    if (character.size() != 1 || (mode != 0 && mode != 1 && mode != 2))
    {
        return text;
    }
    char c = character[0];
    std::size_t begin = 0;
    std::size_t end = text.size();
    if (mode == 0 || mode == 1)
    {
        // Stopping at end keeps a text made up only of the trimmed character in range; it becomes
        // empty.
        while (begin < end && text[begin] == c)
            ++begin;
    }
    if (mode == 0 || mode == 2)
    {
        while (end > begin && text[end - 1] == c)
            --end;
    }
    return text.substr(begin, end - begin);
}

std::string ORVNXSysUtils_PadString(const std::string& text, int width, int atFront, const std::string& fill)
{
    // Also catches negative widths, so the cast of width to an unsigned type below cannot wrap.
    // "ab" padded to 7 with "xyz" gets (7 - 2) / 3 = 1 fill and ends up 5 long.
    if (fill.empty() || static_cast<long>(text.size() + fill.size()) > width)
        return text;
    // Whole fills only: as many as keep the text within the width. Built in
    // one piece, a log line padded to 70 columns made 50 strings.
    const std::size_t fills = (static_cast<std::size_t>(width) - text.size()) / fill.size();
    std::string out;
    out.reserve(text.size() + fills * fill.size());
    if (atFront == 0)
        out += text;
    for (std::size_t i = 0; i < fills; ++i)
        out += fill;
    if (atFront != 0)
        out += text;
    return out;
}

// Adds exactly count fills with no width limit, unlike PadString; a count of zero or less leaves
// the text as it is.
std::string ORVNXSysUtils_RepeatString(const std::string& text, int count, int atFront, const std::string& fill)
{
    std::string repeated;
    for (int i = 0; i < count; ++i)
        repeated += fill;
    return atFront != 0 ? repeated + text : text + repeated;
}

// Pads i to the width of n so that successive counters line up: 3 of 120 gives "[  3|120]". A
// negative n means the total is unknown and shows as "?".
std::string ORVNXSysUtils_GetCounterString(int i, int n)
{
    if (n < 0)
    {
        return "[" + std::to_string(i) + "|?]";
    }
    std::string total = std::to_string(n);
    return "[" + ORVNXSysUtils_PadString(std::to_string(i), static_cast<int>(total.size()), 1, " ") + "|" + total + "]";
}

std::string ORVNXSysUtils_GroupDigits(const std::string& text, const std::string& separator, int n)
{
    if (n < 1)
    {
        return text;
    }
    std::string out;
    std::size_t size = text.size();
    for (std::size_t i = 0; i < size; ++i)
    {
        // Groups are measured from the end: with n = 3, "1234567" has 6 characters left at i = 1
        // and 3 at i = 4, giving "1,234,567". The test on i keeps a separator from leading the
        // text.
        if (i > 0 && (size - i) % static_cast<std::size_t>(n) == 0)
            out += separator;
        out += text[i];
    }
    return out;
}

std::vector<std::string> ORVNXSysUtils_Split(const std::string& text, const std::string& separator)
{
    std::vector<std::string> parts;
    // Empty text gives no parts at all, while an empty separator gives the whole text as one part;
    // the loop would never advance on an empty separator.
    if (text.empty() || separator.empty())
    {
        if (!text.empty())
            parts.push_back(text);
        return parts;
    }
    std::string part;
    std::size_t i = 0;
    while (i < text.size())
    {
        if (text.compare(i, separator.size(), separator) == 0)
        {
            parts.push_back(part);
            part.clear();
            i += separator.size();
        }
        else
        {
            part += text[i++];
        }
    }
    // The last part is added even when empty, so "a||b|" split at "|" gives "a", "", "b" and "".
    parts.push_back(part);
    return parts;
}

std::map<std::string, std::string> ORVNXSysUtils_SplitToMap(const std::string& text, const std::string& separator)
{
    return ORVNXSysUtils_VectorToMap(ORVNXSysUtils_Split(text, separator));
}

// The items become keys, each with the value "1", so duplicates collapse and the original order
// gives way to key order.
std::map<std::string, std::string> ORVNXSysUtils_VectorToMap(const std::vector<std::string>& items)
{
    std::map<std::string, std::string> result;
    for (const std::string& item : items)
        result[item] = "1";
    return result;
}

// source must not be target itself, since vector::insert does not allow a range taken from the
// vector it grows.
void ORVNXSysUtils_AppendVector(std::vector<std::string>& target, const std::vector<std::string>& source)
{
    target.insert(target.end(), source.begin(), source.end());
}

void ORVNXSysUtils_MergeMaps(std::map<std::string, std::string>& target,
                             const std::map<std::string, std::string>& source, int join)
{
    for (const auto& [key, value] : source)
    {
        auto it = target.find(key);
        // With join set, a non-empty value is kept and extended: "a" merged with "b" becomes
        // "a|b". Without join, or over an empty value, the source's value wins.
        if (join != 0 && it != target.end() && !it->second.empty())
        {
            it->second += "|" + value;
        }
        else
        {
            target[key] = value;
        }
    }
}

// count works both ways: a positive value on entry limits the replacements, zero means no limit,
// and on return it holds the number made. A null count means no limit and no report.
std::string ORVNXSysUtils_ReplaceAll(const std::string& text, const std::string& search, const std::string& replacement,
                                     int* count)
{
    std::string copy = text;
    int done = 0;
    if (!search.empty())
    {
        std::string tail = copy;
        std::size_t pos = tail.find(search);
        while (pos != std::string::npos)
        {
            // tail is always the end piece of copy, so the difference in sizes is where it starts.
            // Replacing "." by "-" in "a.b.c", the second match is at 1 in "b.c", hence at 5 - 3 +
            // 1 = 3 in copy. Both strings get the same edit to keep this true.
            std::size_t copyPos = copy.size() - tail.size() + pos;
            copy.replace(copyPos, search.size(), replacement);
            tail.replace(pos, search.size(), replacement);
            ++done;
            if (count != nullptr && *count != 0 && done == *count)
                break;
            long offset =
                static_cast<long>(pos) + static_cast<long>(replacement.size()) - static_cast<long>(search.size()) + 1;
            if (offset < 0 || offset >= static_cast<long>(tail.size()))
                break;
            tail = tail.substr(static_cast<std::size_t>(offset));
            pos = tail.find(search);
        }
    }
    if (count != nullptr)
        *count = done;
    return copy;
}

// An empty old suffix matches every text, so the new suffix is then simply appended.
std::string ORVNXSysUtils_ReplaceSuffix(const std::string& text, const std::string& oldSuffix,
                                        const std::string& newSuffix)
{
    if (ORVNXSysUtils_EndsWith(text, oldSuffix) == 0)
    {
        return text;
    }
    return text.substr(0, text.size() - oldSuffix.size()) + newSuffix;
}

std::string ORVNXSysUtils_GetNewName(const std::string& name)
{
    return "xx" + name;
}

// Spreads the bytes over eight sums by position, takes the last decimal digit of each as one digit
// of the result, then adds 100001 times the total of all bytes. "A" (65) gives the digit 1 + 65 =
// 66, so 6, plus 6500065: 6500071. Null and empty text both give 1.
unsigned long ORVNXSysUtils_GetHash(const char* text)
{
    // 32-bit signed arithmetic that wraps: computed unsigned, read back signed.
    std::uint32_t p[8] = {1, 0, 0, 0, 0, 0, 0, 0};
    std::uint32_t s = 0;
    for (std::size_t i = 0; text != nullptr && text[i] != '\0'; ++i)
    {
        // Going through signed char makes bytes above 0x7F count as negative on every platform, so
        // the hash does not depend on whether plain char is signed.
        std::uint32_t value = static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(text[i])));
        p[i % 8] += value;
        s += value;
    }
    std::uint32_t result = 0;
    std::uint32_t factor = 1;
    for (int k = 0; k < 8; ++k)
    {
        std::int32_t digit = static_cast<std::int32_t>(p[k]) % 10;
        result += static_cast<std::uint32_t>(digit) * factor;
        factor *= 10;
    }
    result += 100001U * s;
    return result;
}

std::string ORVNXSysUtils_ConvertToUTF8(const std::string& latin1)
{
    std::string out;
    for (unsigned char c : latin1)
    {
        if (c < 0x80)
        {
            out += static_cast<char>(c);
        }
        else
        {
            // Two bytes cover all of Latin-1's upper half: 0xE9 is 3 * 64 + 41, giving 0xC3 0xA9.
            out += static_cast<char>(0xC0 + c / 64);
            out += static_cast<char>(0x80 + c % 64);
        }
    }
    return out;
}

std::string ORVNXSysUtils_ConvertFromUTF8(const std::string& utf8)
{
    std::string out;
    bool badCharacter = false;
    for (std::size_t i = 0; i < utf8.size();)
    {
        unsigned char b = static_cast<unsigned char>(utf8[i]);
        if (b < 0x80)
        {
            out += static_cast<char>(b);
            ++i;
            continue;
        }
        // A non-ASCII byte in last place has no follower to read, so the loop logs, adds one
        // substitute character and ends here.
        if (i + 1 >= utf8.size())
        {
            ORVNXSysUtils_LogInternalError("ORVNXSysUtils_ConvertFromUTF8", __LINE__, __FILE__,
                                           "instr cannot be UTF8, Input = >" + utf8 + "<");
            out += static_cast<char>(((b - 0xC2) * 64 + 0x30) % 256);
            break;
        }
        // Characters beyond Latin-1 have no single byte: they become "?" and
        // their whole sequence is consumed, so the next character stays intact.
        std::size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
        if (b == 0xC2 || b == 0xC3)
        {
            // Only the lead bytes 0xC2 and 0xC3 encode 0x80 to 0xFF. For 0xC3 0xA9 this is 64 +
            // 169 = 233, or 0xE9.
            out += static_cast<char>(((b - 0xC2) * 64 + static_cast<unsigned char>(utf8[i + 1])) % 256);
        }
        else
        {
            out += '?';
            badCharacter = true;
        }
        i += length;
    }
    if (badCharacter)
    {
        ORVNXSysUtils_LogError("Characters outside Latin-1 replaced by '?' in >" + utf8 + "<");
    }
    // Pure ASCII comes out unchanged, so only real conversions are traced.
    if (out != utf8)
    {
        ORVNXSysUtils_LogTrace("ORVNXSysUtils_ConvertFromUTF8", "instr = >" + utf8 + "<");
        ORVNXSysUtils_LogTrace("ORVNXSysUtils_ConvertFromUTF8", "ret   = >" + out + "<");
    }
    return out;
}

std::string ORVNXSysUtils_IntToString(int value)
{
    return std::to_string(value);
}
std::string ORVNXSysUtils_ULongToString(unsigned long value)
{
    return std::to_string(value);
}
std::string ORVNXSysUtils_SizeToString(std::size_t value)
{
    return std::to_string(value);
}

std::string ORVNXSysUtils_DoubleToString(double value, const std::string& format)
{
    // The conditional yields a temporary string, which the const reference keeps alive to the end
    // of the function. A format given by the caller goes straight to snprintf and must hold
    // exactly one conversion, for a double.
    const std::string& used = format.empty() ? std::string("%0.7f") : format;
    int size = std::snprintf(nullptr, 0, used.c_str(), value);
    if (size < 0)
    {
        return "";
    }
    // The first snprintf only measured; the extra character makes room for the terminating zero,
    // which the resize drops. 1.5 in the default format measures 9 and gives "1.5000000".
    std::string out(static_cast<std::size_t>(size) + 1, '\0');
    std::snprintf(out.data(), out.size(), used.c_str(), value);
    out.resize(static_cast<std::size_t>(size));
    return out;
}

std::string ORVNXSysUtils_PtrToString(const void* pointer)
{
    if (pointer == nullptr)
    {
        return "NULL";
    }
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%016" PRIXPTR, reinterpret_cast<std::uintptr_t>(pointer));
    return buffer;
}

void ORVNXSysUtils_GetDateAndTime(std::string& date, std::string& time, int colons)
{
    // Date and time come from one reading, so the pair stays consistent across midnight; separate
    // calls to GetDate and GetTime do not promise that.
    std::tm now = LocalNow();
    int y = now.tm_year;
    // tm_year counts from 1900, so 124 becomes 2024. Values from 0 to 90 are taken as 2000 to
    // 2090, and values above 1899 as full years.
    int year = (y >= 0 && y <= 90) ? y + 2000 : (y > 1899 ? y : y + 1900);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%4d-%.2d-%.2d", year, now.tm_mon + 1, now.tm_mday);
    date = buffer;
    std::snprintf(buffer, sizeof buffer, colons != 0 ? "%.2d:%.2d:%.2d" : "%.2d-%.2d-%.2d", now.tm_hour, now.tm_min,
                  now.tm_sec);
    time = buffer;
}

std::string ORVNXSysUtils_GetDate()
{
    std::string date, time;
    ORVNXSysUtils_GetDateAndTime(date, time, 1);
    return date;
}

std::string ORVNXSysUtils_GetTime(int colons)
{
    std::string date, time;
    ORVNXSysUtils_GetDateAndTime(date, time, colons);
    return time;
}

std::string ORVNXSysUtils_GetAscTime()
{
    std::tm now = LocalNow();
    char buffer[64];
    std::string text = asctime_r(&now, buffer) != nullptr ? buffer : "";
    // asctime_r ends its text with a newline, which is dropped here.
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

ORVNXTimedText ORVNXSysUtils_MakeTimedText(const char* text)
{
    // Null becomes empty text, since a std::string must not be built from a null pointer.
    return ORVNXTimedText(ORVNXSysUtils_GetTime(1), text != nullptr ? text : "");
}

std::string ORVNXSysUtils_TimedTextToString(const ORVNXTimedText& timedText)
{
    return "[" + timedText.first + "] [" + timedText.second + "]";
}
