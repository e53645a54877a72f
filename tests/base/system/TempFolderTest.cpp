// A test that cannot make its temporary folder must not go on with an empty
// name: "<empty>/work" is the root's work folder, which its clean-up removes.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/common/TempDir.h"

TEST(TempFolderDeathTest, AFolderThatCannotBeMadeStopsTheTest)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            ::setenv("TMPDIR", "/nonexistent-folder-of-no-test", 1);
            TempDir tmp;
            std::remove((tmp / "work").c_str());
        },
        "cannot make a temporary folder");
}
