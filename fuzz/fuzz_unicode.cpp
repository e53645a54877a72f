// The Latin-1 / UTF-8 conversions and the UTF-8 / UTF-16 / UTF-32 converters.
// Properties: Latin-1 made UTF-8 converts back to the same bytes; valid UTF-8
// survives UTF-16 and back; a word made visible is valid UTF-8 in which
// every character shows, and stays as it is when made visible again.
#include <cstdint>
#include <string>

#include "base/strings/OrvStringTools.h"
#include "base/strings/OrvUnicode.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = (FuzzQuietLogs(), true);
    (void)quiet;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string utf8 = OrvStringTools::ConvertToUTF8(text);
    if (utf8 != text)
        FUZZ_CHECK(OrvStringTools::ConvertFromUTF8(utf8) == text);
    (void)OrvStringTools::ConvertFromUTF8(text);
    const auto* bytes = reinterpret_cast<const OrvUnicode::UTF8*>(text.data());
    bool valid = true;
    for (size_t i = 0; i < text.size() && valid;)
    {
        const unsigned char b = bytes[i];
        const int length = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
        valid = length > 0 && i + static_cast<size_t>(length) <= text.size() &&
                OrvUnicode::IsLegalUTF8(bytes + i, length) && b != 0;
        i += static_cast<size_t>(length > 0 ? length : 1);
    }
    const std::u16string wide = OrvUnicode::UTF8ToUTF16(text);
    const std::string back = OrvUnicode::UTF16ToUTF8(wide);
    if (valid)
        FUZZ_CHECK(back == text);
    const std::string shown = OrvStringTools::Visible(text);
    for (size_t i = 0; i < shown.size();)
    {
        char32_t codePoint = 0;
        const int length = OrvUnicode::ReadUTF8(shown, i, codePoint);
        FUZZ_CHECK(length > 0 && !OrvUnicode::ShowsNothing(codePoint));
        i += static_cast<size_t>(length);
    }
    FUZZ_CHECK(OrvStringTools::Visible(shown) == shown);
    (void)OrvUnicode::UTF8ToUTF32(text);
    (void)OrvUnicode::DecodeEscapes(text);
    (void)OrvStringTools::UTF8ToWide(text);
    return 0;
}
