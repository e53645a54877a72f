/*
 * Runs the NX system log handling of OrvNXPDMTools against a small text file and checks what
 * reaches the run's log, the console and the working directory. Each test writes the system log,
 * then triggers the handling either directly or through OrvQuorel's abort, final message or line
 * output, and searches the captured text. The fixture has the tools' hooks, the wrapper's log
 * stream, the working directory and the environment variable naming the system log in place before
 * UF starts. Tests that go through several situations reset the warnings, run state or captured
 * text in between, since these would otherwise carry over.
 */
#include <gmock/gmock.h>
#include "tests/base/log/LogTestFixture.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/strings/OrvError.h"
#include "nxtools/OrvNXPDMTools.h"
#include "run/OrvRunState.h"
#include "nxwrapper/ORVNXPart.h"
#include "nxwrapper/ORVNXSetup.h"
#include "tests/support/ORVNXTesting.h"
#include "tests/support/OrvNXToolsTestState.h"
#include "tests/support/OrvLogTestState.h"
#include "tests/support/OrvRunTestState.h"

using ::testing::HasSubstr;
using ::testing::Not;

// The stand-in's NX system log lives in a file of the test's own directory,
// with NX's UF interface up.
class NXSysLogTest : public LogTest
{
protected:
    // The wrapper is reset before its log stream is attached. A failed UF start is a fatal
    // assertion, so gtest skips the test body instead of running it without NX.
    void SetUp() override
    {
        LogTest::SetUp();
        OrvNXPDMTools::InstallHooks();
        ORVNXTesting_ResetAll();
        // Wrapper messages go into the same mFile as the run's own log, so one search covers both.
        ORVNXSysUtils_SetLogStream(&mFile, "", "");
        OrvNXToolsTestState::ResetPDMTools();
        mSysLog = TempDir() + "/nx_syslog.txt";
        OrvRunState::SetWorkingDir(TempDir());
        setenv("NXSIM_SYSLOG", mSysLog.c_str(), 1);
        ASSERT_EQ(ORVNXSetup::UFInitialize(0, nullptr), 0);
        mOptions->Set("QuorelWriteErrorFile", "No");
    }

    // Undoes SetUp before the base fixture goes. The environment variable belongs to the whole
    // process and would otherwise still name this test's file in later tests.
    void TearDown() override
    {
        unsetenv("NXSIM_SYSLOG");
        OrvNXToolsTestState::ResetPDMTools();
        ORVNXTesting_ResetAll();
        LogTest::TearDown();
    }

    // Replaces the whole file, so a second call in a test leaves nothing of the first. The stream
    // closes on return, which puts the lines on disk before any handling reads them.
    void WriteSysLog(const std::vector<std::string>& lines)
    {
        std::ofstream out(mSysLog, std::ios::binary | std::ios::trunc);
        for (const std::string& line : lines)
            out << line << "\n";
    }

    // Only the path is set in SetUp. The file exists once a test writes it, which the test of an
    // absent log relies on.
    std::string mSysLog;
};

TEST_F(NXSysLogTest, AbortEmbedsTheSystemLogAndEchoesItsExceptions)
{
    WriteSysLog({"NX started", "*** EXCEPTION: Error code 3520016 in line 1234 of file.cxx", "+++ Invalid object type",
                 "NX goes on"});
    try
    {
        // The second argument decides whether the NX system log joins the abort dump: 1 here, 0 in
        // the next test.
        OrvQuorel::Abort("boom", 1);
        // Reached only if Abort returns. FAIL records the failure and leaves the test by a return,
        // so the catch below does not swallow it.
        FAIL() << "Abort returned";
    }
    catch (const OrvError&)
    {
    }
    const std::string log = mFile.str();
    EXPECT_THAT(log, HasSubstr("Contents of NX system logfile >" + mSysLog + "< : "));
    EXPECT_THAT(log, HasSubstr("[NX SYSTEM LOGFILE] NX started"));
    EXPECT_THAT(log, HasSubstr("[NX SYSTEM LOGFILE] NX goes on"));
    // The exception line becomes a severe warning with the line after it as detail.
    EXPECT_THAT(log, HasSubstr("[NX SYSTEM LOGFILE] *** EXCEPTION: Error code 3520016"));
    EXPECT_THAT(mConsole.str(), HasSubstr("[NX SYSTEM LOGFILE] +++ Invalid object type"));
    // Must hold before begin() is dereferenced below.
    ASSERT_EQ(OrvQuorel::GetSevereWarnings().size(), 1u);
    const OrvSevereWarning& warning = OrvQuorel::GetSevereWarnings().begin()->second;
    EXPECT_EQ(warning.mText, "[NX SYSTEM LOGFILE] *** EXCEPTION: Error code 3520016 in line 1234 of file.cxx");
    EXPECT_EQ(warning.mDetail, "[NX SYSTEM LOGFILE] +++ Invalid object type");
    // The system log is placed before the environment dump goes on.
    EXPECT_LT(log.find("[NX SYSTEM LOGFILE] NX started"), log.find("Exiting "));
}

TEST_F(NXSysLogTest, AbortWithoutNXDumpFlagLeavesTheSystemLogOut)
{
    WriteSysLog({"NX started", "*** EXCEPTION: Error code 1"});
    EXPECT_THROW(OrvQuorel::Abort("boom", 0), OrvError);
    EXPECT_THAT(mFile.str(), Not(HasSubstr("NX SYSTEM LOGFILE")));
}

// Checks both sides of the size limit: 999999 bytes are embedded line by line, 1000000 bytes are
// copied to nxsys.log in the working directory, and EmbedNXSysLog embeds the larger file all the
// same.
TEST_F(NXSysLogTest, SmallLogIsEmbeddedLargeOneCopiedBesideTheRun)
{
    struct Case
    {
        std::size_t size;
        std::string switches;
        bool embedded;
    };
    const std::vector<Case> cases = {
        {999999, "", true},
        {1000000, "", false},
        {1000000, "EmbedNXSysLog", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.size) + " " + c.switches);
        Clear();
        // A copy left by the previous case would make the existence check below pass or fail for
        // the wrong reason.
        std::filesystem::remove(TempDir() + "/nxsys.log");
        // An empty switch string in the table stands for no switch, which the option spells
        // >void<.
        mOptions->Set("QuorelGenericTestSwitch", c.switches.empty() ? ">void<" : c.switches);
        {
            std::ofstream out(mSysLog, std::ios::binary | std::ios::trunc);
            std::string line(99, 'x');
            // Whole lines are 99 characters and a newline, 100 bytes. For 999999 bytes that gives
            // 9999 lines and a last piece of 99 'y' without a newline; for 1000000 bytes it gives
            // exactly 10000 lines.
            for (std::size_t written = 0; written < c.size; written += 100)
                out << (c.size - written >= 100 ? line + "\n" : std::string(c.size - written, 'y'));
        }
        ASSERT_EQ(std::filesystem::file_size(mSysLog), c.size);
        OrvNXPDMTools::HandleNXSysLog();
        EXPECT_EQ(mFile.str().find("[NX SYSTEM LOGFILE] xxx") != std::string::npos, c.embedded);
        EXPECT_EQ(Exists(TempDir() + "/nxsys.log"), !c.embedded);
        if (!c.embedded)
        {
            EXPECT_THAT(mFile.str(), HasSubstr("NX system logfile >" + mSysLog + "< gets copied to nxsys.log"));
            // The text holds nothing to mask, so the copy keeps the exact size of the original.
            EXPECT_EQ(std::filesystem::file_size(TempDir() + "/nxsys.log"), c.size);
        }
        // The temporary copy goes when the handling ends.
        for (const auto& entry : std::filesystem::directory_iterator(TempDir()))
            EXPECT_THAT(entry.path().filename().string(), Not(HasSubstr("__syslogcopy__")));
    }
}

// An exception line can itself be the line after another one. It then serves as the detail of the
// first and still gets a warning of its own, as the pair a, b shows.
TEST_F(NXSysLogTest, EchoPairsEachExceptionWithTheNextLine)
{
    struct Case
    {
        std::vector<std::string> lines;
        std::vector<std::string> texts; // severe warnings, in order
    };
    const std::string a = "*** EXCEPTION: Error code 1";
    const std::string b = "*** EXCEPTION: Error code 2";
    const std::vector<Case> cases = {
        {{a, b, "after"}, {a, b}},
        {{"before", a}, {a}},                        // the last exception is reported too
        {{std::string(5000, 'z'), a, "after"}, {a}}, // a long line is read whole
        {{"plain", "lines", "only"}, {}},
    };
    for (const Case& c : cases)
    {
        // Warnings gather over the run, so they are emptied before each case, or the list would
        // also hold those of earlier cases.
        OrvLogTestState::ResetQuorel();
        OrvRunTestState::ResetRunState();
        WriteSysLog(c.lines);
        OrvNXPDMTools::EchoNXSysLog();
        std::vector<std::string> texts;
        // Cuts the 20 characters of the prefix so that the rest compares with the raw lines of the
        // table.
        for (const auto& [key, record] : OrvQuorel::GetSevereWarnings())
            texts.push_back(record.mText.substr(std::string("[NX SYSTEM LOGFILE] ").size()));
        EXPECT_EQ(texts, c.texts);
    }
    OrvLogTestState::ResetQuorel();
    OrvRunTestState::ResetRunState();
    WriteSysLog({a, b, "after"});
    OrvNXPDMTools::EchoNXSysLog();
    ASSERT_EQ(OrvQuorel::GetSevereWarnings().size(), 2u);
    EXPECT_EQ(OrvQuorel::GetSevereWarnings().begin()->second.mDetail, "[NX SYSTEM LOGFILE] " + b);
}

// Covers both ways out of the handling, embedding and copying. Only the value is replaced and the
// name stays readable: "API_TOKEN = abc" becomes "API_TOKEN =***", with the blank after the equals
// sign gone too, while UGII_BASE_DIR keeps its value.
TEST_F(NXSysLogTest, SecretsOfTheEnvironmentListAreMaskedInTheLogAndTheCopy)
{
    WriteSysLog({"NX started", "  LICENSE_PASSWORD=hunter2", "API_TOKEN = abc", "UGII_BASE_DIR=/opt/nx"});
    OrvNXPDMTools::HandleNXSysLog();
    std::string log = mFile.str();
    EXPECT_THAT(log, HasSubstr("[NX SYSTEM LOGFILE]   LICENSE_PASSWORD=***"));
    EXPECT_THAT(log, HasSubstr("[NX SYSTEM LOGFILE] API_TOKEN =***"));
    EXPECT_THAT(log, HasSubstr("[NX SYSTEM LOGFILE] UGII_BASE_DIR=/opt/nx"));
    EXPECT_THAT(log, Not(HasSubstr("hunter2")));

    mOptions->Set("QuorelGenericTestSwitch", ">void<");
    setenv("NXSIM_SYSLOG", mSysLog.c_str(), 1);
    std::filesystem::remove(TempDir() + "/nxsys.log");
    {
        // Appending keeps the password line and adds 1000001 bytes, which takes the file over the
        // embedding limit, so the second call makes a copy.
        std::ofstream out(mSysLog, std::ios::binary | std::ios::app);
        out << std::string(1000000, 'x') << "\n";
    }
    OrvNXPDMTools::HandleNXSysLog();
    std::ifstream copy(TempDir() + "/nxsys.log");
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string copied((std::istreambuf_iterator<char>(copy)), std::istreambuf_iterator<char>());
    EXPECT_THAT(copied, HasSubstr("LICENSE_PASSWORD=***"));
    EXPECT_THAT(copied, Not(HasSubstr("hunter2")));
}

TEST_F(NXSysLogTest, MissingSystemLogWarns)
{
    OrvNXPDMTools::HandleNXSysLog();
    EXPECT_THAT(mFile.str(), HasSubstr("NX system logfile >" + mSysLog + "< does not exist or cannot be read"));
    OrvNXPDMTools::EchoNXSysLog();
    EXPECT_THAT(mFile.str(), HasSubstr("NX system logfile >" + mSysLog + "< does not exist"));
    EXPECT_EQ(OrvQuorel::GetStatus(), 2);
}

TEST_F(NXSysLogTest, BeforeUFIsUpNoWrapperErrorIsRaised)
{
    // Takes UF down again after SetUp started it. The log stream has to be attached anew after the
    // reset, in the same order as in SetUp.
    ORVNXTesting_ResetAll();
    ORVNXSysUtils_SetLogStream(&mFile, "", "");
    OrvNXToolsTestState::ResetPDMTools();
    WriteSysLog({"NX started"});
    OrvNXPDMTools::HandleNXSysLog();
    EXPECT_EQ(OrvQuorel::GetStatus(), 2); // the warning, but not a failed run
    // Once UF is up, the name is asked for again.
    ASSERT_EQ(ORVNXSetup::UFInitialize(0, nullptr), 0);
    // The failed lookup made before UF was up must not be remembered as the answer.
    EXPECT_EQ(OrvNXPDMTools::GetNXSysLogName(), mSysLog);
}

// Three endings in turn: a plain one leaves the system log out, the switch AlwaysAddNXSysLog adds
// it, and so does an error logged by the wrapper.
TEST_F(NXSysLogTest, FinalMessageAddsTheSystemLogAfterWrapperErrorsOrOnRequest)
{
    WriteSysLog({"NX started"});
    OrvQuorel::PrintFinalMessage();
    EXPECT_THAT(mFile.str(), Not(HasSubstr("[NX SYSTEM LOGFILE]")));

    OrvLogTestState::ResetQuorel();
    OrvRunTestState::ResetRunState();
    Clear();
    mOptions->Set("QuorelGenericTestSwitch", "AlwaysAddNXSysLog");
    OrvQuorel::PrintFinalMessage();
    EXPECT_THAT(mFile.str(), HasSubstr("[NX SYSTEM LOGFILE] NX started"));

    OrvLogTestState::ResetQuorel();
    OrvRunTestState::ResetRunState();
    Clear();
    // The switch is taken back so that the wrapper error alone can bring the system log in.
    mOptions->Set("QuorelGenericTestSwitch", ">void<");
    ORVNXSysUtils_LogError("severe in the library");
    OrvQuorel::PrintFinalMessage();
    EXPECT_THAT(mFile.str(), HasSubstr("[NX SYSTEM LOGFILE] NX started"));
}

TEST_F(NXSysLogTest, AfterLineHooksDumpTheSystemLogAndTheMagicInfo)
{
    WriteSysLog({"NX started"});
    OrvLogContext::SetLineCount(0); // the wrapper's start-up lines count too
    // The number after the colons is the line count at which the command runs, so "one" leaves the
    // log alone and "two" triggers the dump.
    mOptions->Set("QuorelProcessAfterLineDump", "(DUMPNXSYSLOG::2)");
    OrvQuorel::Print("one");
    EXPECT_THAT(mFile.str(), Not(HasSubstr("[NX SYSTEM LOGFILE]")));
    OrvQuorel::Print("two");
    EXPECT_THAT(mFile.str(), HasSubstr("[NX SYSTEM LOGFILE] NX started"));
    // The magic dump shows the run's root part.
    std::ofstream(TempDir() + "/root.prt") << "NXSIM-PART 1\npart uid=|units=MM\nattr PARTNUMBER|String|0|-|ROOT\n";
    OrvRunState::SetRootPart(ORVNXPart::Open((TempDir() + "/root.prt").c_str(), nullptr, 0, 0,
                                             ORV_CLASSIFY_VALIDATE_MODE_NONE, nullptr, ORV_NXPART_TYPE_UNDEFINED));
    // With * in place of a number the commands do not depend on how many lines the dump above has
    // added.
    mOptions->Set("QuorelProcessAfterLineDump", "(MAGICDUMP::*)(SAVEALL::*)");
    OrvQuorel::Print("three");
    // The run state lets go of the part before TearDown resets the wrapper that opened it.
    OrvRunState::SetRootPart(nullptr);
    const std::string log = mFile.str();
    EXPECT_THAT(log, HasSubstr("Start    dumping magic info for ><unknown file name><"));
    EXPECT_THAT(log, HasSubstr("Finished dumping magic info for ><unknown file name><"));
    EXPECT_THAT(log, HasSubstr("root.prt | ROOT | <NOMENCLATURE : UNSET_ATTRIBUTE> [PART]"));
    EXPECT_THAT(log, Not(HasSubstr("is not supported")));
}
