/*
 * Checks the string helpers that read or write files, look at paths or log what they find. Each
 * test calls the static functions of OrvStringTools and compares the results, in three of the four
 * tests together with the lines counted in the captured log. Files and folders are made below a
 * temporary folder that belongs to the fixture, so each test starts with an empty one.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/base/strings/StringsTestFixture.h"
#include "tests/common/TempDir.h"
#include "base/strings/OrvStringTools.h"

class StringToolsFileTest : public StringsTest
{
protected:
    TempDir mDir;
};

TEST_F(StringToolsFileTest, FindInFileReturnsTheLastMatchingLine)
{
    const std::string path = mDir.Path() + "/lines.txt";
    TempDir::WriteFile(path, "one\nmark two\nthree\r\n" + std::string(5'000'000, 'x') + "\nmark five\r\nsix");
    // Filled beforehand to show that a search without a match empties the text and does not leave
    // it alone.
    std::string line = "old";
    EXPECT_EQ(OrvStringTools::FindInFile(path, "mark", &line), 5);
    EXPECT_EQ(line, "mark five");
    EXPECT_EQ(OrvStringTools::FindInFile(path, "absent", &line), 0);
    EXPECT_EQ(line, "");
    EXPECT_EQ(OrvStringTools::FindInFile(path, ""), 1);

    const std::string missing = mDir.Path() + "/missing.txt";
    EXPECT_EQ(OrvStringTools::FindInFile(missing, "x"), 0);
    EXPECT_EQ(CountLines("@@ WARNING : " + missing + " does not exist"), 1) << FileLog();
}

TEST_F(StringToolsFileTest, WriteTagsAsLines)
{
    OrvStringTools::WriteTagsAsLines("<a x=\"1\">text</a><b/>", "");
    EXPECT_EQ(CountLines("@@ INFO    : <a x=\"1\">"), 1) << FileLog();
    EXPECT_EQ(CountLines("@@ INFO    : </a>"), 1);
    EXPECT_EQ(CountLines("@@ INFO    : <b/>"), 1);
    EXPECT_EQ(CountLines("text"), 0);
    ClearLog();
    // A tag without its "<" is still written, "<a<b>" gives only the part from the last "<", and
    // text without tags gives nothing: two lines in all.
    OrvStringTools::WriteTagsAsLines("abc>", "");
    OrvStringTools::WriteTagsAsLines("<a<b>", "");
    OrvStringTools::WriteTagsAsLines("no tags", "");
    EXPECT_EQ(CountLines("@@ INFO    : abc>"), 1);
    EXPECT_EQ(CountLines("@@ INFO    : <b>"), 1);
    EXPECT_EQ(CountLines("@@ INFO"), 2);

    const std::string path = mDir.Path() + "/tags.txt";
    OrvStringTools::WriteTagsAsLines("<x><y>", path);
    // The second call replaces what the first one wrote.
    OrvStringTools::WriteTagsAsLines("<z>", path);
    EXPECT_EQ(TempDir::ReadFile(path), "<z>\n");
}

TEST_F(StringToolsFileTest, ExportifyFileNameKeepsDirectoryAndExtension)
{
    EXPECT_EQ(OrvStringTools::ExportifyFileName("C:/dir x/a b.prt"), "C:/dir x/a_b.prt");
    EXPECT_EQ(OrvStringTools::ExportifyFileName("a b"), "a_b");
    EXPECT_EQ(OrvStringTools::ExportifyFileName("name."), "name");
    EXPECT_EQ(OrvStringTools::ExportifyFileName("d/x&y.prt", "&", "+"), "d/x+y.prt");
}

TEST_F(StringToolsFileTest, ShortPathsAreThePathsThemselves)
{
    // A path without a blank passes silently even if it does not exist; the one with a blank below
    // is warned about.
    EXPECT_EQ(OrvStringTools::OrvGetShortPathName("/does/not/exist", 1), "/does/not/exist");
    EXPECT_EQ(CountLines("@@ WARNING"), 0);

    const std::string missing = mDir.Path() + "/no such";
    EXPECT_EQ(OrvStringTools::OrvGetShortPathName(missing, 1), missing);
    EXPECT_EQ(CountLines("@@ WARNING : Path name >" + missing +
                         "< does not exist, cannot convert to DOS 8.3 naming convention"),
              1)
        << FileLog();

    ClearLog();
    const std::string blankDir = mDir.Path() + "/with blank";
    std::filesystem::create_directory(blankDir);
    EXPECT_EQ(OrvStringTools::OrvGetShortPathName(blankDir, 1), blankDir);
    EXPECT_EQ(OrvStringTools::OrvGetShortPathName(mDir.Path(), 0), mDir.Path());
    // Only the folder has to exist here: the new file is not there yet, and no warning may come.
    EXPECT_EQ(OrvStringTools::OrvGetShortPathPath(blankDir + "/new file.log", 1), blankDir + "/new file.log");
    EXPECT_EQ(OrvStringTools::OrvGetShortPathPath(mDir.Path() + "/a b.log", 1), mDir.Path() + "/a b.log");
    EXPECT_EQ(CountLines("@@ WARNING"), 0) << FileLog();
}
