#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// What sizes a scanned entity's attribute list, so that it takes no more
// records than it holds: the double quotes of the element's text after its
// name (one value per pair) and whether a blank there is followed by
// "Class=" (else the class the entity is made with takes a record of its
// own). One walk over the text for both, sixteen bytes at a time where the
// processor offers it: this is asked of every element a scan reads.
// kLineFeedBlank: the text is an element's lines as they stand in the file,
// where a line feed parts names as a blank does.
struct OrvQLNAttrSlots
{
    size_t quotes = 0;
    bool classNamed = false;

    template <bool kLineFeedBlank = false> static OrvQLNAttrSlots Count(const char* at, const char* end)
    {
        OrvQLNAttrSlots slots;
#if defined(__SSE2__)
        const char* const start = at;
        const __m128i quote = _mm_set1_epi8('"');
        const __m128i blank = _mm_set1_epi8(' ');
        const __m128i feed = _mm_set1_epi8('\n');
        auto blanksOf = [&](__m128i block)
        {
            __m128i found = _mm_cmpeq_epi8(block, blank);
            if constexpr (kLineFeedBlank)
                found = _mm_or_si128(found, _mm_cmpeq_epi8(block, feed));
            return found;
        };
        // Quotes are counted per byte lane (a match is -1) and summed before
        // a lane could overflow.
        const __m128i zero = _mm_setzero_si128();
        auto sum = [&zero](__m128i lanes)
        {
            const __m128i halves = _mm_sad_epu8(lanes, zero);
            return static_cast<size_t>(_mm_cvtsi128_si32(halves)) +
                   static_cast<size_t>(_mm_cvtsi128_si32(_mm_unpackhi_epi64(halves, halves)));
        };
        __m128i lanes = zero;
        int blocks = 0;
        for (; end - at >= 16; at += 16)
        {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
            lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(block, quote));
            if (++blocks == 255)
            {
                slots.quotes += sum(lanes);
                lanes = zero;
                blocks = 0;
            }
            if (slots.classNamed)
                continue;
            for (auto blanks = static_cast<unsigned>(_mm_movemask_epi8(blanksOf(block))); blanks != 0;
                 blanks &= blanks - 1)
            {
                if (ClassNamedAt(at + __builtin_ctz(blanks), end))
                {
                    slots.classNamed = true;
                    break;
                }
            }
        }
        // The last bytes in one block more that ends with the text: the bytes
        // before them, read already, are masked off.
        if (at < end && end - start >= 16)
        {
            static constexpr char kTail[32] = {0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
                                               -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
            const auto rest = static_cast<size_t>(end - at);
            const __m128i tail = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kTail + rest));
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(end - 16));
            lanes = _mm_sub_epi8(lanes, _mm_and_si128(_mm_cmpeq_epi8(block, quote), tail));
            if (!slots.classNamed)
            {
                const auto blanks = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(blanksOf(block), tail)));
                for (unsigned left = blanks; left != 0; left &= left - 1)
                {
                    if (ClassNamedAt(end - 16 + __builtin_ctz(left), end))
                    {
                        slots.classNamed = true;
                        break;
                    }
                }
            }
            at = end;
        }
        slots.quotes += sum(lanes);
#endif
        for (; at < end; ++at)
        {
            slots.quotes += static_cast<size_t>(*at == '"');
            if (!slots.classNamed && (*at == ' ' || (kLineFeedBlank && *at == '\n')))
                slots.classNamed = ClassNamedAt(at, end);
        }
        return slots;
    }

private:
    // Asked only at a blank (or a line feed where it counts as one).
    static bool ClassNamedAt(const char* blank, const char* end)
    {
        constexpr std::string_view kClass = "Class=";
        return static_cast<size_t>(end - blank) > kClass.size() &&
               std::memcmp(blank + 1, kClass.data(), kClass.size()) == 0;
    }
};
