/*
 * Checks what the option list prints and where it prints it: the start header, the exit banner,
 * the option dump, the help page, and the choice of log file with its later move. Tests set
 * options and some process-wide run figures, call one print or stream method, and compare the text
 * that the log capture collected or the files on disk. The capture keeps file log and console
 * apart, so a test also shows which of the two a line went to. Since the run figures outlive a
 * test, the fixture resets them before the base class tears down.
 */
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/common/RunStateHooks.h"
#include "OrvOptionTestSupport.h"
#include "base/log/OrvProcessorInfo.h"
#include "tests/support/OrvLogTestState.h"

namespace
{

// A newline at the very end adds no entry, so a last entry of "" means that the text ends with an
// empty line. The banner tests rely on that when they count lines.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The banner's frame is 70 characters wide: ten blanks and sixty dollar signs.
const std::string kFrame = std::string(10, ' ') + std::string(60, '$');
const std::string kSeparator = "  +" + std::string(73, '-');

// Pads after the colon so that values start in one column: "Input File" has 10 characters and gets
// 54 blanks. The description may have at most 64 characters, because the subtraction is unsigned
// and would wrap to a huge count.
std::string HeaderLine(const std::string& description, const std::string& value)
{
    return "  | " + description + ":" + std::string(64 - description.size(), ' ') + value;
}

} // namespace

// Tests of this fixture change the customer mode, the memory figures and the elapsed time, which
// belong to the process and not to the option list. Without the resets a later test would print
// the figures of an earlier one.
class OrvOptionListImplLogTest : public OptionListFixture
{
protected:
    void TearDown() override
    {
        OrvProcessorInfo::GetInstance()->Reset();
        OrvLogTestState::ResetQuorel();
        TestRunState::Reset();
        OptionListFixture::TearDown();
    }
};

// The header consists of the banner, then a separator, then the option lines in groups. Whether an
// option is listed depends on its kind and on whether it was set, so the test sets one quiet
// option, leaves another quiet one unset, and sets one that must stay hidden.
TEST_F(OrvOptionListImplLogTest, HeaderPrintsGroupsAndShownOptions)
{
    mList.ProcessWord("-InFile=/data/a.qln", 0);
    mList.ProcessWord("-QuorelPruneSubTree=P1", 0); // quiet, set: shown
    mList.ProcessWord("-QuorelSubProcID=7", 0);     // never shown
    // Locking adds the [LOCKED] mark behind the value, also for an OutFile that no word has set
    // here.
    mList.GetOption("OutFile")->Lock();
    // The text passed in is what appears behind "Output Format"; the OutFormat option itself is
    // not set in this test.
    mList.PrintHeader("NX-FORMAT");
    std::vector<std::string> lines = Lines(mLog.File());
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines[0], kFrame);
    // rfind with position 0 can match at the start of the line only, so this is a test for a
    // prefix. The rest of the line may vary.
    EXPECT_EQ(lines[1].rfind("          $   Program ", 0), 0u);
    EXPECT_EQ(lines[1].back(), '$');
    EXPECT_EQ(lines[2].rfind("          $", 0), 0u);
    EXPECT_EQ(lines[2].back(), '$');
    EXPECT_EQ(lines[3].rfind("          $   Start Date: ", 0), 0u);
    EXPECT_EQ(lines[4], kFrame);
    EXPECT_EQ(lines[5], kSeparator);
    EXPECT_EQ(lines[6], HeaderLine("Input File", "/data/a.qln"));
    EXPECT_EQ(lines[7], HeaderLine("Output File", "test.stp [LOCKED]"));
    EXPECT_EQ(lines.back(), kSeparator);

    std::string text = mLog.File();
    EXPECT_NE(text.find(HeaderLine("Output Format", "NX-FORMAT")), std::string::npos);
    EXPECT_NE(text.find(HeaderLine("Prune asm at", "P1")), std::string::npos);
    EXPECT_NE(text.find(HeaderLine("Verbosity of Dravonel", "Warning")), std::string::npos);
    EXPECT_EQ(text.find("SubProc ID"), std::string::npos);
    EXPECT_EQ(text.find("Local work directory"), std::string::npos); // quiet and unset
    // Groups 1, 2, 5, 6, 7 and 9 each open with a separator; the closing one follows.
    int separators = 0;
    for (const std::string& line : lines)
        separators += line == kSeparator ? 1 : 0;
    EXPECT_EQ(separators, 5);
}

// Before the checks an option line shows whatever its formats. Once the input and output masks are
// narrowed, lines that do not fit the run disappear, even for an option that was set.
TEST_F(OrvOptionListImplLogTest, HeaderHonoursFormatMasks)
{
    mList.ProcessWord("-InFile=/data/a.qln", 0);
    mList.PrintHeader("X");
    EXPECT_NE(mLog.File().find("Invisibility Mapping"), std::string::npos); // before the checks
    mLog.Clear();
    mList.ProcessWord("-OutFormat=NX", 0);
    mList.ProcessWord("-OutFile=/dev/null", 0);
    mList.ProcessWord("-QuorelBinaryAnalysis=Yes", 0);
    // Import type 17 narrows the input mask, and PerformChecks below narrows the output mask to
    // NX.
    mList.SetInputFormatByImport(17);
    // Only the masks matter to this test, so an exception from the checks is allowed to pass
    // without failing it.
    try
    {
        mList.PerformChecks(1);
    }
    catch (...)
    {
    }
    mList.PrintHeader("NX");
    EXPECT_EQ(mLog.File().find("Invisibility Mapping"), std::string::npos);
    // QuorelBinaryAnalysis was set to Yes above, and its line is still left out: the mask outranks
    // the fact that the option was set.
    EXPECT_EQ(mLog.File().find("Detect ASM-PRTs via bin.analysis"), std::string::npos);
}

// In customer mode 7 the header ends after the five banner lines and one empty line, with no
// separator and no options.
TEST_F(OrvOptionListImplLogTest, CustomerModeXpdmPrintsBannerOnly)
{
    TestRunState::SetCustMode(7);
    mList.PrintHeader("NX");
    std::vector<std::string> lines = Lines(mLog.File());
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[4], kFrame);
    EXPECT_EQ(lines[5], "");
}

// Mode 7 reduces the output to the banner, which makes the missing line countable: five lines
// instead of six, because the start date is gone. The exit banner shrinks to frame, program line,
// frame and an empty line.
TEST_F(OrvOptionListImplLogTest, TimeStampsCanBeLeftOut)
{
    mList.ProcessWord("-DisableTimeStamps=Yes", 0);
    TestRunState::SetCustMode(7);
    mList.PrintHeader("NX");
    EXPECT_EQ(Lines(mLog.File()).size(), 5u);
    mLog.Clear();
    mList.PrintExit();
    std::vector<std::string> lines = Lines(mLog.File());
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], kFrame);
    EXPECT_EQ(lines[1].rfind("          $   Program ", 0), 0u);
    EXPECT_EQ(lines[2], kFrame);
    EXPECT_EQ(lines[3], "");
}

// With task logging switched on the exit banner adds the elapsed time and the peak memory. The
// number is grouped with points, 1234567 becoming 1.234.567, and the sub-process ID 3 stands in
// brackets.
TEST_F(OrvOptionListImplLogTest, ExitBannerShowsElapsedTimeAndMemory)
{
    mList.ProcessWord("-QuorelGenericTestSwitch=DoTaskLogging", 0);
    OrvQuorel::SetMaxMemoryUsage(1234567);
    mList.ProcessWord("-QuorelSubProcLevel=1", 0);
    mList.ProcessWord("-QuorelSubProcID=3", 0);
    mList.PrintExit();
    std::string text = mLog.File();
    // The text stops before the last digit of the seconds, so a run of up to nine seconds matches.
    EXPECT_NE(text.find("          $          Elapsed total time: 00:00:0"), std::string::npos);
    EXPECT_NE(text.find("          $          Max. memory usage (3) : 1.234.567 K" + std::string(17, ' ') + "$\n"),
              std::string::npos)
        << text;
    // Printing the banner also leaves an elapsed time in the shared processor info, one of the
    // things TearDown resets.
    EXPECT_NE(OrvProcessorInfo::GetInstance()->GetElapsedTime(), "00:00");
    EXPECT_EQ(Lines(text).back(), "");
    // Without figures from sub-processes there is no cumulated line.
    EXPECT_EQ(text.find("(cumulated)"), std::string::npos) << text;
}

// The cumulated figure is the sum of both values: 1000 and 234 give 1.234.
TEST_F(OrvOptionListImplLogTest, ExitBannerAddsTheSubProcessesMemory)
{
    mList.ProcessWord("-QuorelGenericTestSwitch=DoTaskLogging", 0);
    OrvQuorel::SetMaxMemoryUsage(1000);
    OrvQuorel::SetMaxSubProcMemoryUsage(234);
    mList.PrintExit();
    EXPECT_NE(
        mLog.File().find("          $          Max. memory usage(cumulated) : 1.234 K" + std::string(10, ' ') + "$\n"),
        std::string::npos)
        << mLog.File();
}

// Each row prints the whole dump of a new list. The default mode lists set options only, Yes and
// FullInfo list the complete table, and No prints nothing, not even the title.
TEST_F(OrvOptionListImplLogTest, OptionDumpPerPrintOptionsMode)
{
    const std::string dashes = "@@ " + std::string(62, '-');
    struct Case
    {
        const char* mode; // nullptr: the default OnlySpecified
        // Six lines frame the options: three for the title and three for the closing line and the
        // priority note. The default mode adds the one option that was set and reaches 7; the full
        // modes add all 299.
        size_t lineCount;
        // For the default mode this is the complete output in order. For the other modes it names
        // lines that must occur somewhere in the dump.
        std::vector<std::string> expected;
    } cases[] = {
        {nullptr,
         7,
         {dashes, "@@ INFO    : Title", dashes, "-InFile=/data/a.qln [LOCKED]", dashes,
          "@@ INFO    : Note that option prioritization is as follows:",
          "@@ INFO    : CheatSheet > j0Note > ext.spec. > internal default"}},
        {"Yes", 299 + 6, {"-AllowDuplFiles=No", "-InFile=/data/a.qln [LOCKED] [SPEC]", "-PrintOptions=Yes [SPEC]"}},
        {"FullInfo",
         299 + 6,
         {"-AllowDuplFiles=No [>Yes< >No<]  [DEFAULT:No] ",
          "-InFile=/data/a.qln [LOCKED] [>Any string<]  [DEFAULT:/data/a.qln] "}},
        {"No", 0, {}},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        OrvOptionListImpl list;
        list.ProcessWord("-InFile=/data/a.qln", 0);
        list.GetOption("InFile")->Lock();
        if (c.mode != nullptr)
            list.ProcessWord((std::string("-PrintOptions=") + c.mode).c_str(), 0);
        list.WriteOptions("Title");
        std::vector<std::string> lines = Lines(log.File());
        EXPECT_EQ(lines.size(), c.lineCount) << (c.mode ? c.mode : "default");
        if (c.mode == nullptr)
        {
            EXPECT_EQ(lines, c.expected);
            continue;
        }
        for (const std::string& line : c.expected)
            EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
    }
}

// Compares the complete console text, so an added, missing or reordered line fails.
TEST_F(OrvOptionListImplLogTest, HelpPageIsTheShortPage)
{
    mList.PrintOnlineHelp();
    EXPECT_EQ(Lines(mLog.Console()),
              (std::vector<std::string>{
                  "Help page for ORV:", "", "available options:", "-InFile  [filename] specifies the file to convert,",
                  "you have to provide the full path and name", "-OutFile [filename] specifies the file to create",
                  "-OutFormat [format] specifies the output format, "
                  "valid values are:",
                  "   VDAFS | BIF | CATIA | STEP-AP203 | STEP-AP214"}));
}

// Without a LogFile the name comes from the input, and where the file cannot be opened the log
// falls back to stderr. The folder rel1.2 is not created in this test, so the log derived from
// rel1.2/model takes that path.
TEST_F(OrvOptionListImplLogTest, LogStreamNamesAndTargets)
{
    TempDir dir;
    std::string input = dir.Write("x.log", "the input");
    struct Case
    {
        const char* inFile;
        const char* logFile; // nullptr: not set
        const char* expected;
        // Tells whether the expected name exists on disk afterwards, not whether the log was
        // written there: in the last row the file that exists is the input itself.
        bool toFile;
    } cases[] = {
        {"@/a.qln", nullptr, "@/a.log", true},         {"@/rel1.2/model", nullptr, "@/rel1.2/model.log", false},
        {"@/x.log", nullptr, "@/x.log.log", true}, // never the input itself
        {"@/a.qln", "@/mine.txt", "@/mine.txt", true}, {"@/a.qln", "@/no/such/dir/l.log", "@/no/such/dir/l.log", false},
        {"@/x.log", "@/./x.log", "@/./x.log", true}, // the input, kept intact: the log goes to stderr
    };
    auto expand = [&](const std::string& text)
    {
        std::string result;
        for (char c : text)
            result += c == '@' ? dir.Path() : std::string(1, c);
        return result;
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        OrvOptionListImpl list;
        list.ProcessWord(("-InFile=" + expand(c.inFile)).c_str(), 0);
        if (c.logFile != nullptr)
            list.ProcessWord(("-LogFile=" + expand(c.logFile)).c_str(), 0);
        list.SetLogStream(OrvOptionList::CONSOLE);
        // Checked between the two calls because the console stream must not make LogFile count as
        // set by the user.
        EXPECT_EQ(list.GetOption("LogFile")->IsSet(), c.logFile != nullptr);
        list.SetLogStream(OrvOptionList::LOGFILE);
        std::string expected = expand(c.expected);
        EXPECT_EQ(list.GetOption("LogFile")->GetValue(), expected);
        EXPECT_EQ(std::filesystem::exists(expected), c.toFile) << expected;
        // Picks the rows whose log must end up on stderr: those without a file, and the one whose
        // log name leads to the input by another spelling.
        if (!c.toFile || (c.logFile != nullptr && std::string(c.logFile) == "@/./x.log"))
        {
            EXPECT_EQ(smpFileLog->GetStream(), &std::cerr) << expected;
        }
        EXPECT_EQ(smpCompressedLog->GetStream(), nullptr);
    }
    // Two rows could have written over x.log, so its text is checked once after the loop.
    EXPECT_EQ(ReadText(input), "the input");
}

// An input named v5repair.qln gets a second, compressed log beside the folder of the ordinary one:
// a log in job/ leads to compressed_x.result.log one level up. The option LogFileCompressed=None
// switches it off.
TEST_F(OrvOptionListImplLogTest, CompressedLogOnlyForRepairRuns)
{
    TempDir dir;
    std::filesystem::create_directories(dir.Path() + "/job");
    std::string log = dir.Path() + "/job/x.result.log";
    mList.ProcessWord(("-InFile=" + dir.Path() + "/job/v5repair.qln").c_str(), 0);
    mList.ProcessWord(("-LogFile=" + log).c_str(), 0);
    mList.SetLogStream(OrvOptionList::LOGFILE);
    std::string compressed = dir.Path() + "/job/../compressed_x.result.log";
    EXPECT_NE(mLog.Console().find("@@ INFO    : Compressed logfile will be written to: \n@@           "),
              std::string::npos);
    EXPECT_NE(smpCompressedLog->GetStream(), nullptr);
    EXPECT_TRUE(std::filesystem::exists(dir.Path() + "/compressed_x.result.log"));

    OrvOptionListImpl off;
    off.ProcessWord(("-InFile=" + dir.Path() + "/job/v5repair.qln").c_str(), 0);
    off.ProcessWord("-LogFileCompressed=None", 0);
    off.SetLogStream(OrvOptionList::LOGFILE);
    // The first list left a stream open on the shared compressed log, so this also shows that a
    // run without one clears it.
    EXPECT_EQ(smpCompressedLog->GetStream(), nullptr);
    // Leaves a stream on the shared object in place of the null one.
    smpCompressedLog->SetStream(&std::cout);
}

// The cheat sheet is read after the log opened; the log file it names takes
// the log over with what it holds, and the option names the file that holds it.
TEST_F(OrvOptionListImplLogTest, LogMovesToTheLogFileTheCheatSheetNames)
{
    TempDir dir;
    const std::string first = dir.Path() + "/run.log";
    std::filesystem::create_directories(dir.Path() + "/logs");
    struct Case
    {
        // A trailing slash names a folder, and the file name is then made from the input: logs/
        // with a.qln gives logs/a.log.
        std::string named;  // the cheat sheet's LogFile
        // Equal to the first log in the rows where the named file is refused, and the loop uses
        // that comparison to tell whether a move was expected.
        std::string holder; // the file that holds the log afterwards
        const char* line;   // the line about it
    } cases[] = {
        {dir.Path() + "/central.log", dir.Path() + "/central.log", "@@ INFO    : The log moved from >"},
        {dir.Path() + "/logs/", dir.Path() + "/logs/a.log", "@@ INFO    : The log moved from >"},
        {dir.Path() + "/no/such/folder/x.log", first, "cannot be created, the log stays in >"},
        {dir.Path() + "/a.qln", first, "is the input file, the log stays in >"},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        OrvOptionListImpl list;
        OrvOptionList::Set(&list);
        // Written again for each row, because the last row names this file as the log and the test
        // then checks that its text survived.
        TempDir::WriteFile(dir.Path() + "/a.qln", "the input");
        list.ProcessWord(("-InFile=" + dir.Path() + "/a.qln").c_str(), 0);
        list.ProcessWord(("-LogFile=" + first).c_str(), 0);
        list.SetLogStream(OrvOptionList::LOGFILE);
        *smpFileLog << OrvLogAlways << "a line before the cheat sheet" << std::endl;
        // The second argument 1 sets and locks the option, as a line of a cheat sheet does.
        list.ProcessWord(("-LogFile=" + c.named).c_str(), 1);
        // Setting the option does not move the open log; this call does, or it puts the old name
        // back if the new file cannot be used.
        list.FollowLogFileOption();
        *smpFileLog << OrvLogAlways << "a line after it" << std::endl;
        EXPECT_NE(log.Console().find(c.line), std::string::npos) << c.named;
        // In the refused rows the option must return to the first log's name although the sheet
        // had set and locked another one.
        EXPECT_EQ(list.GetOption("LogFile")->GetValue(), c.holder) << c.named;
        EXPECT_TRUE(list.GetOption("LogFile")->IsLocked()) << c.named;
        const std::string held = ReadText(c.holder);
        // The line written before the move has to be in the file that holds the log now, so the
        // earlier content moves along with the stream.
        EXPECT_NE(held.find("a line before the cheat sheet\n"), std::string::npos) << c.named;
        EXPECT_NE(held.find(c.line), std::string::npos) << c.named;
        EXPECT_NE(held.find("a line after it\n"), std::string::npos) << c.named;
        // A move leaves no first log behind; a refused move leaves it in place.
        EXPECT_EQ(std::filesystem::exists(first), c.holder == first) << c.named;
        EXPECT_EQ(ReadText(dir.Path() + "/a.qln"), "the input");
        // Removes the log so that the next row cannot find its expected lines in text left over
        // from this one.
        std::filesystem::remove(c.holder);
        OrvOptionList::Set(&mList);
    }
}
