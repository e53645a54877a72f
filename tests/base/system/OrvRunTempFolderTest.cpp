// The run's own temporary folder: made private under the shared one, handed to
// what the run starts through TMPDIR, and gone when the run ends, also when a
// signal ends it.
#include "base/system/OrvRunTempFolder.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "base/system/OrvSystemFault.h"
#include "base/system/OrvSystemTools.h"
#include "tests/common/ScopedEnv.h"
#include "tests/common/TempDir.h"
#include "tests/support/OrvSystemTestState.h"

namespace fs = std::filesystem;

namespace
{

// Fills the run folder: files enough to need more than one directory read, a
// nested folder, and links to a file and a folder outside that must survive.
void Fill(const std::string& folder, const std::string& outside)
{
    for (int i = 0; i < 300; ++i)
        TempDir::WriteFile(folder + "/file-with-a-name-of-some-length-" + std::to_string(i) + ".tmp", "x");
    fs::create_directories(folder + "/a/b/c");
    TempDir::WriteFile(folder + "/a/b/c/deep.txt", "x");
    fs::create_directory(outside + "/kept");
    TempDir::WriteFile(outside + "/kept/file.txt", "kept");
    fs::create_symlink(outside + "/kept/file.txt", folder + "/link-to-file");
    fs::create_directory_symlink(outside + "/kept", folder + "/a/link-to-folder");
}

class OrvRunTempFolderTest : public ::testing::Test
{
protected:
    void SetUp() override { OrvSystemTestState::ResetRunTempFolder(); }
    void TearDown() override { OrvSystemTestState::ResetRunTempFolder(); }

    TempDir mShared;
    TempDir mOutside;
    ScopedEnv mTmpDir{"TMPDIR", (mShared.Path() + "/").c_str()};
};

TEST_F(OrvRunTempFolderTest, PrivateFolderIsTMPDIRUntilRemovedWithItsContents)
{
    ASSERT_TRUE(OrvRunTempFolder::Create());
    const std::string folder = OrvRunTempFolder::Get();
    EXPECT_EQ(OrvRunTempFolder::SharedFolder(), mShared.Path());
    EXPECT_EQ(fs::path(folder).parent_path().string(), mShared.Path());
    EXPECT_EQ(fs::path(folder).filename().string().rfind("quorel_" + OrvSystemTools::GetLoginName() + "_", 0), 0u);
    struct stat info
    {
    };
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(std::string(std::getenv("TMPDIR")), folder);
    ASSERT_TRUE(OrvRunTempFolder::Create()); // once per run
    EXPECT_EQ(OrvRunTempFolder::Get(), folder);

    OrvRunTempFolder::RemoveOnSignals();
    Fill(folder, mOutside.Path());
    OrvRunTempFolder::Remove();
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_EQ(TempDir::ReadFile(mOutside / "kept/file.txt"), "kept");
    EXPECT_EQ(std::string(std::getenv("TMPDIR")), mShared.Path() + "/");
    EXPECT_TRUE(OrvRunTempFolder::Get().empty());
    // The signals act as before again.
    struct sigaction current
    {
    };
    ASSERT_EQ(::sigaction(SIGTERM, nullptr, &current), 0);
    EXPECT_EQ(current.sa_handler, SIG_DFL);
}

// A call of the removal that fails once (a busy file system) leaves neither
// the folder nor one of the run's own folders behind.
TEST_F(OrvRunTempFolderTest, RemovalOutlastsACallThatFailsOnce)
{
    for (const char* call : {"open", "unlink", "rmdir"})
    {
        SCOPED_TRACE(call);
        ASSERT_TRUE(OrvRunTempFolder::Create());
        const std::string folder = OrvRunTempFolder::Get();
        Fill(folder, mOutside.Path());
        OrvSystemFault::FailNamedCall(call, 1);
        OrvRunTempFolder::Remove();
        EXPECT_FALSE(fs::exists(folder));
        const std::string own = mOutside.Path() + "/own";
        fs::create_directories(own + "/a");
        TempDir::WriteFile(own + "/a/f", "x");
        OrvRunTempFolder::AddOwnFolder(own);
        OrvSystemFault::FailNamedCall(call, 1);
        OrvRunTempFolder::RemoveOwnFolders();
        OrvSystemTestState::ResetSystemFault();
        EXPECT_FALSE(fs::exists(own));
        fs::remove_all(mOutside.Path() + "/kept");
    }
}

// A run ended by a signal removes its folder and still ends by that signal;
// one started to ignore the signal goes on with its folder.
// Whatever the login name holds, the folder is one name in the shared folder;
// a name too long for it is cut, not a reason to work in the shared folder.
TEST_F(OrvRunTempFolderTest, LoginNameCannotMoveTheFolder)
{
    const struct
    {
        std::string login;
        std::string prefix;
    } cases[] = {
        {"../up/x\\y\tz", "quorel_.._up_x_y_z_"},
        {std::string(300, 'u'), "quorel_" + std::string(64, 'u') + "_"},
    };
    for (const auto& c : cases)
    {
        OrvSystemTestState::ResetRunTempFolder();
        ScopedEnv user("USER", c.login.c_str());
        ASSERT_TRUE(OrvRunTempFolder::Create()) << c.prefix;
        const std::string folder = OrvRunTempFolder::Get();
        EXPECT_EQ(fs::path(folder).parent_path().string(), mShared.Path());
        EXPECT_EQ(fs::path(folder).filename().string().rfind(c.prefix, 0), 0u) << folder;
        EXPECT_EQ(fs::path(folder).filename().string().size(), c.prefix.size() + 6) << folder;
        OrvRunTempFolder::Remove();
        EXPECT_FALSE(fs::exists(folder));
    }
}

TEST_F(OrvRunTempFolderTest, RunEndedBySignalRemovesItsFolderFirst)
{
    const struct
    {
        int signal;
        bool ignored;
    } cases[] = {{SIGTERM, false}, {SIGINT, false}, {SIGHUP, false}, {SIGHUP, true}};
    for (const auto& c : cases)
    {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0)
        {
            // Not what the test's own parent left: a shell's background job ignores SIGINT.
            ::signal(c.signal, c.ignored ? SIG_IGN : SIG_DFL);
            if (!OrvRunTempFolder::Create())
                ::_exit(2);
            OrvRunTempFolder::RemoveOnSignals();
            Fill(OrvRunTempFolder::Get(), mOutside.Path());
            ::raise(c.signal);
            ::_exit(fs::exists(OrvRunTempFolder::Get()) ? 0 : 3);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        if (c.ignored)
        {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
            EXPECT_FALSE(fs::is_empty(mShared.Path()));
        }
        else
        {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << c.signal << ": " << status;
            EXPECT_TRUE(fs::is_empty(mShared.Path())) << c.signal;
        }
        EXPECT_EQ(TempDir::ReadFile(mOutside / "kept/file.txt"), "kept") << c.signal;
        for (const auto& entry : fs::directory_iterator(mShared.Path()))
            fs::remove_all(entry.path());
        fs::remove_all(mOutside / "kept");
    }
}

// The folders a run makes for itself among the user's files go with the run:
// at its end, and before a signal ends it, after the child it waits for has
// been ended. A folder the run forgot (removed or kept on purpose) stays.
TEST_F(OrvRunTempFolderTest, OwnFoldersGoWithTheRunAndItsWaitedChildEnds)
{
    const std::string own = mOutside.Path() + "/subassy_workdir";
    const std::string forgotten = mOutside.Path() + "/kept_on_purpose";
    const std::string childPid = mOutside.Path() + "/child.pid";
    for (const bool bySignal : {false, true})
    {
        SCOPED_TRACE(bySignal);
        fs::create_directories(own + "/nested");
        TempDir::WriteFile(own + "/nested/part.prt", "x");
        fs::create_directory(forgotten);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0)
        {
            OrvRunTempFolder::AddOwnFolder(own);
            OrvRunTempFolder::AddOwnFolder(forgotten);
            OrvRunTempFolder::ForgetOwnFolder(forgotten);
            if (!bySignal)
            {
                OrvRunTempFolder::RemoveOwnFolders();
                ::_exit(0);
            }
            // A waited child in its own process group, as the program starts them.
            int ready[2];
            if (::pipe(ready) != 0)
                ::_exit(2);
            const pid_t child = ::fork();
            if (child == 0)
            {
                ::setpgid(0, 0);
                (void)!::write(ready[1], "x", 1);
                for (;;)
                    ::pause();
            }
            ::setpgid(child, child);
            char byte = 0;
            if (::read(ready[0], &byte, 1) != 1)
                ::_exit(2);
            TempDir::WriteFile(childPid, std::to_string(child));
            OrvRunTempFolder::SetWaitedChild(child);
            OrvRunTempFolder::RemoveOnSignals();
            ::raise(SIGTERM);
            ::_exit(3);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        if (bySignal)
        {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
            const pid_t child = static_cast<pid_t>(std::stol(TempDir::ReadFile(childPid)));
            EXPECT_EQ(::kill(child, 0), -1) << "the waited child still runs";
            fs::remove(childPid);
        }
        else
        {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        }
        EXPECT_FALSE(fs::exists(own));
        EXPECT_TRUE(fs::is_directory(forgotten));
        fs::remove_all(forgotten);
    }
}

// What the run makes for itself goes with a signal from the moment it is
// made: a folder registered before it is made, and a folder about to take
// the name of one that may be a user's, which goes only once it has taken
// the name; the user's folder set aside stays.
TEST_F(OrvRunTempFolderTest, AFolderGoesWithASignalFromTheMomentItIsMade)
{
    const std::string made = mOutside.Path() + "/tmp_unzip_W300_AbC123";
    const std::string place = mOutside.Path() + "/W300";
    const std::string fresh = mOutside.Path() + "/fresh";
    const std::string aside = mOutside.Path() + "/W300_before_unzip_AbC123";
    for (const bool swapped : {false, true})
    {
        SCOPED_TRACE(swapped ? "signal after the new folder took the name" : "signal before");
        fs::create_directories(place);
        TempDir::WriteFile(place + "/user.txt", "the user's");
        fs::create_directories(fresh);
        TempDir::WriteFile(fresh + "/x.sim", "unpacked");
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0)
        {
            OrvRunTempFolder::RemoveOnSignals();
            OrvRunTempFolder::BeforeMaking(made);
            if (::mkdir(made.c_str(), 0700) != 0)
                ::_exit(2);
            OrvRunTempFolder::AddOwnFolder(place, false, fresh);
            if (swapped && (::rename(place.c_str(), aside.c_str()) != 0 || ::rename(fresh.c_str(), place.c_str()) != 0))
                ::_exit(2);
            ::raise(SIGTERM);
            ::_exit(3);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
        EXPECT_FALSE(fs::exists(made));
        if (swapped)
        {
            EXPECT_FALSE(fs::exists(place));
            EXPECT_EQ(TempDir::ReadFile(aside + "/user.txt"), "the user's");
        }
        else
        {
            EXPECT_EQ(TempDir::ReadFile(place + "/user.txt"), "the user's");
        }
        for (const std::string& path : {place, fresh, aside})
            fs::remove_all(path);
    }
}

} // namespace
