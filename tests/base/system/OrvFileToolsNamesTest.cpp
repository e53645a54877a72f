/*
 * Checks the file tools that search a file, write out tags line by line, and derive names and
 * paths. The outcome is judged by return values and by counting lines in the captured log, so the
 * log is cleared where a new count starts. Files are made in a temporary folder owned by the
 * fixture.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/base/strings/StringsTestFixture.h"
#include "tests/common/TempDir.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvFileTools.h"

class StringToolsFileTest : public StringsTest
{
protected:
    TempDir mDir;
};

TEST_F(StringToolsFileTest, FindInFileReturnsTheLastMatchingLine)
{
    const std::string path = mDir.Path() + "/lines.txt";
    TempDir::WriteFile(path, "one\nmark two\nthree\r\n" + std::string(5'000'000, 'x') + "\nmark five\r\nsix");
    std::string line = "old";
    EXPECT_EQ(OrvFileTools::FindInFile(path, "mark", &line), 5);
    EXPECT_EQ(line, "mark five");
    // Lines count from 1, so 0 is free to mean no match, and the output string is emptied. An
    // empty search text gives 1, not the last line, 6.
    EXPECT_EQ(OrvFileTools::FindInFile(path, "absent", &line), 0);
    EXPECT_EQ(line, "");
    EXPECT_EQ(OrvFileTools::FindInFile(path, ""), 1);

    const std::string missing = mDir.Path() + "/missing.txt";
    EXPECT_EQ(OrvFileTools::FindInFile(missing, "x"), 0);
    EXPECT_EQ(CountLines("@@ WARNING : " + missing + " does not exist"), 1) << FileLog();
}

TEST_F(StringToolsFileTest, WriteTagsAsLines)
{
    // An empty path sends the tags to the log. The text between two tags is left out.
    OrvFileTools::WriteTagsAsLines("<a x=\"1\">text</a><b/>", "");
    EXPECT_EQ(CountLines("@@ INFO    : <a x=\"1\">"), 1) << FileLog();
    EXPECT_EQ(CountLines("@@ INFO    : </a>"), 1);
    EXPECT_EQ(CountLines("@@ INFO    : <b/>"), 1);
    EXPECT_EQ(CountLines("text"), 0);
    ClearLog();
    // A closing bracket without an opening one still ends a line. A second opening bracket starts
    // the tag anew, so the a is lost. Text without brackets logs nothing, which makes 2 lines in
    // total.
    OrvFileTools::WriteTagsAsLines("abc>", "");
    OrvFileTools::WriteTagsAsLines("<a<b>", "");
    OrvFileTools::WriteTagsAsLines("no tags", "");
    EXPECT_EQ(CountLines("@@ INFO    : abc>"), 1);
    EXPECT_EQ(CountLines("@@ INFO    : <b>"), 1);
    EXPECT_EQ(CountLines("@@ INFO"), 2);

    const std::string path = mDir.Path() + "/tags.txt";
    OrvFileTools::WriteTagsAsLines("<x><y>", path);
    // A second call replaces the file instead of adding to it.
    OrvFileTools::WriteTagsAsLines("<z>", path);
    EXPECT_EQ(TempDir::ReadFile(path), "<z>\n");
}

TEST_F(StringToolsFileTest, ExportifyFileNameKeepsDirectoryAndExtension)
{
    // The change is confined to the last component, so the blank in the folder name stays. The
    // optional arguments name the text to replace and its substitute.
    EXPECT_EQ(OrvFileTools::ExportifyFileName("C:/dir x/a b.prt"), "C:/dir x/a_b.prt");
    EXPECT_EQ(OrvFileTools::ExportifyFileName("a b"), "a_b");
    EXPECT_EQ(OrvFileTools::ExportifyFileName("name."), "name");
    EXPECT_EQ(OrvFileTools::ExportifyFileName("d/x&y.prt", "&", "+"), "d/x+y.prt");
}

TEST_F(StringToolsFileTest, ShortPathsAreThePathsThemselves)
{
    EXPECT_EQ(OrvFileTools::OrvGetShortPathName("/does/not/exist", 1), "/does/not/exist");
    EXPECT_EQ(CountLines("@@ WARNING"), 0);

    // The missing path above passes without a word; this one holds a blank and is warned about.
    const std::string missing = mDir.Path() + "/no such";
    EXPECT_EQ(OrvFileTools::OrvGetShortPathName(missing, 1), missing);
    EXPECT_EQ(CountLines("@@ WARNING : Path name >" + missing +
                         "< does not exist, cannot convert to DOS 8.3 naming convention"),
              1)
        << FileLog();

    ClearLog();
    const std::string blankDir = mDir.Path() + "/with blank";
    std::filesystem::create_directory(blankDir);
    EXPECT_EQ(OrvFileTools::OrvGetShortPathName(blankDir, 1), blankDir);
    EXPECT_EQ(OrvFileTools::OrvGetShortPathName(mDir.Path(), 0), mDir.Path());
    // Here the file itself may be missing without a warning.
    EXPECT_EQ(OrvFileTools::OrvGetShortPathPath(blankDir + "/new file.log", 1), blankDir + "/new file.log");
    EXPECT_EQ(OrvFileTools::OrvGetShortPathPath(mDir.Path() + "/a b.log", 1), mDir.Path() + "/a b.log");
    EXPECT_EQ(CountLines("@@ WARNING"), 0) << FileLog();
}
