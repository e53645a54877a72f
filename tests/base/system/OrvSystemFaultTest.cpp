// Ending or failing the run at one chosen file call: by number among all
// calls or among those of one name, by a signal before or after the call, or
// by an error instead of it.

#include "OrvFileTestSupport.h"
#include "base/system/OrvSystemCall.h"
#include "base/system/OrvSystemFault.h"
#include "tests/support/OrvSystemTestState.h"

#include <cerrno>
#include <cstring>
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

class OrvSystemFaultTest : public orvtest::FileToolsTest
{
protected:
    void TearDown() override
    {
        OrvSystemTestState::ResetSystemFault();
        FileToolsTest::TearDown();
    }
    bool Exists(const std::string& path) const
    {
        struct stat st;
        return ::lstat(path.c_str(), &st) == 0;
    }
    // In a child process chosen as given, makes the folders a, b and c, each
    // followed by a mark made past the seam (a+, b+, c+); the signal that
    // ended the child (0: it ended by itself) and what it made, in order.
    std::string MakeFoldersInChild(const std::string& choice)
    {
        const pid_t pid = ::fork();
        if (pid == 0)
        {
            ::signal(SIGTERM, SIG_DFL);
            if (!OrvSystemFault::Break(choice))
                ::_exit(3);
            for (const std::string name : {"a", "b", "c"})
                if (OrvSystemCall::Mkdir(Path(name).c_str(), 0700) != 0 || ::mkdir(Path(name + "+").c_str(), 0700) != 0)
                    ::_exit(4);
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        std::string result =
            WIFSIGNALED(status) ? strsignal(WTERMSIG(status)) : "exit " + std::to_string(WEXITSTATUS(status));
        for (const std::string name : {"a", "a+", "b", "b+", "c", "c+"})
        {
            if (Exists(Path(name)))
                result += " " + name;
            ::rmdir(Path(name).c_str());
        }
        return result;
    }
};

// The signal comes just before the chosen call or just after it has done its
// work, before the caller goes on; the point is the n-th call of any kind or
// of the name given.
TEST_F(OrvSystemFaultTest, SignalEndsTheRunBeforeOrAfterTheChosenCall)
{
    const std::pair<const char*, std::string> cases[] = {
        {"2:KILL", "Killed a a+"},
        {"2:KILL-AFTER", "Killed a a+ b"},
        {"mkdir:1:TERM", "Terminated"},
        {"mkdir:1:TERM-AFTER", "Terminated a"},
        {"mkdir:3:TERM-AFTER", "Terminated a a+ b b+ c"},
        {"rename:1:KILL", "exit 0 a a+ b b+ c c+"},
    };
    for (const auto& [choice, made] : cases)
        EXPECT_EQ(MakeFoldersInChild(choice), made) << choice;
}

// An error chosen for a call fails it without making it; the calls around it
// go on, and the name of the failed call is known.
TEST_F(OrvSystemFaultTest, ChosenErrorFailsOnlyThatCall)
{
    Write(Path("a"), "a");
    Write(Path("b"), "b");
    ASSERT_TRUE(OrvSystemFault::Break("rename:2:ENOSPC"));
    EXPECT_EQ(OrvSystemCall::Rename(Path("a").c_str(), Path("a1").c_str()), 0);
    errno = 0;
    EXPECT_EQ(OrvSystemCall::Rename(Path("b").c_str(), Path("b1").c_str()), -1);
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_EQ(OrvSystemFault::FailedCall(), "rename");
    EXPECT_TRUE(Exists(Path("b")));
    EXPECT_FALSE(Exists(Path("b1")));
    EXPECT_EQ(OrvSystemCall::Rename(Path("b").c_str(), Path("b1").c_str()), 0);

    // By number, the calls of every kind count; an open that may make a file is a "create".
    ASSERT_TRUE(OrvSystemFault::Break("2:EIO"));
    const int fd = OrvSystemCall::Open(Path("c").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    errno = 0;
    EXPECT_EQ(OrvSystemCall::Unlink(Path("a1").c_str()), -1);
    EXPECT_EQ(errno, EIO);
    EXPECT_EQ(OrvSystemFault::FailedCall(), "unlink");
    EXPECT_TRUE(Exists(Path("a1")));
    EXPECT_EQ(OrvSystemCall::Close(fd), 0);
    EXPECT_EQ(OrvSystemFault::Calls(), 3);
}

// What is no choice chooses nothing, and the calls go on.
TEST_F(OrvSystemFaultTest, TextThatIsNoChoiceChoosesNothing)
{
    for (const char* text : {"", "KILL", "3", "rename:KILL", "rename:0:KILL", "rename:2:HALT", "rename:-1:EIO",
                             "rename:2x:EIO", "rename:2:kill"})
    {
        SCOPED_TRACE(text);
        EXPECT_FALSE(OrvSystemFault::Break(text));
        Write(Path("a"), "a");
        EXPECT_EQ(OrvSystemCall::Rename(Path("a").c_str(), Path("a1").c_str()), 0);
        EXPECT_EQ(OrvSystemCall::Rename(Path("a1").c_str(), Path("a").c_str()), 0);
    }
}

} // namespace
