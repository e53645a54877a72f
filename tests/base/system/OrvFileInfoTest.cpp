/*
 * Checks how a path is split into its parts, and what the status queries report for a file, a
 * folder and a missing path. The split works on the stored path, which has already lost trailing
 * delimiters. The rows of the table name paths that need not exist.
 */
#include "base/system/OrvFileInfo.h"

#include "OrvFileTestSupport.h"

namespace
{
using orvtest::FileToolsTest;

TEST(OrvFileInfoPathTest, Parts)
{
    struct Case
    {
        const char* path;
        const char* stored;
        const char* name;
        const char* extension;
        const char* base;
        const char* dir;
    };
    const Case cases[] = {
        {"/data/rel.2/part", "/data/rel.2/part", "part", "", "part", "/data/rel.2"},
        {"/a/file.tar.gz", "/a/file.tar.gz", "file.tar.gz", "gz", "file.tar", "/a"},
        {"/a/file.", "/a/file.", "file.", "", "file", "/a"},
        {"/a/.cfg", "/a/.cfg", ".cfg", "cfg", ".cfg", "/a"},
        {"C:/dir/\\", "C:/dir", "dir", "", "dir", "C:"},
        {"C:/dir\\/", "C:/dir\\", "", "", "", "C:"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        OrvFileInfo info(c.path);
        EXPECT_EQ(info.FilePath(), c.stored);
        EXPECT_EQ(info.FileName(), c.name);
        EXPECT_EQ(info.FileExtension(), c.extension);
        EXPECT_EQ(info.BaseName(), c.base);
        EXPECT_EQ(info.DirPath(), c.dir);
    }
}

class OrvFileInfoTest : public FileToolsTest
{
};

TEST_F(OrvFileInfoTest, Status)
{
    Write(Path("f.txt"), "12345");
    ::chmod(Path("f.txt").c_str(), 0640);
    OrvFileInfo file(Path("f.txt"));
    EXPECT_TRUE(file.Exists());
    EXPECT_TRUE(file.IsFile());
    EXPECT_FALSE(file.IsDir());
    EXPECT_TRUE(file.IsReadable());
    EXPECT_TRUE(file.IsWriteable());
    EXPECT_FALSE(file.IsExecutable());
    EXPECT_EQ(file.Size(), 5u);
    EXPECT_GT(file.LastModified().GetValue(), 0);
    EXPECT_GT(file.Created().GetValue(), 0);

    OrvFileInfo dir(mDir + "/");
    EXPECT_EQ(dir.FilePath(), mDir);
    EXPECT_TRUE(dir.IsDir());
    // A folder that exists is its own DirPath, whereas C:/dir in the table, taken as text, gives
    // C: as its folder.
    EXPECT_EQ(dir.DirPath(), mDir);

    OrvFileInfo missing(Path("missing"));
    EXPECT_FALSE(missing.Exists());
    EXPECT_FALSE(missing.IsFile());
    EXPECT_FALSE(missing.IsDir());
    EXPECT_FALSE(missing.IsReadable());
    // A missing path is no error: size and times are simply 0.
    EXPECT_EQ(missing.Size(), 0u);
    EXPECT_EQ(missing.LastModified().GetValue(), 0);
    EXPECT_EQ(missing.LastAccess().GetValue(), 0);
    EXPECT_EQ(missing.Created().GetValue(), 0);
}
} // namespace
