// Latin-1, UTF-8 and wide strings, symbol codes, encoding-tolerant comparison
// and the decimal comma.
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
// Latin-1, UTF-8 and wide strings

void OrvStringTools::SetUTF8Conversion(int value)
{
    Debug("", std::string("[DBGWARNING] ") + (value != 0 ? "SET" : "UNSET") +
                  " from/to UTF8 conversion, val = " + std::to_string(value));
    // ConvertToUTF8 and ConvertFromUTF8 read this value and hand the text back unchanged while it
    // is 0. Latin1ToUTF8 does not look at it.
    SharedState().utf8Conversion = value;
}

int OrvStringTools::GetUTF8Conversion()
{
    return SharedState().utf8Conversion;
}

// Encodes without asking the conversion switch and without trace output. The input must be
// Latin-1: text that is UTF-8 already would have each of its non-ASCII bytes encoded a second
// time.
std::string OrvStringTools::Latin1ToUTF8(std::string_view text)
{
    std::string result;
    // The extra quarter is an estimate for non-ASCII letters, which take two bytes each. Text with
    // more of them makes the string grow further.
    result.reserve(text.size() + text.size() / 4);
    for (const char c : text)
    {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80)
        {
            result += c;
            continue;
        }
        // For bytes 0x80 to 0xFF the shift gives 2 or 3, so the lead byte is 0xC2 or 0xC3. Byte
        // 0xE4 becomes 0xC3 0xA4: 0xE4 >> 6 is 3, and 0xE4 & 0x3F is 0x24.
        result += static_cast<char>(0xC0 | (b >> 6));
        result += static_cast<char>(0x80 | (b & 0x3F));
    }
    return result;
}

// Readable characters are copied whole, while control characters, undecodable bytes and characters
// that show nothing are spelled out. Byte 0x01 becomes \x01 and U+200B, if ShowsNothing accepts
// it, becomes <U+200B>.
std::string OrvStringTools::Visible(std::string_view text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string shown;
    shown.reserve(text.size());
    for (size_t at = 0; at < text.size();)
    {
        const auto byte = static_cast<unsigned char>(text[at]);
        char32_t codePoint = 0;
        const int length = OrvUnicode::ReadUTF8(text, at, codePoint);
        // Tested before the general control range, because these three bytes also lie below 0x20
        // and would otherwise come out as hex. They use the common advance at the end of the loop,
        // which relies on ReadUTF8 giving length 1 for them.
        if (byte == '\t' || byte == '\r' || byte == '\n')
        {
            shown += byte == '\t' ? "\\t" : byte == '\r' ? "\\r" : "\\n";
        }
        else if (length == 0 || byte < 0x20 || byte == 0x7F)
        {
            shown += "\\x";
            shown += kHex[byte >> 4];
            shown += kHex[byte & 0xF];
            // One byte is consumed and decoding starts afresh at the next. The common advance
            // cannot serve here: length may be 0, and the loop would stand still.
            ++at;
            continue;
        }
        else if (OrvUnicode::ShowsNothing(codePoint))
        {
            // The longest code point, 10FFFF, needs ten characters and the terminator, which fits.
            char code[16];
            std::snprintf(code, sizeof(code), "<U+%04X>", static_cast<unsigned int>(codePoint));
            shown += code;
        }
        else
        {
            shown.append(text.substr(at, static_cast<size_t>(length)));
        }
        at += static_cast<size_t>(length);
    }
    return shown;
}

// Encodes as Latin1ToUTF8 does, but obeys the conversion switch and can trace each converted byte.
std::string OrvStringTools::ConvertToUTF8(const std::string& text)
{
    const std::string context = "OrvStringTools::ConvertToUTF8";
    const bool trace = DebugFlag() || TestSwitch("OrvStringTools::ConvertToUTF8");
    if (SharedState().utf8Conversion == 0)
    {
        if (trace)
            Debug(context, "Do not ConvertToUTF8");
        return text;
    }
    // Every byte is taken for the Latin-1 letter it is: a caller that holds
    // UTF-8 already does not call this.
    std::string result;
    result.reserve(text.size() + text.size() / 4);
    for (char c : text)
    {
        const unsigned char b = static_cast<unsigned char>(c);
        if (b < 0x80)
        {
            result += c;
            continue;
        }
        // The sums equal a bitwise or, since the added bits do not overlap. For b = 0xFC they give
        // 0xC3 and 0xBC.
        const unsigned char b0 = static_cast<unsigned char>(0xC0 + (b >> 6));
        const unsigned char b1 = static_cast<unsigned char>(0x80 + (b & 0x3F));
        if (trace)
        {
            Debug(context, "chr (int) = >" + std::to_string(b) + "< chr = >" + std::string(1, c) + "<");
            Debug(context, "pB0 (int) = >" + std::to_string(b0) + "<");
            Debug(context, "pB1 (int) = >" + std::to_string(b1) + "<");
            OrvHooks::LogFileLine("@@ DEBUG   : pB0       = >" + std::to_string(b0) + "<");
            OrvHooks::LogFileLine("@@ DEBUG   : pB1       = >" + std::to_string(b1) + "<");
        }
        result += static_cast<char>(b0);
        result += static_cast<char>(b1);
    }
    // The result differs from the input exactly when a byte of 0x80 or above was present, so pure
    // ASCII text adds no lines here.
    if (result != text)
    {
        Debug(context, "instr = >" + text + "<");
        Debug(context, "ret   = >" + result + "<");
    }
    return result;
}

// Decodes text that may mix UTF-8 and Latin-1. Legal UTF-8 sequences become one Latin-1 byte each,
// and bytes that form no legal sequence are kept. The text is walked once, and each branch
// consumes at least one byte or leaves the loop.
std::string OrvStringTools::ConvertFromUTF8(const std::string& text)
{
    const std::string context = "OrvStringTools::ConvertFromUTF8";
    const bool trace = DebugFlag() || TestSwitch("OrvStringTools::ConvertFromUTF8");
    if (SharedState().utf8Conversion == 0)
    {
        if (trace)
            Debug(context, "Do not ConvertFromUTF8");
        return text;
    }
    std::string result;
    result.reserve(text.size());
    bool replaced = false;
    // The unsigned view matters for the range tests below: where char is signed, bytes from 0x80
    // up would compare as negative numbers.
    const auto* source = reinterpret_cast<const OrvUnicode::UTF8*>(text.data());
    const auto* end = source + text.size();
    while (source < end)
    {
        const OrvUnicode::UTF8 b0 = *source;
        if (b0 < 0x80)
        {
            result += static_cast<char>(b0);
            ++source;
            continue;
        }
        // The lead byte alone sets the expected length: 0xC3 gives 2, 0xE2 gives 3, 0xF0 gives 4.
        // A continuation byte such as 0xA4 gives 1 and is later kept as a single byte.
        const int length = 1 + (b0 >= 0xF0 ? 3 : b0 >= 0xE0 ? 2 : b0 >= 0xC0 ? 1 : 0);
        if (length > 1 && end - source < length)
        {
            // A character counts as cut off if its first byte can start a UTF-8 sequence and all
            // bytes after it are continuation bytes. With 0xE4 followed by a final "t", the "t"
            // fails the test and 0xE4 stays a Latin-1 letter. With 0xE4 as the very last byte the
            // loop has nothing to check, so the text is reported as cut off.
            bool truncated = b0 >= 0xC2 && b0 <= 0xF4;
            for (const auto* next = source + 1; truncated && next < end; ++next)
                truncated = *next >= 0x80 && *next <= 0xBF;
            if (!truncated)
            {
                // Not the start of a character: a Latin-1 byte already.
                result += static_cast<char>(b0);
                ++source;
                continue;
            }
            // The text ends inside a character.
            OrvHooks::Output("Internal error in OrvStringTools::ConvertFromUTF8, instr cannot be UTF8",
                             "Input = >" + text + "<", ORV_OUT_WARNING, 1, 0, 0, 0);
            if (trace)
                Debug(context, "chr0  (int) = >" + std::to_string(b0) + "< chr01 = >unknown<");
            // The incomplete rest is copied byte for byte, so the result keeps it. Nothing follows
            // it, hence the loop ends.
            result.append(reinterpret_cast<const char*>(source), static_cast<size_t>(end - source));
            break;
        }
        if (length == 1 || !OrvUnicode::IsLegalUTF8(source, length))
        {
            // Not UTF-8: the byte is kept as it is, a Latin-1 character already.
            result += static_cast<char>(b0);
            ++source;
            continue;
        }
        std::u32string decoded =
            OrvUnicode::UTF8ToUTF32(std::string(reinterpret_cast<const char*>(source), static_cast<size_t>(length)));
        // A decode that yields nothing gives "?" without setting the replaced flag, since "?"
        // itself lies within Latin-1.
        const char32_t codePoint = decoded.empty() ? U'?' : decoded[0];
        unsigned char out = '?';
        // Latin-1 matches the first 256 code points, so the value can be stored directly. U+00E4
        // becomes byte 0xE4, while U+20AC is out of range and becomes "?".
        if (codePoint <= 0xFF)
            out = static_cast<unsigned char>(codePoint);
        else
            replaced = true;
        if (trace)
        {
            Debug(context, "chr0  (int) = >" + std::to_string(b0) + "< chr01 = >" +
                               std::string(reinterpret_cast<const char*>(source), static_cast<size_t>(length)) + "<");
            Debug(context, "ascii (int) = >" + std::to_string(out) + "<");
        }
        result += static_cast<char>(out);
        source += length;
    }
    // Reported once per text after the loop, however many characters were replaced.
    if (replaced)
        OrvHooks::Output("OrvStringTools::ConvertFromUTF8: characters outside ISO 8859-1 replaced by '?'",
                         "Input = >" + text + "<", ORV_OUT_WARNING, 1, 0, 0, 0);
    if (result != text)
    {
        Debug(context, "instr = >" + text + "<");
        Debug(context, "ret   = >" + result + "<");
    }
    return result;
}

std::u16string OrvStringTools::UTF8ToWide(const std::string& text)
{
    return OrvUnicode::UTF8ToUTF16(text);
}

std::string OrvStringTools::WideToUTF8(const std::u16string& text)
{
    return OrvUnicode::UTF16ToUTF8(text);
}

std::string OrvStringTools::WideToUTF8(const char16_t* text)
{
    return OrvUnicode::UTF16ToUTF8(text);
}

// Reads the bytes by the multibyte rules of the current C locale, so the same input can give
// different results under another locale. Null gives an empty string.
std::wstring OrvStringTools::NarrowToWide(const char* text)
{
    if (text == nullptr)
        return std::wstring();
    const size_t length = std::strlen(text);
    // Each pass consumes at least one byte and writes one wide character, so length elements are
    // enough. The buffer is borrowed from the pool, and its content is copied into the returned
    // string.
    wchar_t* buffer = OrvScratchBufferPool::GetInstance().GetWideBuffer(length + 2);
    std::mbstate_t state{};
    size_t in = 0;
    size_t out = 0;
    while (in < length)
    {
        wchar_t character = 0;
        // mbrtowc reports an invalid sequence as -1, an incomplete one as -2 and a null character
        // as 0. All three take the fallback, so that used is a real byte count when it is added to
        // the position.
        size_t used = std::mbrtowc(&character, text + in, length - in, &state);
        if (used == static_cast<size_t>(-1) || used == static_cast<size_t>(-2) || used == 0)
        {
            // A byte the locale cannot read keeps its own value.
            character = static_cast<wchar_t>(static_cast<unsigned char>(text[in]));
            used = 1;
            // After a failed conversion the state may be left in the middle of a character, which
            // would spoil the reading of the next byte.
            state = std::mbstate_t{};
        }
        buffer[out++] = character;
        in += used;
    }
    return std::wstring(buffer, out);
}

// Each character is converted on its own with a fresh state, so a failure does not affect the ones
// after it. A character the locale cannot express becomes "_".
std::string OrvStringTools::WideToNarrow(const std::wstring& text)
{
    std::string result;
    for (wchar_t character : text)
    {
        std::mbstate_t state{};
        char* buffer = OrvScratchBufferPool::GetInstance().GetNarrowBuffer(MB_LEN_MAX + 2);
        size_t length = std::wcrtomb(buffer, character, &state);
        if (length == static_cast<size_t>(-1))
            result += '_';
        else
            result.append(buffer, length);
    }
    return result;
}

std::string OrvStringTools::WideToNarrow(const wchar_t* text)
{
    return text == nullptr ? std::string() : WideToNarrow(std::wstring(text));
}

// ---------------------------------------------------------------------------
// Symbol codes

std::string OrvStringTools::DecodeSymbolCodes(const char* text)
{
    if (text == nullptr)
        return std::string();
    // Longer digit runs would not have fitted the reference buffer: such an attempt stays text.
    constexpr size_t MAX_DIGITS = 63;
    std::string result;
    const size_t length = std::strlen(text);
    size_t i = 0;
    while (i < length)
    {
        // Everything up to the next "&" is plain text. From there the loop tries to read "&#",
        // digits and ";", and an attempt that fails is copied as it stands.
        if (text[i] != '&')
        {
            result += text[i++];
            continue;
        }
        const size_t start = i;
        size_t j = i + 1;
        if (j >= length || text[j] != '#')
        {
            // The attempt ends; its text is copied and the ending byte is handled as plain text.
            result.append(text + start, j - start);
            // The position moves to the byte that ended the attempt, not past it, because it may
            // be an "&" that starts a valid code. In "&&#176;" the first "&" is copied and the
            // rest is still decoded.
            i = j;
            continue;
        }
        ++j;
        const size_t digitsStart = j;
        while (j < length && IsAsciiDigit(text[j]))
            ++j;
        const size_t digits = j - digitsStart;
        // "&#176;" has three digits and is decoded to "`". "&#;" passes too: with no digits the
        // code stays 0, which gives "<UNKNOWN>".
        if (j < length && text[j] == ';' && digits <= MAX_DIGITS)
        {
            int code = 0;
            for (size_t k = digitsStart; k < j; ++k)
            {
                code = code * 10 + (text[k] - '0');
                // Stopping above the last Unicode code point also keeps the next multiplication
                // within int. The value -1 has no case in SymbolCodeToTag and so ends as
                // "<UNKNOWN>".
                if (code > 0x10FFFF)
                {
                    code = -1;
                    break;
                }
            }
            result += SymbolCodeToTag(code);
            i = j + 1;
            continue;
        }
        // The digits read so far are kept as text, and the byte after them is looked at again:
        // "&#12&#176;" becomes "&#12`".
        result.append(text + start, j - start);
        i = j;
    }
    return result;
}

// Maps a fixed set of codes. The rest, plain ASCII codes such as 65 included, gives "<UNKNOWN>".
std::string OrvStringTools::SymbolCodeToTag(int code)
{
    switch (code)
    {
    case 176: return "`";
    case 196:
    case 214:
    case 220:
    case 223:
    case 228:
    case 246:
    // These letters come back as one Latin-1 byte, not as UTF-8: 228 gives byte 0xE4.
    case 252: return std::string(1, static_cast<char>(code));
    case 8960: return "<DIAMETER>";
    case 8982: return "<POSITION>";
    case 9005: return "<CYLINDRICITY>";
    case 9007: return "<SYMMETRY>";
    case 9008: return "<TOTAL-RUNOUT>";
    case 9418: return "(U)";
    default: return "<UNKNOWN>";
    }
}

// ---------------------------------------------------------------------------
// Encoding-tolerant comparison, number and boolean tests

int OrvStringTools::CompareModuloEncoding(const std::string& a, int encodingA, const std::string& b, int encodingB)
{
    // The result is 1 for a match and 0 for a difference, unlike the order value of strcmp.
    // Identical bytes match whatever the two codes say.
    if (a == b)
        return 1;
    // 2 is UTF-8; every other code means the text is compared as it is.
    const std::string convertedA = encodingA == 2 ? ConvertFromUTF8(a) : a;
    // ConvertFromUTF8 obeys the conversion switch. While that is 0 both copies equal their
    // originals, and just identical texts match.
    const std::string convertedB = encodingB == 2 ? ConvertFromUTF8(b) : b;
    // Each original is also tried against the other side's converted form. With a as byte 0xE4
    // under code 1 and b as 0xC3 0xA4 under code 2, b converts to 0xE4 and equals a.
    return (a == convertedB || convertedA == b || convertedA == convertedB) ? 1 : 0;
}

int OrvStringTools::IsLetter(char character)
{
    return IsAsciiLetter(character) ? 1 : 0;
}

// Signs and separators are refused and an empty text gives 0, so "-5" is not accepted here
// although IsNumber accepts it.
int OrvStringTools::IsDigits(const std::string& text)
{
    if (text.empty())
        return 0;
    for (char c : text)
        if (!IsAsciiDigit(c))
            return 0;
    return 1;
}

int OrvStringTools::IsNumber(const std::string& text)
{
    // An optional sign, digits with at most one "." or ",", at least one digit,
    // and at most one exponent marker "e+", "e-", "E+" or "E-" followed by digits.
    size_t i = 0;
    const size_t n = text.size();
    if (i < n && (text[i] == '+' || text[i] == '-'))
        ++i;
    size_t mantissaDigits = 0;
    int separators = 0;
    while (i < n)
    {
        const char c = text[i];
        if (IsAsciiDigit(c))
            ++mantissaDigits;
        else if (c == '.' || c == ',')
            ++separators;
        else
            break;
        ++i;
    }
    // Digits before and after the separator are counted together, so ".5" and "5." pass.
    // "22.444,00" has two separators and fails.
    if (mantissaDigits == 0 || separators > 1)
        return 0;
    if (i == n)
        return 1;
    // The exponent needs a marker, a sign and a digit. The length test comes first so that text[i
    // + 1] exists. "+1.3e5" leaves two characters and fails, while "11,3e+5" leaves three and
    // passes.
    if (n - i < 3 || (text[i] != 'e' && text[i] != 'E') || (text[i + 1] != '+' && text[i + 1] != '-'))
        return 0;
    for (i += 2; i < n; ++i)
        if (!IsAsciiDigit(text[i]))
            return 0;
    return 1;
}

int OrvStringTools::IsTrueText(const std::string& text)
{
    const std::string upper = ToUpper(text);
    return (upper == "YES" || upper == "TRUE" || upper == "1") ? 1 : 0;
}

int OrvStringTools::IsFalseText(const std::string& text)
{
    const std::string upper = ToUpper(text);
    return (upper == "NO" || upper == "FALSE" || upper == "0") ? 1 : 0;
}

// A text can be neither true nor false, such as "MAYBE", so a 0 from IsTrueText does not by itself
// mean false.
int OrvStringTools::IsBoolText(const std::string& text)
{
    return (IsTrueText(text) != 0 || IsFalseText(text) != 0) ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Decimal comma to point

std::string OrvStringTools::ToEnglishLocale(const std::string& text)
{
    // Each blank-separated word that is a number is rewritten in place; other
    // words, also ones that contain a number's text, stay as they are.
    std::string result;
    result.reserve(text.size());
    size_t start = 0;
    // The bound includes the end position, so a text that ends in a blank gets one more pass with
    // an empty word.
    while (start <= text.size())
    {
        size_t blank = text.find(' ', start);
        if (blank == std::string::npos)
            blank = text.size();
        const std::string word = text.substr(start, blank - start);
        // "1,5 mm" becomes "1.5 mm", while "x=1,5" stays because the whole word is not a number.
        result += (!word.empty() && IsNumber(word) != 0) ? ReplaceSubString(word, ",", ".") : word;
        if (blank == text.size())
            break;
        // Two blanks in a row enclose an empty word, and each blank is put back, so the spacing is
        // kept.
        result += ' ';
        start = blank + 1;
    }

    // This self check of IsNumber runs when the switch is set, and it leaves the result untouched.
    if (TestSwitch("TestIsNumber"))
    {
        struct Case
        {
            const char* text;
            int expected;
            // Each row stores its own source line, so that a failure message points to the failing
            // row and not to the loop.
            int line;
        };
        const Case cases[] = {
            {"13", 1, __LINE__},   {"1.3", 1, __LINE__},     {"1,3", 1, __LINE__},       {"+1.3", 1, __LINE__},
            {"-1.3", 1, __LINE__}, {"11.3e-3", 1, __LINE__}, {"11,3e+5", 1, __LINE__},   {"a", 0, __LINE__},
            {"+-50", 0, __LINE__}, {"+1.3e5", 0, __LINE__},  {"22.444,00", 0, __LINE__},
        };
        int number = 0;
        for (const Case& c : cases)
        {
            ++number;
            if (IsNumber(c.text) != c.expected)
                OrvHooks::Abort(
                    InternalError("OrvStringTools::ToEnglishLocale", c.line, __FILE__, std::to_string(number)), 1);
        }
    }
    return result;
}
