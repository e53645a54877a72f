/*
 * Compares keywords with wildcards on both sides and trims C strings in place, folding ASCII
 * letters only, whatever the locale. The std::string overloads pass on to the pointer version and
 * so compare only up to the first NUL.
 */
#include "base/strings/OrvStrUtils.h"

#include <cstring>

namespace
{
char ToLowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsWildcard(char c)
{
    return c == ' ' || c == '_';
}
} // namespace

int OrvStrMatchNoCase(const char* text, const char* keyword)
{
    if (text == nullptr || keyword == nullptr)
        return 0;
    for (size_t i = 0;; ++i)
    {
        char a = text[i];
        char b = keyword[i];
        // Tested before the wildcards, so a blank never stands for a missing character; two empty
        // texts match.
        if (a == '\0' || b == '\0')
            return (a == '\0' && b == '\0') ? 1 : 0;
        if (ToLowerAscii(a) != ToLowerAscii(b) && !IsWildcard(a) && !IsWildcard(b))
            return 0;
    }
}

int OrvStrMatchNoCase(const std::string& text, const char* keyword)
{
    return OrvStrMatchNoCase(text.c_str(), keyword);
}

int OrvStrMatchNoCase(const std::string& text, const std::string& keyword)
{
    return OrvStrMatchNoCase(text.c_str(), keyword.c_str());
}

char* OrvStrTrimRight(char* text)
{
    if (text == nullptr)
        return text;
    size_t length = std::strlen(text);
    // The length test ends the loop for a text made of blanks only.
    while (length > 0 && text[length - 1] == ' ')
        text[--length] = '\0';
    return text;
}

// Empty by design: a breakpoint target at the program's error points.
void OrvDebugStop() {}
