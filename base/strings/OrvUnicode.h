#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Result of the buffer conversions between UTF-8, UTF-16 and UTF-32.
enum class ORV_UTF_RESULT
{
    OK = 0,               // all input converted
    SOURCE_EXHAUSTED = 1, // the input ends inside a character
    TARGET_EXHAUSTED = 2, // no room for the whole next character
    SOURCE_ILLEGAL = 3    // ill-formed input, or a value the target form cannot carry
};

enum class ORV_UTF_FLAGS
{
    STRICT = 0,
    LENIENT = 1
};

// The Unicode encoding forms and the escape decoding built on them.
// The buffer routines convert until the source is used up or an error stops
// them; on return both positions stand just behind what was converted.
class OrvUnicode
{
public:
    OrvUnicode() = delete;

    using UTF8 = unsigned char;

    static ORV_UTF_RESULT ConvertUTF8ToUTF16(const UTF8** sourceStart, const UTF8* sourceEnd, char16_t** targetStart,
                                             char16_t* targetEnd, ORV_UTF_FLAGS flags);
    static ORV_UTF_RESULT ConvertUTF16ToUTF8(const char16_t** sourceStart, const char16_t* sourceEnd,
                                             UTF8** targetStart, UTF8* targetEnd, ORV_UTF_FLAGS flags);
    static ORV_UTF_RESULT ConvertUTF8ToUTF32(const UTF8** sourceStart, const UTF8* sourceEnd, char32_t** targetStart,
                                             char32_t* targetEnd, ORV_UTF_FLAGS flags);
    static ORV_UTF_RESULT ConvertUTF32ToUTF8(const char32_t** sourceStart, const char32_t* sourceEnd,
                                             UTF8** targetStart, UTF8* targetEnd, ORV_UTF_FLAGS flags);
    static ORV_UTF_RESULT ConvertUTF16ToUTF32(const char16_t** sourceStart, const char16_t* sourceEnd,
                                              char32_t** targetStart, char32_t* targetEnd, ORV_UTF_FLAGS flags);
    static ORV_UTF_RESULT ConvertUTF32ToUTF16(const char32_t** sourceStart, const char32_t* sourceEnd,
                                              char16_t** targetStart, char16_t* targetEnd, ORV_UTF_FLAGS flags);

    // Well-formedness of one UTF-8 sequence of 1 to 4 bytes.
    static bool IsLegalUTF8(const UTF8* source, int length);
    static bool IsLegalUTF8Sequence(const UTF8* source, const UTF8* sourceEnd);
    static bool StartsWithLegalUTF8(const char* text);
    // The code point that starts at position: its length in bytes, 0 where
    // the bytes there are no UTF-8 (a cut or ill-formed sequence).
    static int ReadUTF8(std::string_view text, size_t position, char32_t& codePoint);
    // A code point that shows nothing where it stands: a control, a format
    // character, a space other than the blank, a line or paragraph separator,
    // a default-ignorable code point.
    static bool ShowsNothing(char32_t codePoint);

    // Text wrappers, all strict: any failure gives an empty result, never a partial one.
    static std::string UTF16ToUTF8(const char16_t* text);
    static std::string UTF16ToUTF8(const std::u16string& text);
    static std::u16string UTF8ToUTF16(const char* text);
    static std::u16string UTF8ToUTF16(const std::string& text);
    static std::u32string UTF8ToUTF32(const std::string& text);
    static std::u16string UTF32ToUTF16(const std::u32string& text);

    // Escapes: hexadecimal (&#x..;) and decimal (&#..;) references, \uXXXX and \UXXXXXXXX.
    static std::u16string DecodeEscapes(const std::string& text);
    static std::u16string DecodeEscapes(const std::u16string& text);
    static bool DecodeCharReference(std::u32string::const_iterator& position, std::u32string::const_iterator end,
                                    std::u32string& output);
    static bool DecodeUnicodeEscape(std::u32string::const_iterator& position, std::u32string::const_iterator end,
                                    std::u32string& output);

    static std::string GetCharName(int codePoint);
    static std::string ToHex(char16_t unit);
    static void DumpWide(const std::u16string& text);
    static void DumpBytes(const char* text);

    static bool IsDecDigit(char32_t c);
    static bool IsHexDigit(char32_t c);
    static int DecDigitValue(char32_t c);
    static int HexDigitValue(char32_t c);
};
