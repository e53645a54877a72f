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
        fs::remove(mDir + "/gone.txt");
    }
    EXPECT_TRUE(fs::exists(mDir + "/a.txt"));
    EXPECT_FALSE(fs::exists(mDir + "/b.txt"));
    EXPECT_TRUE(fs::exists(mDir + "/s/c.txt"));
    EXPECT_EQ(mHooks->Status(), 2); // the one "Suspicious flow" warning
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
        OrvVacuumCleaner onFile(mDir + "/new.txt");
        EXPECT_EQ(onFile.GetDirectory(), "");
        EXPECT_TRUE(HasSevereWarning("Cannot clean non-directory path >" + mDir + "/new.txt<"));
        OrvVacuumCleaner missing(mDir + "/missing");
        EXPECT_TRUE(HasSevereWarning("Cannot clean to non-existing >" + mDir + "/missing<"));
    }
    EXPECT_TRUE(fs::exists(mDir + "/new.txt"));
}

} // namespace
