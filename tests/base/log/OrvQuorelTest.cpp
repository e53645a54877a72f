/*
 * Checks the log writer from a single line up to the end of a run: which of console, log file and
 * compressed log take a line, how it is laid out, and how lines and aborts lead to the run status,
 * the return code and the final message. Most tests set options, write lines and compare the
 * fixture's streams as text. The writer keeps its state between calls, so tests with several runs
 * reset OrvLogTestState and TestRunState in between, while the options stay until they are set
 * again or cleared. Time comes from mNowMs, which the tests move themselves.
 */
#include "LogTestFixture.h"

#include "base/strings/OrvError.h"
#include "base/system/OrvTime.h"
#include "base/system/OrvSystemTools.h"
#include "tests/support/CountingStringBuf.h"
#include "tests/support/ORVNXTestState.h"
#include "tests/support/OrvLogTestState.h"

namespace
{
const std::string kSeparator = "@@ " + std::string(62, '-');

// Builds the expected time text from the fixture's clock. The division drops the milliseconds, so
// two moments within one second give the same stamp.
std::string TimeNow(int64_t ms)
{
    return OrvTime::TimeOfDay(ms / 1000);
}
} // namespace

// Which logs receive a line, by type, verbosity, strictness, target and force.
TEST_F(LogTest, LineRoutingTable)
{
    struct Case
    {
        int type;
        const char* verbosity;
        bool strict;
        // 1 addresses console and log file, 2 the log file and 3 the console. With 0 a line goes
        // out when it is forced, or as a debug line at "Trace".
        int target;
        // In the standard rows a forced line reaches console and log file, and the compressed log
        // too unless the target is 0. In strict mode the forced info line reaches the compressed
        // log alone.
        int force;
        bool console;
        bool file;
        bool compressed;
        // The three kinds of warning differ by a single character before the colon: a blank for 2,
        // a dot for 21 and an exclamation mark for 1.
        const char* prefix;
    } cases[] = {
        // Standard strictness, verbosity "Warning".
        {3, "Warning", false, 1, 0, false, true, false, "@@ INFO    : "},
        {2, "Warning", false, 1, 0, true, true, false, "@@ WARNING : "},
        {21, "Warning", false, 1, 0, true, true, false, "@@ WARNING.: "},
        {1, "Warning", false, 1, 0, true, true, false, "@@ WARNING!: "},
        {22, "Warning", false, 1, 0, true, true, false, "@@ ERROR   : "},
        {4, "Warning", false, 1, 0, false, false, false, "@@ DEBUG   : "},
        {3, "Warning", false, 1, 1, true, true, true, "@@ INFO    : "},
        {3, "Warning", false, 0, 0, false, false, false, "@@ INFO    : "},
        {3, "Warning", false, 2, 1, true, true, true, "@@ INFO    : "},  // force wins over the target
        {3, "Warning", false, 0, 1, true, true, false, "@@ INFO    : "}, // no compressed log without a target
        // Strict mode: the log file follows the verbosity like the console.
        {3, "Warning", true, 1, 0, false, false, false, "@@ INFO    : "},
        {3, "Warning", true, 1, 1, false, false, true, "@@ INFO    : "},
        {2, "Warning", true, 1, 0, true, true, false, "@@ WARNING : "},
        {2, "Error", true, 1, 0, false, false, false, "@@ WARNING : "},
        // Verbosity "Error": severe warnings and errors on the console only.
        {1, "Error", false, 1, 0, true, true, false, "@@ WARNING!: "},
        {22, "Error", false, 1, 0, true, true, false, "@@ ERROR   : "},
        {2, "Error", false, 1, 0, false, true, false, "@@ WARNING : "},
        {21, "Error", false, 1, 0, false, true, false, "@@ WARNING.: "},
        // Targets 3 (console only) and 2 (log file only).
        {3, "Info", false, 3, 0, true, false, false, "@@ INFO    : "},
        {3, "Info", false, 2, 0, false, true, false, "@@ INFO    : "},
        // Debug lines reach the log file at "Trace", also with target 0.
        {4, "Trace", false, 0, 0, false, true, false, "@@ DEBUG   : "},
        {4, "Trace", true, 1, 0, false, true, false, "@@ DEBUG   : "},
        // A type without a prefix.
        {99, "Trace", false, 1, 0, false, true, false, ""},
        {99, "Trace", false, 1, 1, true, true, true, ""},
    };
    for (const Case& c : cases)
    {
        // The writer keeps the verbosity it has read, so without the reset a row would run with
        // the settings of the row before it.
        OrvLogTestState::ResetQuorel();
        TestRunState::Reset();
        mOptions->Set("QuorelVerbosity", c.verbosity);
        mOptions->Set("QuorelVerbosityStrictness", c.strict ? "Strict" : "Standard");
        Clear();
        // After text and detail come type, target, frame, force and time stamp, in this order.
        OrvQuorel::ConsoleOutput("text", "", c.type, c.target, 0, c.force, 0);
        const std::string line = std::string(c.prefix) + "text\n";
        const std::string where = "type " + std::to_string(c.type) + " " + c.verbosity + (c.strict ? " strict" : "") +
                                  " target " + std::to_string(c.target) + " force " + std::to_string(c.force);
        // Whole streams are compared, so a surplus line or separator fails the row just as a lost
        // line does.
        EXPECT_EQ(mConsole.str(), c.console ? line : "") << where;
        EXPECT_EQ(mFile.str(), c.file ? line : "") << where;
        EXPECT_EQ(mCompressed.str(), c.compressed ? line : "") << where;
    }
}

TEST_F(LogTest, DebugLineReachesConsoleWithSwitch)
{
    mOptions->Set("QuorelVerbosity", "Trace");
    // "Trace" alone brings debug lines to the log file; this switch opens the console for them as
    // well.
    mOptions->Set("QuorelGenericTestSwitch", "DoDebugConsoleTrace");
    OrvQuorel::DebugOutput("OrvQuorel::GetErrorInfoFromFile", "text");
    OrvQuorel::DebugOutput("", "bare");
    const std::string label = "[OrvQuorel::GetErrorInfoFromFile] ";
    // The bracketed context is padded to 45 columns so that the texts line up: the label has 34
    // characters, which leaves 11 blanks. An empty context gives neither label nor padding.
    const std::string expected =
        "@@ DEBUG   : " + label + std::string(45 - label.size(), ' ') + "text\n" + "@@ DEBUG   : bare\n";
    EXPECT_EQ(mConsole.str(), expected);
    EXPECT_EQ(mFile.str(), expected);
}

TEST_F(LogTest, DebugLineIsWrittenWhereverDebugOutputWrites)
{
    // Callers skip building texts of debug lines that no log takes: the
    // answer must match where the line goes, and a skipped line still counts.
    for (const char* verbosity : {"Warning", "Trace"})
        for (const bool strict : {false, true})
            for (const bool consoleSwitch : {false, true})
                for (int target = 0; target <= 3; ++target)
                    for (int force = 0; force <= 1; ++force)
                    {
                        // The loops make 2 * 2 * 2 * 4 * 2 = 64 combinations, each on a freshly
                        // reset writer, since the verbosity is otherwise kept from the combination
                        // before.
                        OrvLogTestState::ResetQuorel();
                        TestRunState::Reset();
                        mOptions->Set("QuorelVerbosity", verbosity);
                        mOptions->Set("QuorelVerbosityStrictness", strict ? "Strict" : "Standard");
                        mOptions->Set("QuorelGenericTestSwitch", consoleSwitch ? "DoDebugConsoleTrace" : "");
                        Clear();
                        // Taken as a starting value, because the check below is about the
                        // difference and not about an absolute line number.
                        const int before = OrvLogContext::GetLineCount();
                        // The question is asked before the line is written, as a caller would do
                        // it. It must not count as a line itself: question and output together
                        // raise the count by one.
                        const bool written = OrvQuorel::DebugLineIsWritten(target, force);
                        OrvQuorel::DebugOutput("ctx", "text", "", 0, target, 0, force, 0);
                        const bool wrote =
                            !mConsole.str().empty() || !mFile.str().empty() || !mCompressed.str().empty();
                        const std::string where = std::string(verbosity) + (strict ? " strict" : "") +
                                                  (consoleSwitch ? " switch" : "") + " target " +
                                                  std::to_string(target) + " force " + std::to_string(force);
                        EXPECT_EQ(written, wrote) << where;
                        EXPECT_EQ(OrvLogContext::GetLineCount(), before + 1) << where;
                        if (wrote)
                        {
                            // The blank in front of "text" belongs to the padding after the
                            // "[ctx]" label.
                            EXPECT_NE((mConsole.str() + mFile.str() + mCompressed.str()).find(" text\n"),
                                      std::string::npos)
                                << where;
                        }
                    }
}

// A line that no log takes writes nothing, yet counts, raises the run
// status and runs the after-line hook with its number, like a written line.
TEST_F(LogTest, DroppedLinesWriteNothingButKeepTheirBookkeeping)
{
    struct Case
    {
        int type;
        const char* verbosity;
        bool strict;
        int target;
        int frame;
        int lines;  // counted: a frame adds two separators
        int status; // after the line
    } cases[] = {
        {4, "Warning", false, 1, 0, 1, 3}, // debug below "Trace"
        {4, "Info", true, 1, 1, 3, 3},     // framed: the separators count too
        {4, "Trace", false, 3, 0, 1, 3},   // the log file switched off
        {3, "Warning", true, 1, 0, 1, 3},  // strict: info kept from the log file
        {3, "Warning", false, 0, 0, 1, 3}, // target 0: no log file
        {2, "Error", true, 1, 0, 1, 2},    // a dropped warning still raises the status
        {21, "Error", true, 3, 0, 1, 3},   // a minor warning raises nothing
    };
    for (const Case& c : cases)
    {
        OrvLogTestState::ResetQuorel();
        TestRunState::Reset();
        // Starts the count at zero, because both the expected count and the line number in the
        // hook below are absolute.
        OrvLogContext::SetLineCount(0);
        mOptions->Set("QuorelVerbosity", c.verbosity);
        mOptions->Set("QuorelVerbosityStrictness", c.strict ? "Strict" : "Standard");
        mOptions->Set("QuorelProcessAfterLineDump", "");
        const std::string where = "type " + std::to_string(c.type) + " " + c.verbosity + (c.strict ? " strict" : "") +
                                  " target " + std::to_string(c.target) + " frame " + std::to_string(c.frame);
        // Written with a detail, so that a detail line slipping through without its message would
        // show up too.
        OrvQuorel::ConsoleOutput("one", "detail", c.type, c.target, c.frame, 0, 0);
        EXPECT_EQ(mConsole.str() + mFile.str() + mCompressed.str(), "") << where;
        EXPECT_EQ(OrvLogContext::GetLineCount(), c.lines) << where;
        EXPECT_EQ(OrvQuorel::GetStatus(), c.status) << where;

        // The next line is aborted after by the hook, written or not.
        mOptions->Set("QuorelWriteErrorFile", "No");
        // The hook names the line after those already counted: 2 for a plain row, 4 for the framed
        // one.
        mOptions->Set("QuorelProcessAfterLineDump", "(ABORT::" + std::to_string(c.lines + 1) + ")");
        // Written without a frame, so it counts as exactly one line and meets the number in the
        // hook.
        EXPECT_THROW(OrvQuorel::ConsoleOutput("two", "", c.type, c.target, 0, 0, 0), OrvError) << where;
        // The abort has written lines of its own, which would spoil the check for empty logs in
        // the next row.
        Clear();
    }
}

// The writer keeps what decides a line between lines; a change of the
// verbosity (read again after the option evaluation), of the test switch
// or of the after-line option applies from the next line on.
TEST_F(LogTest, SettingChangesApplyToTheNextLine)
{
    // The first line makes the writer read the verbosity, so the change to "Trace" below meets a
    // value that is already held.
    OrvQuorel::DebugOutput("", "hidden");
    EXPECT_FALSE(OrvQuorel::DebugLineIsWritten());
    EXPECT_EQ(mFile.str(), "");

    mOptions->Set("QuorelVerbosity", "Trace");
    OrvQuorel::DebugOutput("", "still hidden"); // the verbosity is read once per evaluation
    EXPECT_EQ(mFile.str(), "");
    OrvQuorel::ResetOutputSettings();
    EXPECT_TRUE(OrvQuorel::DebugLineIsWritten());
    OrvQuorel::DebugOutput("", "shown");
    EXPECT_EQ(mFile.str(), "@@ DEBUG   : shown\n");
    EXPECT_EQ(mConsole.str(), "");

    mOptions->Set("QuorelGenericTestSwitch", "DoDebugConsoleTrace");
    // No ResetOutputSettings is needed here: unlike the verbosity, the switch is noticed by the
    // next line.
    OrvQuorel::DebugOutput("", "on the console");
    EXPECT_EQ(mConsole.str(), "@@ DEBUG   : on the console\n");
    mOptions->Set("QuorelGenericTestSwitch", "");
    mOptions->Set("QuorelVerbosity", "Warning");
    // Needed for the verbosity alone; the emptied switch would take effect without it.
    OrvQuorel::ResetOutputSettings();
    Clear();
    EXPECT_FALSE(OrvQuorel::DebugLineIsWritten());
    OrvQuorel::DebugOutput("", "hidden again");
    EXPECT_EQ(mConsole.str() + mFile.str(), "");
    // Five calls of DebugOutput, dropped ones included; the questions to DebugLineIsWritten in
    // between do not count.
    EXPECT_EQ(OrvLogContext::GetLineCount(), 5);

    mOptions->Set("QuorelWriteErrorFile", "No");
    mOptions->Set("QuorelProcessAfterLineDump", "(ABORT::6)");
    EXPECT_THROW(OrvQuorel::DebugOutput("", "dropped, hooked"), OrvError);
}

TEST_F(LogTest, RunStatusByMessageType)
{
    struct Case
    {
        int type;
        // The smaller number is the more severe one: 1 for errors and severe warnings, 2 for
        // warnings, 3 for a run without either. Minor warnings (21) leave it at 3.
        int status;
    } cases[] = {{1, 1}, {22, 1}, {2, 2}, {21, 3}, {3, 3}, {4, 3}};
    for (const Case& c : cases)
    {
        OrvLogTestState::ResetQuorel();
        TestRunState::Reset();
        OrvQuorel::ConsoleOutput("x", "", c.type);
        EXPECT_EQ(OrvQuorel::GetStatus(), c.status) << c.type;
    }
    // Only ever towards more severe values.
    OrvLogTestState::ResetQuorel();
    TestRunState::Reset();
    // Starts with the most severe of the three, so that 2 and 3 would both show if they could
    // replace it.
    OrvQuorel::SetStatus(1);
    OrvQuorel::SetStatus(2);
    OrvQuorel::SetStatus(3);
    EXPECT_EQ(OrvQuorel::GetStatus(), 1);
}

TEST_F(LogTest, DetailLinesWithPrefixesAndContinuationMarkers)
{
    mOptions->Set("QuorelVerbosity", "Info");
    mOptions->Set("QuorelConsoleLogPrefix", "P");
    mOptions->Set("QuorelFileLogPrefix", "F");
    // The second line of the detail carries its own marker, "@@" and eleven blanks. The writer
    // adds that marker to the first line and puts the log's prefix before each line.
    OrvQuorel::Print("text", "one\n@@           two");
    EXPECT_EQ(mConsole.str(), "P @@ INFO    : text\nP @@           one\nP @@           two\n");
    EXPECT_EQ(mFile.str(), "F @@ INFO    : text\nF @@           one\nF @@           two\n");
    Clear();
    // A detail that starts with "@@" brings its own prefixes.
    OrvQuorel::Print("text", "@@ x\n@@           y");
    // Since the detail begins with its own "@@", the continuation marker of the second line is
    // taken out as well, which leaves "P y".
    EXPECT_EQ(mConsole.str(), "P @@ INFO    : text\nP @@ x\nP y\n");
    Clear();
    // One-line details, with and without their own prefix.
    OrvQuorel::Print("text", "one");
    OrvQuorel::Print("text", "@@ z");
    EXPECT_EQ(mConsole.str(), "P @@ INFO    : text\nP @@           one\nP @@ INFO    : text\nP @@ z\n");
    EXPECT_EQ(mFile.str(), "F @@ INFO    : text\nF @@           one\nF @@ INFO    : text\nF @@ z\n");
}

TEST_F(LogTest, FramesAndIndentation)
{
    mOptions->Set("QuorelVerbosity", "Info");
    // The arguments after the empty detail are type 3, target 1 and frame 1.
    OrvQuorel::Print("framed", "", 3, 1, 1);
    OrvQuorel::PrintSeparator();
    EXPECT_EQ(mConsole.str(), kSeparator + "\n@@ INFO    : framed\n" + kSeparator + "\n" + kSeparator + "\n");
    // Two separators of the frame, the text itself and the single separator make 4.
    EXPECT_EQ(OrvQuorel::GetCurrentLineNumber(), 4); // every separator counts as a line
    Clear();
    OrvQuorel::IncreaseIndent();
    OrvQuorel::IncreaseIndent();
    OrvQuorel::Print("deep", "more");
    OrvQuorel::DecreaseIndent();
    OrvQuorel::Print("less");
    OrvQuorel::DecreaseIndent();
    OrvQuorel::DecreaseIndent(); // nothing left to remove
    OrvQuorel::Print("flat");
    // Each level adds two blanks to text and detail alike, so "deep" stands four columns further
    // right than "flat". The surplus DecreaseIndent stops at zero; a negative level would
    // otherwise swallow a later increase.
    EXPECT_EQ(mConsole.str(), "@@ INFO    :     deep\n@@               more\n@@ INFO    :   less\n@@ INFO    : flat\n");
}

// Each line, detail lines included, stands in the log file when the call
// returns; the log's own indentation starts it, and a field width left on the
// stream pads only what comes first, as with the pieces written one by one.
TEST_F(LogTest, LinesReachTheFileAtOnceWithTheLogsIndentationAndWidth)
{
    const std::string path = TempDir() + "/run.log";
    std::ofstream file(path);
    // Lends the log a local stream. It must be handed back before the function ends, or the log
    // would keep a pointer to a destroyed object.
    smpFileLog->SetStream(&file);
    OrvQuorel::Print("text", "one\n@@           two");
    // The file is read while the stream is still open, so the text is there only if the writer has
    // flushed it.
    EXPECT_EQ(ReadFile(path), "@@ INFO    : text\n@@           one\n@@           two\n");
    // The new indentation shows from the next line start on. The line end sent right after it
    // provides that start and is the empty line in the text expected below.
    smpFileLog->PushIndent(2);
    *smpFileLog << std::endl;
    OrvQuorel::Print("indented");
    smpFileLog->PopIndent();
    // A field width applies to the next piece written and is then back at 0. The four blanks stand
    // before "@@", so the piece that gets padded is an empty one.
    file.width(4);
    OrvQuorel::Print("wide");
    EXPECT_EQ(ReadFile(path), "@@ INFO    : text\n@@           one\n@@           two\n\n  @@ INFO    : indented\n"
                              "    @@ INFO    : wide\n");
    // Puts the fixture's stream back while the local one still exists.
    smpFileLog->SetStream(&mFile);
}

// A message and its detail reach the file with one flush, each line begun
// with the log's indentation as when written one by one.
TEST_F(LogTest, AMessageAndItsDetailReachTheFileInOneFlush)
{
    // Collects the text and counts the flushes that reach the buffer, which a plain string stream
    // would not reveal.
    CountingStringBuf buffer;
    std::ostream stream(&buffer);
    smpFileLog->SetStream(&stream);
    smpFileLog->PushIndent(2);
    *smpFileLog << std::endl;
    // Drops the line end and the flush of the std::endl above, so that text and count belong to
    // the next call alone.
    buffer.str("");
    buffer.flushes = 0;
    OrvQuorel::Print("text", "one\n@@           two");
    // The log's indentation comes before the message and before the detail as a whole. The line
    // break inside the detail gets none, so "two" starts at the left edge.
    EXPECT_EQ(buffer.str(), "  @@ INFO    : text\n  @@           one\n@@           two\n");
    EXPECT_EQ(buffer.flushes, 1);
    smpFileLog->PopIndent();
    buffer.str("");
    OrvQuorel::Print("plain");
    EXPECT_EQ(buffer.str(), "@@ INFO    : plain\n");
    // The local stream is about to be destroyed, so the log must point to the fixture's stream
    // again.
    smpFileLog->SetStream(&mFile);
}

TEST_F(LogTest, TimeStampsOnLinesAndInText)
{
    mOptions->Set("QuorelVerbosity", "Info");
    const std::string time = TimeNow(mNowMs);
    // The last argument asks for a time stamp in the text, placed after the type prefix.
    OrvQuorel::Print("stamped", "", 3, 1, 0, 0, 1);
    EXPECT_EQ(mConsole.str(), "@@ INFO    : [" + time + "] stamped\n");
    Clear();
    OrvQuorel::SetAddTimeStamps(true);
    // A stamp is asked for here as well, but with stamps on every line the text does not get a
    // second one.
    OrvQuorel::Print("barred", "d", 3, 1, 1, 0, 1);
    const std::string bar = "|" + time + "| ";
    // The bar stands before every physical line, separators and detail included.
    EXPECT_EQ(mConsole.str(), bar + kSeparator + "\n" + bar + "@@ INFO    : barred\n" + bar + "@@           d\n" + bar +
                                  kSeparator + "\n");
}

TEST_F(LogTest, HeartbeatShowsInfoLinesAndTimeNote)
{
    // The interval is in seconds. Once it has passed, the next info line is shown on the console
    // although the verbosity alone would keep it off.
    mOptions->Set("QuorelConsoleLogDelta", "25");
    OrvQuorel::Print("first");  // the first line of a run is a heartbeat
    OrvQuorel::Print("second"); // same second: not shown on the console
    // One second more than the interval of 25, so the third line is a heartbeat again.
    AdvanceSeconds(26);
    OrvQuorel::Print("third");
    // The clock has moved since the first line, so its time is found by taking 26 s off.
    const std::string note1 = "@@           (current time = [" + TimeNow(mNowMs - 26000) + "]) ";
    const std::string note3 = "@@           (current time = [" + TimeNow(mNowMs) + "]) ";
    EXPECT_EQ(mConsole.str(), "@@ INFO    : first\n@@ INFO    : third\n");
    // The log file takes all three lines, and a time note follows each heartbeat. The console
    // shows the heartbeats without the notes.
    EXPECT_EQ(mFile.str(),
              "@@ INFO    : first\n" + note1 + "\n@@ INFO    : second\n@@ INFO    : third\n" + note3 + "\n");
}

TEST_F(LogTest, LineNumberInFilePrefixIsReadOnce)
{
    // This switch puts a line number in brackets before the file prefix.
    mOptions->Set("QuorelGenericTestSwitch", "DumpConsoleWarningCount");
    mOptions->Set("QuorelFileLogPrefix", "F");
    OrvQuorel::Print("a", "", 2);
    OrvQuorel::Print("b", "", 2);
    OrvQuorel::ResetOutputSettings();
    OrvQuorel::Print("c", "", 2);
    EXPECT_EQ(mFile.str(), "[1]F @@ WARNING : a\n[1]F @@ WARNING : b\n[3]F @@ WARNING : c\n");
}

TEST_F(LogTest, SevereWarningsAreRecordedOnce)
{
    OrvQuorel::PrintSevereWarning("same", "detail");
    OrvQuorel::PrintSevereWarning("same", "detail");
    // The marker is left out of the comparison, so this counts as another repeat of "same" with
    // "detail".
    OrvQuorel::PrintSevereWarning("[OMIT-IN-DIFF]same", "detail[OMIT-IN-DIFF]");
    OrvQuorel::PrintSevereWarning("other");
    const auto& records = OrvQuorel::GetSevereWarnings();
    ASSERT_EQ(records.size(), 2u);
    // The zero-padded keys sort as text in the order of recording, so begin() is the oldest record
    // and rbegin() the newest.
    EXPECT_EQ(records.begin()->first, "00001");
    EXPECT_EQ(records.begin()->second.mText, "same");
    EXPECT_EQ(records.begin()->second.mTimeStamp, "[" + TimeNow(mNowMs) + "]");
    EXPECT_EQ(records.rbegin()->first, "00002");
    // The error list keeps every line, repeats included.
    EXPECT_EQ(OrvQuorel::GetErrorList().size(), 4u);
    // The error list puts message and detail on one line, joined by " - ".
    EXPECT_EQ(OrvQuorel::GetErrorList()[0], "@@ WARNING!: same - detail");
    // The lines themselves keep the marker, so that a diff can skip them.
    EXPECT_NE(mConsole.str().find("@@ WARNING!: [OMIT-IN-DIFF]same\n@@           detail[OMIT-IN-DIFF]\n"),
              std::string::npos);

    // After the final message nothing more is recorded, but lines still count.
    OrvQuorel::PrintFinalMessage();
    Clear();
    OrvQuorel::PrintSevereWarning("late");
    EXPECT_EQ(OrvQuorel::GetSevereWarnings().size(), 2u);
    EXPECT_EQ(OrvQuorel::GetErrorList().back(), "@@ WARNING!: late");
    EXPECT_EQ(mConsole.str(), "@@ WARNING!: late\n");
}

TEST_F(LogTest, SevereWarningRecordsFollowTheClockAndThePrefix)
{
    OrvQuorel::PrintSevereWarning("first");
    OrvQuorel::PrintSevereWarning("same second");
    // 61 seconds change both the minute and the second, so a stamp kept from the earlier records
    // could not pass for the new one.
    AdvanceSeconds(61);
    mOptions->Set("QuorelConsoleLogPrefix", "P2");
    OrvQuorel::PrintSevereWarning("later");
    const auto& records = OrvQuorel::GetSevereWarnings();
    ASSERT_EQ(records.size(), 3u);
    // The clock has already moved on, so the stamp of the first two records lies 61000 ms back.
    const std::string before = "[" + TimeNow(mNowMs - 61000) + "]";
    EXPECT_EQ(records.at("00001").mTimeStamp, before);
    EXPECT_EQ(records.at("00002").mTimeStamp, before);
    // A record keeps the prefix that was valid when it was made; the later change to "P2" must not
    // reach it.
    EXPECT_EQ(records.at("00002").mConsolePrefix, "");
    EXPECT_EQ(records.at("00003").mTimeStamp, "[" + TimeNow(mNowMs) + "]");
    EXPECT_EQ(records.at("00003").mConsolePrefix, "P2");
}

// ---------------------------------------------------------------------------
// Abort
// ---------------------------------------------------------------------------

TEST_F(LogTest, AbortReportsRegistersAndThrows)
{
    // The error file of the abort lands in this directory, where it is read at the end.
    const std::string dir = TempDir();
    std::string message;
    try
    {
        OrvQuorel::Abort("boom", 1);
        FAIL() << "Abort returned";
    }
    catch (const OrvError& error)
    {
        message = error.GetMessage();
    }
    const std::string heading =
        "It is [" + TimeNow(mNowMs) + "]; Exiting HalvexNX due to the following fact [RC = 204] : ";
    EXPECT_EQ(message, heading + "boom");
    // Abort registers code 210 but sets the run status to 204. In ordinary mode the return code
    // follows the status; in detailed mode it would be the registered 210.
    EXPECT_EQ(OrvQuorel::GetErrorCode(), 210);
    EXPECT_EQ(OrvQuorel::GetStatus(), 204);
    EXPECT_EQ(OrvQuorel::GetReturnCode(), 204);

    const std::vector<std::string> console = Lines(mConsole);
    // The separator is an info line: at verbosity "Warning" only in the log file.
    ASSERT_EQ(console.size(), 3u);
    // The reason appears twice: at once as a line of its own, and again as the detail below the
    // heading.
    EXPECT_EQ(console[0], "@@ ERROR   : boom");
    EXPECT_EQ(console[1], "@@ ERROR   : " + heading);
    EXPECT_EQ(console[2], "@@           boom");
    const std::string file = mFile.str();
    EXPECT_NE(file.find("@@ INFO    : " + std::string(79, '=') + "\n@@ ERROR   : " + heading), std::string::npos);
    EXPECT_NE(file.find("@@ INFO    : All I know about the environment when abort is triggered:\n"), std::string::npos);
    EXPECT_NE(file.find("@@ ERROR   : " + heading + "\n@@           boom\n"), std::string::npos);
    EXPECT_EQ(ReadFile(dir + "/DravonelError.txt"), "HalvexNX ERROR: boom\n");
}

TEST_F(LogTest, AbortWithEmptyReason)
{
    // Called for its effect alone: the error file of this abort goes to the temporary directory.
    TempDir();
    try
    {
        OrvQuorel::Abort("", 1);
        FAIL() << "Abort returned";
    }
    catch (const OrvError& error)
    {
        const std::string text = error.GetMessage();
        // The replacement text is 22 characters long and must end the message.
        EXPECT_EQ(text.substr(text.size() - 22), "<reason not specified>");
        EXPECT_NE(text.find("Exiting HalvexNX due to the following fact"), std::string::npos);
    }
    // The first error line repeats the reason as it was given, here empty; the replacement text
    // stands in the heading's part.
    EXPECT_EQ(Lines(mConsole)[0], "@@ ERROR   : ");
}

TEST_F(LogTest, AbortCodesAndHeadingInCustomerMode)
{
    // Customer mode 1 changes two things in the heading: the product name, and the code, which is
    // now the registered 233 instead of the status 204.
    TestRunState::SetCustMode(1);
    mOptions->Set("QuorelWriteErrorFile", "No");
    try
    {
        OrvQuorel::AbortWithCode(233, "missing file", 1);
    }
    catch (const OrvError& error)
    {
        EXPECT_NE(error.GetMessage().find("Exiting Dravonel due to the following fact [RC = 233] : missing file"),
                  std::string::npos);
    }
    EXPECT_EQ(OrvQuorel::GetReturnCode(), 233);

    OrvLogTestState::ResetQuorel();
    TestRunState::Reset();
    TestRunState::SetCustMode(1);
    EXPECT_THROW(OrvQuorel::Abort("plain", 1), OrvError);
    // A plain Abort registers 210, and this mode returns that code where ordinary mode gives 204.
    EXPECT_EQ(OrvQuorel::GetReturnCode(), 210);

    // A sub-process with detailed codes returns 0: no return code part.
    OrvLogTestState::ResetQuorel();
    TestRunState::Reset();
    mOptions->Set("QuorelGenericTestSwitch", "DetailedRCs");
    // Level 1 marks a sub-process. The heading then reads "fact : " without the "[RC = ...]" part.
    mOptions->Set("QuorelSubProcLevel", "1");
    try
    {
        OrvQuorel::Abort("in child", 1);
    }
    catch (const OrvError& error)
    {
        EXPECT_NE(error.GetMessage().find("fact : in child"), std::string::npos);
    }
}

TEST_F(LogTest, ContinueSwitches)
{
    // Code 214 aborts even under the general switch. The specific switch compares just the start
    // of the reason: "a.prt" may differ from the switch's text, but "fix" against "file" is still
    // noticed. A short reason counts whole, and an empty one matches an empty switch text.
    struct Case
    {
        const char* switches;
        const char* reason;
        int code; // 0: Abort, else AbortWithCode
        bool continues;
    } cases[] = {
        {"ContinueOnControlledAbort", "anything", 0, true},
        {"ContinueOnControlledAbort", "anything", 233, true},
        {"ContinueOnControlledAbort", "no session", 214, false},
        {"x ContinueOnSpecificAbort::Cannot open the file y", "Cannot open the file a.prt", 0, true},
        {"ContinueOnSpecificAbort::Cannot open the file", "Cannot open the fix", 0, false},
        {"ContinueOnSpecificAbort::short", "short", 0, true},
        {"ContinueOnSpecificAbort::", "", 0, true},
        {"ContinueOnSpecificAbort::Cannot open the file", "Other reason", 0, false},
    };
    for (const Case& c : cases)
    {
        // An abort that was continued leaves its mark, and a second one in the same run would
        // print no heading, so each row needs a new run.
        OrvLogTestState::ResetQuorel();
        TestRunState::Reset();
        mOptions->Set("QuorelWriteErrorFile", "No");
        mOptions->Set("QuorelGenericTestSwitch", c.switches);
        Clear();
        bool threw = false;
        try
        {
            if (c.code == 0)
                OrvQuorel::Abort(c.reason, 1);
            else
                OrvQuorel::AbortWithCode(c.code, c.reason, 1);
        }
        catch (const OrvError&)
        {
            threw = true;
        }
        EXPECT_EQ(threw, !c.continues) << c.switches << " / " << c.reason;
        if (c.continues)
        {
            // Continuing takes the registered error code back to 0, but the run status stays at
            // 204.
            EXPECT_EQ(OrvQuorel::GetErrorCode(), 0);
            EXPECT_EQ(OrvQuorel::GetStatus(), 204);
            EXPECT_NE(mConsole.str().find("@@ WARNING!: Oh-la-la, cheat sheet switch is set\n@@           *** NO MORE "
                                          "GUARANTEES OR WARRANTIES, I AM CONTINUING ON YOUR OWN RISK !! ***\n"),
                      std::string::npos);
        }
    }
}

TEST_F(LogTest, SecondAbortWritesNoHeadingAndNoErrorFile)
{
    const std::string dir = TempDir();
    // Makes Abort return, which is the way to get two aborts within one run.
    mOptions->Set("QuorelGenericTestSwitch", "ContinueOnControlledAbort");
    OrvQuorel::Abort("first", 1);
    EXPECT_TRUE(Exists(dir + "/DravonelError.txt"));
    // With the first file gone, a file found after the second abort can only come from that abort.
    std::filesystem::remove(dir + "/DravonelError.txt");
    Clear();
    OrvQuorel::Abort("second", 1);
    EXPECT_FALSE(Exists(dir + "/DravonelError.txt"));
    EXPECT_EQ(mConsole.str().find("Exiting"), std::string::npos);
    // The reason of the second abort is still written as an error line; just the heading and the
    // file are left out.
    EXPECT_NE(mConsole.str().find("@@ ERROR   : second\n"), std::string::npos);
}

TEST_F(LogTest, ErrorFileNameAndContent)
{
    const std::string dir = TempDir();
    // A name with a delimiter is the path itself.
    mOptions->Set("QuorelErrorFile", dir + "/sub.txt");
    // With this option the file holds the bare reason, without the "HalvexNX ERROR: " in front.
    mOptions->Set("QuorelQlnExport", "1");
    EXPECT_THROW(OrvQuorel::Abort("qln reason", 1), OrvError);
    EXPECT_EQ(ReadFile(dir + "/sub.txt"), "qln reason\n");
    EXPECT_FALSE(Exists(dir + "/DravonelError.txt"));

    OrvLogTestState::ResetQuorel();
    TestRunState::Reset();
    // Set again because the reset above covers the run state; a name without a delimiter is joined
    // to this directory.
    TestRunState::SetWorkingDir(dir);
    mOptions->Set("QuorelErrorFile", "mine.txt");
    mOptions->Set("QuorelQlnExport", "0");
    EXPECT_EQ(OrvQuorel::GetErrorFilePath(), dir + "/mine.txt");
    mOptions->Set("QuorelWriteErrorFile", "No");
    // The abort still throws; the option suppresses just the file.
    EXPECT_THROW(OrvQuorel::Abort("nothing written", 1), OrvError);
    EXPECT_FALSE(Exists(dir + "/mine.txt"));
}

// The error file replaces an older one whole; one that cannot be written is
// said, not lost without a word.
TEST_F(LogTest, ErrorFileReplacesTheOldOneOrSaysItCannot)
{
    const std::string dir = TempDir();
    // Longer than the new text and with a second line, so that any rest of the old content would
    // show. The temporary stream closes at the end of the statement.
    std::ofstream(dir + "/err.txt") << "old text of an earlier run\nsecond line\n";
    OrvQuorel::WriteErrorFile(dir + "/err.txt", "new");
    EXPECT_EQ(ReadFile(dir + "/err.txt"), "new\n");
    OrvQuorel::WriteErrorFile(dir + "/err.txt", "");
    EXPECT_EQ(ReadFile(dir + "/err.txt"), "new\n"); // nothing to say: nothing written
    EXPECT_EQ(mConsole.str().find("Cannot write"), std::string::npos);

    // The directory "missing" does not exist, so the file cannot be opened. The call reports this
    // and returns instead of throwing.
    OrvQuorel::WriteErrorFile(dir + "/missing/err.txt", "new");
    EXPECT_NE(mConsole.str().find("Cannot write error file " + dir + "/missing/err.txt"), std::string::npos)
        << mConsole.str();
}

TEST_F(LogTest, AbortListsSevereWarningsWhenMoreThanOne)
{
    mOptions->Set("QuorelWriteErrorFile", "No");
    OrvQuorel::PrintSevereWarning("one");
    // With a single severe warning the abort leaves out the list.
    EXPECT_THROW(OrvQuorel::Abort("x", 1), OrvError);
    EXPECT_EQ(mConsole.str().find("more severe warnings"), std::string::npos);

    OrvLogTestState::ResetQuorel();
    TestRunState::Reset();
    Clear();
    OrvQuorel::PrintSevereWarning("one");
    OrvQuorel::PrintSevereWarning("two", "why");
    EXPECT_THROW(OrvQuorel::Abort("x", 1), OrvError);
    const std::string console = mConsole.str();
    const std::string stamp = "[" + TimeNow(mNowMs) + "]";
    EXPECT_NE(console.find("@@ INFO    : All (2) more severe warnings in timely order:\n"), std::string::npos);
    // The bracket holds the position and the total, followed by the time at which the warning was
    // recorded.
    EXPECT_NE(console.find("@@ WARNING!: #[1|2] " + stamp + " one\n"), std::string::npos);
    // The detail is indented by the width of "#[2|2] " and the stamp, plus one blank, so that it
    // stands exactly under the text.
    EXPECT_NE(console.find("@@ WARNING!: #[2|2] " + stamp + " two\n@@           " +
                           std::string(std::string("#[2|2] " + stamp).size() + 1, ' ') + "why\n"),
              std::string::npos);
}

TEST_F(LogTest, ErrorSummaryFile)
{
    const std::string dir = TempDir();
    const std::string path = dir + "/summary.txt";
    // Without an error or severe warning so far, no file is created, not even an empty one.
    OrvQuorel::PrintErrorSummary(path);
    EXPECT_FALSE(Exists(path));
    OrvQuorel::PrintSevereWarning("w", "d");
    OrvQuorel::PrintSevereWarning("w", "d");
    OrvQuorel::PrintError("e");
    OrvQuorel::PrintErrorSummary(path);
    const std::string rule = "@@ " + std::string(46, '-') + "\n";
    // The summary comes from the error list and so keeps the repeated warning, which the severe
    // warning records would hold once.
    EXPECT_EQ(ReadFile(path), rule + "@@ SUMMARY OF ALL ERRORS (IN ORDER OF APPEARANCE)\n" + rule +
                                  "@@ WARNING!: w - d\n@@ WARNING!: w - d\n@@ ERROR   : e\n");
}

// ---------------------------------------------------------------------------
// Return code
// ---------------------------------------------------------------------------

TEST_F(LogTest, ReturnCodeTable)
{
    enum Action
    {
        INFO_ONLY,
        MINOR,
        WARNING,
        SEVERE,
        ERROR_LINE,
        ABORT,
        ABORT_WITH_CODE,
    };
    struct Case
    {
        Action action;
        int code; // for ABORT_WITH_CODE
        // Mode 1 selects the detailed codes in these rows; mode 2 gives the same result as mode 0.
        int custMode;
        bool directions; // a run direction is active
        const char* switches;
        int subProcLevel;
        // In ordinary mode status 3 gives 0, 2 gives 202, 1 gives 203, and 204 stays as it is. In
        // detailed mode warnings count for nothing and just the code registered by an abort is
        // returned.
        int expected;
        // An exit status has room for values up to 255, so larger codes leave lowered by 100: 260
        // as 160 and 301 as 201.
        int exitStatus; // what the process leaves with
    } cases[] = {
        // Ordinary mode: from the run status.
        {INFO_ONLY, 0, 0, true, "", 0, 0, 0},
        {MINOR, 0, 0, true, "", 0, 0, 0},
        {WARNING, 0, 0, true, "", 0, 202, 202},
        {SEVERE, 0, 0, true, "", 0, 203, 203},
        {ERROR_LINE, 0, 0, true, "", 0, 203, 203},
        {ABORT, 0, 0, true, "", 0, 204, 204},
        {ABORT_WITH_CODE, 233, 0, true, "", 0, 204, 204},
        {WARNING, 0, 2, true, "", 0, 202, 202},
        // Detailed mode: the registered code.
        {WARNING, 0, 1, true, "", 0, 0, 0},
        {ABORT, 0, 1, true, "", 0, 210, 210},
        {ABORT_WITH_CODE, 233, 1, true, "", 0, 233, 233},
        {ABORT_WITH_CODE, 260, 1, true, "", 0, 260, 160},
        {ABORT_WITH_CODE, 301, 0, true, "DetailedRCs", 0, 301, 201},
        {SEVERE, 0, 0, true, "DetailedRCs", 0, 0, 0},
        {ABORT_WITH_CODE, 233, 1, true, "", 1, 0, 0},
        // Customer mode 1 counts only while a direction is active.
        {WARNING, 0, 1, false, "", 0, 202, 202},
        // "OmitRCs" wins over everything.
        {ABORT_WITH_CODE, 233, 1, true, "OmitRCs", 0, 0, 0},
        {SEVERE, 0, 0, true, "OmitRCs", 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        OrvLogTestState::ResetQuorel();
        TestRunState::Reset();
        // Removes every option of the previous row, so the ones that all rows need are set again
        // right after it.
        mOptions->Clear();
        mOptions->Set("QuorelConsoleLogDelta", "0");
        mOptions->Set("QuorelWriteErrorFile", "No");
        TestRunState::SetCustMode(c.custMode);
        TestRunState::SetDirections(c.directions, false);
        mOptions->Set("QuorelGenericTestSwitch", c.switches);
        mOptions->Set("QuorelSubProcLevel", std::to_string(c.subProcLevel));
        switch (c.action)
        {
        case INFO_ONLY: OrvQuorel::Print("i"); break;
        case MINOR: OrvQuorel::PrintMinorWarning("m"); break;
        case WARNING: OrvQuorel::Print("w", "", 2); break;
        case SEVERE: OrvQuorel::PrintSevereWarning("s"); break;
        case ERROR_LINE: OrvQuorel::PrintError("e"); break;
        // The exception is caught here, so the return code can still be asked for afterwards.
        case ABORT: EXPECT_THROW(OrvQuorel::Abort("a", 1), OrvError); break;
        case ABORT_WITH_CODE: EXPECT_THROW(OrvQuorel::AbortWithCode(c.code, "a", 1), OrvError); break;
        }
        const int rc = OrvQuorel::GetReturnCode();
        const std::string where = "action " + std::to_string(c.action) + " code " + std::to_string(c.code) + " mode " +
                                  std::to_string(c.custMode) + " switches '" + c.switches + "' level " +
                                  std::to_string(c.subProcLevel);
        EXPECT_EQ(rc, c.expected) << where;
        EXPECT_EQ(OrvSystemTools::ToExitStatus(rc), c.exitStatus) << where;
        // The mapping must be reversible without confusing the two ranges: 201 is read back as
        // 301, while 202 to 204 stay as they are.
        EXPECT_EQ(OrvSystemTools::FromExitStatus(c.exitStatus), rc) << where;
    }
}

TEST_F(LogTest, WrapperFlagsAndSharedLineCounter)
{
    ORVNXSysUtils_SetLogLevel(4);
    // Connects the library's own lines to the after-line hook. The unary plus turns the lambda
    // into the plain function pointer that the library takes.
    ORVNXSysUtils_SetAfterDumpCallbackMethod(+[](int line) { OrvQuorel::ProcessAfterLineDump(line); });
    mOptions->Set("QuorelWriteErrorFile", "No");
    // Two lines are printed here and the library writes the third, so the abort comes only if both
    // use one counter.
    mOptions->Set("QuorelProcessAfterLineDump", "(ABORT::3)");
    OrvQuorel::Print("one");
    OrvQuorel::Print("two");
    EXPECT_EQ(OrvQuorel::GetStatus(), 3);
    // The wrapper's warning counts on the same counter and for the run status.
    EXPECT_THROW(ORVNXSysUtils_LogWarning("from the library"), OrvError);
    // The abort was raised inside the library's call, yet it leaves the same status as a direct
    // one.
    EXPECT_EQ(OrvQuorel::GetStatus(), 204);
    // The callback is global state of the library and would otherwise stay in place for whatever
    // runs next.
    ORVNXSysUtils_SetAfterDumpCallbackMethod(nullptr);

    OrvLogTestState::ResetQuorel();
    TestRunState::Reset();
    ORVNXTestState::ResetLog();
    // The library log has just been reset, so it gets the fixture's stream again.
    ORVNXSysUtils_SetLogStream(&mFile, "", "");
    mOptions->Set("QuorelProcessAfterLineDump", "");
    ORVNXSysUtils_LogWarning("from the library");
    EXPECT_EQ(OrvQuorel::GetReturnCode(), 0); // the flags are folded in by GetStatus
    // Asking for the status has an effect: it takes in the library's flags. That is why the same
    // GetReturnCode gives 0 before this call and 202 after it.
    EXPECT_EQ(OrvQuorel::GetStatus(), 2);
    EXPECT_EQ(OrvQuorel::GetReturnCode(), 202);
    ORVNXSysUtils_LogError("severe in the library");
    EXPECT_EQ(OrvQuorel::GetStatus(), 1);
    EXPECT_EQ(OrvQuorel::GetReturnCode(), 203);
}

// ---------------------------------------------------------------------------
// Final message
// ---------------------------------------------------------------------------

TEST_F(LogTest, FinalMessages)
{
    mOptions->Set("LogFile", "run.log");
    // A minor warning leaves the status at 3, so the run still counts as finished successfully.
    OrvQuorel::PrintMinorWarning("m");
    Clear();
    OrvQuorel::PrintFinalMessage();
    EXPECT_EQ(mConsole.str(),
              kSeparator + "\n@@ INFO    : HalvexNX [V399.0-77] finished successfully.\n" + kSeparator + "\n");

    // The resets do not touch the options, so "LogFile" is still set and "run.log" appears in the
    // next final message.
    OrvLogTestState::ResetQuorel();
    TestRunState::Reset();
    OrvQuorel::Print("w", "", 2);
    Clear();
    OrvQuorel::PrintFinalMessage();
    EXPECT_EQ(Lines(mConsole)[1], "@@ WARNING : HalvexNX [V399.0-77] finished successfully, but with WARNING(s).");
    EXPECT_EQ(Lines(mConsole)[2], "@@           Please check the WARNING output");
    EXPECT_EQ(Lines(mConsole)[3], "@@           in the console window or the logfile ");
    EXPECT_EQ(Lines(mConsole)[4], "@@           run.log");

    OrvLogTestState::ResetQuorel();
    TestRunState::Reset();
    // This option chooses the name in the final message: "Only" gives "Sarnic", and "Add" further
    // down gives "Quorel/Sarnic".
    mOptions->Set("QuorelSarnic", "Only");
    OrvQuorel::PrintSevereWarning("only one");
    Clear();
    OrvQuorel::PrintFinalMessage();
    EXPECT_EQ(Lines(mConsole)[1],
              "@@ WARNING!: Sarnic [V399.0-77] finished, but a severe WARNING occurred, see summary below.");
    // Here a single severe warning is listed, whereas an abort lists them from two on.
    EXPECT_NE(mConsole.str().find("@@ WARNING!: #[1|1] [" + TimeNow(mNowMs) + "] only one\n"), std::string::npos);

    // An error line without severe warnings: the count is 0, not 1.
    OrvLogTestState::ResetQuorel();
    TestRunState::Reset();
    mOptions->Set("QuorelSarnic", "Add");
    OrvQuorel::PrintError("e");
    Clear();
    OrvQuorel::PrintFinalMessage();
    // The singular wording is kept for a count of exactly one, so a count of 0 gets the plural.
    EXPECT_EQ(Lines(mConsole)[1],
              "@@ WARNING!: Quorel/Sarnic [V399.0-77] finished, but severe WARNINGS occurred, see summary below.");
    EXPECT_EQ(mConsole.str().find("#["), std::string::npos);
}

// ---------------------------------------------------------------------------
// After-line hooks
// ---------------------------------------------------------------------------

TEST_F(LogTest, AfterLineAbortInTopProcessOnly)
{
    mOptions->Set("QuorelWriteErrorFile", "No");
    // An option can hold several items, each made of an action, a console prefix and a line. An
    // empty prefix addresses the top process.
    mOptions->Set("QuorelProcessAfterLineDump", "(DUMPPROCESSES::1?)(ABORT::3)");
    OrvQuorel::Print("1");
    OrvQuorel::Print("2");
    try
    {
        OrvQuorel::Print("3");
        FAIL() << "no abort after line 3";
    }
    catch (const OrvError& error)
    {
        EXPECT_NE(error.GetMessage().find("This is an intentional Abort() after dumping line >3<"), std::string::npos);
    }

    // A sub-process is addressed by its console prefix.
    OrvLogTestState::ResetQuorel();
    TestRunState::Reset();
    // The hook goes by absolute line numbers, so the count has to start again for the second run.
    OrvLogContext::SetLineCount(0);
    mOptions->Set("QuorelSubProcLevel", "1");
    mOptions->Set("QuorelConsoleLogPrefix", "SP7");
    OrvQuorel::Print("1");
    OrvQuorel::Print("2");
    EXPECT_NO_THROW(OrvQuorel::Print("3"));
    mOptions->Set("QuorelProcessAfterLineDump", "(ABORT:SP7:5)");
    OrvQuorel::Print("4");
    EXPECT_THROW(OrvQuorel::Print("5"), OrvError);
}

TEST_F(LogTest, AfterLineHookDoesNotTriggerItself)
{
    mOptions->Set("QuorelWriteErrorFile", "No");
    // "*" matches every line number, including those of the lines that the abort writes itself.
    mOptions->Set("QuorelProcessAfterLineDump", "(ABORT::*)");
    // The abort writes many lines that match "*"; only one abort follows.
    EXPECT_THROW(OrvQuorel::Print("any"), OrvError);
    EXPECT_EQ(OrvQuorel::GetErrorList().size(), 3u); // the error line and the heading on each log

    OrvLogTestState::ResetQuorel();
    TestRunState::Reset();
    Clear();
    // The first item has the right form but an unknown action, which is reported. The second lacks
    // the form and is passed over, so a single severe warning is recorded.
    mOptions->Set("QuorelProcessAfterLineDump", "(NOSUCH::*)(bad item)");
    OrvQuorel::Print("x");
    EXPECT_NE(
        mConsole.str().find("@@ WARNING!: OrvQuorel::ProcessAfterLineDump - doWhat = (NOSUCH) is not supported\n"),
        std::string::npos);
    EXPECT_EQ(OrvQuorel::GetSevereWarnings().size(), 1u);
}

TEST_F(LogTest, MemoryPeakAndProductName)
{
    OrvQuorel::SetMaxMemoryUsage(500);
    EXPECT_EQ(OrvQuorel::GetMaxMemoryUsage(), -1); // kept only under "DoTaskLogging"
    mOptions->Set("QuorelGenericTestSwitch", "DoTaskLogging");
    // The 500 given before the switch was set is lost, not held back until the switch appears.
    EXPECT_EQ(OrvQuorel::GetMaxMemoryUsage(), -1);
    OrvQuorel::SetMaxMemoryUsage(500);
    OrvQuorel::SetMaxMemoryUsage(300);
    // The peak is kept, so the lower 300 does not replace 500.
    EXPECT_EQ(OrvQuorel::GetMaxMemoryUsage(), 500);

    // The product name follows the run's customer mode.
    TestRunState::SetCustMode(1);
    EXPECT_EQ(OrvProcessorInfo::GetInstance()->GetProductName(0), "Dravonel");
    TestRunState::SetCustMode(0);
    EXPECT_EQ(OrvProcessorInfo::GetInstance()->GetProductName(0), "HalvexNX");
    // The fixture's clock has not been moved in this test, so no time has passed.
    EXPECT_EQ(OrvProcessorInfo::GetInstance()->GetElapsedTime(), "00:00");
}
