#include "base/system/OrvDeferredRelease.h"

#include "OrvFileTestSupport.h"
#include "base/system/OrvSystemFault.h"

#include <sys/stat.h>
#include <unistd.h>

namespace
{
using orvtest::FileToolsTest;

nlink_t Links(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 ? st.st_nlink : 0;
}

class OrvDeferredReleaseTest : public FileToolsTest
{
};

// A held file outlives its path until the release, which leaves nothing of
// its own behind; what is not a plain file is never held.
TEST_F(OrvDeferredReleaseTest, HeldFilesLiveUntilTheyAreReleasedTogether)
{
    Write(Path("kept.prt"), "kept");
    {
        OrvDeferredRelease holder(mDir);
        for (int i = 0; i < 200; ++i)
        {
            Write(Path("f" + std::to_string(i)), "x");
            ASSERT_TRUE(holder.Hold(Path("f" + std::to_string(i))));
        }
        EXPECT_TRUE(holder.Hold(Path("kept.prt")));
        EXPECT_EQ(Links(Path("kept.prt")), 2u);
        ::symlink(Path("kept.prt").c_str(), Path("link").c_str());
        EXPECT_FALSE(holder.Hold(Path("link")));
        EXPECT_FALSE(holder.Hold(Path("missing")));
        EXPECT_FALSE(holder.Hold(mDir));
        EXPECT_EQ(holder.Held(), 201);
        for (int i = 0; i < 200; ++i)
            ::unlink(Path("f" + std::to_string(i)).c_str());
        holder.Release();
        EXPECT_EQ(holder.Held(), 0);
    }
    EXPECT_EQ(Links(Path("kept.prt")), 1u);
    EXPECT_EQ(Read(Path("kept.prt")), "kept");
    EXPECT_EQ(OrvFolderTools::ScanDir(mDir, "*", 0, 1, nullptr), (std::list<std::string>{"kept.prt", "link"}));

    // A holder that cannot make its folder holds nothing and changes nothing.
    OrvDeferredRelease holder(mDir + "/missing-folder");
    EXPECT_FALSE(holder.Hold(Path("kept.prt")));
    EXPECT_EQ(Links(Path("kept.prt")), 1u);
}
} // namespace
