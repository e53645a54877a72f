#pragma once
// The text helpers and driver hooks shared by the source files of OrvQLNFile.

#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/system/OrvSystemTools.h"
#include "qln/OrvQLNFile.h"

namespace OrvQLNFileText
{

extern OrvQLNFile::DriverHooks g_Hooks;

inline bool FileSwitchOn(const char* name)
{
    return OrvSystemTools::TestSwitchIsSetTo(name) != 0;
}

// The bits of the bytes in this block of sixteen that equal c.
#if defined(__SSE2__)
inline unsigned Matches(__m128i block, char c)
{
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8(c))));
}
#endif

// Where the line starting at this place of the text ends (its line feed,
// else end) and, with lastLt, where its last "<" stands (left as it was when
// none does). Asked of every line of the text, which is mostly short lines:
// sixteen bytes at a time where the processor offers it, the last bytes in
// one block more that ends with the text.
template <bool kNoteLt> size_t LineEndAt(const char* text, size_t at, size_t end, size_t* lastLt)
{
#if defined(__SSE2__)
    auto inBlock = [&](size_t blockAt, unsigned live) -> size_t
    {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + blockAt));
        const unsigned newlines = Matches(block, '\n') & live;
        if constexpr (kNoteLt)
        {
            unsigned lts = Matches(block, '<') & live;
            if (newlines != 0)
                lts &= (newlines & (~newlines + 1)) - 1;
            if (lts != 0)
                *lastLt = blockAt + 31 - static_cast<size_t>(__builtin_clz(lts));
        }
        return newlines == 0 ? SIZE_MAX : blockAt + static_cast<size_t>(__builtin_ctz(newlines));
    };
    for (; at + 16 <= end; at += 16)
    {
        const size_t found = inBlock(at, 0xFFFFu);
        if (found != SIZE_MAX)
            return found;
    }
    if (at < end && end >= 16)
    {
        const size_t found = inBlock(end - 16, 0xFFFFu << (16 - (end - at)) & 0xFFFFu);
        return found != SIZE_MAX ? found : end;
    }
#endif
    for (; at < end && text[at] != '\n'; ++at)
    {
        if (kNoteLt && text[at] == '<')
            *lastLt = at;
    }
    return at;
}

// Where the first byte other than a blank stands from this place on (else
// end). Asked of every line, which mostly starts with a few blanks: where
// sixteen bytes are left, one look at them.
[[gnu::always_inline]] inline size_t FirstNonBlankAt(const char* text, size_t at, size_t end)
{
#if defined(__SSE2__)
    if (at + 16 <= end)
    {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
        const unsigned others = ~Matches(block, ' ') & 0xFFFFu;
        if (others != 0)
            return at + static_cast<size_t>(__builtin_ctz(others));
        at += 16;
    }
#endif
    while (at < end && text[at] == ' ')
        ++at;
    return at;
}

[[gnu::always_inline]] inline std::string_view TrimBlanks(std::string_view text)
{
    const size_t first = FirstNonBlankAt(text.data(), 0, text.size());
    size_t last = text.size();
    while (last > first && text[last - 1] == ' ')
        --last;
    return text.substr(first, last - first);
}

// Equal texts; names are short, so compared here rather than in the library,
// in words that may overlap rather than byte by byte.
[[gnu::always_inline]] inline bool SameText(std::string_view a, std::string_view b)
{
    const size_t size = a.size();
    if (size != b.size())
        return false;
    auto word8 = [](const char* at)
    {
        uint64_t word = 0;
        std::memcpy(&word, at, sizeof word);
        return word;
    };
    auto word4 = [](const char* at)
    {
        uint32_t word = 0;
        std::memcpy(&word, at, sizeof word);
        return word;
    };
    if (size >= 8)
    {
        for (size_t at = 0; at + 8 < size; at += 8)
        {
            if (word8(a.data() + at) != word8(b.data() + at))
                return false;
        }
        return word8(a.data() + size - 8) == word8(b.data() + size - 8);
    }
    if (size >= 4)
        return word4(a.data()) == word4(b.data()) && word4(a.data() + size - 4) == word4(b.data() + size - 4);
    for (size_t at = 0; at < size; ++at)
    {
        if (a[at] != b[at])
            return false;
    }
    return true;
}

// A "<" first, not followed by "/".
inline bool IsElementStart(std::string_view body)
{
    return !body.empty() && body[0] == '<' && (body.size() < 2 || body[1] != '/');
}

// The element name as written: up to the first blank. Names are short: a
// plain loop, not a call into the library.
inline std::string_view ElementNameOf(std::string_view body)
{
    size_t blank = 0;
#if defined(__SSE2__)
    // A start line mostly holds sixteen bytes or more: its name's end in one look.
    if (body.size() >= 16)
    {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(body.data()));
        const unsigned blanks = Matches(block, ' ');
        if (blanks != 0)
            return body.substr(1, static_cast<size_t>(__builtin_ctz(blanks)) - 1);
        blank = 16;
    }
#endif
    while (blank < body.size() && body[blank] != ' ')
        ++blank;
    return blank == body.size() ? body.substr(1) : body.substr(1, blank - 1);
}

// Asked of every line twice: the last character first rules out most lines
// without a call into the library, and kept in its callers for that.
[[gnu::always_inline]] inline bool EndsWith(std::string_view text, std::string_view suffix)
{
    if (text.size() < suffix.size())
        return false;
    if (suffix.empty())
        return true;
    if (text.back() != suffix.back())
        return false;
    return std::memcmp(text.data() + text.size() - suffix.size(), suffix.data(), suffix.size()) == 0;
}

} // namespace OrvQLNFileText

// Asked for every line of the text.
inline size_t OrvQLNFile::LineEnd(size_t start) const
{
    return OrvQLNFileText::LineEndAt<false>(m_inText.data(), start, m_inText.size(), nullptr);
}
