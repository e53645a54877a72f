/*
 * Checks that OrvVacuumCleaner removes the files that appeared in a folder during its lifetime.
 * The constructor takes the folder as it stands and the destructor cleans, so each test makes its
 * files inside the cleaner's block and looks at the folder after it.
 */
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "OrvSysTestEnv.h"
#include "base/system/OrvVacuumCleaner.h"

namespace
{

namespace fs = std::filesystem;

class OrvVacuumCleanerTest : public OrvSysTestEnv
{
};

TEST_F(OrvVacuumCleanerTest, NewTopLevelFilesGo)
{
    WriteFile(mDir + "/a.txt", "a");
    WriteFile(mDir + "/gone.txt", "g");
    {
        OrvVacuumCleaner cleaner(mDir);
        EXPECT_EQ(cleaner.GetDirectory(), mDir);
        WriteFile(mDir + "/b.txt", "b");
        WriteFile(mDir + "/s/c.txt", "c");
        // A file that was there at the start and is missing at the end must not upset the
        // comparison.
        fs::remove(mDir + "/gone.txt");
    }
    EXPECT_TRUE(fs::exists(mDir + "/a.txt"));
    EXPECT_FALSE(fs::exists(mDir + "/b.txt"));
    // Only the top level is cleaned; a new file in a subfolder stays.
    EXPECT_TRUE(fs::exists(mDir + "/s/c.txt"));
    EXPECT_EQ(OrvQuorel::GetStatus(), 2); // the one "Suspicious flow" warning
}

// In a shared folder a new file that another process still holds open is
// that process's file, not this run's.
TEST_F(OrvVacuumCleanerTest, FilesOpenInAnotherProcessStay)
{
    const std::string foreign = mDir + "/foreign.tmp";
    // The pipe orders the two processes: the child reports that it has the file open before the
    // parent leaves the block and the cleaner runs.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t child = -1;
    {
        OrvVacuumCleaner cleaner(mDir);
        WriteFile(mDir + "/ours.tmp", "o");
        child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            const int fd = ::open(foreign.c_str(), O_CREAT | O_WRONLY, 0600);
            const char byte = fd >= 0 ? '1' : '0';
            static_cast<void>(::write(ready[1], &byte, 1));
            ::pause();
            ::_exit(0);
        }
        char byte = 0;
        // This blocks until the child has written. It then sits in pause() with the descriptor
        // open, so foreign.tmp is in use while the cleaner's destructor runs.
        ASSERT_EQ(::read(ready[0], &byte, 1), 1);
        ASSERT_EQ(byte, '1');
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    EXPECT_FALSE(fs::exists(mDir + "/ours.tmp"));
    EXPECT_TRUE(fs::exists(foreign));
}

TEST_F(OrvVacuumCleanerTest, OmitSwitchAndBadPaths)
{
    SetOption("QuorelGenericTestSwitch", "OmitVacuumCleaning");
    {
        OrvVacuumCleaner cleaner(mDir);
        WriteFile(mDir + "/new.txt", "n");
    }
    EXPECT_TRUE(fs::exists(mDir + "/new.txt"));

    SetOption("QuorelGenericTestSwitch", "");
    {
        // A path that is no folder leaves the cleaner without a directory, so its destructor must
        // not touch new.txt.
        OrvVacuumCleaner onFile(mDir + "/new.txt");
        EXPECT_EQ(onFile.GetDirectory(), "");
        EXPECT_TRUE(HasSevereWarning("Cannot clean non-directory path >" + mDir + "/new.txt<"));
        OrvVacuumCleaner missing(mDir + "/missing");
        EXPECT_TRUE(HasSevereWarning("Cannot clean to non-existing >" + mDir + "/missing<"));
    }
    EXPECT_TRUE(fs::exists(mDir + "/new.txt"));
}

} // namespace
