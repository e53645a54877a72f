#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "StringsTestFixture.h"
#include "base/strings/OrvStringTools.h"

class EncodingTest : public StringsTest
{
};

TEST_F(EncodingTest, Latin1AndUtf8RoundTrip)
{
    std::string latin1;
    for (int b = 1; b < 256; ++b)
        latin1 += static_cast<char>(b);
    const std::string utf8 = OrvStringTools::ConvertToUTF8(latin1);
    EXPECT_EQ(utf8.size(), 127u + 2u * 128u);
    EXPECT_EQ(OrvStringTools::ConvertFromUTF8(utf8), latin1);

    EXPECT_EQ(OrvStringTools::ConvertToUTF8("M\xFCl"), "M\xC3\xBCl");
    EXPECT_EQ(OrvStringTools::ConvertFromUTF8("M\xC3\xBCl"), "M\xFCl");
    EXPECT_EQ(OrvStringTools::ConvertToUTF8("plain"), "plain");
    EXPECT_EQ(CountLines("instr = >"), 4);
}

TEST_F(EncodingTest, ConvertToUtf8TakesEveryByteForItsLatin1Letter)
{
    // No guess whether the text already is UTF-8: each byte of 0x80 or more
    // becomes two, also where the bytes would read as UTF-8 ("\xD8\xB1" is
    // a letter of UTF-8, in Latin-1 the two of "Ø±0,1").
    const struct
    {
        std::string in;
        std::string out;
    } cases[] = {
        {"\xD8\xB1"
         "0,1",
         "\xC3\x98\xC2\xB1"
         "0,1"},
        {"\xC3\xBC", "\xC3\x83\xC2\xBC"},
        {"\xE2\x82\xAC 5", "\xC3\xA2\xC2\x82\xC2\xAC 5"},
        {"\xC3\xBC\xFC", "\xC3\x83\xC2\xBC\xC3\xBC"},
    };
    for (const auto& c : cases)
    {
        ClearLog();
        EXPECT_EQ(OrvStringTools::ConvertToUTF8(c.in), c.out);
        EXPECT_EQ(OrvStringTools::ConvertFromUTF8(c.out), c.in);
        EXPECT_EQ(CountLines("instr = >" + c.in + "<"), 1) << FileLog();
    }
}

TEST_F(EncodingTest, ConvertFromUtf8InvalidInput)
{
    // A lead byte at the end: the warning, and the byte kept.
    EXPECT_EQ(OrvStringTools::ConvertFromUTF8("ab\xC3"), "ab\xC3");
    EXPECT_EQ(CountLines("@@ WARNING : Internal error in OrvStringTools::ConvertFromUTF8, instr cannot be UTF8"), 1)
        << FileLog();
    EXPECT_NE(FileLog().find("Input = >ab\xC3<"), std::string::npos);

    ClearLog();
    // A character outside Latin-1 becomes '?' with a warning, and eats nothing after it.
    EXPECT_EQ(OrvStringTools::ConvertFromUTF8("\xE2\x82\xAC"
                                              "5"),
              "?5");
    EXPECT_EQ(OrvStringTools::ConvertFromUTF8("\xF0\x9F\x98\x80!"), "?!");
    EXPECT_EQ(CountLines("characters outside ISO 8859-1 replaced by '?'"), 2) << FileLog();

    ClearLog();
    // Latin-1 bytes in a text said to be UTF-8 stay as they are.
    EXPECT_EQ(OrvStringTools::ConvertFromUTF8("K\xF6ln"), "K\xF6ln");
    EXPECT_EQ(OrvStringTools::ConvertFromUTF8("\xC3\xBC\xFC"), "\xFC\xFC");
    EXPECT_EQ(OrvStringTools::ConvertFromUTF8("\xC0\x80"), "\xC0\x80");
    EXPECT_EQ(OrvStringTools::ConvertFromUTF8("\xE9t\xE9s"), "\xE9t\xE9s");
    EXPECT_EQ(CountLines("@@ WARNING"), 0) << FileLog();
}

TEST_F(EncodingTest, SwitchOffReturnsInputUnchanged)
{
    OrvStringTools::SetUTF8Conversion(0);
    EXPECT_EQ(CountLines("[DBGWARNING] UNSET from/to UTF8 conversion, val = 0"), 1) << FileLog();
    EXPECT_EQ(OrvStringTools::ConvertToUTF8("M\xFCl"), "M\xFCl");
    EXPECT_EQ(OrvStringTools::ConvertFromUTF8("M\xC3\xBCl"), "M\xC3\xBCl");
    EXPECT_EQ(CountLines("instr = >"), 0);
    OrvStringTools::SetUTF8Conversion(1);
    EXPECT_EQ(CountLines("[DBGWARNING] SET from/to UTF8 conversion, val = 1"), 1);
    EXPECT_EQ(OrvStringTools::ConvertToUTF8("M\xFCl"), "M\xC3\xBCl");
}

TEST_F(EncodingTest, CompareModuloEncoding)
{
    const std::string utf8 = "M\xC3\xBCller";
    const std::string latin1 = "M\xFCller";
    EXPECT_EQ(OrvStringTools::CompareModuloEncoding(utf8, 2, latin1, 1), 1);
    EXPECT_EQ(OrvStringTools::CompareModuloEncoding(latin1, 1, utf8, 2), 1);
    EXPECT_EQ(OrvStringTools::CompareModuloEncoding(utf8, 1, latin1, 1), 0);
    EXPECT_EQ(OrvStringTools::CompareModuloEncoding(latin1, 2, latin1, 1), 1);
    EXPECT_EQ(OrvStringTools::CompareModuloEncoding("same", 0, "same", 2), 1);
    EXPECT_EQ(OrvStringTools::CompareModuloEncoding(latin1, 2, utf8, 2), 1);
    OrvStringTools::SetUTF8Conversion(0);
    EXPECT_EQ(OrvStringTools::CompareModuloEncoding(utf8, 2, latin1, 1), 0);
}

TEST_F(EncodingTest, NarrowAndWideInTheCLocale)
{
    std::setlocale(LC_CTYPE, "C");
    EXPECT_EQ(OrvStringTools::NarrowToWide("abc"), L"abc");
    EXPECT_EQ(OrvStringTools::WideToNarrow(L"abc"), "abc");
    // A character the locale cannot represent becomes "_" on its own.
    EXPECT_EQ(OrvStringTools::WideToNarrow(std::wstring(L"a") + wchar_t(0x20AC) + L"b"), "a_b");
    EXPECT_EQ(OrvStringTools::WideToNarrow(static_cast<const wchar_t*>(nullptr)), "");
    const std::wstring wide = OrvStringTools::NarrowToWide("x\xE4y");
    ASSERT_EQ(wide.size(), 3u);
    EXPECT_EQ(wide[0], L'x');
    EXPECT_EQ(wide[2], L'y');
}

// A quoted word shows every character that would not show: controls, bytes
// that are no UTF-8, format characters and spaces other than the blank.
// Letters, dashes and symbols of any script stay as they are.
TEST_F(EncodingTest, VisibleWritesOutWhatDoesNotShow)
{
    const struct
    {
        std::string in;
        std::string out;
    } cases[] = {
        {"-QuorelQlnExport=Yes a", "-QuorelQlnExport=Yes a"},
        {"M\xC3\xBCller \xE2\x80\x94 \xD0\x95 \xEF\xBC\x8D \xE2\x88\x92",
         "M\xC3\xBCller \xE2\x80\x94 \xD0\x95 \xEF\xBC\x8D \xE2\x88\x92"},
        {"Yes\t\r\n", "Yes\\t\\r\\n"},
        {std::string("a\0b", 3) + "\x01\x0B\x0C\x1F\x7F", "a\\x00b\\x01\\x0B\\x0C\\x1F\\x7F"},
        // Bytes of another code page, a cut and an ill-formed sequence, an
        // encoded surrogate: each byte on its own.
        {"\x96\x97\xA0", "\\x96\\x97\\xA0"},
        {"a\xE2\x80", "a\\xE2\\x80"},
        {"\xC0\xAF\xED\xA0\x80", "\\xC0\\xAF\\xED\\xA0\\x80"},
        {"\xC2\x85\xC2\x9F\xC2\xA0\xC2\xA1\xC2\xAD", "<U+0085><U+009F><U+00A0>\xC2\xA1<U+00AD>"},
        {"\xE2\x80\x80\xE2\x80\x8A\xE2\x80\x8B\xE2\x80\x8F\xE2\x80\x90",
         "<U+2000><U+200A><U+200B><U+200F>\xE2\x80\x90"},
        {"\xE2\x80\xA7\xE2\x80\xA8\xE2\x80\xAF\xE2\x80\xB0", "\xE2\x80\xA7<U+2028><U+202F>\xE2\x80\xB0"},
        {"\xE2\x81\x9E\xE2\x81\x9F\xE2\x81\xA0\xE2\x81\xAF\xE2\x81\xB0",
         "\xE2\x81\x9E<U+205F><U+2060><U+206F>\xE2\x81\xB0"},
        {"\xE3\x80\x80\xE1\x9A\x80\xE2\xA0\x80\xE3\x85\xA4", "<U+3000><U+1680><U+2800><U+3164>"},
        {"\xEF\xBB\xBF\xEF\xB8\x8F\xEF\xBF\xB9\xEF\xBF\xBD", "<U+FEFF><U+FE0F><U+FFF9>\xEF\xBF\xBD"},
        {"\xF3\xA0\x80\x81\xF3\xA0\x87\xAF\xF0\x9F\x98\x80", "<U+E0001><U+E01EF>\xF0\x9F\x98\x80"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OrvStringTools::Visible(c.in), c.out) << c.out;
    // What it writes shows already.
    for (const auto& c : cases)
        EXPECT_EQ(OrvStringTools::Visible(c.out), c.out) << c.out;
}
