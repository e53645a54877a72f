/*
 * Checks that an OrvError built from a message alone has no detail, and that a copied one keeps
 * severity, message, detail and code.
 */
#include <gtest/gtest.h>

#include "base/strings/OrvError.h"

TEST(OrvError, CarriesMessageAndFields)
{
    OrvError thrown("reason");
    EXPECT_EQ(thrown.GetMessage(), "reason");
    EXPECT_TRUE(thrown.mDetail.empty());
    // The detail stays the raw text "Format %s"; 10 lands in mCode and is not formatted into it.
    const OrvError entry(2, "dummy", "Format %s", 10);
    const OrvError copy(entry);
    EXPECT_EQ(copy.mSeverity, 2);
    EXPECT_EQ(copy.GetMessage(), "dummy");
    EXPECT_EQ(copy.mDetail, "Format %s");
    EXPECT_EQ(copy.mCode, 10);
}
