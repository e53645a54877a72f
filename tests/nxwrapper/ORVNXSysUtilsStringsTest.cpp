/*
 * Pins the results of the text helpers with literal inputs: padding, trimming, quoting, splitting,
 * number formats, hashing and conversion between Latin-1 and UTF-8. Each check stands alone except
 * those on the error flag, which depend on the calls made before them in the same test.
 */
#include "nxwrapper/ORVNXSysUtilsStrings.h"

#include "NxWrapperTestSupport.h"

namespace
{

using nxwrappertest::WrapperTest;
class ORVNXSysUtilsStringsTest : public WrapperTest
{
};

TEST_F(ORVNXSysUtilsStringsTest, TextHelpers)
{
    // The counter is right-aligned to the width of the total; a negative total shows as "?".
    EXPECT_EQ(ORVNXSysUtils_GetCounterString(3, 12), "[ 3|12]");
    EXPECT_EQ(ORVNXSysUtils_GetCounterString(3, -1), "[3|?]");
    // Only whole copies of the fill are added: the room is 3, "xy" fits once, and the result stays
    // one short of the width.
    EXPECT_EQ(ORVNXSysUtils_PadString("ab", 5, 0, "xy"), "abxy");
    EXPECT_EQ(ORVNXSysUtils_PadString("ab", 5, 1, " "), "   ab");
    struct PadCase
    {
        const char* text;
        int width;
        int atFront;
        const char* fill;
        const char* padded;
    } pads[] = {
        {"ab", 6, 0, "xy", "abxyxy"}, {"ab", 7, 1, "xy", "xyxyab"}, {"ab", 3, 0, "xy", "ab"}, {"abc", 2, 0, " ", "abc"},
        {"ab", 2, 1, " ", "ab"},      {"ab", 9, 0, "", "ab"},       {"", 3, 0, "-", "---"},   {"ab", -1, 1, " ", "ab"},
    };
    for (const PadCase& c : pads)
        EXPECT_EQ(ORVNXSysUtils_PadString(c.text, c.width, c.atFront, c.fill), c.padded)
            << c.text << " " << c.width << " " << c.atFront << " >" << c.fill << "<";
    EXPECT_EQ(ORVNXSysUtils_Trim("xxx", "x", 0), "");
    // Mode 2 trims the end only, mode 0 both ends.
    EXPECT_EQ(ORVNXSysUtils_Trim("xaxx", "x", 2), "xa");
    // The second argument is matched as a whole string, not as a set of characters, so a single
    // "x" stays.
    EXPECT_EQ(ORVNXSysUtils_Trim("xax", "xx", 0), "xax");
    EXPECT_EQ(ORVNXSysUtils_Quote("\""), "\"");
    EXPECT_EQ(ORVNXSysUtils_Quote("a"), "\"a\"");
    EXPECT_EQ(ORVNXSysUtils_Quote(""), "\"\"");
    EXPECT_EQ(ORVNXSysUtils_ReplaceAll("a.b.c", ".", "", nullptr), "abc");
    // The search goes on behind the place of a match, so an "ab" that moves up into the gap is not
    // removed.
    EXPECT_EQ(ORVNXSysUtils_ReplaceAll("abab", "ab", "", nullptr), "ab");
    int limit = 1;
    EXPECT_EQ(ORVNXSysUtils_ReplaceAll("a.b.c", ".", "-", &limit), "a-b.c");
    // The limit caps the replacements but is not counted down for the caller.
    EXPECT_EQ(limit, 1);
    EXPECT_EQ(ORVNXSysUtils_Contains("abc", "bc"), 1);
    EXPECT_EQ(ORVNXSysUtils_Contains("abc", ""), 1);
    EXPECT_EQ(ORVNXSysUtils_EqualsIgnoreCase("abc", "ABC"), 1);
    EXPECT_EQ(ORVNXSysUtils_EqualsIgnoreCase("abc", "ab"), 0);
    EXPECT_EQ(ORVNXSysUtils_GroupDigits("1234567", ".", 3), "1.234.567");
    EXPECT_EQ(ORVNXSysUtils_GroupDigits("123", ".", 3), "123");
    EXPECT_EQ(ORVNXSysUtils_Split("a,,b", ","), (std::vector<std::string>{"a", "", "b"}));
    // A separator at the end yields a final empty field.
    EXPECT_EQ(ORVNXSysUtils_Split("a,", ","), (std::vector<std::string>{"a", ""}));
    EXPECT_TRUE(ORVNXSysUtils_Split("", ",").empty());
    EXPECT_EQ(ORVNXSysUtils_IsAlphabetic("abcXYZ"), 1);
    EXPECT_EQ(ORVNXSysUtils_IsAlphabetic("ab1"), 0);
    EXPECT_EQ(ORVNXSysUtils_ReplaceSuffix("a_jt.prt", "_jt.prt", ".jt"), "a.jt");
}

TEST_F(ORVNXSysUtilsStringsTest, StripQuotes)
{
    // Nested pairs of different quotes come off in one call. An unmatched pair returns 1 and
    // leaves the text alone.
    struct Case
    {
        const char* in;
        const char* out;
        int result;
    } cases[] = {{"\"a\"", "a", 0}, {"'\"a\"'", "a", 0}, {"\"a'", "\"a'", 1}, {"x", "x", 0}, {"\"\"", "", 0}};
    for (const Case& c : cases)
    {
        std::string text = c.in;
        EXPECT_EQ(ORVNXSysUtils_StripQuotes(text), c.result) << c.in;
        EXPECT_EQ(text, c.out) << c.in;
    }
}

TEST_F(ORVNXSysUtilsStringsTest, HashAndNumbers)
{
    EXPECT_EQ(ORVNXSysUtils_GetHash(""), 1u);
    // A fixed value, so a change to the algorithm shows up here.
    EXPECT_EQ(ORVNXSysUtils_GetHash("abc"), 29401282u);
    // An empty format falls back to seven decimals.
    EXPECT_EQ(ORVNXSysUtils_DoubleToString(1.5, ""), "1.5000000");
    EXPECT_EQ(ORVNXSysUtils_DoubleToString(1.5, "%.1f"), "1.5");
    EXPECT_EQ(ORVNXSysUtils_PtrToString(nullptr), "NULL");
    // Sixteen upper-case hex digits, padded with zeros and without a 0x prefix.
    EXPECT_EQ(ORVNXSysUtils_PtrToString(reinterpret_cast<void*>(0xABCDEF)), "0000000000ABCDEF");
    EXPECT_EQ(ORVNXSysUtils_GetDate().size(), 10u);
    // The clock varies, so only the separator is checked.
    EXPECT_EQ(ORVNXSysUtils_GetTime(0)[2], '-');
    EXPECT_EQ(ORVNXSysUtils_TimedTextToString({"01:02:03", "x"}), "[01:02:03] [x]");
}

// 0xE9 is binary 11101001: its top two bits go into 0xC3, its low six into 0xA9. The last input is
// written as two literals because a hex escape would take the following "b" as another digit.
TEST_F(ORVNXSysUtilsStringsTest, Latin1AndUTF8)
{
    EXPECT_EQ(ORVNXSysUtils_ConvertToUTF8("\xE9"), "\xC3\xA9");
    EXPECT_EQ(ORVNXSysUtils_ConvertFromUTF8("\xC3\xA9"), "\xE9");
    EXPECT_EQ(ORVNXSysUtils_ErrorOccurred(), 0);
    // A truncated sequence: error line and the byte 0x70.
    EXPECT_EQ(ORVNXSysUtils_ConvertFromUTF8("a\xC3"), "a\x70");
    EXPECT_EQ(ORVNXSysUtils_ErrorOccurred(), 1);
    // Characters beyond Latin-1 become "?" and do not swallow the next character.
    EXPECT_EQ(ORVNXSysUtils_ConvertFromUTF8("\xE2\x82\xAC"
                                            "b"),
              "?b");
}

} // namespace
