#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "main/OrvBlockFileStream.h"
#include "tests/common/TempDir.h"

// Writes of every size round the block size (shorter, exactly one, spanning
// several, single characters) must reach the file whole and in order.
TEST(OrvBlockFileStreamTest, KeepsEveryByteInOrderAcrossBlocks)
{
    TempDir dir;
    const std::string path = dir / "out.qln";
    std::string expected;
    {
        OrvBlockFileStream out(path, 16);
        ASSERT_TRUE(out.is_open());
        for (const std::size_t size : {3u, 13u, 16u, 1u, 40u, 0u, 15u, 100u, 2u})
        {
            std::string record(size, static_cast<char>('a' + size % 26));
            if (!record.empty())
                record.back() = '\n';
            out.write(record.data(), static_cast<std::streamsize>(record.size()));
            expected += record;
        }
        out << 'x' << 42 << "<end/>";
        expected += "x42<end/>";
        // Nothing of a block still being gathered may be missing after a flush.
        out.flush();
        EXPECT_EQ(TempDir::ReadFile(path), expected);
        out << "tail";
        expected += "tail";
        out.close();
        EXPECT_TRUE(out.good());
    }
    EXPECT_EQ(TempDir::ReadFile(path), expected);
}

TEST(OrvBlockFileStreamTest, DestructorWritesWhatIsLeft)
{
    TempDir dir;
    const std::string path = dir / "left.qln";
    {
        OrvBlockFileStream out(path);
        out << "not closed";
    }
    EXPECT_EQ(TempDir::ReadFile(path), "not closed");
}

TEST(OrvBlockFileStreamTest, FolderThatDoesNotExistIsNotOpen)
{
    TempDir dir;
    OrvBlockFileStream out(dir / "missing/out.qln");
    EXPECT_FALSE(out.is_open());
    out << std::string(64, 'a');
    out.close();
    EXPECT_FALSE(out.good());
}

// A full disk shows when the gathered block is written at the latest: the
// caller must not take the file for complete.
TEST(OrvBlockFileStreamTest, FailedWriteLeavesTheStreamBad)
{
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    OrvBlockFileStream out("/dev/full", 8);
    ASSERT_TRUE(out.is_open());
    out << "short";
    out.close();
    EXPECT_FALSE(out.good());
    OrvBlockFileStream spill("/dev/full", 8);
    spill << std::string(100, 'b');
    EXPECT_FALSE(spill.good());
}
