#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "nxwrapper/ORVNXPackedText.h"

namespace
{

// Lengths around the seven bytes held in place, a zero byte inside, and a
// long text.
const std::vector<std::string> kTexts = {
    "", "1", "1234567", "12345678", std::string("a\0b", 3), std::string(300, 'x'),
};

TEST(ORVNXPackedTextTest, KeepsCopiesAndMovesEveryLength)
{
    for (const std::string& text : kTexts)
    {
        SCOPED_TRACE(text.size());
        ORVNXPackedText packed;
        packed.Assign(text);
        EXPECT_EQ(packed.View(), text);
        EXPECT_EQ(packed.Str(), text);
        EXPECT_EQ(packed.Empty(), text.empty());

        ORVNXPackedText copy(packed);
        ORVNXPackedText assigned;
        assigned.Assign("something longer than seven");
        assigned = packed;
        packed.Assign("other");
        EXPECT_EQ(copy.View(), text);
        EXPECT_EQ(assigned.View(), text);

        ORVNXPackedText moved(std::move(copy));
        EXPECT_EQ(moved.View(), text);
        EXPECT_TRUE(copy.Empty());
        assigned = std::move(moved);
        EXPECT_EQ(assigned.View(), text);
    }
}

// A text set from its own view, or assigned to itself, stays as it was.
TEST(ORVNXPackedTextTest, SelfAssignmentKeepsTheText)
{
    for (const std::string& text : kTexts)
    {
        SCOPED_TRACE(text.size());
        ORVNXPackedText packed;
        packed.Assign(text);
        packed.Assign(packed.View());
        EXPECT_EQ(packed.View(), text);
        ORVNXPackedText& same = packed;
        packed = same;
        packed = std::move(same);
        EXPECT_EQ(packed.View(), text);
    }
}

// A holder's marks are words packing never makes, and they read as no text.
TEST(ORVNXPackedTextTest, PackedWordsAreNeverMarks)
{
    for (std::uintptr_t mark = 0; mark < ORVNXPackedText::kMarks; mark += 2)
    {
        EXPECT_TRUE(ORVNXPackedText::Unpack(mark).empty());
        ORVNXPackedText::Free(mark);
    }
    for (const std::string& text : kTexts)
    {
        SCOPED_TRACE(text.size());
        const std::uintptr_t word = ORVNXPackedText::Pack(text);
        EXPECT_FALSE(word < ORVNXPackedText::kMarks && (word & 1) == 0);
        EXPECT_EQ(ORVNXPackedText::Unpack(word), text);
        ORVNXPackedText::Free(word);
    }
}

} // namespace
