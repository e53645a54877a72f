// Replacing a file whole, opening logs without following links, and the
// lock of a working folder.

#include "OrvFileTestSupport.h"
#include "base/system/OrvFilePort.h"
#include "base/system/OrvFolderLock.h"
#include "base/system/OrvReplacingFile.h"
#include "base/system/OrvSystemFault.h"
#include "tests/common/AsNobody.h"
#include "tests/support/OrvSystemTestState.h"
#include <cstring>

namespace
{

class OrvReplacingFileTest : public orvtest::FileToolsTest
{
protected:
    void TearDown() override
    {
        OrvSystemTestState::ResetSystemFault();
        FileToolsTest::TearDown();
    }
    size_t Entries() const
    {
        return static_cast<size_t>(
            std::distance(std::filesystem::directory_iterator(mDir), std::filesystem::directory_iterator()));
    }
};

// The block grows with the file: what was gathered before it grew is kept,
// also through a flush in between.
TEST_F(OrvReplacingFileTest, ContentPastTheFirstBlocksComesOutWhole)
{
    const std::string file = Path("big.qln");
    std::string content;
    for (int i = 0; content.size() < 3000000; ++i)
        content += "line " + std::to_string(i) + "\n";
    OrvReplacingFile out(file);
    out << content.substr(0, 5000) << std::flush << content.substr(5000);
    ASSERT_TRUE(out.Commit()) << out.Reason();
    EXPECT_EQ(Read(file), content);
}

// Whichever call of a replacement fails, the old file stays as it was and
// nothing of the new one is left beside it; only the group and mode, a
// courtesy, may fail without keeping the new file out.
TEST_F(OrvReplacingFileTest, EveryFailingCallLeavesTheOldFileWhole)
{
    const std::string file = Path("out.qln");
    const std::string content(3000, 'n');
    long calls = 0;
    for (long n = 1;; ++n)
    {
        Write(file, "old\n");
        OrvSystemFault::FailCall(n);
        OrvReplacingFile out(file, 1024);
        out << content;
        const bool committed = out.Commit(true);
        const std::string failed = OrvSystemFault::FailedCall();
        OrvSystemTestState::ResetSystemFault();
        if (failed.empty())
        {
            EXPECT_TRUE(committed) << out.Reason();
            EXPECT_EQ(Read(file), content);
            calls = n - 1;
            break;
        }
        SCOPED_TRACE("call " + std::to_string(n) + " (" + failed + ")");
        if (failed == "chown" || failed == "chmod")
        {
            EXPECT_TRUE(committed) << out.Reason();
            EXPECT_EQ(Read(file), content);
            EXPECT_EQ(Entries(), 1u);
            continue;
        }
        EXPECT_FALSE(committed);
        EXPECT_FALSE(out.Reason().empty());
        EXPECT_EQ(Read(file), "old\n");
        EXPECT_EQ(Entries(), 1u);
    }
    // Creating, three blocks written, group, mode, sync, close and rename.
    EXPECT_EQ(calls, 9);
}

// A replaced file keeps its mode; a link planted in its place is replaced,
// its target untouched; a new file gets the usual mode.
TEST_F(OrvReplacingFileTest, KeepsModeAndReplacesAPlantedLink)
{
    const std::string file = Path("out.qln");
    Write(file, "old\n");
    ::chmod(file.c_str(), 0600);
    std::string reason;
    ASSERT_TRUE(OrvFilePort::WriteFileReplacing(file, "new\n", reason)) << reason;
    EXPECT_EQ(Read(file), "new\n");
    struct stat st;
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    const std::string victim = Path("private.txt");
    Write(victim, "secret\n");
    std::filesystem::create_symlink(victim, Path("planted.qln"));
    ASSERT_TRUE(OrvFilePort::WriteFileReplacing(Path("planted.qln"), "new\n", reason)) << reason;
    EXPECT_FALSE(std::filesystem::is_symlink(Path("planted.qln")));
    EXPECT_EQ(Read(Path("planted.qln")), "new\n");
    EXPECT_EQ(Read(victim), "secret\n");

    ASSERT_TRUE(OrvFilePort::WriteFileReplacing(Path("fresh.txt"), "x", reason)) << reason;
    ASSERT_EQ(::stat(Path("fresh.txt").c_str(), &st), 0);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(st.st_mode & 0777, 0666u & ~mask);
}

// A file this user may not write is not replaced, although the folder would
// take a new file in its place; one that is replaced keeps its group where the
// user may set it.
TEST_F(OrvReplacingFileTest, KeepsAFileTheUserMayNotWriteAndTheGroup)
{
    const std::string theirs = Path("theirs.qln");
    Write(theirs, "old\n");
    ::chmod(theirs.c_str(), 0644);
    const asnobody::Outcome outcome = asnobody::Run(
        mDir,
        [&]
        {
            std::string reason;
            return !OrvFilePort::MayWriteInPlace(theirs) && !OrvFilePort::WriteFileReplacing(theirs, "new\n", reason) &&
                   reason == std::strerror(EACCES) && OrvFilePort::WriteFileReplacing(Path("mine.qln"), "x", reason);
        });
    if (outcome == asnobody::Outcome::NotHere)
        GTEST_SKIP() << "needs root and an account nobody that reaches " << mDir;
    EXPECT_EQ(outcome, asnobody::Outcome::Passed);
    EXPECT_EQ(Read(theirs), "old\n");
    EXPECT_EQ(Entries(), 2u) << "nothing of the refused file left beside it";

    uid_t uid = 0;
    gid_t group = 0;
    ASSERT_TRUE(asnobody::Ids(uid, group));
    ASSERT_EQ(::chown(theirs.c_str(), static_cast<uid_t>(-1), group), 0);
    std::string reason;
    ASSERT_TRUE(OrvFilePort::WriteFileReplacing(theirs, "new\n", reason)) << reason;
    ASSERT_TRUE(OrvFilePort::CopyFileReplacing(Path("mine.qln"), theirs, false, reason)) << reason;
    struct stat st;
    ASSERT_EQ(::stat(theirs.c_str(), &st), 0);
    EXPECT_EQ(st.st_gid, group);
    EXPECT_EQ(Read(theirs), "x");
}

// A log opened for appending or emptied does not follow a link planted in its place.
TEST_F(OrvReplacingFileTest, LogsAreOpenedWithoutFollowingALink)
{
    const std::string victim = Path("private.txt");
    Write(victim, "secret\n");
    std::filesystem::create_symlink(victim, Path("run.log"));
    for (std::ios::openmode mode : {std::ios::app, std::ios::trunc})
    {
        std::ofstream out;
        EXPECT_FALSE(OrvFilePort::OpenNoFollow(out, Path("run.log"), mode));
    }
    EXPECT_EQ(Read(victim), "secret\n");

    Write(Path("plain.log"), "first\n");
    {
        std::ofstream out;
        ASSERT_TRUE(OrvFilePort::OpenNoFollow(out, Path("plain.log"), std::ios::app));
        out << "second\n";
    }
    EXPECT_EQ(Read(Path("plain.log")), "first\nsecond\n");
    {
        std::ofstream out;
        ASSERT_TRUE(OrvFilePort::OpenNoFollow(out, Path("plain.log"), std::ios::trunc));
        out << "new\n";
    }
    EXPECT_EQ(Read(Path("plain.log")), "new\n");
}

TEST_F(OrvReplacingFileTest, OneHolderOfAFolderAtATime)
{
    OrvFolderLock first;
    ASSERT_TRUE(first.Lock(mDir)) << first.Reason();
    OrvFolderLock second;
    EXPECT_FALSE(second.Lock(mDir));
    EXPECT_TRUE(second.Taken());
    first.Unlock();
    EXPECT_TRUE(second.Lock(mDir)) << second.Reason();
    EXPECT_EQ(Entries(), 0u) << "the lock leaves no file";

    OrvFolderLock missing;
    EXPECT_FALSE(missing.Lock(Path("none")));
    EXPECT_FALSE(missing.Taken());
}

} // namespace
