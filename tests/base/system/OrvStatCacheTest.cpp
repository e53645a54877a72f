// The answers the file system gave, kept while a reading walk is open and
// dropped whenever the program changes a file.

#include <unistd.h>

#include <fstream>

#include "OrvFileTestSupport.h"
#include "base/system/OrvFilePort.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvFolderTools.h"
#include "base/system/OrvReplacingFile.h"
#include "base/system/OrvStatCache.h"

namespace
{

using OrvStatCacheTest = orvtest::FileToolsTest;

// Inside a scope a file asked about once keeps its answer; when the last
// scope ends the file system is asked again.
TEST_F(OrvStatCacheTest, AnswersHoldUntilTheOutermostScopeEnds)
{
    const std::string file = Path("a.prt");
    Write(file, "12345");
    {
        OrvStatCache::Scope outer;
        {
            OrvStatCache::Scope inner;
            EXPECT_EQ(OrvFileTools::FileExists(file), 1);
            EXPECT_EQ(OrvFileTools::GetFileSize(file), 5u);
        }
        ASSERT_EQ(::unlink(file.c_str()), 0); // behind the program's back
        EXPECT_EQ(OrvFileTools::FileExists(file), 1);
        EXPECT_EQ(OrvFileTools::GetFileSize(file), 5u);
    }
    EXPECT_EQ(OrvFileTools::FileExists(file), 0);
    EXPECT_EQ(OrvFileTools::GetFileSize(file), 0u);
}

// A missing path is not kept: a file that appears later is seen at once.
TEST_F(OrvStatCacheTest, AMissingFileIsAskedAgain)
{
    const std::string file = Path("late.prt");
    OrvStatCache::Scope scope;
    EXPECT_EQ(OrvFileTools::FileExists(file), 0);
    Write(file, "x");
    EXPECT_EQ(OrvFileTools::FileExists(file), 1);
    EXPECT_EQ(OrvFolderTools::IsDir(file), 0);
    EXPECT_EQ(OrvFolderTools::IsDir(mDir), 1);
}

// Files the program writes or removes are asked about afresh, even inside a
// scope.
TEST_F(OrvStatCacheTest, TheProgramsOwnChangesDropTheAnswers)
{
    const std::string file = Path("b.prt");
    Write(file, "12345");
    OrvStatCache::Scope scope;
    ASSERT_EQ(OrvFileTools::GetFileSize(file), 5u);

    OrvReplacingFile out(file);
    out << "123456789";
    ASSERT_TRUE(out.Commit()) << out.Reason();
    EXPECT_EQ(OrvFileTools::GetFileSize(file), 9u);

    OrvFileTools::RemoveFile(file);
    EXPECT_EQ(OrvFileTools::FileExists(file), 0);

    // Opened for writing, a file may be truncated or grow.
    Write(file, "12345");
    ASSERT_EQ(OrvFileTools::GetFileSize(file), 5u);
    const int fd = OrvFilePort::OpenNoFollow(file, std::ios::trunc);
    ASSERT_GE(fd, 0);
    ::close(fd);
    EXPECT_EQ(OrvFileTools::GetFileSize(file), 0u);
}

// "dir//a.prt" names the file "dir/a.prt" names: one answer serves both.
TEST_F(OrvStatCacheTest, DoubledDelimitersShareTheAnswer)
{
    const std::string file = Path("a.prt");
    const std::string doubled = mDir + "//a.prt";
    Write(file, "12345");
    {
        OrvStatCache::Scope scope;
        EXPECT_EQ(OrvFileTools::FileExists(doubled), 1);
        ASSERT_EQ(::unlink(file.c_str()), 0); // behind the program's back
        EXPECT_EQ(OrvFileTools::FileExists(file), 1);
        EXPECT_EQ(OrvFileTools::GetModificationTimeStr(file).empty(), false);
    }
    EXPECT_EQ(OrvFileTools::FileExists(file), 0);
    EXPECT_EQ(OrvFileTools::FileExists(doubled), 0);
}

// A scope that reads folders lists plain files only, from one reading that the
// program's own changes drop; without such a scope nothing is listed.
TEST_F(OrvStatCacheTest, AFolderReadingListsItsPlainFilesUntilTheProgramChangesOne)
{
    Write(Path("w/a.prt"), "x");
    Write(Path("w/sub/b.prt"), "x");
    ASSERT_EQ(::symlink("a.prt", Path("w/link.prt").c_str()), 0);
    const std::string folder = Path("w") + "/";
    EXPECT_FALSE(OrvStatCache::ListsPlainFile(folder, "a.prt"));
    {
        OrvStatCache::Scope plain;
        EXPECT_FALSE(OrvStatCache::ListsPlainFile(folder, "a.prt"));
    }
    OrvStatCache::Scope reading(true);
    EXPECT_TRUE(OrvStatCache::ListsPlainFile(folder, "a.prt"));
    for (const char* name : {"A.prt", "sub", "link.prt", "b.prt"})
        EXPECT_FALSE(OrvStatCache::ListsPlainFile(folder, name)) << name;

    Write(Path("w/late.prt"), "x"); // behind the program's back
    EXPECT_FALSE(OrvStatCache::ListsPlainFile(folder, "late.prt"));
    OrvFileTools::RemoveFile(Path("w/a.prt"));
    EXPECT_FALSE(OrvStatCache::ListsPlainFile(folder, "a.prt"));
    EXPECT_TRUE(OrvStatCache::ListsPlainFile(folder, "late.prt"));
}

// A folder dump looks at its entries relative to the open folder: inside a
// scope those looks are the kept answers for the entries' full paths.
TEST_F(OrvStatCacheTest, ADumpKeepsItsLooksForTheFullPaths)
{
    const std::string file = Path("a.prt");
    Write(file, "12345");
    OrvStatCache::Scope scope;
    OrvFolderTools::DumpDir(mDir, "*", 0, 1, 0, 0, 0);
    ASSERT_EQ(::unlink(file.c_str()), 0); // behind the program's back
    EXPECT_EQ(OrvFileTools::GetFileSize(file), 5u);
}

// A run keeps answers across its steps, never for a file the program holds
// open for writing, and none once another program runs beside it.
TEST_F(OrvStatCacheTest, ARunKeepsAnswersUntilAnotherProgramRunsBeside)
{
    const std::string part = Path("a.prt");
    const std::string log = Path("run.log");
    Write(part, "12345");
    std::ofstream out;
    ASSERT_TRUE(OrvFilePort::OpenNoFollow(out, log, std::ios::trunc));
    OrvStatCache::RunScope run;
    ASSERT_EQ(OrvFileTools::GetFileSize(part), 5u);
    {
        OrvStatCache::Scope step;
    }
    ASSERT_EQ(::truncate(part.c_str(), 1), 0); // behind the program's back
    EXPECT_EQ(OrvFileTools::GetFileSize(part), 5u);

    for (const char* line : {"abc", "de"})
    {
        out << line << std::flush;
        EXPECT_EQ(OrvFileTools::GetFileSize(log), static_cast<uint64_t>(out.tellp())) << line;
    }

    OrvStatCache::OtherProgramRuns();
    EXPECT_EQ(OrvFileTools::GetFileSize(part), 1u);
    ASSERT_EQ(::truncate(part.c_str(), 0), 0);
    EXPECT_EQ(OrvFileTools::GetFileSize(part), 0u);
}

} // namespace
