/*
 * Checks when a text file's lines reach the disk, by counting line breaks while the writer is
 * still open. Opening empties the file, lines are then held back and written in tens, and the
 * destructor writes the rest. A failed open shows in IsGood and as a severe warning, not as an
 * exception.
 */
#include "OrvSysTestEnv.h"
#include "base/system/OrvTextFile.h"

#include <algorithm>

namespace
{

class OrvTextFileTest : public OrvSysTestEnv
{
protected:
    int Lines(const std::string& path)
    {
        const std::string text = ReadFile(path);
        return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    }
};

TEST_F(OrvTextFileTest, LinesArriveInGroupsOfTen)
{
    const std::string path = mDir + "/monitor.txt";
    WriteFile(path, "old\nold\n");
    {
        OrvTextFile file(path, 1);
        EXPECT_EQ(Lines(path), 0);
        for (int i = 1; i <= 25; ++i)
        {
            file.WriteLn("line " + std::to_string(i));
            if (i == 9)
            {
                EXPECT_EQ(Lines(path), 0);
            }
            if (i == 10 || i == 20)
            {
                EXPECT_EQ(Lines(path), i);
            }
        }
        EXPECT_EQ(Lines(path), 20);
        EXPECT_TRUE(file.IsGood());
    }
    // The writer's scope has ended, which brought out the five lines still held after the
    // twentieth.
    EXPECT_EQ(Lines(path), 25);
    {
        OrvTextFile empty(path, 0);
    }
    EXPECT_TRUE(std::filesystem::exists(path));
    // Opening and closing without a line still leaves an empty file behind.
    EXPECT_EQ(Lines(path), 0);
}

TEST_F(OrvTextFileTest, FileThatCannotBeOpenedIsReported)
{
    OrvTextFile file(mDir + "/no/such/dir/error.txt", 1);
    file.WriteLn("lost");
    EXPECT_FALSE(file.IsGood());
    EXPECT_TRUE(HasSevereWarning("Cannot open for writing >" + mDir + "/no/such/dir/error.txt<"));
}

} // namespace
