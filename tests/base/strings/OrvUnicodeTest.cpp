/*
 * Checks conversion between UTF-8, UTF-16 and UTF-32 on two levels: converters that work on
 * pointers and report a result, and string wrappers that answer a failure with an empty text. The
 * helpers Utf8To16, Utf16To8 and ConvertUnits run a converter on a target of chosen size and turn
 * the moved pointers back into an output and a consumed count. The later tests cover legality
 * checks, escape decoding, character names and the dumps written to the captured log.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "StringsTestFixture.h"
#include "base/strings/OrvUnicode.h"

using Bytes = std::vector<unsigned char>;
using UTF8 = OrvUnicode::UTF8;

namespace
{
// Both pointers are moved by the converter: the output is what lies between the buffer start and
// target, and consumed is the distance source has travelled. After a refusal that distance tells
// where the offending character starts.
ORV_UTF_RESULT Utf8To16(const Bytes& input, std::u16string& output, size_t room, size_t* consumed = nullptr,
                        ORV_UTF_FLAGS flags = ORV_UTF_FLAGS::STRICT)
{
    // One unit more than room, so the buffer has real storage even for room 0. The converter is
    // still told that the target ends at room.
    std::vector<char16_t> buffer(room + 1);
    const UTF8* source = input.data();
    char16_t* target = buffer.data();
    ORV_UTF_RESULT result =
        OrvUnicode::ConvertUTF8ToUTF16(&source, input.data() + input.size(), &target, buffer.data() + room, flags);
    output.assign(buffer.data(), target);
    if (consumed != nullptr)
        *consumed = static_cast<size_t>(source - input.data());
    return result;
}

// The same scheme in the other direction. The flags have no default, as strict and lenient differ
// for lone surrogates: 0xDE00 is refused by the one and written as three bytes by the other.
ORV_UTF_RESULT Utf16To8(const std::u16string& input, Bytes& output, size_t room, ORV_UTF_FLAGS flags,
                        size_t* consumed = nullptr)
{
    std::vector<UTF8> buffer(room + 1);
    const char16_t* source = input.data();
    UTF8* target = buffer.data();
    ORV_UTF_RESULT result =
        OrvUnicode::ConvertUTF16ToUTF8(&source, input.data() + input.size(), &target, buffer.data() + room, flags);
    output.assign(buffer.data(), target);
    if (consumed != nullptr)
        *consumed = static_cast<size_t>(source - input.data());
    return result;
}

std::string Text(const Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}
} // namespace

class UnicodeTest : public StringsTest
{
};

TEST_F(UnicodeTest, WellFormedRoundTripsThroughAllThreeForms)
{
    struct Case
    {
        Bytes utf8;
        std::u16string utf16;
        std::u32string utf32;
    };
    // The rows cover UTF-8 lengths from one to four bytes, the highest code point, and U+FFFD,
    // which must pass as ordinary text although converters also write it as a replacement. For the
    // surrogate pair, 0x1F600 - 0x10000 = 0xF600; its upper ten bits 0x3D give 0xD83D and its
    // lower ten bits 0x200 give 0xDE00.
    const Case cases[] = {
        {{'A'}, u"A", U"A"},
        {{0xC3, 0xA4}, u"\u00E4", U"\u00E4"},
        {{0xE2, 0x82, 0xAC}, u"\u20AC", U"\u20AC"},
        {{0xF0, 0x9F, 0x98, 0x80}, std::u16string{0xD83D, 0xDE00}, U"\U0001F600"},
        {{0xF4, 0x8F, 0xBF, 0xBF}, std::u16string{0xDBFF, 0xDFFF}, U"\U0010FFFF"},
        {{0xEF, 0xBF, 0xBD}, u"\uFFFD", U"\uFFFD"},
    };
    for (const Case& c : cases)
    {
        const std::string utf8 = Text(c.utf8);
        EXPECT_EQ(OrvUnicode::UTF8ToUTF16(utf8), c.utf16);
        EXPECT_EQ(OrvUnicode::UTF16ToUTF8(c.utf16), utf8);
        EXPECT_EQ(OrvUnicode::UTF8ToUTF32(utf8), c.utf32);
        EXPECT_EQ(OrvUnicode::UTF32ToUTF16(c.utf32), c.utf16);
        EXPECT_EQ(OrvStringTools::UTF8ToWide(utf8), c.utf16);
        EXPECT_EQ(OrvStringTools::WideToUTF8(c.utf16), utf8);

        const char32_t* source32 = c.utf32.data();
        UTF8 bytes[8] = {};
        UTF8* target = bytes;
        // The end pointer is worked out before the converter runs, so it is still based on the
        // unmoved source32.
        EXPECT_EQ(OrvUnicode::ConvertUTF32ToUTF8(&source32, source32 + c.utf32.size(), &target, bytes + 8,
                                                 ORV_UTF_FLAGS::STRICT),
                  ORV_UTF_RESULT::OK);
        // The converter leaves target just behind the last byte written, so the text is the range
        // from bytes to target.
        EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), reinterpret_cast<char*>(target)), utf8);

        const char16_t* source16 = c.utf16.data();
        char32_t units[4] = {};
        char32_t* target32 = units;
        EXPECT_EQ(OrvUnicode::ConvertUTF16ToUTF32(&source16, source16 + c.utf16.size(), &target32, units + 4,
                                                  ORV_UTF_FLAGS::STRICT),
                  ORV_UTF_RESULT::OK);
        EXPECT_EQ(std::u32string(units, target32), c.utf32);
    }
}

TEST_F(UnicodeTest, IllFormedUtf8)
{
    struct Case
    {
        Bytes input;
        ORV_UTF_RESULT expected;
    };
    // SOURCE_EXHAUSTED means the lead byte announces more bytes than are left; SOURCE_ILLEGAL
    // means enough bytes are there but they form no valid character. The overlong E0 9F 80 would
    // decode to 0x7C0, which fits two bytes; ED A0 80 would be 0xD800 and F4 90 80 80 would be
    // 0x110000. The byte 0xFF is illegal with five bytes behind it but exhausted with two, because
    // the length is looked at first.
    const Case cases[] = {
        {{0xC0, 0x80}, ORV_UTF_RESULT::SOURCE_ILLEGAL},             // overlong
        {{0xC1, 0xBF}, ORV_UTF_RESULT::SOURCE_ILLEGAL},             // overlong
        {{0xE0, 0x9F, 0x80}, ORV_UTF_RESULT::SOURCE_ILLEGAL},       // overlong
        {{0xED, 0xA0, 0x80}, ORV_UTF_RESULT::SOURCE_ILLEGAL},       // surrogate
        {{0xED, 0x41, 0x80}, ORV_UTF_RESULT::SOURCE_ILLEGAL},       // second byte no continuation
        {{0xF4, 0x90, 0x80, 0x80}, ORV_UTF_RESULT::SOURCE_ILLEGAL}, // above U+10FFFF
        {{0xF5, 0x80, 0x80, 0x80}, ORV_UTF_RESULT::SOURCE_ILLEGAL},
        {{0x80}, ORV_UTF_RESULT::SOURCE_ILLEGAL},           // lone continuation byte
        {{0xE4, 'x', 'y'}, ORV_UTF_RESULT::SOURCE_ILLEGAL}, // Latin-1 byte in text
        {{0xFF, 1, 2, 3, 4, 5}, ORV_UTF_RESULT::SOURCE_ILLEGAL},
        {{0xE2, 0x82}, ORV_UTF_RESULT::SOURCE_EXHAUSTED}, // truncated
        {{0xC3}, ORV_UTF_RESULT::SOURCE_EXHAUSTED},       // lone lead byte
        {{0xFF, 1, 2}, ORV_UTF_RESULT::SOURCE_EXHAUSTED}, // length test first
    };
    for (const Case& c : cases)
    {
        std::u16string output;
        // A start value that no row can produce, so the zero below must have come from the
        // conversion.
        size_t consumed = 99;
        EXPECT_EQ(Utf8To16(c.input, output, 16, &consumed), c.expected) << Text(c.input);
        EXPECT_EQ(consumed, 0u);
        // The wrappers give an empty text, never a partial one.
        const std::string withPrefix = "ok" + Text(c.input);
        EXPECT_TRUE(OrvUnicode::UTF8ToUTF16(withPrefix).empty());
        EXPECT_TRUE(OrvUnicode::UTF8ToUTF32(withPrefix).empty());
        EXPECT_TRUE(OrvStringTools::UTF8ToWide(withPrefix).empty());
    }
}

TEST_F(UnicodeTest, UnpairedSurrogatesInUtf16)
{
    Bytes output;
    size_t consumed = 99;
    // A high surrogate at the end counts as cut off, since its low half could still follow. Only
    // the 'a' before it is consumed.
    EXPECT_EQ(Utf16To8(std::u16string{u'a', 0xD83D}, output, 16, ORV_UTF_FLAGS::STRICT, &consumed),
              ORV_UTF_RESULT::SOURCE_EXHAUSTED);
    EXPECT_EQ(consumed, 1u);
    // A low surrogate with no high one before it cannot be completed by more input, so it is
    // illegal rather than exhausted.
    EXPECT_EQ(Utf16To8(std::u16string{0xDE00}, output, 16, ORV_UTF_FLAGS::STRICT), ORV_UTF_RESULT::SOURCE_ILLEGAL);
    EXPECT_EQ(Utf16To8(std::u16string{0xDE00}, output, 16, ORV_UTF_FLAGS::LENIENT), ORV_UTF_RESULT::OK);
    // 0xDE00 in the three-byte form: the top four bits 0xD give 0xED, the middle six 0x38 give
    // 0xB8, and the last six are zero and give 0x80.
    EXPECT_EQ(output, Bytes({0xED, 0xB8, 0x80}));
    // Here the unit after the high surrogate is present and is not a low one, so the answer is
    // illegal, not exhausted.
    EXPECT_EQ(Utf16To8(std::u16string{0xD83D, u'x'}, output, 16, ORV_UTF_FLAGS::STRICT),
              ORV_UTF_RESULT::SOURCE_ILLEGAL);

    // The wrappers do not tell the two failures apart: the lone low half and the cut-off high half
    // both give an empty text.
    EXPECT_TRUE(OrvUnicode::UTF16ToUTF8(std::u16string{u'a', 0xDE00}).empty());
    EXPECT_TRUE(OrvUnicode::UTF16ToUTF8(std::u16string{u'a', 0xD800}).empty());
    EXPECT_TRUE(OrvStringTools::WideToUTF8(std::u16string{0xD800, u'b'}).empty());
}

TEST_F(UnicodeTest, Utf32OutOfRange)
{
    EXPECT_EQ(OrvUnicode::UTF32ToUTF16(U"\U0001F600"), (std::u16string{0xD83D, 0xDE00}));
    EXPECT_TRUE(OrvUnicode::UTF32ToUTF16(std::u32string{0x110000}).empty());
    EXPECT_TRUE(OrvUnicode::UTF32ToUTF16(std::u32string{0xD800}).empty());

    const std::u32string tooLarge = {U'a', 0x110000, U'b'};
    const char32_t* source = tooLarge.data();
    UTF8 bytes[16] = {};
    UTF8* target = bytes;
    // For this pair of forms SOURCE_ILLEGAL does not mean that the conversion stopped. The output
    // is complete, and the result only records that a value was replaced.
    EXPECT_EQ(OrvUnicode::ConvertUTF32ToUTF8(&source, source + 3, &target, bytes + 16, ORV_UTF_FLAGS::STRICT),
              ORV_UTF_RESULT::SOURCE_ILLEGAL);
    // Written as U+FFFD, and the conversion goes on.
    EXPECT_EQ(Bytes(bytes, target), Bytes({'a', 0xEF, 0xBF, 0xBD, 'b'}));

    const std::u32string lenient = {0xD800, 0x110000};
    source = lenient.data();
    char16_t units[4] = {};
    char16_t* unitTarget = units;
    // Towards UTF-16, lenient mode replaces a surrogate as well as a value that is too large, and
    // still reports OK. Towards UTF-8 it writes the surrogate as it is.
    EXPECT_EQ(OrvUnicode::ConvertUTF32ToUTF16(&source, source + 2, &unitTarget, units + 4, ORV_UTF_FLAGS::LENIENT),
              ORV_UTF_RESULT::OK);
    EXPECT_EQ(std::u16string(units, unitTarget), (std::u16string{0xFFFD, 0xFFFD}));
}

TEST_F(UnicodeTest, TargetExhaustedLeavesTheCharacterUnconsumed)
{
    Bytes output;
    size_t consumed = 0;
    // Each euro sign takes three bytes, so a room of 3 holds exactly one. The second stays
    // unconsumed, and a caller could go on from there with a fresh target.
    EXPECT_EQ(Utf16To8(u"\u20AC\u20AC", output, 3, ORV_UTF_FLAGS::STRICT, &consumed), ORV_UTF_RESULT::TARGET_EXHAUSTED);
    EXPECT_EQ(consumed, 1u);
    EXPECT_EQ(output.size(), 3u);

    std::u16string wide;
    // The character needs two UTF-16 units. With room for one, not even the first half of the pair
    // is written.
    EXPECT_EQ(Utf8To16({0xF0, 0x9F, 0x98, 0x80}, wide, 1, &consumed), ORV_UTF_RESULT::TARGET_EXHAUSTED);
    EXPECT_EQ(consumed, 0u);
    EXPECT_TRUE(wide.empty());
}

namespace
{
// Runs one buffer conversion over code units given as plain numbers; the
// output comes back as numbers too, with how much of the source was used.
template <typename Source, typename Target,
          ORV_UTF_RESULT (*Convert)(const Source**, const Source*, Target**, Target*, ORV_UTF_FLAGS)>
ORV_UTF_RESULT ConvertUnits(const std::vector<char32_t>& input, size_t room, ORV_UTF_FLAGS flags,
                            std::vector<char32_t>& output, size_t& consumed)
{
    // The numbers are narrowed to Source, so a row must stay below 0x100 for UTF-8 input and below
    // 0x10000 for UTF-16 input.
    std::vector<Source> source(input.begin(), input.end());
    std::vector<Target> buffer(room + 1);
    const Source* from = source.data();
    Target* to = buffer.data();
    ORV_UTF_RESULT result = Convert(&from, source.data() + source.size(), &to, buffer.data() + room, flags);
    output.assign(buffer.data(), to);
    consumed = static_cast<size_t>(from - source.data());
    return result;
}
} // namespace

// Each pair of forms keeps its own answer for surrogates, values beyond
// Unicode and a full target, though all share one conversion loop.
TEST_F(UnicodeTest, EachPairKeepsItsRulesForSurrogatesAndLargeValues)
{
    using Run =
        ORV_UTF_RESULT (*)(const std::vector<char32_t>&, size_t, ORV_UTF_FLAGS, std::vector<char32_t>&, size_t&);
    // The converter is a template argument, so all four instances share one signature and fit into
    // the same column of the table.
    const Run utf32To8 = ConvertUnits<char32_t, UTF8, OrvUnicode::ConvertUTF32ToUTF8>;
    const Run utf32To16 = ConvertUnits<char32_t, char16_t, OrvUnicode::ConvertUTF32ToUTF16>;
    const Run utf16To32 = ConvertUnits<char16_t, char32_t, OrvUnicode::ConvertUTF16ToUTF32>;
    const Run utf8To32 = ConvertUnits<UTF8, char32_t, OrvUnicode::ConvertUTF8ToUTF32>;
    constexpr auto STRICT = ORV_UTF_FLAGS::STRICT;
    constexpr auto LENIENT = ORV_UTF_FLAGS::LENIENT;
    struct Case
    {
        const char* what;
        Run run;
        std::vector<char32_t> input;
        size_t room;
        ORV_UTF_FLAGS flags;
        ORV_UTF_RESULT result;
        size_t consumed;
        std::vector<char32_t> output;
    };
    // The order of the checks shows in the rows with little room. A strict 0xD800 with room 0 is
    // illegal towards UTF-8, where the surrogate is judged first, but exhausts the target towards
    // UTF-16, where room is judged first. 0x110000 with room 2 also exhausts the target, since its
    // replacement needs three bytes. A high surrogate at the end of the input is exhausted even in
    // lenient mode, while one followed by an ordinary unit is passed on.
    const Case cases[] = {
        {"32->8 strict surrogate", utf32To8, {'a', 0xD800}, 8, STRICT, ORV_UTF_RESULT::SOURCE_ILLEGAL, 1, {'a'}},
        {"32->8 lenient surrogate as is", utf32To8, {0xD800}, 8, LENIENT, ORV_UTF_RESULT::OK, 1, {0xED, 0xA0, 0x80}},
        {"32->8 surrogate judged before room", utf32To8, {0xD800}, 0, STRICT, ORV_UTF_RESULT::SOURCE_ILLEGAL, 0, {}},
        {"32->8 lenient too large goes on",
         utf32To8,
         {0x110000, 'b'},
         8,
         LENIENT,
         ORV_UTF_RESULT::SOURCE_ILLEGAL,
         2,
         {0xEF, 0xBF, 0xBD, 'b'}},
        {"32->8 too large without room", utf32To8, {0x110000}, 2, STRICT, ORV_UTF_RESULT::TARGET_EXHAUSTED, 0, {}},
        {"32->16 room judged before surrogate",
         utf32To16,
         {0xD800},
         0,
         STRICT,
         ORV_UTF_RESULT::TARGET_EXHAUSTED,
         0,
         {}},
        {"32->16 strict too large", utf32To16, {'a', 0x110000}, 8, STRICT, ORV_UTF_RESULT::SOURCE_ILLEGAL, 1, {'a'}},
        {"32->16 pair needs two units", utf32To16, {0x1F600}, 1, STRICT, ORV_UTF_RESULT::TARGET_EXHAUSTED, 0, {}},
        {"16->32 strict lone low", utf16To32, {'a', 0xDC00}, 8, STRICT, ORV_UTF_RESULT::SOURCE_ILLEGAL, 1, {'a'}},
        {"16->32 lenient lone low as is", utf16To32, {0xDC00, 'b'}, 8, LENIENT, ORV_UTF_RESULT::OK, 2, {0xDC00, 'b'}},
        {"16->32 lenient lone high as is", utf16To32, {0xD800, 'b'}, 8, LENIENT, ORV_UTF_RESULT::OK, 2, {0xD800, 'b'}},
        {"16->32 high at the end", utf16To32, {0xD800}, 8, LENIENT, ORV_UTF_RESULT::SOURCE_EXHAUSTED, 0, {}},
        {"16->32 pair", utf16To32, {0xD83D, 0xDE00}, 1, STRICT, ORV_UTF_RESULT::OK, 2, {0x1F600}},
        {"8->32 cut off after a character",
         utf8To32,
         {'a', 0xE2, 0x82},
         8,
         LENIENT,
         ORV_UTF_RESULT::SOURCE_EXHAUSTED,
         1,
         {'a'}},
        {"8->32 no room", utf8To32, {'a', 'b'}, 1, STRICT, ORV_UTF_RESULT::TARGET_EXHAUSTED, 1, {'a'}},
    };
    for (const Case& c : cases)
    {
        std::vector<char32_t> output;
        size_t consumed = 99;
        EXPECT_EQ(c.run(c.input, c.room, c.flags, output, consumed), c.result) << c.what;
        EXPECT_EQ(consumed, c.consumed) << c.what;
        EXPECT_EQ(output, c.output) << c.what;
    }
}

TEST_F(UnicodeTest, LegalityTests)
{
    // Only the first character is judged, so the bad byte behind "abc" does not matter.
    EXPECT_TRUE(OrvUnicode::StartsWithLegalUTF8("abc\xFF"));
    // The literal is split because a hex escape takes in every hex digit that follows, and the 'a'
    // would become part of it.
    EXPECT_FALSE(OrvUnicode::StartsWithLegalUTF8("\xFF"
                                                 "a"));
    EXPECT_TRUE(OrvUnicode::StartsWithLegalUTF8(""));
    const UTF8 euro[] = {0xE2, 0x82, 0xAC};
    EXPECT_TRUE(OrvUnicode::IsLegalUTF8Sequence(euro, euro + 3));
    // The end pointer cuts the character after two of its three bytes, and an incomplete sequence
    // is not legal.
    EXPECT_FALSE(OrvUnicode::IsLegalUTF8Sequence(euro, euro + 2));
    // No UTF-8 character is longer than four bytes, so a length of 5 is refused.
    EXPECT_FALSE(OrvUnicode::IsLegalUTF8(euro, 5));
}

TEST_F(UnicodeTest, DecodeEscapes)
{
    struct Case
    {
        std::string input;
        std::u16string expected;
    };
    // An escape that is not well formed stays in the text as it is: a capital X, no digits, no
    // semicolon, or a bad hex digit. A doubled backslash does not protect what follows; the first
    // stays and the second starts the escape, which gives \A. 4294967296 is 2 to the 32nd, and it
    // is left as text instead of wrapping round to 0.
    const Case cases[] = {
        {"a&#x2300;b", u"a\u2300b"},
        {"&#8960;", u"\u2300"},
        {"&#X2300;", u"&#X2300;"},
        {"&#x;", u"&#x;"},
        {"&#x2300", u"&#x2300"},
        {"\\u00C4", u"\u00C4"},
        {"\\u00c4", u"\u00C4"},
        {"\\U0001F600", std::u16string{0xD83D, 0xDE00}},
        {"\\u00Cx", u"\\u00Cx"},
        {"\\\\u0041", u"\\A"},
        {"&#4294967296;", u"&#4294967296;"},
        {"\xC3\xA4&#228;", u"\u00E4\u00E4"},
        {"", u""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OrvUnicode::DecodeEscapes(c.input), c.expected) << c.input;
    // Values UTF-16 cannot carry empty the whole result, as does ill-formed input.
    EXPECT_TRUE(OrvUnicode::DecodeEscapes("a\\uD800b").empty());
    // 1114112 is 0x110000, one past the last code point. It fits 32 bits, so it is decoded as a
    // number and fails only in UTF-16, unlike 4294967296 above.
    EXPECT_TRUE(OrvUnicode::DecodeEscapes("a&#1114112;").empty());
    EXPECT_TRUE(OrvUnicode::DecodeEscapes("a\xE4").empty());
    EXPECT_EQ(OrvUnicode::DecodeEscapes(std::u16string(u"x&#65;")), u"xA");
}

TEST_F(UnicodeTest, NamesHexAndDigits)
{
    EXPECT_EQ(OrvUnicode::GetCharName(0x41), "UNKNOWN");
    EXPECT_EQ(OrvUnicode::GetCharName(0x2330), "TOTAL-RUNOUT");
    EXPECT_EQ(OrvUnicode::GetCharName(0xF055), "nU STATISTICAL TOLERANCE");
    EXPECT_EQ(OrvUnicode::ToHex(0x2300), "2300");
    // Hex text has no leading zeros and no prefix, and its letters are capitals.
    EXPECT_EQ(OrvUnicode::ToHex(0x0A), "A");
    EXPECT_EQ(OrvUnicode::HexDigitValue(U'f'), 15);
    EXPECT_EQ(OrvUnicode::HexDigitValue(U'F'), 15);
    // A character that is no hex digit gives 0, the same as '0', so a caller has to test the
    // character before relying on the value.
    EXPECT_EQ(OrvUnicode::HexDigitValue(U'g'), 0);
    EXPECT_EQ(OrvUnicode::DecDigitValue(U'7'), 7);
    EXPECT_FALSE(OrvUnicode::IsDecDigit(U'a'));
}

TEST_F(UnicodeTest, Dumps)
{
    OrvUnicode::DumpWide(u"A\u2300");
    OrvUnicode::DumpBytes("A\xE4");
    EXPECT_EQ(CountLines("[0] = >65< = >0x41< , name = UNKNOWN"), 1) << FileLog();
    EXPECT_EQ(CountLines("[1] = >8960< = >0x2300< , name = DIAMETER"), 1);
    EXPECT_EQ(CountLines("[1] = char >\xE4< = hex >0xE4<"), 1) << FileLog();
    // "A\xE4" has two bytes, at 0 and 1; the dump closes with an entry for the terminator at index
    // 2.
    EXPECT_EQ(CountLines("[2] = >NULL<"), 1);
}
