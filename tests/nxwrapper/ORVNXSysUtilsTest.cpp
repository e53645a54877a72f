/*
 * Checks the logging core: which targets a message reaches, with which prefixes, and which flags,
 * counters and callbacks it sets off. A message goes to the console, to the log stream given by
 * SetLogStream and, when set, to a log file and the NX system log. Level, indent, prefixes and
 * callbacks are state shared by the calls, so tests set them first and then compare console and
 * stream. Abort, log file handling and copying the last NX error are covered as well.
 */
#include "nxwrapper/ORVNXSysUtils.h"

#include <cstdlib>
#include <sstream>

#include "NxWrapperTestSupport.h"
#include "nxsim/uf.h"
#include "nxwrapper/ORVNXError.h"
#include "nxwrapper/ORVNXSetup.h"
#include "tests/support/CountingStringBuf.h"

#include <unistd.h>

namespace
{

using nxwrappertest::WrapperTest;

// Record of what the callbacks saw. They are lambdas without captures, so they write to the one
// global instance.
struct Calls
{
    int afterDump = 0;
    int lastCount = 0;
    int tachometer = 0;
    int errors = 0;
    std::string lastError;
    int abortCode = 0;
};
Calls g_calls;

class ORVNXSysUtilsTest : public WrapperTest
{
protected:
    void SetUp() override
    {
        WrapperTest::SetUp();
        // Reset before each test, as counts from an earlier one would spoil the comparisons.
        g_calls = Calls();
    }
};

TEST_F(ORVNXSysUtilsTest, ALineWithASuffixCountsOnceAndRunsTheCallbacksOnce)
{
    ORVNXSysUtils_SetAfterDumpCallbackMethod(
        [](int count)
        {
            ++g_calls.afterDump;
            g_calls.lastCount = count;
        });
    ORVNXSysUtils_SetDeltaWriteTachometerFile([] { ++g_calls.tachometer; });
    // Starts at 41 so that 42 proves a message with its suffix counts once, though it writes two
    // lines.
    ORVNXSysUtils_SetConsoleWarningCount(41);
    ORVNXSysUtils_LogInfo("first", "second");
    EXPECT_EQ(Lines(), (std::vector<std::string>{"@@ INFO    : first", "@@           second"}));
    EXPECT_EQ(ORVNXSysUtils_GetConsoleWarningCount(), 42);
    EXPECT_EQ(g_calls.afterDump, 1);
    EXPECT_EQ(g_calls.lastCount, 42);
    EXPECT_EQ(g_calls.tachometer, 1);
}

// A message and its suffix reach the log stream with one flush, so a killed
// run keeps both; a field width left on the stream pads the first piece of
// each line, as when the pieces are inserted one by one.
TEST_F(ORVNXSysUtilsTest, AMessageAndItsSuffixReachTheStreamInOneFlush)
{
    CountingStringBuf buffer;
    std::ostream stream(&buffer);
    ORVNXSysUtils_SetLogStream(&stream, "S> ", "");
    // Turns on the count in front of each stream line; the console output below shows none.
    ORVNXSysUtils_InitGenericTestSwitch("DumpConsoleWarningCount");
    ORVNXSysUtils_SetConsoleWarningCount(1);
    // The indent goes behind the level column, so message and suffix shift together by two blanks.
    ORVNXSysUtils_IncreaseIndent(2);
    testing::internal::CaptureStdout();
    ORVNXSysUtils_LogInfo("first", "second");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "@@ INFO    :   first\n@@             second\n");
    EXPECT_EQ(buffer.str(), "[2] S> @@ INFO    :   first\n[2] S> @@             second\n");
    EXPECT_EQ(buffer.flushes, 1);
    buffer.str("");
    // The first piece, "[3] ", has four characters, so a width of 5 puts one blank before it. An
    // insertion resets the width to 0, which is why the second line starts without one.
    stream.width(5);
    testing::internal::CaptureStdout();
    ORVNXSysUtils_LogInfo("a", "b");
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(buffer.str(), " [3] S> @@ INFO    :   a\n[3] S> @@             b\n");
    ORVNXSysUtils_DecreaseIndent(2);
    // The logger must let go of the local stream before that goes out of scope.
    ORVNXSysUtils_SetLogStream(&log_, "", "");
}

TEST_F(ORVNXSysUtilsTest, PrefixesTargetsAndCountPrefix)
{
    // The second argument is the prefix for the stream, the third the one for the console.
    ORVNXSysUtils_SetLogStream(&log_, "S> ", "C>");
    // The switch is found anywhere inside the given text.
    ORVNXSysUtils_InitGenericTestSwitch("xxDumpConsoleWarningCountxx");
    ORVNXSysUtils_SetConsoleWarningCount(6);
    testing::internal::CaptureStdout();
    ORVNXSysUtils_LogWarning("w");
    std::string console = testing::internal::GetCapturedStdout();
    EXPECT_EQ(console, "C>@@ WARNING : w\n");
    EXPECT_EQ(Lines(), (std::vector<std::string>{"[7] S> @@ WARNING : w"}));
    // Null prefixes keep the earlier ones.
    ORVNXSysUtils_SetLogStream(&log_, nullptr, nullptr);
    ClearLog();
    // A new text replaces the earlier one, so the count prefix is gone again.
    ORVNXSysUtils_InitGenericTestSwitch("");
    testing::internal::CaptureStdout();
    ORVNXSysUtils_LogPlain("p");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "C>@@ p\n");
    EXPECT_EQ(Lines(), (std::vector<std::string>{"S> @@ p"}));
}

TEST_F(ORVNXSysUtilsTest, LevelsDecideWhatIsWrittenNotWhatIsFlagged)
{
    ORVNXSysUtils_SetErrorMsgCallbackMethod(
        [](const char* message, const char*)
        {
            ++g_calls.errors;
            g_calls.lastError = message;
        });
    // At level 1 the error is not written, yet it still raises the flag and runs the callback. The
    // "always" and track lines are written in spite of the level.
    ORVNXSysUtils_SetLogLevel(1);
    ORVNXSysUtils_LogError("e");
    ORVNXSysUtils_LogInfoAlways("always");
    ORVNXSysUtils_LogTrack("", "track");
    EXPECT_EQ(Lines(), (std::vector<std::string>{"@@ INFO    : always", "@@ TRACE   : track    "}));
    EXPECT_EQ(g_calls.errors, 1);
    EXPECT_EQ(g_calls.lastError, "e");
    EXPECT_EQ(ORVNXSysUtils_ErrorOccurred(), 1);
    EXPECT_EQ(ORVNXSysUtils_WarningOccurred(), 0);
    ORVNXSysUtils_SetLogLevel(2);
    // Warnings are written from level 3 on; at level 2 only the flag tells of this one.
    ORVNXSysUtils_LogWarning("w");
    EXPECT_EQ(ORVNXSysUtils_WarningOccurred(), 1);
    struct Case
    {
        int level;
        int written; // lines of error, warning, info, plain, debug
    } cases[] = {{2, 1}, {3, 2}, {4, 4}, {5, 5}};
    // Level 2 writes the error, 3 adds the warning, 4 adds info and plain together, and 5 adds
    // debug.
    for (const Case& c : cases)
    {
        ClearLog();
        ORVNXSysUtils_SetLogLevel(c.level);
        ORVNXSysUtils_LogError("e");
        ORVNXSysUtils_LogWarning("w");
        ORVNXSysUtils_LogInfo("i");
        ORVNXSysUtils_LogPlain("p");
        ORVNXSysUtils_LogTrace("", "d");
        EXPECT_EQ(static_cast<int>(Lines().size()), c.written) << "level " << c.level;
    }
}

TEST_F(ORVNXSysUtilsTest, ContextsArePaddedAndLevelNamesChecked)
{
    ORVNXSysUtils_LogTrace("ORVNXComponent::GetTransform", "msg");
    ORVNXSysUtils_LogTrack("Ctx", "obj");
    ORVNXSysUtils_LogSeparator();
    std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 3u);
    // The bracketed context has 30 characters and is filled with 15 blanks to a column of 45.
    EXPECT_EQ(lines[0], "@@ DEBUG   : [ORVNXComponent::GetTransform]" + std::string(15, ' ') + "msg");
    EXPECT_EQ(lines[0].size(), std::string("@@ DEBUG   : ").size() + 45 + 3);
    // Track lines put the object first, then four blanks and the context filled to 40.
    EXPECT_EQ(lines[1], "@@ TRACE   : obj    [Ctx]" + std::string(35, ' '));
    EXPECT_EQ(lines[2], "@@ " + std::string(77, '-'));
    // Names are matched with their exact case; an unknown one such as "trace" gives level 4 and
    // leaves the warning flag set.
    struct Case
    {
        const char* name;
        int level;
    } cases[] = {{"Trace", 5}, {"Info", 4}, {"Warning", 3}, {"Error", 2}, {"trace", 4}, {"", 4}};
    for (const Case& c : cases)
    {
        ORVNXSysUtils_SetLogLevel(c.name);
        EXPECT_EQ(ORVNXSysUtils_GetLogLevel(), c.level) << c.name;
    }
    EXPECT_EQ(ORVNXSysUtils_WarningOccurred(), 1);
    ClearLog();
    ORVNXSysUtils_IncreaseIndent(1);
    ORVNXSysUtils_LogInfo("in");
    // Takes back more than was added: the indent stops at zero instead of going negative.
    ORVNXSysUtils_DecreaseIndent(2);
    ORVNXSysUtils_LogInfo("out");
    EXPECT_EQ(Lines(), (std::vector<std::string>{"@@ INFO    :  in", "@@ INFO    : out"}));
}

TEST_F(ORVNXSysUtilsTest, TimeStampsGoToEveryTargetButCountsNotToTheConsole)
{
    ORVNXSysUtils_AddTimeStamps();
    ORVNXSysUtils_SetLogStream(&log_, "", "X ");
    testing::internal::CaptureStdout();
    ORVNXSysUtils_LogInfo("t");
    std::string console = testing::internal::GetCapturedStdout();
    // The time itself varies, so the length is compared and the text checked from index 9, the bar
    // after the eight characters of the time.
    ASSERT_EQ(console.size(), std::string("|hh:mm:ss| X @@ INFO    : t\n").size());
    EXPECT_EQ(console.substr(0, 1), "|");
    EXPECT_EQ(console.substr(9), "| X @@ INFO    : t\n");
    EXPECT_EQ(Lines()[0].substr(9), "| @@ INFO    : t");
}

TEST_F(ORVNXSysUtilsTest, AbortCallsTheCallbackOrEndsTheProcessWithTheMappedCode)
{
    ORVNXSysUtils_SetAbortCallbackMethod([](const char*, int rc) { g_calls.abortCode = rc; });
    // With a callback installed Abort returns to its caller and writes no line; without one it
    // ends the process.
    ORVNXSysUtils_Abort("stop", 214);
    EXPECT_EQ(g_calls.abortCode, 214);
    EXPECT_TRUE(Lines().empty());
    ORVNXSysUtils_SetAbortCallbackMethod(nullptr);
    // Runs in a child process, so the exit does not end the test run.
    EXPECT_EXIT(ORVNXSysUtils_Abort("stop", 210), testing::ExitedWithCode(210), "");
    EXPECT_EXIT(ORVNXSysUtils_Abort("stop", 300), testing::ExitedWithCode(200), "");
    // Codes up to 255 pass unchanged and larger ones lose 100, as 256 becomes 156. An exit status
    // keeps just eight bits, so 256 passed on directly would read as 0, a success.
    struct Case
    {
        int rc;
        int status;
    } cases[] = {{0, 0}, {210, 210}, {255, 255}, {256, 156}, {271, 171}, {301, 201}};
    for (const Case& c : cases)
        EXPECT_EQ(ORVNXSysUtils_ExitStatusOfReturnCode(c.rc), c.status);
    EXPECT_EQ(ORVNXSysUtils_GetReturnCodeName(4711), "RC_NOK");
    EXPECT_EQ(ORVNXSysUtils_GetReturnCodeName(1), "<unknown rc>");
}

TEST_F(ORVNXSysUtilsTest, LinesReachTheSystemLogOnlyOnceUFIsStarted)
{
    setenv("AddIntegratedSyslogDump", "1", 1);
    ORVNXSysUtils_SetLogLevel(4);
    ORVNXSysUtils_LogInfo("before");
    ASSERT_EQ(ORVNXSetup::UFInitialize(0, nullptr), 0);
    ORVNXSysUtils_LogInfo("after");
    unsetenv("AddIntegratedSyslogDump");
    const std::vector<std::string>& syslog = nxsim::Simulator::Get().syslog;
    // Only the line written after the start arrived; the earlier one is neither kept nor sent
    // later.
    ASSERT_EQ(syslog.size(), 1u);
    EXPECT_EQ(syslog[0], "[EMBEDDED BY NXOPEN APP]   @@ INFO    : after\n");
}

TEST_F(ORVNXSysUtilsTest, LastNXErrorMessageCopyRespectsTheBufferSize)
{
    ORVNXError::SetLastNXErrorMessage("0123456789");
    char big[32];
    ORVNXSysUtils_GetLastNXErrorMessageC(big, sizeof big);
    EXPECT_STREQ(big, "0123456789");
    EXPECT_EQ(ORVNXSysUtils_ErrorOccurred(), 0);
    // Filled with "x" so the check proves that a terminator was written.
    char small[5] = {'x', 'x', 'x', 'x', 'x'};
    ORVNXSysUtils_GetLastNXErrorMessageC(small, sizeof small);
    // Five bytes hold four characters and the terminator. The cut also raises the error flag,
    // which the copy that fitted did not.
    EXPECT_STREQ(small, "0123");
    EXPECT_EQ(ORVNXSysUtils_ErrorOccurred(), 1);
}

TEST_F(ORVNXSysUtilsTest, LogFileGetsTheLinesWithoutConsolePrefix)
{
    nxwrappertest::TempDir dir;
    ORVNXSysUtils_SetLogStream(&log_, "", "C ");
    ORVNXSysUtils_SetLogFile(dir / "lib.log");
    ORVNXSysUtils_LogInfo("%s %n literal");
    // Closed before reading, so the line is sure to be on disk.
    ORVNXSysUtils_CloseLogFile();
    std::ifstream in(dir / "lib.log");
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "@@ INFO    : %s %n literal");
    // The name stays available after the file is closed.
    EXPECT_EQ(ORVNXSysUtils_GetLogFile(), dir / "lib.log");
    // A log file that cannot be opened gives a warning on the log stream, not a failure for the
    // caller.
    ORVNXSysUtils_SetLogFile(dir / "missing/dir.log");
    EXPECT_TRUE(HasLine("@@ WARNING : Cannot open logfile " + dir / "missing/dir.log"));
    // A link planted in the log's place is refused, its target left as it was.
    {
        // The inner block closes the file, so its content is written before the link is used.
        std::ofstream victim(dir / "victim.txt");
        victim << "keep\n";
    }
    ASSERT_EQ(::symlink((dir / "victim.txt").c_str(), (dir / "planted.log").c_str()), 0);
    ORVNXSysUtils_SetLogFile(dir / "planted.log");
    EXPECT_TRUE(HasLine("@@ WARNING : Cannot open logfile " + dir / "planted.log"));
    std::ifstream kept(dir / "victim.txt");
    std::getline(kept, line);
    EXPECT_EQ(line, "keep");
}

} // namespace
