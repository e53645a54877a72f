#include "base/system/OrvFilePort.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Plain ASCII is passed eight bytes at a time: what decides must still be
// seen wherever it stands, at the start of a word, across its end or in the
// tail behind the last whole word.
TEST(OrvFilePortTest, IsValidUTF8DecidesWhereverTheDecidingBytesStand)
{
    struct Case
    {
        std::string text;
        bool valid;
    };
    const Case cases[] = {
        {"", true},
        {"/work/road/L1_1.prt", true},
        {"/work/road/M\xC3\xBCller/L1_1.prt", true},
        {"1234567\xC3\xBC", true},      // a sequence across the end of a word
        {"12345678\xE2\x82\xAC", true}, // in the tail
        {"12345678\xF0\x9F\x98\x80xyz", true},
        {"\xFF"
         "2345678abc",
         false},                 // at the start of a word
        {"12345678\x80", false}, // a lone continuation in the tail
        {"1234567\xC3", false},  // cut off at the end
        {"12345678ABCDEFG\xC3"
         "A",
         false},                         // not continued
        {"12345678\xED\xA0\x80", false}, // a surrogate
        {"1234\xC0\xAF"
         "5678",
         false}, // an overlong form
    };
    for (const Case& c : cases)
        EXPECT_EQ(OrvFilePort::IsValidUTF8(c.text), c.valid) << c.text;
}
} // namespace
