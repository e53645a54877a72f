// The run reports of the statistics store: the processed-files table, the
// warning summary and the classification texts for the error file.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "run/OrvRunState.h"
#include "asm/AsmNodeNXProd.h"
#include "asm/AsmStruct.h"
#include "asm/AsmStructUtils.h"
#include "base/log/OrvProcessStatus.h"
#include "base/log/OrvProcessorInfo.h"
#include "base/log/OrvQuorel.h"
#include "base/strings/OrvStringTools.h"
#include "nxwrapper/ORVNXSysUtils.h"
#include "run/OrvQuorelStats.h"
#include "tests/asm/AsmTestSupport.h"
#include "tests/common/TempDir.h"
#include "tests/support/OrvLogTestState.h"
#include "tests/support/OrvRunTestState.h"

namespace
{

// 79 columns wide: the "@@ " prefix and 76 equal signs.
const std::string kSeparator = "@@ " + std::string(76, '=');

// The store, the hooks, the run state and the log status outlive a single test, so the fixture
// clears them on both sides of each test. Tests record files with Record, dump, and compare the
// file log or the console log with text built by Row.
class RunReportsTest : public AsmTest
{
protected:
    void SetUp() override
    {
        AsmTest::SetUp();
        OrvLogTestState::ResetQuorel();
        OrvRunTestState::ResetRunState();
        OrvProcessStatus::GetInstance()->Reset();
        OrvRunTestState::ResetStats();
        OrvRunTestState::ResetStatsHooks();
        // Set after the resets, because resetting the run state would otherwise come after the
        // folder is set; the reverse test below sets it again after its own reset for the same
        // reason.
        OrvRunState::SetWorkingDir(mDir.Path());
        SetOption("InFile", mDir.Path() + "/in.qln");
    }
    void TearDown() override
    {
        // Cleared before the base class tears down. A warning status or a partType hook left
        // behind by one test would change the table or summary of the next.
        OrvRunTestState::ResetStats();
        OrvRunTestState::ResetStatsHooks();
        OrvLogTestState::ResetQuorel();
        OrvRunTestState::ResetRunState();
        OrvProcessStatus::GetInstance()->Reset();
        AsmTest::TearDown();
    }
    // An existing file in the working folder (sub-folders made as needed).
    std::string File(const std::string& name) const
    {
        const std::string path = mDir.Path() + "/" + name;
        // An output stream makes no folders, so without this sub/top.prt could not be written. For
        // a folder that exists already the call does nothing, and writing the same name again just
        // replaces its one byte, so tests may call File repeatedly for one file.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path) << "x";
        return path;
    }
    // Touches no disk, unlike File. Use it to record a file that has to be missing, such as
    // gone.prt.
    std::string Path(const std::string& name) const { return mDir.Path() + "/" + name; }
    void Record(const std::string& path, QUOR_STATS_TYPE value, const std::string& detail = "")
    {
        // An empty detail is passed as a null pointer, so this helper cannot record a detail that
        // is present but empty.
        OrvQuorelStats::AddStats(path, value, detail.empty() ? nullptr : &detail);
    }
    // The table without the typed messages written between its rows.
    static std::string WithoutMessages(const std::string& log)
    {
        // Messages can fall between two rows, which would break a comparison of several rows in
        // one search. Blank lines are kept, and each kept line gets back the line end that getline
        // removed.
        std::string table;
        std::istringstream lines(log);
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("@@ INFO    : ", 0) != 0 && line.find("(current time = [") == std::string::npos)
                table += line + "\n";
        return table;
    }
    static std::string Product() { return OrvProcessorInfo::GetInstance()->GetProductName(0); }
    // The row of a file as the table writes it, for a name width of w.
    static std::string Row(const std::string& nameColumn, int width, const std::string& type, const std::string& rest)
    {
        return "@@ " + OrvStringTools::FillUp(nameColumn, width + 7, false, ' ') +
               OrvStringTools::FillUp("[" + type + "]", 10, false, ' ') + rest + "\n";
    }

    TempDir mDir;
};

TEST_F(RunReportsTest, ForwardRunWithoutFilesSaysSoAndRestoresTheWrapperLevel)
{
    OrvRunState::SetDirections(true, false);
    ORVNXSysUtils_SetLogLevel("Info");
    const int before = ORVNXSysUtils_GetLogLevel();
    OrvQuorelStats::DumpProcessedFiles();
    // Compared as a whole, so any further line in the file log fails the test.
    EXPECT_EQ(FileLog(), "\n" + kSeparator + "\n@@ " + Product() + " processed no files\n" + kSeparator + "\n");
    EXPECT_EQ(ORVNXSysUtils_GetLogLevel(), before);
    EXPECT_EQ(ConsoleLog(), ""); // no warning summary outside reverse runs
}

// The forward table: legend of the recorded letters, groups, marks, types,
// letters and the detail lines of the test switches.
TEST_F(RunReportsTest, ForwardRunListsEveryFileWithItsLetters)
{
    OrvRunState::SetDirections(true, false);
    // The switches add the OC and LU counts to each row and the "(I)" lines below new.prt.
    SetTestSwitch("DumpLocks AppendLongChanges");
    OrvQuorelStats::InstalledHooks().partType = [](const std::string&, AsmNode* node)
    { return node != nullptr ? std::string("PRODUCT") : std::string("[UNDEFINED PARTTYPE]"); };
    // The only node in the structure, yet both files named top.prt are expected with the root mark
    // and type PRODUCT, the one in sub/ too: the folder does not count when a row looks for its
    // node.
    Append(new AsmNodeNXProd(File("top.prt")))->SetOrigRoot(1);

    Record(Path("new.prt"), QUOR_STATS_FILEEXISTS_NOT);
    // Recorded in the order child_2, child_1 but expected sorted. Both additions share the single
    // letter I.
    Record(Path("new.prt"), QUOR_STATS_C_STRUCT_CHANGED_ADD, "child_2");
    Record(Path("new.prt"), QUOR_STATS_C_STRUCT_CHANGED_ADD, "child_1");
    Record(File("top.prt"), QUOR_STATS_ATTR_CHANGED);
    Record(File("top.prt"), QUOR_STATS_C_TRAFO_CHANGED);
    // Two opens and one close give OC=1, and an unlock with no lock before it gives LU=-1. None of
    // these adds an update letter, so the row keeps just A and T.
    Record(File("top.prt"), QUOR_STATS_OPEN);
    Record(File("top.prt"), QUOR_STATS_OPEN);
    Record(File("top.prt"), QUOR_STATS_CLOSE);
    Record(File("top.prt"), QUOR_STATS_UNLOCK);
    Record(File("part.CATPart"), QUOR_STATS_RF_ATTR_CHANGED);
    Record(File("data.xlsx"), QUOR_STATS_FILEEXISTS);
    Record(File("X.PRT"), QUOR_STATS_FILEEXISTS);
    Record(File("ARR00000000.prt"), QUOR_STATS_FILEEXISTS);
    Record(File("sub/top.prt"), QUOR_STATS_ASSOC_CHANGED);
    OrvQuorelStats::DumpProcessedFiles();

    const int width = 15; // "ARR00000000.prt"
    const std::string log = FileLog();
    // The heading lines up with the rows: "@@ Filename" filled to 15 plus 10 blanks puts PrtType
    // at offset 25, and a row reaches its type after 3 + 15 + 7 = 25 characters.
    const std::string head = "@@ " + Product() + " processed the following file(s)\n" + kSeparator + "\n" +
                             "@@ N - (N)on-exist.file or (N)ew file was created\n"
                             "@@ U - Existing file/instance of file was (U)pdated - UpdateTypes:\n"
                             "@@     A - Attribute(s)              were effectively changed\n"
                             "@@     L - File  Link/Assoc(s)       were effectively changed\n"
                             "@@     T - Child trafo(s)            were effectively changed\n"
                             "@@     I - Child instance(s)         were effectively added\n"
                             "@@\n"
                             "@@ (**)  denotes the root prt(s)\n"
                             "@@ (***) denotes an artificial root prt (if any)\n" +
                             kSeparator + "\n" + OrvStringTools::FillUp("@@ Filename", width, false, ' ') +
                             "          PrtType   N/U  UpdateTypes \n" + kSeparator + "\n";
    EXPECT_NE(log.find(head), std::string::npos) << log;
    // Group 1 by name, the two top.prt by folder (sub/ first); group 2; group 3.
    const std::string details = std::string(width + 13, ' ');
    const std::string rows = Row("ARR00000000.prt (***) ", width, "???", "U     OC=0 LU=0") +
                             Row("new.prt", width, "N/A", "N    I OC=0 LU=0") + "@@" + details + "(I) child_1\n@@" +
                             details + "(I) child_2\n" + Row("top.prt (**) ", width, "PRODUCT", "U    L OC=0 LU=0") +
                             Row("top.prt (**) ", width, "PRODUCT", "U    AT OC=1 LU=-1") +
                             Row("part.CATPart", width, "???", "U    F OC=0 LU=0") +
                             Row("data.xlsx", width, "DT", "U     OC=0 LU=0") + kSeparator + "\n@@\n";
    EXPECT_NE(WithoutMessages(log).find(rows), std::string::npos) << log;
    // X.PRT exists and was recorded, but gets no row.
    EXPECT_EQ(log.find("X.PRT"), std::string::npos);
    // The letter F stands in the row of part.CATPart although the legend does not explain it.
    EXPECT_EQ(log.find("@@     F - "), std::string::npos);
    EXPECT_NE(log.find("Part type cannot be determined even though >part.CATPart< exists"), std::string::npos);
}

// With the send-to column, each file shows its new name; a file that is on
// disk neither under its old nor under its new name is left out.
TEST_F(RunReportsTest, SendToColumnShowsNewNames)
{
    OrvRunState::SetDirections(true, false);
    SetOption("QuorelActivateSendTo", "Yes");
    AsmStructUtils::SetSendToRequired(1);
    OrvQuorelStats::InstalledHooks().partType = [](const std::string&, AsmNode*) { return std::string("GEO-PRT"); };
    // Both names of this pair are on disk and both are recorded, so new.prt could get a row of its
    // own; it must appear just as the new name of old.prt.
    AsmStructUtils::AddSendtoMapping("old.prt", "new.prt", 0);
    AsmStructUtils::AddSendtoMapping("same.prt", "same.prt", 0);
    Record(File("old.prt"), QUOR_STATS_ATTR_CHANGED);
    Record(File("new.prt"), QUOR_STATS_ATTR_CHANGED);
    Record(File("same.prt"), QUOR_STATS_ATTR_CHANGED);
    // On disk but without a mapping, which gives <unknown>. A file mapped to its own name gives
    // <identical> instead.
    Record(File("other.prt"), QUOR_STATS_ATTR_CHANGED);
    Record(Path("gone.prt"), QUOR_STATS_ATTR_CHANGED);
    OrvQuorelStats::DumpProcessedFiles();

    // The width does not shrink below 12, although the longest name listed here, other.prt, has 9
    // characters.
    const int width = 12;
    const std::string log = FileLog();
    EXPECT_NE(log.find("UpdateTypes  New Filename\n"), std::string::npos) << log;
    // The letters fill 12 columns and one blank follows, so the new name starts 13 columns after
    // the letters, just as "New Filename" does after "UpdateTypes" and its two blanks.
    const std::string letters = OrvStringTools::FillUp("A", 12, false, ' ');
    EXPECT_NE(log.find(Row("old.prt", width, "GEO-PRT", "U    " + letters + " new.prt")), std::string::npos) << log;
    EXPECT_NE(log.find(Row("same.prt", width, "GEO-PRT", "U    " + letters + " <identical>")), std::string::npos);
    EXPECT_NE(log.find(Row("other.prt", width, "GEO-PRT", "U    " + letters + " <unknown>")), std::string::npos);
    // The "@@ " in front limits the search to the start of a row; new.prt does occur further
    // right, in the row of old.prt.
    EXPECT_EQ(log.find("@@ gone.prt "), std::string::npos); // neither name on disk
    EXPECT_EQ(log.find("@@ new.prt "), std::string::npos);  // listed as the new name of old.prt
}

// The table of a failed run names no new file that is not there: a rename
// cut short (a failed clone or rename piece) left the file under its name.
TEST_F(RunReportsTest, FailedRunNamesNoNewFileThatIsNotThere)
{
    OrvRunState::SetDirections(true, false);
    SetOption("QuorelActivateSendTo", "Yes");
    AsmStructUtils::SetSendToRequired(1);
    OrvQuorelStats::InstalledHooks().partType = [](const std::string&, AsmNode*) { return std::string("GEO-PRT"); };
    AsmStructUtils::AddSendtoMapping("cut.prt", "cutnew.prt", 0);
    AsmStructUtils::AddSendtoMapping("done.prt", "donenew.prt", 0);
    // Only this target is created. It decides the outcome: done.prt shows its new name, while
    // cut.prt, whose target is missing, shows <identical>.
    File("donenew.prt");
    // Nothing was put in the store here, so the rows come from the list passed in. They carry U
    // with no update letters, and the letters column stays as 12 blanks.
    OrvQuorelStats::DumpSavedFiles({{File("cut.prt"), false}, {File("done.prt"), false}});

    const int width = 12;
    const std::string log = FileLog();
    const std::string letters = OrvStringTools::FillUp("", 12, false, ' ');
    EXPECT_NE(log.find(Row("cut.prt", width, "GEO-PRT", "U    " + letters + " <identical>")), std::string::npos) << log;
    EXPECT_NE(log.find(Row("done.prt", width, "GEO-PRT", "U    " + letters + " donenew.prt")), std::string::npos);
    EXPECT_EQ(log.find("cutnew.prt"), std::string::npos);
}

TEST_F(RunReportsTest, ReverseRunShowsTheWarningSummaryAndPartNumbers)
{
    OrvRunState::SetDirections(false, true);
    OrvQuorel::SetStatus(3);
    // A file that merely exists belongs to no warning group, so the summary still reports no
    // warnings.
    Record(File("a.prt"), QUOR_STATS_FILEEXISTS);
    OrvQuorelStats::DumpWarningSummary();
    const std::string rule = "@@ " + std::string(62, '-');
    EXPECT_EQ(ConsoleLog(), "\n" + rule + "\n@@ WARNING SUMMARY:\n" + rule + "\n@@  <No Warnings>\n" + rule + "\n\n");

    // A warning of earlier in the run.
    ClearLogs();
    // The status alone changes the text: no file matches a group, but 2 instead of 3 asks the
    // reader to check the output.
    OrvQuorel::SetStatus(2);
    OrvQuorelStats::DumpWarningSummary();
    EXPECT_NE(ConsoleLog().find("@@  <Please check the output above>\n"), std::string::npos) << ConsoleLog();

    // Matched values list their files, in the group's order, and make the run's status a warning.
    ClearLogs();
    // The status has to be back at 3 before the dump, or the final check for 2 would pass without
    // the dump having changed anything. The store itself is not cleared, so a.prt is still
    // recorded from the first step.
    OrvProcessStatus::GetInstance()->Reset();
    OrvLogTestState::ResetQuorel();
    OrvRunTestState::ResetRunState();
    OrvRunState::SetDirections(false, true);
    OrvRunState::SetWorkingDir(mDir.Path());
    OrvQuorel::SetStatus(3);
    OrvQuorelStats::InstalledHooks().partType = [](const std::string&, AsmNode* node)
    { return node != nullptr ? std::string("PRODUCT") : std::string("[UNDEFINED PARTTYPE]"); };
    AsmNode* top = Append(new AsmNodeNXProd(File("top.prt")), "P-1");
    // This marker supplies the text in the Partnumber Source column, and the "P-1" given to Append
    // the derived number.
    top->SetMarker("ASM-NODE-PARTNUM-CHOICE", "PARTNUMBER");
    // Recorded before b.prt, but its group is printed second: the order of the groups does not
    // follow the order of recording.
    Record(File("top.prt"), QUOR_STATS_HAS_BROKEN_DT);
    Record(File("b.prt"), QUOR_STATS_C_STRUCT_HAS_BROKEN);
    Record(Path("missing.prt"), QUOR_STATS_C_STRUCT_HAS_BROKEN); // a missing file warns of nothing
    // In a reverse run this call prints the warning summary too, so DumpWarningSummary is not
    // called separately.
    OrvQuorelStats::DumpProcessedFiles();
    EXPECT_NE(ConsoleLog().find(rule +
                                "\n@@ Found files which have broken instance links:\n@@   b.prt\n"
                                "@@ Found files which have broken design table assocs:\n@@   top.prt\n" +
                                rule + "\n"),
              std::string::npos)
        << ConsoleLog();
    EXPECT_EQ(OrvQuorel::GetStatus(), 2);
    const std::string log = FileLog();
    EXPECT_NE(log.find("          [PrtType] [Derived Partnumber]       [Partnumber Source]\n"), std::string::npos);
    // The number column is 26 wide, 5 for "[P-1]" and 21 blanks, and one more blank precedes the
    // source. That matches the heading, where 20 characters and 7 blanks also make 27.
    EXPECT_NE(log.find(Row("top.prt", 12, "PRODUCT", "[P-1]" + std::string(21, ' ') + " [PARTNUMBER]")),
              std::string::npos)
        << log;
    // No node means no part number, so the row ends after the padded type and carries no empty
    // brackets.
    EXPECT_NE(log.find(Row("b.prt", 12, "???", "")), std::string::npos) << log;
    EXPECT_EQ(log.find("N/U"), std::string::npos); // no letters in reverse runs
}

TEST_F(RunReportsTest, WarningTextsListTheClassificationBlocksInOrder)
{
    EXPECT_EQ(OrvQuorelStats::GetAllWarningTexts(), "");
    SetOption("QuorelQlnExport", "No");
    Record(File("r.prt"), QUOR_STATS_C_STRUCT_HAS_REPERR);
    // Not on disk, yet listed in the text, whereas the console summary skips missing files. The
    // two differing details give one line about multiple revisions, not two lines.
    Record(Path("i.prt"), QUOR_STATS_IDENT_FILES, "rev A");
    Record(Path("i.prt"), QUOR_STATS_IDENT_FILES, "rev B");
    // The block for i.prt comes first although r.prt was recorded first. Names are followed by 30
    // blanks, so 5 + 30 puts the remark at column 35; one empty line parts the blocks and no line
    // end closes the text.
    EXPECT_EQ(OrvQuorelStats::GetAllWarningTexts(),
              "Following files show critical (meta-) data conflicts / Folgende Dateien weisen kritische "
              "(Meta)Daten-Konflikte auf\n\ni.prt" +
                  std::string(30, ' ') +
                  "[file occurs with multiple revisions]\n\n"
                  "Following files must not be imported / Folgende Dateien duerfen nicht importiert werden\n\nr.prt" +
                  std::string(30, ' ') + "[erroneous representation(s)]");
    // A value with no recorded file gives an empty text, without a heading.
    EXPECT_EQ(OrvQuorelStats::GetClassificationWarning(QUOR_STATS_C_STRUCT_HAS_TEMPLATE), "");
}

} // namespace
