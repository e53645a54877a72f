// What a run ended by a signal says: the files its saves wrote that are still
// there, or that it saved none.
#include "base/system/OrvSignalNote.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tests/common/TempDir.h"
#include "tests/support/ORVNXTestState.h"

namespace fs = std::filesystem;

namespace
{

class OrvSignalNoteTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ORVNXTestState::ResetPart();
        OrvSignalNote::SetProductName("Quorel");
    }
    void TearDown() override
    {
        OrvSignalNote::SetConsolePrefix("");
        OrvSignalNote::SetSavesAreCopies(false);
        OrvSignalNote::SetLogFile(-1);
        ORVNXTestState::ResetPart();
    }
    // The note as the log file and the console get it.
    void WriteNote(std::string& log, std::string& console)
    {
        const std::string logPath = mDir / "run.log";
        const std::string consolePath = mDir / "console.txt";
        const int logFd = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int consoleFd = ::open(consolePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(logFd, 0);
        ASSERT_GE(consoleFd, 0);
        const int stdoutFd = ::dup(STDOUT_FILENO);
        ::dup2(consoleFd, STDOUT_FILENO);
        OrvSignalNote::SetLogFile(logFd);
        OrvSignalNote::Write(SIGTERM);
        ::dup2(stdoutFd, STDOUT_FILENO);
        for (const int fd : {stdoutFd, consoleFd, logFd})
            ::close(fd);
        log = TempDir::ReadFile(logPath);
        console = TempDir::ReadFile(consolePath);
    }

    TempDir mDir;
};

TEST_F(OrvSignalNoteTest, ListsOnlySavedFilesThatAreStillThere)
{
    ORVNXTestState::RecordSavedFile(mDir.Write("updated.prt", "x"), false);
    // A new part the run saved and then removed again, as a run ended before
    // its saves does with the product files it made.
    ORVNXTestState::RecordSavedFile(mDir / "removed.prt", true);
    ORVNXTestState::RecordSavedFile(mDir.Write("new.prt", "x"), true);
    std::string log;
    std::string console;
    WriteNote(log, console);
    EXPECT_EQ(log, console);
    EXPECT_NE(log.find("@@ ERROR   : The run was ended by signal SIGTERM (15)\n"), std::string::npos) << log;
    EXPECT_NE(log.find("@@ Quorel saved the following file(s) before the run failed\n"), std::string::npos);
    EXPECT_NE(log.find("@@ updated.prt           U\n@@ new.prt               N\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("removed.prt"), std::string::npos) << log;

    fs::remove(mDir / "updated.prt");
    fs::remove(mDir / "new.prt");
    WriteNote(log, console);
    EXPECT_NE(log.find("@@ Quorel saved no files\n"), std::string::npos) << log;
    EXPECT_EQ(log.find(".prt"), std::string::npos) << log;
}

// A piece's note reaches its parent's console behind the piece's label, and
// its log (which the parent copies behind a label of its own) without; the
// copies it saved in its work folder are none of the user's files.
TEST_F(OrvSignalNoteTest, APieceNotesBehindItsLabelAndNamesNoCopy)
{
    ORVNXTestState::RecordSavedFile(mDir.Write("r2.prt", "x"), false);
    OrvSignalNote::SetConsolePrefix("[2|3][ASM-MD] ");
    OrvSignalNote::SetSavesAreCopies(true);
    std::string log;
    std::string console;
    WriteNote(log, console);
    EXPECT_EQ(log.find("[2|3]"), std::string::npos) << log;
    EXPECT_NE(log.find("@@ Quorel saved no files\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("r2.prt"), std::string::npos) << log;
    std::string prefixed;
    for (std::size_t at = 0, end; (end = log.find('\n', at)) != std::string::npos; at = end + 1)
        prefixed += "[2|3][ASM-MD] " + log.substr(at, end + 1 - at);
    EXPECT_EQ(console, prefixed);
}

} // namespace
