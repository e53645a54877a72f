/*
 * Checks how severe warnings travel from a child run to its parent through a text file of one-line
 * records. A record is a keyword and fields, each ended by a separator, with special characters
 * escaped so that splitting restores them. Child and parent play out in one process here: the
 * child warns and finishes, the state is reset, and the parent then reads the same path. Further
 * cases cover an absent file, malformed lines and an unreadable path.
 */
#include <filesystem>

#include "LogTestFixture.h"

#include "base/log/OrvSubProcInfoFile.h"
#include "tests/support/OrvLogTestState.h"

TEST(OrvSubProcInfoFile, RecordLayoutAndEscaping)
{
    EXPECT_EQ(OrvSubProcInfoFile::FormatRecord("<ERROR         >", {"[10:42:07]", "SP3", "text", ""}),
              "<ERROR         >|%|[10:42:07]|%|SP3|%|text|%||%|");
    // The literal %0A must come back as three characters, not as a line break, so the escaping has
    // to cover the percent sign too.
    const std::string tricky = "a|%|b\nc\r\n100% %0A";
    const std::string line = OrvSubProcInfoFile::FormatRecord("<DT        INFO>", {tricky, "x"});
    EXPECT_EQ(line.find('\n'), std::string::npos);
    const std::vector<std::string> pieces = OrvSubProcInfoFile::SplitRecord(line);
    // Two fields give four pieces: the keyword, both fields, and an empty piece after the closing
    // separator.
    ASSERT_EQ(pieces.size(), 4u);
    EXPECT_EQ(pieces[0], "<DT        INFO>");
    EXPECT_EQ(pieces[1], tricky);
    EXPECT_EQ(pieces[2], "x");
    EXPECT_EQ(pieces[3], "");
}

// A child ends with severe warnings whose texts hold separators and line
// breaks; the parent takes them over unchanged, once.
TEST_F(LogTest, ChildRecordsReachTheParentUnchanged)
{
    const std::string path = TempDir() + "/subproc.info";
    {
        // Lines with other keywords share the file; the parent's count of three below shows that
        // neither is taken as a severe warning.
        std::ofstream other(path);
        other << "<INSTANCES INFO>|%|a|%|b|%|\n<DT        INFO>|%|c|%|\n";
    }
    // The child.
    mOptions->Set("QuorelSubProcLevel", "1");
    mOptions->Set("QuorelConsoleLogPrefix", "SP3");
    mOptions->Set("QuorelLogSubProcInfoFile", path);
    OrvQuorel::PrintSevereWarning("part >x|%|y.prt< failed", "first line\n@@           second line");
    OrvQuorel::PrintSevereWarning("no detail");
    OrvQuorel::PrintFinalMessage();
    // Copied by value, since the reset below comes before the time stamp comparison at the end.
    const auto childRecords = OrvQuorel::GetSevereWarnings();
    ASSERT_EQ(childRecords.size(), 2u);
    const std::string content = ReadFile(path);
    EXPECT_NE(content.find("|%|SP3|%|no detail|%||%|\n"), std::string::npos);

    // The parent.
    OrvLogTestState::ResetQuorel();
    // Drops the child's prefix, so the SP3 found later can only come from the file.
    mOptions->Clear();
    mOptions->Set("QuorelConsoleLogDelta", "0");
    mOptions->Set("QuorelLogSubProcInfoFile", path);
    OrvQuorel::PrintSevereWarning("parent's own");
    OrvQuorel::GetErrorInfoFromFile();
    OrvQuorel::GetErrorInfoFromFile(); // a second reading adds nothing
    const auto& parent = OrvQuorel::GetSevereWarnings();
    ASSERT_EQ(parent.size(), 3u);
    std::vector<OrvSevereWarning> taken;
    for (const auto& [key, record] : parent)
        taken.push_back(record);
    EXPECT_EQ(taken[0].mText, "parent's own");
    // Taken in the order of their lines' text.
    EXPECT_EQ(taken[1].mText, "no detail");
    EXPECT_EQ(taken[1].mDetail, "");
    EXPECT_EQ(taken[2].mText, "part >x|%|y.prt< failed");
    EXPECT_EQ(taken[2].mDetail, "first line\n@@           second line");
    EXPECT_EQ(taken[2].mConsolePrefix, "SP3");
    EXPECT_EQ(taken[2].mTimeStamp, childRecords.begin()->second.mTimeStamp);
    EXPECT_EQ(OrvQuorel::GetStatus(), 1);
}

TEST_F(LogTest, ParentSkipsEmptyAndReportsBrokenRecords)
{
    const std::string path = TempDir() + "/subproc.info";
    mOptions->Set("QuorelLogSubProcInfoFile", path);
    mOptions->Set("QuorelVerbosity", "Trace");
    OrvQuorel::GetErrorInfoFromFile();
    EXPECT_NE(mFile.str().find("Will not pick up subproc ERROR info, no " + path), std::string::npos);
    {
        std::ofstream out(path);
        out << "<ERROR         >|%|[1]|%|P|%||%|d|%|\n"; // empty text: not taken
        // Splits into three pieces only: keyword, [2] and short.
        out << "<ERROR         >|%|[2]|%|short\n";       // too short
    }
    Clear();
    OrvQuorel::GetErrorInfoFromFile();
    EXPECT_NE(mFile.str().find("Picking up ERROR info from the file " + path), std::string::npos);
    const std::string broken = "<ERROR         >|%|[2]|%|short";
    EXPECT_NE(mConsole.str().find("@@ WARNING!: Invalid too short token line >" + broken + "<\n"), std::string::npos);
    EXPECT_NE(
        mConsole.str().find("@@ WARNING!: Cannot parse ERROR information from line\n@@           >" + broken + "<\n"),
        std::string::npos);
    EXPECT_EQ(OrvQuorel::GetSevereWarnings().size(), 2u); // only the two warnings just written
}

// An info file that is there but cannot be read gives no records, and the
// run learns of it.
TEST_F(LogTest, AnInfoFileThatCannotBeReadIsASevereWarning)
{
    const std::string path = TempDir() + "/subproc.info";
    // A directory makes the path exist without offering a readable file, and does not depend on
    // the user's permissions.
    std::filesystem::create_directory(path);
    mOptions->Set("QuorelLogSubProcInfoFile", path);
    OrvQuorel::GetErrorInfoFromFile();
    EXPECT_NE(mConsole.str().find("@@ WARNING!: Input file " + path + " cannot be opened\n"), std::string::npos)
        << mConsole.str();
    EXPECT_EQ(OrvQuorel::GetSevereWarnings().size(), 1u);
    EXPECT_EQ(OrvQuorel::GetStatus(), 1);
}
