/*
 * Runs the path class's built-in self test once and judges it by its log: 32 lines must report OK,
 * four of them are pinned by number and name, and no warning line may appear.
 */
#include <gtest/gtest.h>

#include "base/strings/OrvStringTools.h"
#include "formats/xml/OrvPath.h"
#include "tests/base/strings/StringsTestFixture.h"

namespace
{

class StringToolsTest : public StringsTest
{
};

TEST_F(StringToolsTest, SelfTestPassesAllCases)
{
    OrvPath::SelfTest();
    EXPECT_EQ(CountLines(" OK : "), 32) << FileLog();
    EXPECT_EQ(CountLines("@@ INFO    : Test   #1 OK : OrvReplaceTestSingle"), 1);
    EXPECT_EQ(CountLines("@@ INFO    : Test  #10 OK : OrvReplaceTestSingle"), 1);
    EXPECT_EQ(CountLines("@@ INFO    : Test  #14 OK : OrvMatchTestSingle"), 1);
    EXPECT_EQ(CountLines("@@ INFO    : Test  #32 OK : OrvMatchPathSingle"), 1);
    EXPECT_EQ(CountLines("@@ WARNING"), 0) << FileLog();
}

} // namespace
