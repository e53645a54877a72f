/*
 * Checks what a newly built OrvStyling reports and that a clone keeps its values.
 */
#include <gtest/gtest.h>

#include <memory>

#include "base/strings/OrvStyling.h"

TEST(StylingTest, ConstructionAndClone)
{
    const COLOR colour{0.25f, 0.5f, 0.75f, 1.0f};
    auto source = std::make_unique<OrvStyling>("red parts", colour);
    EXPECT_TRUE(source->HasStyling());
    EXPECT_EQ(source->GetColor(), colour);
    EXPECT_EQ(source->GetNumber(), 0);
    EXPECT_FALSE(source->IsColorSet());
    EXPECT_EQ(source->GetName(), "red parts");
    EXPECT_TRUE(source->GetSecondText().empty());
    EXPECT_FALSE(source->GetFirstFlag());
    EXPECT_TRUE(source->GetThirdFlag());

    std::unique_ptr<OrvStyling> clone(source->Clone());
    // Destroying the source first means the clone can pass only with a colour and name of its own,
    // not with references into the source.
    source.reset();
    EXPECT_EQ(clone->GetColor(), colour);
    EXPECT_EQ(clone->GetName(), "red parts");
    EXPECT_TRUE(clone->HasStyling());
}
