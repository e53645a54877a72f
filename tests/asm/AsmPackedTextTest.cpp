#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "asm/AsmPackedText.h"

namespace
{

// Lengths around the seven bytes held in place, a zero byte inside, and a
// long text.
const std::vector<std::string> kTexts = {
    "", "1", "1234567", "12345678", std::string("a\0b", 3), std::string(300, 'x'),
};

TEST(AsmPackedTextTest, KeepsCopiesAndMovesEveryLength)
{
    for (const std::string& text : kTexts)
    {
        SCOPED_TRACE(text.size());
        AsmPackedText packed;
        packed.Assign(text);
        EXPECT_EQ(packed.View(), text);
        EXPECT_EQ(packed.Str(), text);
        EXPECT_EQ(packed.Empty(), text.empty());

        AsmPackedText copy(packed);
        AsmPackedText assigned;
        assigned.Assign("something longer than seven");
        assigned = packed;
        packed.Assign("other");
        EXPECT_EQ(copy.View(), text);
        EXPECT_EQ(assigned.View(), text);

        AsmPackedText moved(std::move(copy));
        EXPECT_EQ(moved.View(), text);
        EXPECT_TRUE(copy.Empty());
        assigned = std::move(moved);
        EXPECT_EQ(assigned.View(), text);
    }
}

// A text set from its own view, or assigned to itself, stays as it was.
TEST(AsmPackedTextTest, SelfAssignmentKeepsTheText)
{
    for (const std::string& text : kTexts)
    {
        SCOPED_TRACE(text.size());
        AsmPackedText packed;
        packed.Assign(text);
        packed.Assign(packed.View());
        EXPECT_EQ(packed.View(), text);
        AsmPackedText& same = packed;
        packed = same;
        packed = std::move(same);
        EXPECT_EQ(packed.View(), text);
    }
}

} // namespace
