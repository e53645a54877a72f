// The program run as its own child: the option file, the start, the wait
// with its time-out, the verdict on the exit code and on the child's log.

#include <dirent.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>

#include "run/OrvRunState.h"
#include "base/log/OrvProcessorInfo.h"
#include "base/log/OrvQuorel.h"
#include "base/system/OrvConfig.h"
#include "base/system/OrvSystemTools.h"
#include "run/OrvBatchJob.h"
#include "run/OrvSubAssManager.h"
#include "tests/asm/AsmTestSupport.h"
#include "tests/common/ExpectAbort.h"
#include "tests/common/ScopedEnv.h"
#include "tests/common/TempDir.h"
#include "tests/support/OrvLogTestState.h"
#include "tests/support/OrvRunTestState.h"
#include "tests/support/OrvOptionsTestState.h"

namespace fs = std::filesystem;

namespace
{

// A file that cannot be opened gives an empty string, not an error: nothing is inserted from the
// stream's buffer. ProcessesNaming() relies on this.
std::string Read(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Asked anew at each call, so SuccessLine() follows a product name that changes during the set-up
// of a derived fixture.
std::string Product()
{
    return OrvProcessorInfo::GetInstance()->GetProductName(0);
}

// Gives each test its own working directory and resets the process-wide run, log and sub-assembly
// state around it. A test builds a job with Prepare(), mostly lets a shell script from Script()
// play the child, and then checks the job, the parent's log and the error code.
class OrvBatchJobTest : public AsmTest
{
protected:
    void SetUp() override
    {
        AsmTest::SetUp();
        OrvLogTestState::ResetQuorel();
        OrvRunTestState::ResetRunState();
        OrvRunTestState::ResetSubAssManager();
        OrvRunState::SetWorkingDir(mDir.Path());
        // Children pass their error records to the parent through this file. The scripts below
        // append to it by its path, so it has to be known before a job is prepared.
        SetOption("QuorelLogSubProcInfoFile", Work("info.log"));
    }
    void TearDown() override
    {
        // OrvConfig is a singleton that outlives the fixture, so the entry is overwritten here
        // instead of being left to the next test.
        OrvConfig::GetInstance().Add("ORV_EXECUTABLE", "");
        OrvLogTestState::ResetQuorel();
        OrvRunTestState::ResetRunState();
        OrvRunTestState::ResetSubAssManager();
        AsmTest::TearDown();
    }
    std::string Work(const std::string& name) const { return mDir.Path() + "/" + name; }

    // A job for an ASM-MD piece labelled [1|2], run by `program`.
    void Prepare(OrvBatchJob& job, const std::string& program)
    {
        job.SetProgram(program);
        job.SetTmpDir(mDir.Path());
        // The id 4711_A comes back in the child's success line and in its memory line, so
        // SuccessLine() has to use the same one. The input piece.qln is only named here; a test
        // that starts a child must create it first.
        OrvSubAssManager::SetSubProcOptions(job, SUBPROC_MODE_ASM_MD, "[1|2]", mDir.Path(), Work("piece.qln"),
                                            Work("piece.qln.log"), Work("piece.qln.opt"), "4711_A", 1);
    }

    // A stand-in child: a shell script with the given body; $log is its log file.
    std::string Script(const std::string& body)
    {
        // One fixed path: a second call within a test replaces the earlier script, so two
        // different scripts cannot be in use at once.
        const std::string path = Work("child.sh");
        // The child gets the option file as its first argument, and sed cuts the log path out of
        // it: "-LogFile=/t/piece.qln.log" gives log=/t/piece.qln.log. The stream is a temporary,
        // so the script is closed at the end of this statement; a file still open for writing may
        // be refused when it is run.
        std::ofstream(path) << "#!/bin/sh\nlog=\"$(sed -n 's/^-LogFile=//p' \"$1\")\"\n" << body << "\n";
        // A newly written file has no execute permission, and without it the start fails as it
        // does for not-a-program further below.
        fs::permissions(path, fs::perms::owner_all);
        return path;
    }
    // Must match what the parent looks for character by character, including the blank after the
    // last stars.
    std::string SuccessLine() const { return "*** " + Product() + " <<SubProc 4711_A>> finished successfully ! *** "; }

    TempDir mDir;
};

TEST_F(OrvBatchJobTest, AcceptedExitCodes)
{
    struct Case
    {
        // The values sit on both sides of the limits: 99 is accepted and 100 is not, 202 to 204
        // are accepted while 201 and 205 are not. A negative code is rejected too.
        int code;
        int accepted;
    } cases[] = {{0, 1},   {1, 1},   {99, 1},  {100, 0}, {101, 0}, {103, 0}, {201, 0},
                 {202, 1}, {203, 1}, {204, 1}, {205, 0}, {212, 0}, {280, 0}, {-1, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(OrvBatchJob::IsAcceptedReturnCode(c.code), c.accepted) << c.code;
}

// The option's amount limits a child's run; 0, the default, never ends one.
TEST_F(OrvBatchJobTest, ZeroTimeOutNeverEndsAChild)
{
    EXPECT_EQ(OrvBatchJob::TimeoutSeconds(), 0);
    // A negative amount counts without its sign. The "0" has to stay last, because the child
    // started below runs under the value that the loop leaves behind.
    for (const auto& [value, seconds] : {std::pair<const char*, int>{"10", 10}, {"-10", 10}, {"0", 0}})
    {
        SetOption("SubProcessTimeoutInSeconds", value);
        EXPECT_EQ(OrvBatchJob::TimeoutSeconds(), seconds) << value;
    }

    // A child followed by polling outlives its first seconds.
    TempDir::WriteFile(Work("piece.qln"), "x");
    OrvBatchJob job;
    Prepare(job, Script("sleep 4\nexit 0"));
    // In this mode ProcessBatchJob() returns while the child is still running, and the status only
    // moves on through Poll().
    job.SetMode(1);
    job.ProcessBatchJob();
    ASSERT_EQ(job.GetStatus(), OrvBatchJob::BATCH_RUNNING);
    // The child sleeps for 4 seconds, so a poll after 2.1 seconds must still find it running, with
    // almost 2 seconds to spare on a slow machine.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    job.Poll();
    EXPECT_EQ(job.GetStatus(), OrvBatchJob::BATCH_RUNNING);
    // Bounded to 200 rounds of 50 ms, about 10 seconds, so a child that does not end fails the
    // test instead of hanging it.
    for (int i = 0; i < 200 && job.GetStatus() == OrvBatchJob::BATCH_RUNNING; ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        job.Poll();
    }
    EXPECT_EQ(job.GetStatus(), OrvBatchJob::BATCH_SUCCEEDED);
    EXPECT_EQ(job.GetReturnCode(), 0);
}

TEST_F(OrvBatchJobTest, OptionFileHoldsSortedLinesAndRefusesLineBreaks)
{
    TempDir::WriteFile(Work("piece.qln"), "x");
    // Set for the parent only; the line -OutFormat=NX expected below shows that the child inherits
    // it.
    SetOption("OutFormat", "NX");
    OrvBatchJob job;
    Prepare(job, Script("exit 0"));
    // Long enough to show that a line is not cut at some buffer size.
    const std::string longValue(5000, 'v');
    job.SetOption("QuorelGenericTestSwitch", longValue);
    job.WriteOptionFile();
    const std::string text = Read(Work("piece.qln.opt"));
    // Each text includes its line end, so a value with anything appended to it would not match.
    // The prefix line joins the label given in Prepare() with the mode's own tag: [1|2] and
    // [ASM-MD].
    for (const char* line :
         {"-QuorelSubProcLevel=1\n", "-QuorelSubProcMode=5\n", "-QuorelWorkLocally=No\n", "-QuorelQlnValidation=None\n",
          "-QuorelConsoleLogPrefix=[1|2][ASM-MD]\n", "-OutFormat=NX\n", "-QuorelSubAssHandling=No\n",
          "-QuorelSubProcGoUp=../\n", "-QuorelRelPathPNF=../../\n", "-QuorelDoMeasureTasks=No\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << text;
    EXPECT_NE(text.find("-QuorelGenericTestSwitch=" + longValue + "\n"), std::string::npos);
    // Sorted by name, byte by byte.
    std::istringstream lines(text);
    std::string previous;
    std::string line;
    while (std::getline(lines, line))
    {
        // Strictly less, so a line written twice fails as well as one out of order. The empty
        // start value also rules out a blank first line.
        EXPECT_LT(previous, line);
        previous = line;
    }

    // Written out as it stands, this value would become two lines, and the child would read the
    // second one as an option of its own.
    job.SetOption("OutFile", "a\n-QuorelGenericTestSwitch=KeepEverything");
    EXPECT_ABORT(job.ProcessBatchJob(), "Issue with batch job preparation: Option >OutFile< holds a line break");
    // Preparation errors end with 211, whereas the tests below expect 212 when the child itself is
    // judged a failure.
    EXPECT_EQ(OrvQuorel::GetErrorCode(), 211);
}

TEST_F(OrvBatchJobTest, ModeWordsSwitchTheParentOnceAndTheUuidChildGetsNoBB)
{
    OrvBatchJob first;
    Prepare(first, "x");
    EXPECT_EQ(first.GetOption("QuorelGenericTestSwitch"), ">void<_OmitCheckForLinkStatus");
    OrvBatchJob second;
    Prepare(second, "x");
    // Preparing the first job must not leave the words behind in a way that adds them again: the
    // second child gets the same text, not a doubled one.
    EXPECT_EQ(second.GetOption("QuorelGenericTestSwitch"), ">void<_OmitCheckForLinkStatus");

    OrvBatchJob uuid;
    OrvSubAssManager::SetSubProcOptions(uuid, SUBPROC_MODE_UUID, "[1|1]", mDir.Path(), Work("u"), Work("u.log"),
                                        Work("u.opt"), "id", 1);
    EXPECT_EQ(uuid.GetOption("QuorelMDProcessing"), "NoBB");
    // The child's option table takes the value.
    SetOption("QuorelMDProcessing", "NoBB");
    SetOption("QuorelMetaDataProcessing", "NoBB");
    EXPECT_EQ(OrvOptionValue::Text("QuorelMetaDataProcessing"), "NoBB");
}

TEST_F(OrvBatchJobTest, ChildLogIsJudgedByItsLastSuccessLine)
{
    TempDir::WriteFile(Work("piece.qln"), "x");
    // Every script here exits with 0, so the verdict depends on the log alone. The success text
    // has to start its line, which is why a time in front of it makes the run a failure, and
    // random bytes must be read without harm.
    struct Case
    {
        const char* name;
        std::string body;
        bool success;
    } cases[] = {
        {"success line last", "printf 'working\\n%s\\n' '" + SuccessLine() + "' > \"$log\"", true},
        {"no success line", "echo 'working' > \"$log\"", false},
        {"time stamp in front", "printf '12:00 %s\\n' '" + SuccessLine() + "' > \"$log\"", false},
        {"garbage", "head -c 3000 /dev/urandom > \"$log\"", false},
        {"no log", "exit 0", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The success message is searched for in the parent's log, so lines from an earlier case
        // must not be there.
        ClearLogs();
        // Otherwise the case without a log would be judged by the file an earlier child left.
        // Removing a file that does not exist is no error.
        fs::remove(Work("piece.qln.log"));
        OrvBatchJob job;
        Prepare(job, Script(c.body + "\nexit 0"));
        if (c.success)
        {
            OrvSubAssManager::RunChild(job, "[ASM-MD]", "root.prt");
            EXPECT_NE(Log().find("Successfully processed subprocess with root : root.prt"), std::string::npos);
            // The checks after this point expect RunChild() to abort, which a successful child
            // does not cause.
            continue;
        }
        EXPECT_ABORT(OrvSubAssManager::RunChild(job, "[ASM-MD]", "root.prt"),
                     "Error processing (sub)assembly : root.prt");
        EXPECT_EQ(OrvQuorel::GetErrorCode(), 212);
    }
}

TEST_F(OrvBatchJobTest, ChildErrorRecordsAndMemoryReachTheParent)
{
    TempDir::WriteFile(Work("piece.qln"), "x");
    SetTestSwitch("DoTaskLogging");
    const std::string info = Work("info.log");
    // The fields are separated by |%|: kind, time, console prefix, message and detail. The last
    // two are what IsSevereWarningKnown() is asked for below.
    const std::string record = "<ERROR         >|%|12:00|%|[1|2][ASM-MD]|%|Child lost a part|%|detail|%|";
    OrvBatchJob job;
    // The record is appended to the shared info file, while the log is written afresh with the
    // success line at its end. Exit code 3 is meant to be accepted yet not zero.
    Prepare(job, Script("printf '%s\\n' '" + record + "' >> '" + info +
                        "'\n"
                        "printf '          $          Max. memory usage (4711_A) : 1.234.567 K  $\\n"
                        "x occurred, see summary below.\\n%s\\n' '" +
                        SuccessLine() + "' > \"$log\"\nexit 3"));
    // Returns without an abort, because the code is accepted and the success line is present; the
    // errors show only in the status and the log.
    OrvSubAssManager::RunChild(job, "[ASM-MD]", "");
    EXPECT_EQ(job.GetStatus(), OrvBatchJob::BATCH_FAILED);
    EXPECT_TRUE(OrvQuorel::IsSevereWarningKnown("Child lost a part", "detail")) << Log();
    EXPECT_NE(Log().find("Subprocess >[1|2][ASM-MD]< finished with error(s)"), std::string::npos);
    // The dots in the child's figure group the thousands: 1.234.567 K is read as 1234567.
    EXPECT_EQ(OrvQuorel::GetMaxSubProcMemoryUsage(), 1234567);
    EXPECT_NE(FileLog().find("[ASM-MD] x occurred, see summary below."), std::string::npos);
}

TEST_F(OrvBatchJobTest, RejectedChildHasItsLogTakenOverBeforeTheRunEnds)
{
    TempDir::WriteFile(Work("piece.qln"), "x");
    const std::string info = Work("info.log");
    // The detail field is empty here, so the warning is looked up with an empty detail.
    const std::string record = "<ERROR         >|%|12:00|%|[1|2][ASM-MD]|%|Dying child|%||%|";
    struct Case
    {
        const char* name;
        std::string body;
        const char* line;
        const char* abort;
    } cases[] = {
        // An 8-bit status of 180 stands for 280.
        {"rejected code", "exit 180", "[MAJORPROC] Finished the subprocess [Return code = 280]", "rc = >280<"},
        {"signal", "kill -9 $$", "[MAJORPROC] The subprocess was ended by signal 9 [Return code = 103]",
         "ended by signal 9"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ClearLogs();
        // Both cases send the same record. Without this reset the second would find the warning
        // that the first one left and pass without having read anything.
        OrvLogTestState::ResetQuorel();
        OrvRunTestState::ResetRunState();
        OrvBatchJob job;
        // The log and the record are complete before the body ends the child, so the parent can
        // take over both even though the run is then aborted.
        Prepare(job, Script("echo 'last words' > \"$log\"\necho 'x occurred, see summary below.' >> \"$log\"\n"
                            "printf '%s\\n' '" +
                            record + "' >> '" + info + "'\n" + c.body));
        EXPECT_ABORT(OrvSubAssManager::RunChild(job, "[ASM-MD]", ""), c.abort);
        EXPECT_EQ(OrvQuorel::GetErrorCode(), 212);
        EXPECT_NE(Log().find(c.line), std::string::npos) << Log();
        EXPECT_NE(FileLog().find("[ASM-MD] last words"), std::string::npos);
        EXPECT_TRUE(OrvQuorel::IsSevereWarningKnown("Dying child", ""));
    }

    // A program that cannot be started is no success either.
    ClearLogs();
    const std::string notProgram = Work("not-a-program");
    // Written without execute permission, so the system refuses the start with "Permission
    // denied". No child ever ran, and the parent reports 100, which is a rejected code as well.
    TempDir::WriteFile(notProgram, "text");
    OrvBatchJob job;
    Prepare(job, notProgram);
    EXPECT_ABORT(OrvSubAssManager::RunChild(job, "[ASM-MD]", ""), "the subprocess could not be started");
    EXPECT_NE(Log().find("[MAJORPROC] The subprocess could not be started (Permission denied) [Return code = 100]"),
              std::string::npos);
}

TEST_F(OrvBatchJobTest, InfoFileSetUpAndOpening)
{
    // Not given: a file in the run's private folder, an old one there removed.
    OrvOptionsTestState::ResetIsSet(*mOptions.GetOption("QuorelLogSubProcInfoFile"));
    // The fixture had set the option, so its mark as given was taken away first; the path is then
    // chosen here and the option counts as set afterwards.
    OrvSubAssManager::SetupSubProcInfoFile();
    const std::string path = OrvOptionValue::Text("QuorelLogSubProcInfoFile");
    EXPECT_EQ(path, OrvSubAssManager::GetRunFolder() + "/QuorSubProcInfo.log");
    EXPECT_TRUE(OrvOptionValue::IsSet("QuorelLogSubProcInfoFile"));

    // Only a sub-process appends.
    std::string opened;
    // No sub-process level is set yet, so this is the parent, and it gets no stream.
    EXPECT_EQ(OrvSubAssManager::OpenSubProcInfoFile("MML info", opened), nullptr);
    SetOption("QuorelSubProcLevel", "1");
    auto stream = OrvSubAssManager::OpenSubProcInfoFile("MML info", opened);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(opened, path);
    *stream << "<MML       INFO>|%|a|%|\n";
    // Closes the stream, so that its buffered text is in the file before it is read back.
    stream.reset();
    EXPECT_EQ(Read(path), "<MML       INFO>|%|a|%|\n");
    // Takes the info file with it, as that lies in the run folder.
    OrvSubAssManager::RemoveRunFolder();
    EXPECT_FALSE(fs::exists(path));

    SetOption("QuorelLogSubProcInfoFile", Work("x.txt"));
    EXPECT_ABORT(OrvSubAssManager::SetupSubProcInfoFile(),
                 "QuorelLogSubProcInfoFile ends with 'design table extension' .txt, this will mess up subproc result "
                 "gathering");
    EXPECT_EQ(OrvQuorel::GetErrorCode(), 211);
}

// With the real program as the child.
class OrvBatchJobChildTest : public OrvBatchJobTest
{
protected:
    void SetUp() override
    {
        // Comes first: it resets the run state, which would undo the customer mode set below.
        OrvBatchJobTest::SetUp();
        // The gearbox the e2e case qln-forward-run starts from: the inputs it names.
        const std::string inputs = std::string(ORV_TEST_DATA_DIR) + "/../e2e/inputs/";
        // The three folders are copied flat into one directory. copy_file() throws if the target
        // exists, so no file name may occur in two of them.
        for (const char* named : {"a100-assembly", "p200-part", "qln-gearbox"})
            for (const auto& entry : fs::directory_iterator(inputs + named))
                fs::copy_file(entry.path(), Work(entry.path().filename().string()));
        // Prepare() names piece.qln as the child's input, so the gearbox has to be there under
        // that name.
        fs::copy_file(Work("gearbox.qln"), Work("piece.qln"));
        SetOption("OutFormat", "NX");
        SetOption("QuorelVerbosity", "Info");
        // A parent run has set both by now: its children work below its base
        // folder, and name the product of its customer mode.
        SetOption("QuorelWorkingBaseDir", mDir.Path());
        OrvRunState::SetCustMode(1);
        fs::create_directory(mTmp);
    }
    static std::string Program() { return std::string(ORV_BINARY_DIR) + "/ORVNXMain"; }

    // Processes whose command line names the file.
    static int ProcessesNaming(const std::string& file)
    {
        int count = 0;
        for (const auto& entry : fs::directory_iterator("/proc"))
        {
            // Entries of /proc that are no process, and processes that ended meanwhile, give an
            // empty text and are not counted.
            const std::string cmdline = Read(entry.path().string() + "/cmdline");
            if (cmdline.find(file) != std::string::npos)
                ++count;
        }
        return count;
    }

    ScopedEnv mMultiCad{"UGII_ENABLE_NATIVE_MULTICAD", "1"};
    // A parent run's own temporary folder, which children inherit: a child
    // that is killed leaves its folder in there, for the parent to remove.
    const std::string mTmp = Work("tmp");
    // Must stay below mTmp, since members are initialised in the order of their declaration. mDir
    // belongs to the base class and is built before TMPDIR changes; SetUp() creates the folder
    // itself.
    ScopedEnv mTmpDir{"TMPDIR", mTmp.c_str()};
};

TEST_F(OrvBatchJobChildTest, ChildThatSucceeds)
{
    OrvBatchJob job;
    Prepare(job, Program());
    // Caught only to show the parent's log next to the message, as the reason for a failed child
    // is found there.
    try
    {
        OrvSubAssManager::RunChild(job, "[ASM-MD]", "gearbox");
    }
    catch (const OrvError& error)
    {
        FAIL() << error.GetMessage() << "\n" << Log();
    }
    EXPECT_EQ(job.GetReturnCode(), 0);
    const std::string log = Log();
    const std::size_t start = log.find("This is the log for the subproc >>>>");
    const std::size_t end = log.find("<<<< End of log for subproc");
    ASSERT_NE(start, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    EXPECT_NE(log.find("[MAJORPROC] Finished the subprocess [Return code = 0]"), std::string::npos);
    EXPECT_NE(log.find("[ASM-MD] " + SuccessLine()), std::string::npos) << log;
    EXPECT_NE(log.find("Successfully processed subprocess with root : gearbox"), std::string::npos);
    // The child's temporary folder went with it.
    EXPECT_TRUE(fs::is_empty(mTmp));
}

TEST_F(OrvBatchJobChildTest, HungChildIsEndedWithItsGroup)
{
    ScopedEnv faults("NXSIM_FAULTS", Work("faults.txt").c_str());
    // Both names are listed, so the load hangs whichever of the two files is asked for. The child
    // finds this file through the environment it inherits.
    TempDir::WriteFile(Work("faults.txt"), "A100_asm.prt load-hangs\nA100.prt load-hangs\n");
    SetOption("SubProcessTimeoutInSeconds", "2");
    OrvBatchJob job;
    Prepare(job, Program());
    EXPECT_ABORT(OrvSubAssManager::RunChild(job, "[ASM-MD]", ""), "the timeout of 2 seconds was reached");
    EXPECT_EQ(OrvQuorel::GetErrorCode(), 212);
    EXPECT_NE(Log().find("[MAJORPROC] Timeout reached, subprocess was killed after 2 seconds ! [Return code = 103]"),
              std::string::npos);
    // The option file stands on the child's command line. Its full path includes this test's own
    // temporary folder, so other runs on the machine are not counted.
    EXPECT_EQ(ProcessesNaming(Work("piece.qln.opt")), 0);
}

TEST_F(OrvBatchJobChildTest, ChildKilledBySignal)
{
    ScopedEnv faults("NXSIM_FAULTS", Work("faults.txt").c_str());
    TempDir::WriteFile(Work("faults.txt"), "A100_asm.prt load-kills\nA100.prt load-kills\n");
    OrvBatchJob job;
    Prepare(job, Program());
    EXPECT_ABORT(OrvSubAssManager::RunChild(job, "[ASM-MD]", ""), "ended by signal 9");
    EXPECT_NE(Log().find("Subprocess did NOT finish successfully"), std::string::npos);
}

} // namespace

namespace
{

TEST_F(OrvBatchJobChildTest, ChildSevereWarningsReachTheParentsSummary)
{
    ScopedEnv faults("NXSIM_FAULTS", Work("faults.txt").c_str());
    TempDir::WriteFile(Work("faults.txt"), "A100_asm.prt attr-set-throws \"no\"\n");
    OrvBatchJob job;
    Prepare(job, Program());
    // Must return normally: the child lost an attribute but still finished, so its warning is
    // passed on without ending the parent.
    OrvSubAssManager::RunChild(job, "[ASM-MD]", "");
    EXPECT_NE(Log().find("Subprocess >[1|2][ASM-MD]< finished with error(s)"), std::string::npos);
    EXPECT_TRUE(OrvQuorel::IsSevereWarningKnown("Last NXOpen error message = >no<", ""));
}

} // namespace

namespace
{

// What each mode inherits, omits and is forced to.
TEST_F(OrvBatchJobTest, OptionSetOfEachMode)
{
    SetOption("QuorelWriteQlnFile", "Yes");
    SetOption("LogFile", Work("parent.log"));
    SetOption("QuorelConsoleLogPrefix", "[1|3][W-LOC]");
    SetOption("QuorelMDProcessing", "All");
    // The first flag stands for QuorelMDProcessing and the second for QuorelMetaDataProcessing, as
    // the part-only checks below show: the first keeps All, the second becomes OnlyPart.
    OrvSubAssManager::SetMDOptionsGivenExternally(1, 0);
    const auto options = [this](int mode)
    {
        OrvBatchJob job;
        OrvSubAssManager::SetSubProcOptions(job, mode, "[2|3]", mDir.Path(), Work("b"), Work("b.log"), Work("b.opt"),
                                            "id", 2);
        // Returned by value, because the job and its table end with the lambda.
        return job.GetOptions();
    };
    const auto fn = options(SUBPROC_MODE_FN);
    EXPECT_EQ(fn.at("QuorelWriteQlnFile"), "Yes");
    // The parent's own prefix comes first, then a blank, then the child's label and mode tag, so
    // nested runs can be told apart in one log.
    EXPECT_EQ(fn.at("QuorelConsoleLogPrefix"), "[1|3][W-LOC] [2|3][FN]");
    EXPECT_EQ(fn.at("QuorelSubProcGoUp"), "../");
    EXPECT_EQ(fn.at("QuorelGenericTestSwitch"), ">void<_DontClassifyAndValidatePrts_OmitCheckForLinkStatus");

    const auto partOnly = options(SUBPROC_MODE_ONLY_PART_MD_ODD);
    // Checked by count, since at() would throw for a missing name. The parent has this option set
    // to Yes, so it is left out on purpose for this mode.
    EXPECT_EQ(partOnly.count("QuorelWriteQlnFile"), 0u);
    EXPECT_EQ(partOnly.count("QuorelSubProcGoUp"), 0u);
    EXPECT_EQ(partOnly.at("QuorelRelPathPNF"), "../");
    EXPECT_EQ(partOnly.at("QuorelMDOddEven"), "OnlyOdd");
    // Given on the command line: kept; not given: part-only.
    EXPECT_EQ(partOnly.at("QuorelMDProcessing"), "All");
    EXPECT_EQ(partOnly.at("QuorelMetaDataProcessing"), "OnlyPart");
    EXPECT_NE(Log().find("QuorelMDProcessing is specified externally and set to All"), std::string::npos);

    // The local-work child keeps the piece's log, not the parent's.
    const auto local = options(SUBPROC_MODE_W_LOC);
    EXPECT_EQ(local.at("LogFile"), Work("b.log"));
    EXPECT_EQ(local.at("OutFile"), mDir.Path());
    // The level is 1 although the last argument of the call is 2, so that argument is not the
    // level.
    EXPECT_EQ(local.at("QuorelSubProcLevel"), "1");
}

} // namespace
