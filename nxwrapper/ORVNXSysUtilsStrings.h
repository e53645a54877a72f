/*
 * Declares free functions that test, cut, join and convert text and turn numbers and clock
 * readings into strings, next to two character-traits types for strings that compare loosely.
 * Input text comes by const reference or const pointer and is not written to; a non-const
 * reference or pointer marks an argument that can change. The matrix code formats its elements and
 * the part listing pads its names through these functions.
 */
#pragma once
// Text, number and clock helpers of the wrapper library (it links nothing of
// the program's own string toolkit).

#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

// Character traits that compare without regard to case.
struct ORVNXNoCaseCharTraits : public std::char_traits<char>
{
    // These hide the base versions by name, not by virtual call, so only code instantiated with
    // this struct uses them; length, copy and the rest stay those of std::char_traits. The four
    // must agree, because std::basic_string compares through compare and searches through find and
    // eq.
    static bool eq(char a, char b);
    static bool lt(char a, char b);
    static int compare(const char* a, const char* b, std::size_t n);
    static const char* find(const char* s, std::size_t n, char c);
};
// The same, with blanks counted as underscores ("A B" equals "a_b").
struct ORVNXNoCaseBlankCharTraits : public std::char_traits<char>
{
    static bool eq(char a, char b);
    static bool lt(char a, char b);
    static int compare(const char* a, const char* b, std::size_t n);
    static const char* find(const char* s, std::size_t n, char c);
};

// Clock time "hh:mm:ss" and a text.
typedef std::pair<std::string, std::string> ORVNXTimedText;

int ORVNXSysUtils_StartsWith(const std::string& text, const std::string& prefix);
int ORVNXSysUtils_EndsWith(const std::string& text, const std::string& suffix);
int ORVNXSysUtils_Contains(const std::string& text, const std::string& part);
int ORVNXSysUtils_EqualsIgnoreCase(const std::string& text, const std::string& other);
std::string ORVNXSysUtils_ToUpper(const std::string& text);
std::string ORVNXSysUtils_ToLower(const std::string& text);
int ORVNXSysUtils_IsAlphabetic(const std::string& text);
std::string ORVNXSysUtils_Quote(const std::string& text);
int ORVNXSysUtils_StripQuotes(std::string& text);
std::string ORVNXSysUtils_Trim(const std::string& text, const std::string& character, int mode);
std::string ORVNXSysUtils_PadString(const std::string& text, int width, int atFront, const std::string& fill);
std::string ORVNXSysUtils_RepeatString(const std::string& text, int count, int atFront, const std::string& fill);
std::string ORVNXSysUtils_GetCounterString(int i, int n);
std::string ORVNXSysUtils_GroupDigits(const std::string& text, const std::string& separator, int n);
std::vector<std::string> ORVNXSysUtils_Split(const std::string& text, const std::string& separator);
// A std::map holds one value per key and iterates in key order, so the order of the items in the
// text is lost.
std::map<std::string, std::string> ORVNXSysUtils_SplitToMap(const std::string& text, const std::string& separator);
std::map<std::string, std::string> ORVNXSysUtils_VectorToMap(const std::vector<std::string>& items);
void ORVNXSysUtils_AppendVector(std::vector<std::string>& target, const std::vector<std::string>& source);
void ORVNXSysUtils_MergeMaps(std::map<std::string, std::string>& target,
                             const std::map<std::string, std::string>& source, int join);
std::string ORVNXSysUtils_ReplaceAll(const std::string& text, const std::string& search, const std::string& replacement,
                                     int* count);
std::string ORVNXSysUtils_ReplaceSuffix(const std::string& text, const std::string& oldSuffix,
                                        const std::string& newSuffix);
std::string ORVNXSysUtils_GetNewName(const std::string& name);
unsigned long ORVNXSysUtils_GetHash(const char* text);
// Latin-1 bytes from 0x80 up take two bytes in UTF-8 (E9 becomes C3 A9), so the result can be up
// to twice as long.
std::string ORVNXSysUtils_ConvertToUTF8(const std::string& latin1);
std::string ORVNXSysUtils_ConvertFromUTF8(const std::string& utf8);
std::string ORVNXSysUtils_IntToString(int value);
std::string ORVNXSysUtils_ULongToString(unsigned long value);
std::string ORVNXSysUtils_SizeToString(std::size_t value);
std::string ORVNXSysUtils_DoubleToString(double value, const std::string& format);
std::string ORVNXSysUtils_PtrToString(const void* pointer);
void ORVNXSysUtils_GetDateAndTime(std::string& date, std::string& time, int colons);
std::string ORVNXSysUtils_GetDate();
std::string ORVNXSysUtils_GetTime(int colons);
std::string ORVNXSysUtils_GetAscTime();
// Pairs compare by their first member, and clock text of fixed width sorts as time does within one
// day: "09:59:00" comes before "10:00:00".
ORVNXTimedText ORVNXSysUtils_MakeTimedText(const char* text);
std::string ORVNXSysUtils_TimedTextToString(const ORVNXTimedText& timedText);
