/*
 * Converts text between UTF-8, UTF-16 and UTF-32, decodes numeric character escapes and logs text
 * unit by unit. The conversions share one template loop that pairs a reader for the source form
 * with a writer for the target form, both chosen by pointer type, and hands one code point at a
 * time from one to the other. The string wrappers run that loop in strict mode into buffers taken
 * from a shared pool and return an empty string when it fails. The escape decoder works on UTF-32,
 * so that one element is one code point, and gives its result back as UTF-16.
 */
#include "base/strings/OrvUnicode.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>

#include "base/strings/OrvHooks.h"
#include "base/strings/OrvScratchBufferPool.h"

namespace
{
using UTF8 = OrvUnicode::UTF8;

constexpr char32_t REPLACEMENT_CHAR = 0xFFFD;
constexpr char32_t MAX_BMP = 0xFFFF;
constexpr char32_t MAX_UTF16 = 0x10FFFF;
constexpr char32_t MAX_LEGAL_UTF32 = 0x10FFFF;
// The low range starts right after the high range ends, which lets IsSurrogate cover both halves
// with a single range test.
constexpr char32_t SUR_HIGH_START = 0xD800;
constexpr char32_t SUR_HIGH_END = 0xDBFF;
constexpr char32_t SUR_LOW_START = 0xDC00;
constexpr char32_t SUR_LOW_END = 0xDFFF;
// Each half of a surrogate pair carries ten bits. HALF_BASE is taken off first, so that 0x10000 to
// 0x10FFFF becomes a 20-bit value that fits the two halves.
constexpr int HALF_SHIFT = 10;
constexpr char32_t HALF_BASE = 0x10000;
constexpr char32_t HALF_MASK = 0x3FF;

// Trailing bytes that follow each lead byte value.
constexpr int TRAILING_BYTES_FOR_UTF8[256] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5};

// Removes the marker bits of lead and trailing bytes after the bytes are summed.
constexpr char32_t OFFSETS_FROM_UTF8[6] = {0x00000000UL, 0x00003080UL, 0x000E2080UL,
                                           0x03C82080UL, 0xFA082080UL, 0x82082080UL};

// Marks of the first byte of a sequence of 1 to 6 bytes.
constexpr UTF8 FIRST_BYTE_MARK[7] = {0x00, 0x00, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC};

bool IsSurrogate(char32_t c)
{
    return c >= SUR_HIGH_START && c <= SUR_LOW_END;
}

// Decodes the sequence at source (already checked complete and legal).
char32_t DecodeSequence(const UTF8*& source, int extraBytes)
{
    // The bytes are summed with their marker bits still in place, and one subtraction takes all
    // the markers out at the end. For E2 82 AC the sum grows from 0xE2 over 0x3902 to 0xE412C, and
    // less 0xE2080 that leaves 0x20AC.
    char32_t ch = 0;
    for (int i = extraBytes; i > 0; --i)
    {
        ch += *source++;
        ch <<= 6;
    }
    // The last byte is added without a shift after it, and source then stands just past the
    // sequence.
    ch += *source++;
    return ch - OFFSETS_FROM_UTF8[extraBytes];
}

// One step of a conversion reads one code point from the source and writes it
// to the target. A step that returns anything but OK stops the conversion and
// leaves the source at the start of that code point; a step may also mark the
// result as illegal and go on, for input it replaced.

// Reads one code point from UTF-8. A cut-off or illegal sequence returns the
// error; what it yields is always a Unicode scalar value.
ORV_UTF_RESULT ReadCodePoint(const UTF8*& source, const UTF8* sourceEnd, ORV_UTF_FLAGS, char32_t& ch)
{
    // The lead byte alone decides the length. A stray trailing byte such as 0x80 counts as a
    // sequence of one byte and is turned down by the legality check below.
    const int extra = TRAILING_BYTES_FOR_UTF8[*source];
    // This has to come before the legality check, which reads all extra + 1 bytes. With two bytes
    // left and a lead that asks for two more, 2 >= 2 reports the cut-off.
    if (extra >= sourceEnd - source)
        return ORV_UTF_RESULT::SOURCE_EXHAUSTED;
    if (!OrvUnicode::IsLegalUTF8(source, extra + 1))
        return ORV_UTF_RESULT::SOURCE_ILLEGAL;
    ch = DecodeSequence(source, extra);
    return ORV_UTF_RESULT::OK;
}

// Reads one code point from UTF-16, joining surrogate pairs. An unpaired
// surrogate is an error when strict and passes as it is when lenient; a high
// surrogate at the very end is cut off either way.
ORV_UTF_RESULT ReadCodePoint(const char16_t*& source, const char16_t* sourceEnd, ORV_UTF_FLAGS flags, char32_t& ch)
{
    // The source moves on before the unit is judged, so an error return leaves it advanced;
    // Convert puts it back.
    ch = *source++;
    if (ch >= SUR_HIGH_START && ch <= SUR_HIGH_END)
    {
        if (source >= sourceEnd)
            return ORV_UTF_RESULT::SOURCE_EXHAUSTED;
        // The second unit is only looked at here. When it is no low surrogate, a lenient read
        // consumes just the high one, and the next step reads this unit by itself.
        const char32_t ch2 = *source;
        if (ch2 >= SUR_LOW_START && ch2 <= SUR_LOW_END)
        {
            // For D83D DE00 this gives (0x3D << 10) + 0x200 + 0x10000 = 0x1F600.
            ch = ((ch - SUR_HIGH_START) << HALF_SHIFT) + (ch2 - SUR_LOW_START) + HALF_BASE;
            ++source;
        }
        else if (flags == ORV_UTF_FLAGS::STRICT)
        {
            return ORV_UTF_RESULT::SOURCE_ILLEGAL;
        }
    }
    else if (flags == ORV_UTF_FLAGS::STRICT && ch >= SUR_LOW_START && ch <= SUR_LOW_END)
    {
        return ORV_UTF_RESULT::SOURCE_ILLEGAL;
    }
    return ORV_UTF_RESULT::OK;
}

// UTF-32 carries any value; the writers judge it.
ORV_UTF_RESULT ReadCodePoint(const char32_t*& source, const char32_t*, ORV_UTF_FLAGS, char32_t& ch)
{
    ch = *source++;
    return ORV_UTF_RESULT::OK;
}

// Writes one code point as UTF-8. A surrogate is an error when strict and is
// written as it is when lenient. A value beyond Unicode is written as the
// replacement character and marks the result illegal, but the conversion
// goes on. Nothing is written when it fails.
ORV_UTF_RESULT WriteCodePoint(char32_t ch, UTF8*& target, UTF8* targetEnd, ORV_UTF_FLAGS flags, ORV_UTF_RESULT& result)
{
    constexpr char32_t BYTE_MASK = 0xBF;
    constexpr char32_t BYTE_MARK = 0x80;
    if (flags == ORV_UTF_FLAGS::STRICT && IsSurrogate(ch))
        return ORV_UTF_RESULT::SOURCE_ILLEGAL;
    // Remembered before ch is replaced, because afterwards the value no longer shows that it was
    // out of range.
    const bool tooLarge = ch > MAX_LEGAL_UTF32;
    if (tooLarge)
        ch = REPLACEMENT_CHAR;
    // The length is chosen after the replacement, so a value beyond Unicode needs the three bytes
    // of U+FFFD.
    const int bytes = ch < 0x80 ? 1 : ch < 0x800 ? 2 : ch < 0x10000 ? 3 : 4;
    if (bytes > targetEnd - target)
        return ORV_UTF_RESULT::TARGET_EXHAUSTED;
    // The mark goes into the result of the whole conversion while this step still returns OK.
    // Convert therefore carries on and returns the mark at the end, unless a later step fails and
    // overwrites it.
    if (tooLarge)
        result = ORV_UTF_RESULT::SOURCE_ILLEGAL;
    // Filled from the last byte backwards, since the low six bits belong there. U+20AC gives AC,
    // then 82, and the remaining 2 joins the mark 0xE0 as E2.
    for (int i = bytes - 1; i > 0; --i)
    {
        target[i] = static_cast<UTF8>((ch | BYTE_MARK) & BYTE_MASK);
        ch >>= 6;
    }
    target[0] = static_cast<UTF8>(ch | FIRST_BYTE_MARK[bytes]);
    target += bytes;
    return ORV_UTF_RESULT::OK;
}

// Writes one code point as UTF-16: a surrogate or a value beyond Unicode
// becomes the replacement character (an error when strict), a value beyond
// the BMP a surrogate pair. Nothing is written when it fails.
ORV_UTF_RESULT WriteCodePoint(char32_t ch, char16_t*& target, char16_t* targetEnd, ORV_UTF_FLAGS flags, ORV_UTF_RESULT&)
{
    // Room is tested first, so a full target is reported even when the code point itself would be
    // refused.
    if (target >= targetEnd)
        return ORV_UTF_RESULT::TARGET_EXHAUSTED;
    if (IsSurrogate(ch) || ch > MAX_UTF16)
    {
        // In lenient mode the replacement leaves no trace in the result: unlike the UTF-8 writer,
        // this one returns OK without marking the conversion illegal.
        if (flags == ORV_UTF_FLAGS::STRICT)
            return ORV_UTF_RESULT::SOURCE_ILLEGAL;
        *target++ = static_cast<char16_t>(REPLACEMENT_CHAR);
        return ORV_UTF_RESULT::OK;
    }
    if (ch <= MAX_BMP)
    {
        *target++ = static_cast<char16_t>(ch);
        return ORV_UTF_RESULT::OK;
    }
    // A pair needs two free units. With just one left nothing is written, so the target does not
    // end in half a pair.
    if (target + 1 >= targetEnd)
        return ORV_UTF_RESULT::TARGET_EXHAUSTED;
    // For 0x1F600 the rest is 0xF600; its upper bits 0x3D give D83D and its lower ten bits 0x200
    // give DE00.
    ch -= HALF_BASE;
    *target++ = static_cast<char16_t>((ch >> HALF_SHIFT) + SUR_HIGH_START);
    *target++ = static_cast<char16_t>((ch & HALF_MASK) + SUR_LOW_START);
    return ORV_UTF_RESULT::OK;
}

// Writes one code point as UTF-32 as it is: the readers above it yield only
// scalar values, save a lenient unpaired surrogate, which passes through.
ORV_UTF_RESULT WriteCodePoint(char32_t ch, char32_t*& target, char32_t* targetEnd, ORV_UTF_FLAGS, ORV_UTF_RESULT&)
{
    if (target >= targetEnd)
        return ORV_UTF_RESULT::TARGET_EXHAUSTED;
    *target++ = ch;
    return ORV_UTF_RESULT::OK;
}

// The one loop behind every conversion between the three forms.
template <typename Source, typename Target>
ORV_UTF_RESULT Convert(const Source** sourceStart, const Source* sourceEnd, Target** targetStart, Target* targetEnd,
                       ORV_UTF_FLAGS flags)
{
    // Stays OK for an empty source, and can be set to illegal by a writer that replaced a value
    // and went on.
    ORV_UTF_RESULT result = ORV_UTF_RESULT::OK;
    const Source* source = *sourceStart;
    Target* target = *targetStart;
    while (source < sourceEnd)
    {
        // Kept because the readers move source even when they fail, and because a writer can
        // refuse a code point that was already read.
        const Source* codePointStart = source;
        char32_t ch = 0;
        ORV_UTF_RESULT step = ReadCodePoint(source, sourceEnd, flags, ch);
        if (step == ORV_UTF_RESULT::OK)
            step = WriteCodePoint(ch, target, targetEnd, flags, result);
        if (step != ORV_UTF_RESULT::OK)
        {
            // Going back to the start of the code point lets a caller whose target was full call
            // again with the updated source pointer and lose nothing. What was written before the
            // stop stays in the target.
            source = codePointStart;
            result = step;
            break;
        }
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}
} // namespace

// Reads length bytes from source, so the caller must know that they are there. The length must
// also come from the lead byte: whether the two agree is not checked here.
bool OrvUnicode::IsLegalUTF8(const UTF8* source, int length)
{
    if (length < 1 || length > 4)
        return false;
    // Every trailing byte after the second lies in 0x80-0xBF.
    for (int i = 2; i < length; ++i)
        if (source[i] < 0x80 || source[i] > 0xBF)
            return false;
    UTF8 lead = source[0];
    if (length >= 2)
    {
        UTF8 second = source[1];
        UTF8 low = 0x80;
        UTF8 high = 0xBF;
        // Four lead bytes narrow the range of the second byte. E0 and F0 raise its lower end to
        // bar overlong forms of values below 0x800 and 0x10000; ED lowers its upper end to bar
        // surrogates, as ED A0 80 would be U+D800; F4 lowers it to stop at U+10FFFF.
        switch (lead)
        {
        case 0xE0: low = 0xA0; break;
        case 0xED: high = 0x9F; break;
        case 0xF0: low = 0x90; break;
        case 0xF4: high = 0x8F; break;
        default: break;
        }
        if (second < low || second > high)
            return false;
    }
    // 0x80 to 0xBF are trailing bytes and cannot lead. C0 and C1 could only encode values below
    // 0x80, which have to take a single byte.
    if (lead >= 0x80 && lead < 0xC2)
        return false;
    return lead <= 0xF4;
}

// At least one byte must be present, since the lead is read before the end is looked at. A
// sequence that runs past sourceEnd counts as illegal.
bool OrvUnicode::IsLegalUTF8Sequence(const UTF8* source, const UTF8* sourceEnd)
{
    int length = TRAILING_BYTES_FOR_UTF8[*source] + 1;
    if (length > sourceEnd - source)
        return false;
    return IsLegalUTF8(source, length);
}

// Judges only the first sequence of the text; later bytes may still be illegal. Null and empty
// text pass, and the early return also ensures that there is a lead byte to read.
bool OrvUnicode::StartsWithLegalUTF8(const char* text)
{
    if (text == nullptr || *text == '\0')
        return true;
    const UTF8* source = reinterpret_cast<const UTF8*>(text);
    return IsLegalUTF8Sequence(source, source + std::strlen(text));
}

// Returns how many bytes the code point takes, so a caller can add it to position and read on.
// Zero means the end of the text or an illegal sequence, and codePoint is then left unchanged. C3
// A9 yields U+00E9 and 2; a position on the A9 yields 0.
int OrvUnicode::ReadUTF8(std::string_view text, size_t position, char32_t& codePoint)
{
    if (position >= text.size())
        return 0;
    const auto* source = reinterpret_cast<const UTF8*>(text.data()) + position;
    const auto* end = reinterpret_cast<const UTF8*>(text.data()) + text.size();
    if (!IsLegalUTF8Sequence(source, end))
        return 0;
    // Taken before decoding, because DecodeSequence moves source past the lead byte.
    const int extra = TRAILING_BYTES_FOR_UTF8[*source];
    codePoint = DecodeSequence(source, extra);
    return extra + 1;
}

namespace
{
// The code points above ASCII of the Unicode general categories Cc, Cf, Zs,
// Zl and Zp, with the default-ignorable code points and the blank braille
// pattern (Unicode 14): first and last of each range, in order.
constexpr char32_t kShowingNothing[][2] = {
    {0x0080, 0x00A0},   {0x00AD, 0x00AD},   {0x034F, 0x034F},   {0x0600, 0x0605},   {0x061C, 0x061C},
    {0x06DD, 0x06DD},   {0x070F, 0x070F},   {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x115F, 0x1160},
    {0x1680, 0x1680},   {0x17B4, 0x17B5},   {0x180B, 0x180F},   {0x2000, 0x200F},   {0x2028, 0x202F},
    {0x205F, 0x206F},   {0x2800, 0x2800},   {0x3000, 0x3000},   {0x3164, 0x3164},   {0xFE00, 0xFE0F},
    {0xFEFF, 0xFEFF},   {0xFFA0, 0xFFA0},   {0xFFF0, 0xFFFB},   {0x110BD, 0x110BD}, {0x110CD, 0x110CD},
    {0x13430, 0x13438}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0000, 0xE0FFF},
};
} // namespace

// Within ASCII only the control characters count, so the plain space 0x20 gives false, while the
// no-break space U+00A0 lies in the first range of the table and gives true.
bool OrvUnicode::ShowsNothing(char32_t codePoint)
{
    if (codePoint < 0x80)
        return codePoint < 0x20 || codePoint == 0x7F;
    for (const auto& range : kShowingNothing)
    {
        // The early exit relies on the ranges being sorted and not overlapping; a new range must
        // go in at its place. U+00AE lies past 0x00AD and below 0x034F, so the search ends at the
        // third range.
        if (codePoint < range[0])
            return false;
        if (codePoint <= range[1])
            return true;
    }
    return false;
}

// Illegal input stops the conversion in lenient mode too, because the UTF-8 reader takes no notice
// of the flags.
ORV_UTF_RESULT OrvUnicode::ConvertUTF8ToUTF16(const UTF8** sourceStart, const UTF8* sourceEnd, char16_t** targetStart,
                                              char16_t* targetEnd, ORV_UTF_FLAGS flags)
{
    return Convert(sourceStart, sourceEnd, targetStart, targetEnd, flags);
}

// The flags matter for unpaired surrogates: strict stops at one, lenient writes it as three bytes,
// for example D800 as ED A0 80.
ORV_UTF_RESULT OrvUnicode::ConvertUTF16ToUTF8(const char16_t** sourceStart, const char16_t* sourceEnd,
                                              UTF8** targetStart, UTF8* targetEnd, ORV_UTF_FLAGS flags)
{
    return Convert(sourceStart, sourceEnd, targetStart, targetEnd, flags);
}

// The flags have no effect here, as neither the UTF-8 reader nor the UTF-32 writer looks at them.
ORV_UTF_RESULT OrvUnicode::ConvertUTF8ToUTF32(const UTF8** sourceStart, const UTF8* sourceEnd, char32_t** targetStart,
                                              char32_t* targetEnd, ORV_UTF_FLAGS flags)
{
    return Convert(sourceStart, sourceEnd, targetStart, targetEnd, flags);
}

// A result of SOURCE_ILLEGAL does not by itself mean that the conversion stopped. If the source
// pointer reached its end, values beyond Unicode were replaced on the way, which happens in strict
// mode too.
ORV_UTF_RESULT OrvUnicode::ConvertUTF32ToUTF8(const char32_t** sourceStart, const char32_t* sourceEnd,
                                              UTF8** targetStart, UTF8* targetEnd, ORV_UTF_FLAGS flags)
{
    return Convert(sourceStart, sourceEnd, targetStart, targetEnd, flags);
}

// The target needs at most one unit for each source unit, as a surrogate pair shrinks to one.
ORV_UTF_RESULT OrvUnicode::ConvertUTF16ToUTF32(const char16_t** sourceStart, const char16_t* sourceEnd,
                                               char32_t** targetStart, char32_t* targetEnd, ORV_UTF_FLAGS flags)
{
    return Convert(sourceStart, sourceEnd, targetStart, targetEnd, flags);
}

// Strict stops at a surrogate or a value beyond U+10FFFF; lenient writes U+FFFD for it and still
// returns OK.
ORV_UTF_RESULT OrvUnicode::ConvertUTF32ToUTF16(const char32_t** sourceStart, const char32_t* sourceEnd,
                                               char16_t** targetStart, char16_t* targetEnd, ORV_UTF_FLAGS flags)
{
    return Convert(sourceStart, sourceEnd, targetStart, targetEnd, flags);
}

// ---------------------------------------------------------------------------
// Text wrappers

std::string OrvUnicode::UTF16ToUTF8(const char16_t* text)
{
    // The pointer form ends at the first zero unit, while the string form below goes by size and
    // carries zero units through.
    if (text == nullptr || *text == 0)
        return std::string();
    return UTF16ToUTF8(std::u16string(text));
}

std::string OrvUnicode::UTF16ToUTF8(const std::u16string& text)
{
    if (text.empty())
        return std::string();
    OrvScratchBufferPool& pool = OrvScratchBufferPool::GetInstance();
    size_t length = text.size();
    char16_t* copy = pool.GetUTF16Buffer(length + 1);
    std::memcpy(copy, text.data(), length * sizeof(char16_t));
    // A UTF-16 unit never needs more than three bytes; six per unit leaves room.
    UTF8* output = reinterpret_cast<UTF8*>(pool.GetUTF8Buffer(6 * length + 1));
    const char16_t* source = copy;
    UTF8* target = output;
    ORV_UTF_RESULT result =
        ConvertUTF16ToUTF8(&source, copy + length, &target, output + 6 * length, ORV_UTF_FLAGS::STRICT);
    // The result is all or nothing: a single unpaired surrogate discards the text converted so
    // far. An empty return can thus mean empty input or a failure.
    if (result != ORV_UTF_RESULT::OK)
        return std::string();
    return std::string(reinterpret_cast<const char*>(output), static_cast<size_t>(target - output));
}

std::u16string OrvUnicode::UTF8ToUTF16(const char* text)
{
    // Needed because building a std::string from a null pointer is undefined.
    if (text == nullptr)
        return std::u16string();
    return UTF8ToUTF16(std::string(text));
}

std::u16string OrvUnicode::UTF8ToUTF16(const std::string& text)
{
    if (text.empty())
        return std::u16string();
    size_t length = text.size();
    // One unit per input byte is enough: sequences of one to three bytes give one unit, and four
    // bytes give two.
    char16_t* output = OrvScratchBufferPool::GetInstance().GetUTF16Buffer(length + 1);
    const UTF8* source = reinterpret_cast<const UTF8*>(text.data());
    char16_t* target = output;
    ORV_UTF_RESULT result =
        ConvertUTF8ToUTF16(&source, source + length, &target, output + length, ORV_UTF_FLAGS::STRICT);
    if (result != ORV_UTF_RESULT::OK)
        return std::u16string();
    return std::u16string(output, static_cast<size_t>(target - output));
}

std::u32string OrvUnicode::UTF8ToUTF32(const std::string& text)
{
    if (text.empty())
        return std::u32string();
    size_t length = text.size();
    // Each sequence of one to four bytes becomes one unit, so the byte count bounds the output.
    char32_t* output = OrvScratchBufferPool::GetInstance().GetUTF32Buffer(length + 1);
    const UTF8* source = reinterpret_cast<const UTF8*>(text.data());
    char32_t* target = output;
    ORV_UTF_RESULT result =
        ConvertUTF8ToUTF32(&source, source + length, &target, output + length, ORV_UTF_FLAGS::STRICT);
    if (result != ORV_UTF_RESULT::OK)
        return std::u32string();
    // The result ends at the first zero unit.
    return std::u32string(output);
}

std::u16string OrvUnicode::UTF32ToUTF16(const std::u32string& text)
{
    if (text.empty())
        return std::u16string();
    size_t length = text.size();
    // Two units per code point cover the case where each one needs a surrogate pair.
    char16_t* output = OrvScratchBufferPool::GetInstance().GetUTF16Buffer(2 * length + 1);
    const char32_t* source = text.data();
    char16_t* target = output;
    ORV_UTF_RESULT result =
        ConvertUTF32ToUTF16(&source, source + length, &target, output + 2 * length, ORV_UTF_FLAGS::STRICT);
    // One surrogate or out-of-range value anywhere in the input makes the whole result empty.
    if (result != ORV_UTF_RESULT::OK)
        return std::u16string();
    return std::u16string(output, static_cast<size_t>(target - output));
}

// ---------------------------------------------------------------------------
// Escapes

bool OrvUnicode::IsDecDigit(char32_t c)
{
    return c >= U'0' && c <= U'9';
}

bool OrvUnicode::IsHexDigit(char32_t c)
{
    return IsDecDigit(c) || (c >= U'a' && c <= U'f') || (c >= U'A' && c <= U'F');
}

// Returns 0 for anything that is no digit, which looks the same as the value of '0'. Callers that
// must tell them apart test with IsDecDigit first.
int OrvUnicode::DecDigitValue(char32_t c)
{
    return IsDecDigit(c) ? static_cast<int>(c - U'0') : 0;
}

// Takes both letter cases, so 'b' and 'B' give 11. Other characters give 0, so test with
// IsHexDigit first.
int OrvUnicode::HexDigitValue(char32_t c)
{
    if (IsDecDigit(c))
        return static_cast<int>(c - U'0');
    if (c >= U'a' && c <= U'f')
        return static_cast<int>(c - U'a') + 10;
    if (c >= U'A' && c <= U'F')
        return static_cast<int>(c - U'A') + 10;
    return 0;
}

// Decodes a decimal or hexadecimal reference such as &#176; or &#xB0;, both of which append
// U+00B0. The scan runs on a copy of the iterator; position and output change only on success, so
// after a false return the caller can treat the same character as plain text. Named references
// such as &amp; are not decoded.
bool OrvUnicode::DecodeCharReference(std::u32string::const_iterator& position, std::u32string::const_iterator end,
                                     std::u32string& output)
{
    auto it = position;
    if (it == end || *it != U'&')
        return false;
    if (++it == end || *it != U'#')
        return false;
    if (++it == end)
        return false;
    bool hex = false;
    // Only a lower-case x selects hexadecimal. An upper-case X is taken for a decimal digit, fails
    // that test and leaves the digit count at zero.
    if (*it == U'x')
    {
        hex = true;
        if (++it == end)
            return false;
    }
    // 64 bits wide so that the step past the 32-bit limit can be seen: the value is at most
    // UINT32_MAX before each multiplication, and 16 times that plus 15 still fits. For 176 it runs
    // 1, 17, 176.
    uint64_t value = 0;
    int digits = 0;
    while (it != end && (hex ? IsHexDigit(*it) : IsDecDigit(*it)))
    {
        value = value * (hex ? 16 : 10) + static_cast<uint64_t>(hex ? HexDigitValue(*it) : DecDigitValue(*it));
        // A value beyond 32 bits is no reference; the text stays as it is.
        if (value > UINT32_MAX)
            return false;
        ++digits;
        ++it;
    }
    // At least one digit and the closing semicolon are required, so "&#;" and "&#176" at the end
    // of the text stay as they are.
    if (digits == 0 || it == end || *it != U';')
        return false;
    output.push_back(static_cast<char32_t>(value));
    position = it + 1;
    return true;
}

// Decodes a backslash with u and exactly four hex digits, or with U and exactly eight. As in
// DecodeCharReference, position and output change only on success.
bool OrvUnicode::DecodeUnicodeEscape(std::u32string::const_iterator& position, std::u32string::const_iterator end,
                                     std::u32string& output)
{
    auto it = position;
    if (it == end || *it != U'\\')
        return false;
    if (++it == end)
        return false;
    int digits = 0;
    if (*it == U'u')
        digits = 4;
    else if (*it == U'U')
        digits = 8;
    else
        return false;
    ++it;
    uint64_t value = 0;
    for (int i = 0; i < digits; ++i)
    {
        if (it == end || !IsHexDigit(*it))
            return false;
        value = value * 16 + static_cast<uint64_t>(HexDigitValue(*it));
        ++it;
    }
    output.push_back(static_cast<char32_t>(value));
    position = it;
    return true;
}

// Goes over the text once and does not scan decoded output again, so &#38;#176; ends up as the
// literal text &#176;. Text that is not legal UTF-8 gives an empty result.
std::u16string OrvUnicode::DecodeEscapes(const std::string& text)
{
    std::u32string input = UTF8ToUTF32(text);
    std::u32string decoded;
    // An escape shrinks to one element and other characters are copied one for one, so the output
    // cannot outgrow the input.
    decoded.reserve(input.size());
    auto position = input.cbegin();
    const auto end = input.cend();
    while (position != end)
    {
        // On success the decoder has already moved position past the escape, hence the continue.
        // The two decoders start on different characters, so their order does not matter.
        if (DecodeCharReference(position, end, decoded))
            continue;
        if (DecodeUnicodeEscape(position, end, decoded))
            continue;
        // Reached when no complete escape starts here. Only this one character is copied, so a
        // broken escape comes out unchanged, piece by piece.
        decoded.push_back(*position);
        ++position;
    }
    return UTF32ToUTF16(decoded);
}

// Takes the way through UTF-8 to share the decoder above; an unpaired surrogate in the text fails
// that first conversion and gives an empty result.
std::u16string OrvUnicode::DecodeEscapes(const std::u16string& text)
{
    return DecodeEscapes(UTF16ToUTF8(text));
}

// ---------------------------------------------------------------------------
// Names and dumps

std::string OrvUnicode::GetCharName(int codePoint)
{
    // Built once, on the first call. The labels are not all official Unicode names, and the keys
    // from 0xF000 to 0xF056 lie in the private use area, where Unicode defines no characters.
    static const std::map<int, const char*> names = {
        {0x00B0, "DEGREE SIGN"},
        {0x00B1, "PLUS-MINUS SIGN"},
        {0x00B5, "MICRO SIGN"},
        {0x03B8, "THETA"},
        {0x03C3, "SIGMA"},
        {0x203B, "REFERENCE MARK"},
        {0x2103, "DEGREE CELSIUS"},
        {0x2104, "CENTRE LINE SYMBOL"},
        {0x2126, "OHM SIGN"},
        {0x2197, "NORTH EAST ARROW"},
        {0x21A7, "DOWNWARDS ARROW FROM BAR"},
        {0x2220, "ANGLE"},
        {0x2225, "PARALLEL TO"},
        {0x2264, "LESS-THAN OR EQUAL TO"},
        {0x2265, "GREATER-THAN OR EQUAL TO"},
        {0x22A5, "UP TACK"},
        {0x2300, "DIAMETER"},
        {0x2312, "ARC"},
        {0x2313, "SEGMENT"},
        {0x2316, "POSITION"},
        {0x232D, "CYLINDRICITY"},
        {0x232E, "ALL AROUND-PROFILE"},
        {0x232F, "SYMMETRY"},
        {0x2330, "TOTAL-RUNOUT"},
        {0x2331, "DIMENSION ORIGIN"},
        {0x2332, "CONICAL TAPER"},
        {0x2333, "SLOPE"},
        {0x2334, "COUNTERBORE"},
        {0x2335, "COUNTERSINK"},
        {0x233E, "APL FUNCTIONAL SYMBOL CIRCLE JOT"},
        {0x23E4, "STRAIGHTNESS"},
        {0x24BA, "CIRCLED LATIN CAPITAL LETTER E"},
        {0x24BB, "CIRCLED LATIN CAPITAL LETTER F"},
        {0x24C1, "CIRCLED LATIN CAPITAL LETTER L"},
        {0x24C2, "CIRCLED LATIN CAPITAL LETTER M"},
        {0x24C5, "CIRCLED LATIN CAPITAL LETTER P"},
        {0x24C8, "CIRCLED LATIN CAPITAL LETTER S"},
        {0x24C9, "CIRCLED LATIN CAPITAL LETTER T"},
        {0x24CA, "CIRCLED LATIN CAPITAL LETTER U"},
        {0x25A1, "WHITE SQUARE"},
        {0x25B2, "BLACK UP-POINTING TRIANGLE"},
        {0x25B3, "WHITE UP-POINTING TRIANGLE"},
        {0x25BC, "BLACK DOWN-POINTING TRIANGLE"},
        {0x25BD, "WHITE DOWN-POINTING TRIANGLE"},
        {0x25C6, "BLACK DIAMOND"},
        {0x25C7, "WHITE DIAMOND"},
        {0x25EF, "LARGE CIRCLE"},
        {0x2605, "BLACK STAR"},
        {0x2606, "WHITE STAR"},
        {0xF000, "nU FLATNESS"},
        {0xF055, "nU STATISTICAL TOLERANCE"},
        {0xF056, "nU BETWEEN"},
        {0xFF5E, "FULLWIDTH TILDE"},
    };
    auto found = names.find(codePoint);
    return found == names.end() ? std::string("UNKNOWN") : std::string(found->second);
}

// Upper-case digits without prefix or padding, so 0x00B0 gives "B0". A 16-bit unit needs four
// digits at most.
std::string OrvUnicode::ToHex(char16_t unit)
{
    char buffer[16];
    std::snprintf(buffer, sizeof(buffer), "%X", static_cast<unsigned int>(unit));
    return buffer;
}

// Logs one line per UTF-16 unit, not per character, so a surrogate pair takes two lines, both
// named UNKNOWN. A degree sign at the start gives: [0] = >176< = >0xB0< , name = DEGREE SIGN
void OrvUnicode::DumpWide(const std::u16string& text)
{
    for (size_t i = 0; i < text.size(); ++i)
    {
        int value = static_cast<int>(text[i]);
        OrvHooks::LogFileLine("[" + std::to_string(i) + "] = >" + std::to_string(value) + "< = >0x" + ToHex(text[i]) +
                              "< , name = " + GetCharName(value));
    }
}

void OrvUnicode::DumpBytes(const char* text)
{
    if (text == nullptr)
        return;
    size_t length = std::strlen(text);
    for (size_t i = 0; i < length; ++i)
    {
        char hex[8];
        // The cast to unsigned char keeps bytes from 0x80 up at two digits. Where char is signed,
        // 0xC3 would otherwise widen to 0xFFFFFFC3 and be cut off by the buffer.
        std::snprintf(hex, sizeof(hex), "0x%02X", static_cast<unsigned int>(static_cast<unsigned char>(text[i])));
        OrvHooks::LogFileLine("[" + std::to_string(i) + "] = char >" + std::string(1, text[i]) + "< = hex >" + hex +
                              "<");
    }
    // The closing line carries the index of the terminator, which equals the byte count; empty
    // text logs just this line with index 0.
    OrvHooks::LogFileLine("[" + std::to_string(length) + "] = >NULL<");
}
