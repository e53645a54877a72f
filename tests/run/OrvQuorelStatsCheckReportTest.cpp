// The check report of a reverse run: the recorded inconsistencies of
// products and NX parts by category, by document and by part number.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "asm/AsmNode.h"
#include "asm/AsmNodeNXProd.h"
#include "asm/AsmStruct.h"
#include "base/log/OrvProcessStatus.h"
#include "run/OrvQuorelStats.h"
#include "tests/asm/AsmTestSupport.h"
#include "tests/common/TempDir.h"
#include "tests/support/OrvRunTestState.h"
#include "tests/support/OrvAsmTestState.h"

namespace
{

// Sets up a structure whose root is top.prt, records facts about files through Record(), and reads
// the report back as one text. The statistics and the process status are shared by the whole
// process, so they are reset before and after each test.
class OrvCheckReportTest : public AsmTest
{
protected:
    void SetUp() override
    {
        AsmTest::SetUp();
        OrvProcessStatus::GetInstance()->Reset();
        OrvRunTestState::ResetStats();
        // The report is written into the folder of this option, and its name comes from the root
        // file: top.prt gives Sarnic_top.txt, which is where Report() looks.
        SetOption("OutFile", mDir.Path() + "/out.qln");
        AsmNode* root = Append(new AsmNodeNXProd(mDir.Path() + "/top.prt"), "TOP-1");
        root->SetMetaDataEncoding(1);
        root->SetProductLabel("Top assembly");
        // A second file under the same part number.
        Append(new AsmNodeNXProd(mDir.Path() + "/sub.prt"), "TOP-1");
    }
    void TearDown() override
    {
        OrvRunTestState::ResetStats();
        OrvProcessStatus::GetInstance()->Reset();
        AsmTest::TearDown();
    }
    // Creates the file as well as naming it. That matters, because a file missing from the disk is
    // reported differently from one that exists.
    std::string File(const std::string& name) const
    {
        const std::string path = mDir.Path() + "/" + name;
        std::ofstream(path) << "x";
        return path;
    }
    // An empty detail is passed as a null pointer, which records the bare fact without a list
    // entry.
    void Record(const std::string& name, QUOR_STATS_TYPE value, const std::string& detail = "")
    {
        OrvQuorelStats::AddStats(File(name), value, detail.empty() ? nullptr : &detail);
    }
    // Gives an empty text if no report was written.
    std::string Report() const
    {
        std::ifstream in(mDir.Path() + "/Sarnic_top.txt");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static size_t Count(const std::string& text, const std::string& part)
    {
        size_t count = 0;
        // Moves on by one character after each hit, so overlapping matches count too: "aa" is
        // found twice in "aaa".
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++count;
        return count;
    }

    TempDir mDir;
};

TEST_F(OrvCheckReportTest, ListsProductsAndPartsByCategoryDocumentAndPartNumber)
{
    // "a" is recorded twice and must be listed once. The three endings are mixed on purpose, since
    // the report puts the product first, then the part, then the rest.
    for (const char* detail : {"a", "b.CATPart", "x.CATProduct", "a"})
        Record("top.prt", QUOR_STATS_ATTR_CHANGED, detail);
    Record("top.prt", QUOR_STATS_C_STRUCT_HAS_FLEXIBLE);
    Record("sub.prt", QUOR_STATS_ATTR_CHANGED, "c");
    Record("LOUD.PRT", QUOR_STATS_ATTR_CHANGED, "d"); // upper-case ending: not reported
    OrvQuorelStats::WriteCheckReport();
    const std::string report = Report();
    const std::string equals(80, '='), hyphens(80, '-');
    // Taken from the code under test, so the checks concern the layout and not the wording of the
    // categories.
    const std::string changed = OrvQuorelStats::GetValueText(QUOR_STATS_ATTR_CHANGED, 0);
    const std::string flexible = OrvQuorelStats::GetValueText(QUOR_STATS_C_STRUCT_HAS_FLEXIBLE, 0);

    // rfind() with position 0 can only match at the very start, so this tests that the report
    // begins with the heading.
    EXPECT_EQ(report.rfind(equals +
                               "\nSarnic report for: \nPart Number        : TOP-1\n"
                               "Part Nomenclature  : Top assembly\n" +
                               hyphens + "\nReport User        : ",
                           0),
              0u)
        << report;
    // Details: products first, then parts, then the rest; repeats once.
    EXPECT_NE(report.find(hyphens + "\n" + changed + "\n" + hyphens +
                          "\n  sub.prt - List of changed attributes:\n    c\n\n"
                          "  top.prt - List of changed attributes:\n    x.CATProduct\n    b.CATPart\n    a\n\n"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("Inconsistencies for document top.prt\n" + hyphens + "\n  " + changed +
                          "\n        List of changed attributes:\n          x.CATProduct\n"),
              std::string::npos)
        << report;
    // 53 stands twice in the category group: twice in each section.
    EXPECT_EQ(Count(report, flexible), 4u) << report;
    EXPECT_EQ(report.find("LOUD.PRT"), std::string::npos);
    // One part number over two files: the second row has an empty cell.
    EXPECT_NE(report.find("Part Number      Code Description        Document (+affected links)\n" + hyphens +
                          "\nTOP-1            "),
              std::string::npos)
        << report;
    // The part number column is 17 characters wide and the rule fills the other 63 of the 80, so
    // the rule separates two rows of the same part number without crossing its cell.
    EXPECT_NE(report.find(std::string(17, ' ') + std::string(63, '-') + "\n" + std::string(16, ' ') + " "),
              std::string::npos);
    // The closing block must be the very last text, so nothing may be written after it.
    EXPECT_TRUE(report.ends_with(equals + "\nSarnic - end of report \n" + equals + "\n")) << report;
    EXPECT_NE(Log().find("Writing report file " + mDir.Path() + "/Sarnic_top.txt"), std::string::npos);
}

TEST_F(OrvCheckReportTest, WithoutRecordsOnlyTheHeadingsAreWritten)
{
    OrvQuorelStats::WriteCheckReport();
    const std::string report = Report();
    // The headings are written even when there is nothing to list under them, and each just once.
    for (const char* heading :
         {"INCONSISTENCIES BY CATEGORY", "INCONSISTENCIES BY DOCUMENT", "ADDITIONAL INFORMATIONS", "SUMMARY"})
        EXPECT_EQ(Count(report, heading), 1u) << heading;
    EXPECT_EQ(report.find("Inconsistencies for document"), std::string::npos);
    // In the summary, the line that closes the report follows the column titles directly, with no
    // row between them.
    EXPECT_NE(report.find("SUMMARY\n" + std::string(80, '=') +
                          "\nPart Number      Code Description        Document (+affected links)\n" +
                          std::string(80, '=') + "\nSarnic - end of report "),
              std::string::npos)
        << report;
}

// Two files of one name in two folders are two documents; only the one that
// exists counts for facts other than revision conflicts.
TEST_F(OrvCheckReportTest, SameNamedFilesInTwoFoldersAreTwoDocuments)
{
    // Needed before Record(), because opening a stream for writing does not create folders.
    std::filesystem::create_directories(mDir.Path() + "/other");
    Record("top.prt", QUOR_STATS_ATTR_CHANGED, "here");
    Record("other/top.prt", QUOR_STATS_ATTR_CHANGED, "there");
    // Added directly and not through Record(), which would create the file. This one has to be
    // missing from the disk.
    OrvQuorelStats::AddStats(mDir.Path() + "/gone/top.prt", QUOR_STATS_ATTR_CHANGED);
    OrvQuorelStats::WriteCheckReport();
    const std::string report = Report();
    // Three paths end in top.prt, but the missing one gets no document section, so the count is
    // two.
    EXPECT_EQ(Count(report, "Inconsistencies for document top.prt\n"), 2u) << report;
    // The order follows the full path: other/top.prt sorts before top.prt, so "there" comes first
    // although it was recorded last.
    EXPECT_NE(report.find("  top.prt - List of changed attributes:\n    there\n\n"
                          "  top.prt - List of changed attributes:\n    here\n\n"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("(I02) List of non-existing files\n" + std::string(80, '-') + "\n  top.prt\n"),
              std::string::npos)
        << report;
}

TEST_F(OrvCheckReportTest, AReportThatCannotBeWrittenIsNotReportedAsWritten)
{
    // None of these folders exists, so opening the report must fail.
    SetOption("OutFile", mDir.Path() + "/no/such/folder/out.qln");
    Record("top.prt", QUOR_STATS_ATTR_CHANGED, "a");
    OrvQuorelStats::WriteCheckReport();
    const std::string path = mDir.Path() + "/no/such/folder/Sarnic_top.txt";
    EXPECT_NE(Log().find("Cannot write report file " + path), std::string::npos) << Log();
    // The success message may only appear once the file is open; otherwise the log would claim a
    // report that is not there.
    EXPECT_EQ(Log().find("Writing report file"), std::string::npos) << Log();
    EXPECT_FALSE(std::filesystem::exists(path));
    // The lines of an aborted report do not leak into a later one.
    OrvQuorelStats::WriteLine("stray", 0);
    SetOption("OutFile", mDir.Path() + "/out.qln");
    OrvQuorelStats::WriteCheckReport();
    EXPECT_EQ(Report().find("stray"), std::string::npos);
}

TEST_F(OrvCheckReportTest, AnOlderReportIsReplacedWhole)
{
    {
        // The inner block closes the stream, so the long line is on disk before the report is
        // written.
        std::ofstream old(mDir.Path() + "/Sarnic_top.txt");
        // Far longer than the new report, so a file that was overwritten but not shortened would
        // still end in this text.
        old << std::string(100000, 'o') << "\n";
    }
    OrvQuorelStats::WriteCheckReport();
    const std::string report = Report();
    // Eleven letters in a row stand for what is left of the old line; no wording of the report
    // contains that.
    EXPECT_EQ(report.find('o' + std::string(10, 'o')), std::string::npos);
    EXPECT_TRUE(report.ends_with("Sarnic - end of report \n" + std::string(80, '=') + "\n"));
}

TEST_F(OrvCheckReportTest, WithoutRootNoReportIsWritten)
{
    // Takes away the nodes that SetUp() appended, so the report has neither a root nor a name for
    // its file.
    OrvAsmTestState::ResetStruct(g_MasterAsmStruct);
    Record("top.prt", QUOR_STATS_ATTR_CHANGED, "a");
    OrvQuorelStats::WriteCheckReport();
    EXPECT_FALSE(std::filesystem::exists(mDir.Path() + "/Sarnic_top.txt"));
    EXPECT_NE(Log().find("No check report: the master structure has no root node"), std::string::npos) << Log();
}

// The output operations: to the console, or to the check report being
// written, and nothing at all while none is.
TEST_F(OrvCheckReportTest, OutputGoesToTheConsoleOrTheReportBeingWritten)
{
    // The last argument picks the target: 1 is the console, 0 the report. The first three calls
    // build one line: three blanks and "a", then "b", then the line end.
    OrvQuorelStats::WriteIndented(3, "a", 1);
    OrvQuorelStats::Write("b", 1);
    OrvQuorelStats::WriteEndl(1);
    OrvQuorelStats::WriteIndentedLine(2, "c", 1);
    OrvQuorelStats::WriteLine("d", 1);
    OrvQuorelStats::WriteLabelledLine("Label: ", "e", 1); // to the report only
    // No report is open, so the text goes nowhere, not even to the log.
    OrvQuorelStats::WriteLine("lost", 0);
    EXPECT_EQ(ConsoleLog(), "   ab\n  c\nd\n");
    EXPECT_EQ(Log().find("lost"), std::string::npos);
    EXPECT_EQ(Log().find("Label"), std::string::npos);
}

TEST_F(OrvCheckReportTest, FileListsAndSublistsOfTheParts)
{
    // Record() creates b.prt, while a.prt in the next statement is only named, so the category
    // holds both an existing and a missing file.
    Record("b.prt", QUOR_STATS_C_STRUCT_HAS_BROKEN, "link1");
    OrvQuorelStats::AddStats(mDir.Path() + "/a.prt", QUOR_STATS_C_STRUCT_HAS_BROKEN);
    OrvQuorelStats::DumpFileList(QUOR_STATS_C_STRUCT_HAS_BROKEN); // no report open: nothing
    // Recording facts is silent as well, so the log is still empty here.
    EXPECT_EQ(Log(), "");
    // A summary row lists only part numbers, instance names and other names.
    Record("top.prt", QUOR_STATS_C_STRUCT_HAS_BROKEN_MISS, "inst_1");
    // The detail is a version text and no instance name, so the row for this fact must stand
    // without a sublist.
    Record("top.prt", QUOR_STATS_C_STRUCT_HAS_RELCFL, "NX 1899");
    OrvQuorelStats::WriteCheckReport();
    const std::string report = Report();
    // The document cell is 24 characters wide: 7 for "top.prt" and 17 blanks.
    const std::string document = "top.prt" + std::string(17, ' ');
    // The sublist starts below the document column: 17 characters of part number and 24 of code
    // and description make the 41 blanks in front of it.
    EXPECT_NE(report.find(std::string(80, '-') + "\nTOP-1            C21  Broken/Missing     " + document + "\n" +
                          std::string(41, ' ') + "|___inst_1\n"),
              std::string::npos)
        << report;
    // The second row of the same part number leaves its first cell blank and is set off by the
    // shorter rule.
    EXPECT_NE(report.find(std::string(17, ' ') + std::string(63, '-') + "\n" + std::string(16, ' ') +
                          " C63  BadRel             " + document + "\n"),
              std::string::npos)
        << report;
    EXPECT_EQ(report.find("|___NX 1899"), std::string::npos);
}

} // namespace
