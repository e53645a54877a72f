#pragma once

#include <cstddef>
#include <string>

// Character traits that compare the upper-case forms of characters. Only the
// ASCII letters fold, as in the "C" character classification the program uses.
struct OrvNoCaseTraits : public std::char_traits<char>
{
    static char ToUpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

    static bool eq(char a, char b) { return ToUpperAscii(a) == ToUpperAscii(b); }

    static bool lt(char a, char b) { return static_cast<int>(ToUpperAscii(a)) < static_cast<int>(ToUpperAscii(b)); }

    static int compare(const char* s1, const char* s2, size_t n)
    {
        for (size_t i = 0; i < n; ++i)
        {
            if (!eq(s1[i], s2[i]))
                return lt(s1[i], s2[i]) ? -1 : 1;
        }
        return 0;
    }
};

using OrvNoCaseString = std::basic_string<char, OrvNoCaseTraits>;
