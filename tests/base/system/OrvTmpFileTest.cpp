/*
 * Checks the path that OrvTmpFile builds from process id, counter and given name, and when the
 * file appears and goes. Constructing the object only settles the path and clears away an old
 * file; AppendLine() writes the file, and the destructor removes it unless the second argument was
 * 1.
 */
#include <sys/stat.h>

#include "OrvSysTestEnv.h"
#include "base/system/OrvTmpFile.h"

namespace
{

namespace fs = std::filesystem;

class OrvTmpFileTest : public OrvSysTestEnv
{
};

TEST_F(OrvTmpFileTest, NamesPathsAndLifetime)
{
    const std::string pid = OrvSystemTools::Itoa(OrvSystemTools::GetPID());
    std::string keptPath;
    {
        OrvTmpFile a("a.txt", 0);
        OrvTmpFile b("b.txt", 1);
        EXPECT_EQ(a.GetPath(), mDir + "/" + pid + "_1_a.txt");
        EXPECT_EQ(b.GetPath(), mDir + "/" + pid + "_2_b.txt");
        EXPECT_EQ(a.AppendLine("one"), 0);
        EXPECT_EQ(a.AppendLine("two"), 0);
        EXPECT_EQ(ReadFile(a.GetPath()), "one\ntwo\n");
        EXPECT_EQ(b.AppendLine("kept"), 0);
        keptPath = b.GetPath();
    }
    EXPECT_FALSE(fs::exists(mDir + "/" + pid + "_1_a.txt"));
    EXPECT_TRUE(fs::exists(keptPath));

    {
        // The destructor finds no file to remove here, and that must not count as a fault: status
        // 3 means nothing was reported.
        OrvTmpFile unused("never.txt", 0);
    } // never written: goes silently
    EXPECT_EQ(mHooks->Status(), 3);
}

TEST_F(OrvTmpFileTest, OldFileOfTheSameNameIsReplaced)
{
    const std::string pid = OrvSystemTools::Itoa(OrvSystemTools::GetPID());
    WriteFile(mDir + "/" + pid + "_1_c.txt", "stale\n");
    OrvTmpFile c("c.txt", 0);
    // The stale file is gone before the first write, so AppendLine() cannot add to old lines.
    EXPECT_FALSE(fs::exists(c.GetPath()));
    c.AppendLine("fresh");
    EXPECT_EQ(ReadFile(c.GetPath()), "fresh\n");
}

TEST_F(OrvTmpFileTest, SharedFolderGetsAFreshUnpredictableFile)
{
    const std::string pid = OrvSystemTools::Itoa(OrvSystemTools::GetPID());
    ::chmod(mDir.c_str(), 01777);
    WriteFile(mDir + "/" + pid + "_1_d.txt", "someone else's\n");
    {
        OrvTmpFile d("d.txt", 0);
        EXPECT_NE(d.GetPath(), mDir + "/" + pid + "_1_d.txt");
        // The last six characters are "_d.txt": the given name stays at the end and the part
        // before it changes.
        EXPECT_EQ(d.GetPath().substr(d.GetPath().size() - 6), "_d.txt");
        d.AppendLine("mine");
        EXPECT_EQ(ReadFile(d.GetPath()), "mine\n");
    }
    EXPECT_EQ(ReadFile(mDir + "/" + pid + "_1_d.txt"), "someone else's\n");
    ::chmod(mDir.c_str(), 0700);
}

} // namespace
