/*
 * Runs real child processes through OrvSystemTools and checks how they are started, waited for,
 * timed out and ended, then turns to message file merging, developer commands, test switches and
 * small diagnostic aids. A test usually starts a shell script, compares the returned code and
 * reads back what the script wrote or what the log captured. Among the codes, 100 means that the
 * program could not be started, 103 that the child was ended by a time-out or a signal, and 259
 * that it is still running. Where the run itself has to die, a forked copy plays the run and the
 * test process watches.
 */
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <chrono>
#include <vector>

#include "OrvSysTestEnv.h"
#include "base/strings/OrvError.h"
#include "base/system/OrvRunTempFolder.h"
#include "base/system/OrvSystemFault.h"
#include "tests/common/ScopedEnv.h"

namespace
{

using Clock = std::chrono::steady_clock;
using OST = OrvSystemTools;

class OrvSystemToolsProcessTest : public OrvSysTestEnv
{
protected:
    // True while the process exists and is not a zombie.
    static bool IsAlive(pid_t pid)
    {
        // Signal 0 is not delivered; the call only tells whether there is a process to signal.
        if (::kill(pid, 0) != 0)
            return false;
        // A zombie still answers the signal test, so the state is read as well. It is the third
        // field: "1234 (sleep) S" gives "S". Splitting at blanks works as long as the command name
        // contains none.
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string pidText, comm, state;
        stat >> pidText >> comm >> state;
        return state != "Z";
    }

    static double Seconds(Clock::time_point since)
    {
        // The steady clock does not jump when the system time is set, so the time limits in the
        // tests stay meaningful.
        return std::chrono::duration<double>(Clock::now() - since).count();
    }
};

TEST_F(OrvSystemToolsProcessTest, TimeOutEndsTheWholeProcessGroup)
{
    SetOption("SubProcessTimeoutInSeconds", "1");
    const std::string pidFile = mDir + "/grandchild.pid";
    const auto start = Clock::now();
    // The argument after the script becomes $0, here the pid file. The first sleep runs in the
    // background as the grandchild, and $! is its process id. Ending only the shell would leave
    // that sleep running for 30 seconds.
    const int code =
        OST::Execute(std::vector<std::string>{"/bin/sh", "-c", "sleep 30 & echo $! > \"$0\"; sleep 30; wait", pidFile},
                     OST::ORV_SYS_WAIT, nullptr, nullptr);
    const double took = Seconds(start);
    EXPECT_EQ(code, 103);
    EXPECT_GE(took, 0.9);
    EXPECT_LT(took, 2.0); // within a second of the time-out
    EXPECT_TRUE(HasSevereWarning("WinExecute: Killed child process due to timeout after 1 seconds."));

    const pid_t grandchild = static_cast<pid_t>(std::stol(ReadFile(pidFile)));
    // The grandchild is reparented and reaped by someone else: allow a moment.
    for (int i = 0; i < 50 && IsAlive(grandchild); ++i)
        OST::Sleep(10, 1);
    // The loop allowed about half a second, 50 rounds of 10 milliseconds, far less than the 30
    // seconds the grandchild would sleep if it had been spared.
    EXPECT_FALSE(IsAlive(grandchild));
}

// A tool's own time-out travels with the call; the general option, once the
// user set it, governs every call.
TEST_F(OrvSystemToolsProcessTest, TimeOutOfTheCallUnlessTheUserSetTheGeneralOne)
{
    // No general option is set yet, so the one second given with the call decides.
    OST::ExecOptions options;
    options.timeoutSeconds = 1;
    auto start = Clock::now();
    EXPECT_EQ(OST::ExecuteSystemArgv(std::vector<std::string>{"/bin/sleep", "30"}, options, OST::ORV_SYS_WAIT), 103);
    EXPECT_LT(Seconds(start), 2.0);

    // Now the option wins: under the call's own limit of one second the two-second sleep would
    // return 103, but with 30 seconds it ends by itself and returns 0.
    SetOption("SubProcessTimeoutInSeconds", "30");
    options.timeoutSeconds = 1;
    start = Clock::now();
    EXPECT_EQ(OST::ExecuteSystemArgv(std::vector<std::string>{"/bin/sleep", "2"}, options, OST::ORV_SYS_WAIT), 0);
    EXPECT_GE(Seconds(start), 1.9);
}

TEST_F(OrvSystemToolsProcessTest, NegativeTimeOutWritesProgressLines)
{
    SetOption("SubProcessTimeoutInSeconds", "-1");
    // A negative setting also ends the child: the sleep of five seconds returns 103 and not 0.
    EXPECT_EQ(OST::Execute(std::vector<std::string>{"/bin/sleep", "5"}, OST::ORV_SYS_WAIT, nullptr, nullptr), 103);
    EXPECT_NE(mHooks->Log().find("WinExecute: subprocess runs for "), std::string::npos);
}

TEST_F(OrvSystemToolsProcessTest, ChildThatEndsAtOnceIsCollectedAtOnce)
{
    // The limit is far away, so the short time measured below shows that the wait ends with the
    // child and not at some coarse interval.
    SetOption("SubProcessTimeoutInSeconds", "30");
    const auto start = Clock::now();
    EXPECT_EQ(OST::Execute("/bin/true", OST::ORV_SYS_WAIT, nullptr, nullptr), 0);
    EXPECT_LT(Seconds(start), 0.5);
    EXPECT_EQ(OST::Execute("/bin/false", OST::ORV_SYS_WAIT, nullptr, nullptr), 1);
}

TEST_F(OrvSystemToolsProcessTest, ExitCodesOfChildren)
{
    struct Case
    {
        const char* script;
        int code;
    };
    // An exit status has only eight bits, so 260 would arrive as 260 - 256 = 4. The child
    // therefore leaves with 160 for 260 and with 201 for 301, and the wait turns these back; 202
    // stays as it is.
    const Case cases[] = {
        {"exit 0", 0},          {"exit 42", 42},   {"exit 160", 260},   // a child that left with code 260
        {"exit 201", 301},      {"exit 202", 202}, {"kill -9 $$", 103}, // ended by a signal
        {"kill -SEGV $$", 103},
    };
    for (const auto& c : cases)
        EXPECT_EQ(
            OST::Execute(std::vector<std::string>{"/bin/sh", "-c", c.script}, OST::ORV_SYS_WAIT, nullptr, nullptr),
            c.code)
            << c.script;
}

TEST_F(OrvSystemToolsProcessTest, MissingProgramCannotBeStarted)
{
    // The line names the command; the reason is the caller's to tell.
    OST::ExecOptions::Outcome outcome;
    OST::ExecOptions options;
    // The call writes through this pointer, so the outcome must live as long as the options are
    // used. Both calls below fill the same object.
    options.outcome = &outcome;
    EXPECT_EQ(OST::ExecuteArgv(std::vector<std::string>{"/no/such/program", "with", "args"}, OST::ORV_SYS_WAIT, nullptr,
                               options, "/no/such/program with args"),
              100);
    // One failed start gives exactly one warning.
    ASSERT_EQ(mHooks->SevereWarnings().size(), 1u);
    EXPECT_EQ(mHooks->SevereWarnings()[0].text, "WinExecute: cannot start the program >/no/such/program with args<");
    EXPECT_EQ(mHooks->SevereWarnings()[0].detail, "");
    EXPECT_FALSE(outcome.started);
    EXPECT_EQ(outcome.reason, "No such file or directory");
    // So does an output file that cannot be made.
    const std::string output = mDir + "/nodir/out.txt";
    // Only the pointer is kept in the options, so the string must stay unchanged until the call is
    // over.
    options.outputFile = output.c_str();
    EXPECT_EQ(OST::ExecuteArgv(std::vector<std::string>{"/bin/true"}, OST::ORV_SYS_WAIT, nullptr, options), 100);
    EXPECT_TRUE(mHooks->HasRecord(
        "WinExecute: cannot start the program >/bin/true<, its output file >" + output + "< cannot be created", ""));
    EXPECT_FALSE(outcome.started);
    EXPECT_EQ(outcome.reason, "No such file or directory");
    // Starts as a value other than null to show that a failed start sets the handle to null.
    void* handle = reinterpret_cast<void*>(1);
    EXPECT_EQ(OST::Execute("no-such-program-on-the-path", OST::ORV_SYS_NOWAIT, &handle, nullptr), 100);
    EXPECT_EQ(handle, nullptr);
    // An empty command counts as a program that cannot be started.
    EXPECT_EQ(OST::Execute("", OST::ORV_SYS_WAIT, nullptr, nullptr), 100);
}

// A child the run waits for ends when the run dies, also by SIGKILL: in its
// own process group it would run on, with nobody to wait for it.
TEST_F(OrvSystemToolsProcessTest, WaitedChildEndsWhenTheRunIsKilled)
{
    // The script writes its process id under another name and then moves the file into place, so
    // the polling test never reads half a number. With exec the sleep keeps the process id of the
    // shell.
    const std::string pidFile = mDir + "/child.pid";
    const pid_t run = ::fork();
    ASSERT_GE(run, 0);
    if (run == 0)
    {
        // The forked copy blocks here as the run. It never gets back to the test framework,
        // because it is killed or leaves through _exit.
        OST::Execute(std::vector<std::string>{"/bin/sh", "-c",
                                              "echo $$ > \"$0.tmp\"; mv \"$0.tmp\" \"$0\"; exec sleep 30", pidFile},
                     OST::ORV_SYS_WAIT, nullptr, nullptr);
        ::_exit(0);
    }
    // Waits up to about ten seconds for the child to report; ReadFile gives empty text until the
    // file is there.
    for (int i = 0; i < 1000 && ReadFile(pidFile).empty(); ++i)
        OST::Sleep(10, 1);
    ASSERT_FALSE(ReadFile(pidFile).empty());
    const pid_t child = static_cast<pid_t>(std::stol(ReadFile(pidFile)));
    EXPECT_TRUE(IsAlive(child));
    ::kill(run, SIGKILL);
    // Collects the killed run. The child is not a child of this process, so its end can only be
    // watched from outside.
    int status = 0;
    ::waitpid(run, &status, 0);
    // Three seconds at most, so a child that merely reached the end of its 30 seconds is not
    // mistaken for one that was ended.
    for (int i = 0; i < 300 && IsAlive(child); ++i)
        OST::Sleep(10, 1);
    EXPECT_FALSE(IsAlive(child));
    // If the check failed, the stray child is ended here so that it does not sleep on after the
    // test.
    if (IsAlive(child))
        ::kill(child, SIGKILL);
    // A program the search of PATH does not find is not started, as before.
    EXPECT_EQ(OST::Execute("no-such-program-on-the-path", OST::ORV_SYS_WAIT, nullptr, nullptr), 100);
}

// A signal that ends the run right after it started the child it waits for
// ends that child first and only then takes the run's own files along: what
// the child writes on its way out goes too.
TEST_F(OrvSystemToolsProcessTest, SignalRightAfterTheStartEndsTheChildFirst)
{
    const std::string own = mDir + "/own.out";
    const pid_t run = ::fork();
    ASSERT_GE(run, 0);
    if (run == 0)
    {
        // The file is listed and the signal handling set up before the signal is arranged;
        // otherwise it would end the run with nothing to clean up.
        OrvRunTempFolder::AddOwnFile(own);
        OrvRunTempFolder::RemoveOnSignals();
        if (!OrvSystemFault::Break("spawn:1:TERM-AFTER"))
            ::_exit(2);
        // The child writes a moment after the signal, which it does not heed.
        OST::Execute(std::vector<std::string>{"/bin/sh", "-c", "trap '' TERM; sleep 0.3; echo x > \"$0\"", own},
                     OST::ORV_SYS_WAIT, nullptr, nullptr);
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(run, &status, 0);
    // After its cleaning up the run must still die of SIGTERM itself, so that whoever waits for it
    // sees the real cause and not an ordinary exit code.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    // A child the run had not waited for would write after the run was gone.
    OST::Sleep(600, 1);
    // The child writes 0.3 seconds after its start, and the test waited 0.6 seconds more, so a
    // late write would show here.
    EXPECT_NE(::access(own.c_str(), F_OK), 0) << "the child wrote after the run's files were taken along";
}

TEST_F(OrvSystemToolsProcessTest, QuietCommandsFailAsDebugLines)
{
    mHooks->Clear();
    // The code is 100 as for other programs that cannot be started; only the severe warning stays
    // away.
    EXPECT_EQ(OST::Execute("/no/such/TaskList.sh", OST::ORV_SYS_WAIT, nullptr, nullptr), 100);
    EXPECT_FALSE(HasSevereWarning("TaskList"));
}

TEST_F(OrvSystemToolsProcessTest, ArgumentsReachTheChildUnchanged)
{
    const std::vector<std::string> args = {"with blank", "quote\"inside", "$HOME",   "`id`", "$(echo x)", "a;b|c", "*",
                                           "",           "back\\slash\\", "'single'"};
    const std::string out = mDir + "/args.txt";
    // The last "sh" fills $0, so "$@" holds exactly the arguments under test.
    std::vector<std::string> argv = {"/bin/sh", "-c", "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done", "sh"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string expected;
    // The brackets make blanks and empty arguments visible: the empty one must come back as "[]".
    for (const auto& a : args)
        expected += "[" + a + "]\n";

    ASSERT_EQ(OST::Execute(argv, OST::ORV_SYS_WAIT, nullptr, out.c_str()), 0);
    EXPECT_EQ(ReadFile(out), expected);
    // The same through the command text that callers build.
    ASSERT_EQ(OST::Execute(OST::JoinCommandLine(argv), OST::ORV_SYS_WAIT, nullptr, out.c_str()), 0);
    // JoinCommandLine has to quote the arguments so that the command text yields the same list
    // again.
    EXPECT_EQ(ReadFile(out), expected);
}

TEST_F(OrvSystemToolsProcessTest, OutputFileGetsStdoutAndStderr)
{
    const std::string out = mDir + "/out.txt";
    // Longer than the new output, so a file that was only overwritten from its start would keep a
    // tail of the old text.
    WriteFile(out, "old content that must go\n");
    ASSERT_EQ(OST::Execute(std::vector<std::string>{"/bin/sh", "-c", "echo to-out; echo to-err >&2"}, OST::ORV_SYS_WAIT,
                           nullptr, out.c_str()),
              0);
    // Both streams go to one file and appear in the order they were written.
    EXPECT_EQ(ReadFile(out), "to-out\nto-err\n");
    // The folder for the output file is not made on demand; the start fails instead.
    EXPECT_EQ(OST::Execute("/bin/true", OST::ORV_SYS_WAIT, nullptr, (mDir + "/no/such/dir/out.txt").c_str()), 100);
}

TEST_F(OrvSystemToolsProcessTest, NoWaitChildIsPolledThroughItsHandle)
{
    void* handle = nullptr;
    // The child sleeps first so that the question right after the start finds it still running.
    ASSERT_EQ(OST::Execute(std::vector<std::string>{"/bin/sh", "-c", "sleep 0.3; exit 7"}, OST::ORV_SYS_NOWAIT, &handle,
                           nullptr),
              0);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(OST::GetProcessExitCode(handle), 259);
    int code = 259;
    // Asks for up to about three seconds and stops as soon as the code is no longer 259.
    for (int i = 0; i < 300 && code == 259; ++i)
    {
        OST::Sleep(10, 1);
        code = OST::GetProcessExitCode(handle);
    }
    EXPECT_EQ(code, 7);
    // The system hands out the status of an ended child only once, so the code has to be
    // remembered for later questions.
    EXPECT_EQ(OST::GetProcessExitCode(handle), 7); // asked again: same answer

    void* sleeper = nullptr;
    ASSERT_EQ(OST::Execute("/bin/sleep 30", OST::ORV_SYS_NOWAIT, &sleeper, nullptr), 0);
    // This asks for the end but the result is read by polling, as for a child that ends by itself.
    OST::TerminateProcess(sleeper);
    code = 259;
    for (int i = 0; i < 300 && code == 259; ++i)
    {
        OST::Sleep(10, 1);
        code = OST::GetProcessExitCode(sleeper);
    }
    EXPECT_EQ(code, 103);
    // A value that no call handed out as a handle gives 102, which differs from the codes for
    // running and for ended children.
    EXPECT_EQ(OST::GetProcessExitCode(reinterpret_cast<void*>(static_cast<intptr_t>(1))), 102);
}

TEST_F(OrvSystemToolsProcessTest, ExecuteBatchCopiesOutputIntoTheLog)
{
    ::setenv("TMPDIR", mDir.c_str(), 1);
    // TMPDIR names the scratch folder here, so files the batch leaves behind would be found by the
    // loop below.
    EXPECT_EQ(OST::ExecuteBatch("printf \"first line\\nsecond $HOME\\n\"", OST::ORV_SYS_WAIT), 0);
    const std::string log = mHooks->Log();
    // The command stands in front of each output line, so the log tells which batch a line came
    // from.
    EXPECT_NE(log.find("@@ INFO    : Result of [printf \"first line\\nsecond $HOME\\n\"] first line"),
              std::string::npos);
    EXPECT_NE(log.find("] second $HOME"), std::string::npos); // no shell expansion
    // Script and output file are gone after success.
    for (const auto& entry : std::filesystem::directory_iterator(mDir))
        ADD_FAILURE() << "left behind: " << entry.path();

    // The command's own code comes back, and the warning names the command.
    EXPECT_EQ(OST::ExecuteBatch("/bin/false", OST::ORV_SYS_WAIT), 1);
    EXPECT_TRUE(HasSevereWarning("Failure from batch execution >/bin/false< --- >"));
    ::unsetenv("TMPDIR");
}

TEST_F(OrvSystemToolsProcessTest, TaskListAndMemoryGraph)
{
    EXPECT_TRUE(OST::AskTaskManager("").empty()); // only under DoTaskLogging
    OST::TrackMemoryUsage("ignored");
    // From here on the same calls do real work; before, the list was empty and the label was
    // dropped.
    SetOption("QuorelGenericTestSwitch", "DoTaskLogging");
    const auto rows = OST::AskTaskManager("");
    bool found = false;
    // The list must contain the test process itself, with a memory figure above zero.
    for (const auto& row : rows)
        found |= row.processId == std::to_string(::getpid()) && std::stol(row.memoryUsage) > 0;
    EXPECT_TRUE(found);
    EXPECT_GT(OST::GetNumberOfProcesses(""), 1);
    EXPECT_GT(std::stol(OST::GetMemoryUsage()), 0);
    EXPECT_GT(mHooks->MaxMemoryUsage(), 0);
    OST::TrackMemoryUsage("Final");
    OST::DumpMemoryUsage();
    const std::string log = mHooks->Log();
    EXPECT_NE(log.find("[MEMORY GRAPH] |"), std::string::npos);
    EXPECT_NE(log.find("] Final"), std::string::npos);
    // A label given while the switch was off must not turn up later in the graph.
    EXPECT_EQ(log.find("ignored"), std::string::npos);
    // The task list files are gone again.
    for (const auto& entry : std::filesystem::directory_iterator(mDir))
        ADD_FAILURE() << "left behind: " << entry.path();
}

TEST_F(OrvSystemToolsProcessTest, MergeCarriesMarkersOver)
{
    const std::string file = mDir + "/msgs.txt";
    // The old lines carry markers at their end, the first one followed by blanks; the new version
    // has the same lines without markers and one line more.
    WriteFile(file, "E123 part A[SCAN::IGNORE][REPAIR::IGNORE]  \nplain line\nE7 b[REPAIR::IGNORE]\n");
    WriteFile(file + ".NEW", "E123 part A\nE123 part A extended\nplain line\nE7 b\n");
    EXPECT_EQ(OST::MergeTZRMsgFile(file), 0);
    // A marker goes to the line with exactly the same text, after one blank. "E123 part A
    // extended" merely begins like a marked line and gets none.
    EXPECT_EQ(ReadFile(file), "E123 part A [SCAN::IGNORE][REPAIR::IGNORE]\nE123 part A extended\nplain line\n"
                              "E7 b [REPAIR::IGNORE]\n");
    // After success the intermediate file is gone, while the new version stays.
    EXPECT_FALSE(std::filesystem::exists(file + ".MERGED"));
    EXPECT_TRUE(std::filesystem::exists(file + ".NEW"));
    EXPECT_EQ(mHooks->Status(), 3);
}

TEST_F(OrvSystemToolsProcessTest, MergeThatCannotFindALineLeavesTheFile)
{
    struct Case
    {
        const char* newVersion;
        const char* count;
    };
    // A marked line must occur exactly once in the new version. Not found and found twice both
    // stop the merge, since the marker would have no clear place.
    const Case cases[] = {{"other\n", "(ct = 0)"}, {"E1 x\nE1 x\n", "(ct = 2)"}};
    for (const auto& c : cases)
    {
        const std::string file = mDir + "/msgs.txt";
        const std::string old = "E1 x[SCAN::IGNORE]\n";
        WriteFile(file, old);
        WriteFile(file + ".NEW", c.newVersion);
        // The return value stays 0 even though nothing was merged; only the warnings and the
        // unchanged file tell. A file that does not exist gives 1, as checked below.
        EXPECT_EQ(OST::MergeTZRMsgFile(file), 0);
        EXPECT_EQ(ReadFile(file), old);
        EXPECT_TRUE(HasSevereWarning(std::string(c.count) + ", cannot merge!"));
        EXPECT_TRUE(HasSevereWarning("Partial merge result : >" + file + ".MERGED<"));
    }
    EXPECT_EQ(OST::MergeTZRMsgFile(mDir + "/none.txt"), 1);
    EXPECT_TRUE(HasSevereWarning(mDir + "/none.txt does not exist"));
}

// Whichever file call of a merge fails, the file ends up either as it was or
// fully merged, never as the bare new version, and the failure says why.
TEST_F(OrvSystemToolsProcessTest, MergeWithAFailingCallNeverLosesTheMarkers)
{
    const std::string file = mDir + "/msgs.txt";
    const std::string old = "E1 x[SCAN::IGNORE]\n";
    const std::string merged = "E1 x [SCAN::IGNORE]\nE2 y\n";
    const auto prepare = [&]
    {
        // A round that failed may have left its intermediate file, which must not influence the
        // next one.
        std::filesystem::remove(file + ".MERGED");
        WriteFile(file, old);
        WriteFile(file + ".NEW", "E1 x\nE2 y\n");
    };
    prepare();
    // With 0 no call fails. This first pass proves that the merge works and gives the number of
    // calls to go through.
    OrvSystemFault::FailCall(0);
    EXPECT_EQ(OST::MergeTZRMsgFile(file), 0);
    const long calls = OrvSystemFault::Calls();
    ASSERT_GT(calls, 2);
    ASSERT_EQ(ReadFile(file), merged);
    // Each round starts from the same files and lets a different call fail, from the first to the
    // last one counted.
    for (long n = 1; n <= calls; ++n)
    {
        prepare();
        mHooks->Clear();
        OrvSystemFault::FailCall(n);
        // The merge may report a failure by throwing or by returning; either will do, as the state
        // of the file is what counts.
        try
        {
            OST::MergeTZRMsgFile(file);
        }
        catch (const OrvError&)
        {
        }
        // The name is fetched before the fault state is reset.
        const std::string failed = OrvSystemFault::FailedCall();
        OrvSystemTestState::ResetSystemFault();
        const std::string now = ReadFile(file);
        EXPECT_TRUE(now == old || now == merged) << "call " << n << " (" << failed << "): " << now;
        // If the merge went through all the same, the failed call did not matter and no message is
        // demanded.
        if (now != merged)
        {
            EXPECT_NE(mHooks->Log().find("Input/output error"), std::string::npos)
                << "call " << n << " (" << failed << "): " << mHooks->Log();
        }
    }
}

TEST_F(OrvSystemToolsProcessTest, DeveloperCommandOption)
{
    // Without a request nothing is done and the result is 0.
    EXPECT_EQ(OST::OddVlmHacks({}), 0);
    const std::string marker = mDir + "/ran.txt";
    OST::DeveloperRequests requests;
    requests.command = OST::JoinCommandLine({"/bin/sh", "-c", "echo ran > \"$0\"", marker});
    EXPECT_EQ(OST::OddVlmHacks(requests), 1);
    // The file is complete as soon as the call returns, so this command is waited for, unlike the
    // editor in the next test.
    EXPECT_EQ(ReadFile(marker), "ran\n");
}

// The editor is started and not waited for; the run, and its temporary
// folder with it, may be gone before the editor's script is read. The editor
// comes all the same, with the newest file as its one argument, or with none
// when the folder holds no file.
TEST_F(OrvSystemToolsProcessTest, EditorStartedWithoutWaitingOutlivesTheRun)
{
    const std::string marker = mDir + "/editor-args.txt";
    WriteFile(mDir + "/bin/myscite", "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"$ORV_TEST_MARKER.part\"\n"
                                     "mv \"$ORV_TEST_MARKER.part\" \"$ORV_TEST_MARKER\"\n");
    std::filesystem::permissions(mDir + "/bin/myscite", std::filesystem::perms::owner_all);
    const char* path = std::getenv("PATH");
    ScopedEnv searchPath("PATH", (mDir + "/bin:" + (path != nullptr ? path : "/usr/bin:/bin")).c_str());
    ScopedEnv markerFile("ORV_TEST_MARKER", marker.c_str());
    // The scripts get a folder of their own, which makes leftovers easy to tell from the other
    // files of the test.
    std::filesystem::create_directories(mDir + "/shared");
    ScopedEnv tmpDir("TMPDIR", (mDir + "/shared").c_str());
    std::filesystem::create_directories(mDir + "/empty");
    WriteFile(mDir + "/docs/with blank.txt", "x");

    const auto editorArguments = [&]
    {
        // Waits for the marker and removes it after reading, so the next start cannot take an old
        // answer for its own.
        for (int i = 0; i < 1000 && !std::filesystem::exists(marker); ++i)
            OST::Sleep(10, 1);
        const std::string text = ReadFile(marker);
        std::filesystem::remove(marker);
        return text;
    };
    struct Case
    {
        std::string folder;
        std::string arguments;
    };
    const Case cases[] = {{mDir + "/empty", "0\n"}, {mDir + "/docs", "1\n" + mDir + "/docs/with blank.txt\n"}};
    for (const Case& c : cases)
    {
        // Repeated because the order varies from start to start: the folder may be gone before or
        // after the script is read.
        for (int start = 0; start < 3; ++start)
        {
            OrvSystemTestState::ResetRunTempFolder();
            ASSERT_TRUE(OrvRunTempFolder::Create());
            OST::DeveloperRequests requests;
            requests.openLastFileOf = c.folder;
            requests.diffLastFileOf = c.folder; // the editor alone is started
            EXPECT_EQ(OST::OddVlmHacks(requests), 1);
            // Removed right after the start, without giving the editor any time.
            OrvRunTempFolder::Remove();
            EXPECT_EQ(editorArguments(), c.arguments) << c.folder << ", start " << start;
        }
    }
    // A comparison in the empty folder would have complained about ".REF", as the next test shows,
    // so none was tried.
    EXPECT_FALSE(HasSevereWarning(".REF does not exist"));
    // Each script removed itself once read.
    for (const auto& entry : std::filesystem::directory_iterator(mDir + "/shared"))
        ADD_FAILURE() << "left behind: " << entry.path();
    OrvSystemTestState::ResetRunTempFolder();
}

// A folder without a file has no newest file to compare: a ".REF" in the
// current folder is not taken for its reference.
TEST_F(OrvSystemToolsProcessTest, DiffOfAFolderWithoutFilesComparesNothing)
{
    const std::string marker = mDir + "/diff-args.txt";
    // Leaves a marker if it is started at all, whatever its arguments.
    WriteFile(mDir + "/bin/winmergeu", "#!/bin/sh\necho \"$#\" > \"$ORV_TEST_MARKER\"\n");
    std::filesystem::permissions(mDir + "/bin/winmergeu", std::filesystem::perms::owner_all);
    const char* path = std::getenv("PATH");
    ScopedEnv searchPath("PATH", (mDir + "/bin:" + (path != nullptr ? path : "/usr/bin:/bin")).c_str());
    ScopedEnv markerFile("ORV_TEST_MARKER", marker.c_str());
    std::filesystem::create_directories(mDir + "/empty");
    // With no newest file its name is empty, and adding ".REF" gives a relative name that would
    // match this file in the current folder.
    WriteFile(mDir + "/cwd/.REF", "not a reference");
    // The current folder belongs to the whole process and has to be put back for later tests.
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(mDir + "/cwd");
    EXPECT_EQ(OST::DiffLastFileOf(mDir + "/empty"), 0);
    std::filesystem::current_path(before);
    EXPECT_TRUE(mHooks->HasRecord(".REF does not exist", ""));
    // A started program would not be waited for, so it gets a moment to leave its marker before
    // the marker's absence counts.
    OST::Sleep(300, 1);
    EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST_F(OrvSystemToolsProcessTest, TestSwitches)
{
    // The option's default text is ">void<".
    EXPECT_EQ(OST::TestSwitchIsSetTo("DebugSleep"), 0);
    // A switch is on when its name occurs anywhere in the option text, and "void" occurs in
    // ">void<".
    EXPECT_EQ(OST::TestSwitchIsSetTo("void"), 1);
    EXPECT_EQ(OST::GetUniquePath("a/./b", 0), "a/b");
    SetOption("QuorelGenericTestSwitch", "OmitGetUniquePathDebugSleep");
    // No separator is needed between the names: "Sleep" is found inside "DebugSleep", and an empty
    // name is part of the text too.
    for (const char* name : {"OmitGetUniquePath", "DebugSleep", "Sleep", ""})
        EXPECT_EQ(OST::TestSwitchIsSetTo(name), 1) << name;
    // Upper and lower case are told apart.
    EXPECT_EQ(OST::TestSwitchIsSetTo("debugsleep"), 0);
    EXPECT_EQ(OST::GetUniquePath("a/./b", 0), "a/./b"); // normalisation switched off
    SetOption("QuorelGenericTestSwitch", "JIRA-7077");
    const double value = 1.5;
    EXPECT_EQ(OST::ArrayDtoa(&value, 1, "%.1f,"), "1.5,");
    SetOption("QuorelGenericTestSwitch", "OmitGetUniquePathDebugSleep");
    EXPECT_EQ(OST::TestSwitchIsSetTo("DebugSleep"), 1);
    // A change is seen only after the cache is reset.
    mOptions->SetKeepingSwitchCache("QuorelGenericTestSwitch", "");
    EXPECT_EQ(OST::TestSwitchIsSetTo("DebugSleep"), 1);
    // Until this call the answers come from the remembered option text.
    OST::ResetTestSwitchCache();
    EXPECT_EQ(OST::TestSwitchIsSetTo("DebugSleep"), 0);
    EXPECT_EQ(OST::TestSwitchIsSetTo(""), 0);
    EXPECT_EQ(OST::GetUniquePath("a/./b", 0), "a/b"); // switched on again
}

TEST_F(OrvSystemToolsProcessTest, DiskSpaceCheck)
{
    OST::CheckSpace(0, mDir, "");
    EXPECT_EQ(mHooks->Status(), 3);
    // No disk can offer this many bytes, so the warning must come; the number is written with a
    // dot after each group of three digits.
    OST::CheckSpace(UINT64_MAX, mDir, "Continuing work");
    EXPECT_TRUE(HasSevereWarning("Current available disk space on [" + mDir + "] is >"));
    EXPECT_TRUE(HasSevereWarning("This is most likely not sufficient for [Continuing work], which requires about "
                                 ">18.446.744.073.709.551.615< Bytes"));
    mHooks->Clear();
    // A folder that does not exist leaves the status as it was after the check that passed.
    OST::CheckSpace(10, mDir + "/no/such/place", "Continuing work");
    EXPECT_EQ(mHooks->Status(), 3);
}

TEST_F(OrvSystemToolsProcessTest, DebugAids)
{
    const auto start = Clock::now();
    OST::DebugSleep(3); // without the switch: at once
    EXPECT_LT(Seconds(start), 0.5);
    // A start taken only just now is shown as one second, not as zero.
    OST::DumpTimeDiff(OrvTime(true), "", 1);
    EXPECT_NE(mHooks->Log().find("This took the following time (hh:mm:ss) : 00:00:01"), std::string::npos);
    // 3725 seconds are 3600 + 2 * 60 + 5, hence 01:02:05.
    OST::DumpTimeDiff(OrvTime(OrvTime(true).GetValue() - 3725), "Label", 1);
    EXPECT_NE(mHooks->Log().find("01:02:05"), std::string::npos);
    EXPECT_THROW(OST::DumpGenAttr("x", nullptr, 0), OrvError);
}

} // namespace

namespace
{

// A call's own time-out counts from the child's last sign of life, and the
// outcome tells a kill by the time-out from a death by a signal.
TEST_F(OrvSystemToolsProcessTest, OwnTimeOutWatchesSignsOfLife)
{
    const std::string life = mDir + "/life.log";
    OST::ExecOptions options;
    OST::ExecOptions::Outcome outcome;
    options.outcome = &outcome;
    options.timeoutSeconds = 1;
    // Changes to the files listed here count as signs of life and start the time-out anew.
    options.signsOfLife = {life};
    // Busy for twice the time-out, but writing all along.
    const std::string busy = "for i in 1 2 3 4; do echo x >> \"$0\"; sleep 0.5; done";
    // Four rounds of half a second take two seconds, but the file never stays unchanged for the
    // whole second of the time-out.
    EXPECT_EQ(OST::ExecuteArgv({"/bin/sh", "-c", busy, life}, OST::ORV_SYS_WAIT, nullptr, options), 0);
    EXPECT_TRUE(outcome.started);
    EXPECT_FALSE(outcome.timedOut);

    const auto start = Clock::now();
    // One sign at the start and then silence: the time-out strikes about a second later, long
    // before the sleep is over.
    EXPECT_EQ(
        OST::ExecuteArgv({"/bin/sh", "-c", "echo x >> \"$0\"; sleep 30", life}, OST::ORV_SYS_WAIT, nullptr, options),
        103);
    EXPECT_TRUE(outcome.timedOut);
    EXPECT_LT(Seconds(start), 3.0);

    // The code is 103 again, so only the outcome tells the two apart. It is the same object as
    // before, and the time-out noted by the last call must be cleared.
    EXPECT_EQ(OST::ExecuteArgv({"/bin/sh", "-c", "kill -9 $$"}, OST::ORV_SYS_WAIT, nullptr, options), 103);
    EXPECT_FALSE(outcome.timedOut);
    EXPECT_EQ(outcome.signal, 9);

    EXPECT_EQ(OST::ExecuteArgv({mDir + "/missing-program"}, OST::ORV_SYS_WAIT, nullptr, options), 100);
    EXPECT_FALSE(outcome.started);

    // The user's own setting is a plain limit on the run.
    SetOption("SubProcessTimeoutInSeconds", "1");
    // The child that passed at the top of this test is now ended after one second, although it
    // keeps writing.
    EXPECT_EQ(OST::ExecuteArgv({"/bin/sh", "-c", busy, life}, OST::ORV_SYS_WAIT, nullptr, options), 103);
}

} // namespace
