#include <gtest/gtest.h>

#include <string>

#include "qln/OrvQLNAttrSlots.h"

namespace
{

// The count sizes every scanned entity: a quote or a "Class=" missed at the
// edge of a sixteen-byte block, in the tail or past the lanes' limit of 255
// blocks would leave the entity short of records or holding too many.
TEST(OrvQLNAttrSlotsTest, CountsAsAPlainWalkDoes)
{
    // A long run of attributes: more than 255 blocks of quotes.
    std::string many;
    for (int i = 0; i < 400; ++i)
        many += " A" + std::to_string(i) + "=\"v\"";
    struct Case
    {
        std::string text;
        size_t quotes;
        bool classNamed;
    };
    const Case cases[] = {
        {"", 0, false},
        {" x-id=\"ID1\" />", 2, false},
        {" x-id=\"ID1\" Class=\"a\" />", 4, true},
        // " Class=" across the first block's edge, and wholly in the tail.
        {" x-id=\"ID100000\" Class=\"j0PrtMst\" />", 4, true},
        {" x-id=\"I\" Class=\"j\" />", 4, true},
        {"0123456789abcde Class=\"x\"", 2, true},
        {"0123456789abcdef Class=", 0, true},
        // Not followed by "=", cut off at the end, or without a blank before it.
        {" x-id=\"ID1\" Classes=\"a\" Class", 4, false},
        {" x-id=\"ID1\"Class=\"a\" />", 4, false},
        // Within a value it counts as well: the walk does not tell values apart.
        {" Notedata=\"a Class=b\" />", 2, true},
        {many, 800, false},
        {many + " Class=\"c\" />", 802, true},
    };
    for (const Case& c : cases)
    {
        const OrvQLNAttrSlots slots = OrvQLNAttrSlots::Count(c.text.data(), c.text.data() + c.text.size());
        EXPECT_EQ(slots.quotes, c.quotes) << c.text;
        EXPECT_EQ(slots.classNamed, c.classNamed) << c.text;
        // The same from every later start: each block edge falls elsewhere.
        for (size_t from = 1; from < std::min<size_t>(c.text.size(), 17); ++from)
        {
            const std::string rest = c.text.substr(from);
            size_t quotes = 0;
            for (const char ch : rest)
                quotes += ch == '"' ? 1 : 0;
            const OrvQLNAttrSlots later = OrvQLNAttrSlots::Count(c.text.data() + from, c.text.data() + c.text.size());
            EXPECT_EQ(later.quotes, quotes) << c.text << " from " << from;
            EXPECT_EQ(later.classNamed, rest.find(" Class=") != std::string::npos) << c.text << " from " << from;
        }
    }
}

} // namespace
