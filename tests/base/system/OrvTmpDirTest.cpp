/*
 * Checks how OrvTmpDir chooses a directory name, creates the directory and removes it when the
 * object goes out of scope. The tests work below mDir and let the object die in an inner block, so
 * that what its destructor leaves on disk and in the log can be checked afterwards. The path is
 * settled only by Create(): where the directory already exists or the parent is shared, it can
 * differ from the one the constructor gave. mHooks gathers the messages, with status 3 when
 * nothing was reported and 1 after a severe warning.
 */
#include <sys/stat.h>

#include "OrvSysTestEnv.h"
#include "base/system/OrvTmpDir.h"

namespace
{

namespace fs = std::filesystem;

class OrvTmpDirTest : public OrvSysTestEnv
{
};

TEST_F(OrvTmpDirTest, NamesCarryProcessIdAndCounter)
{
    const std::string pid = OrvSystemTools::Itoa(OrvSystemTools::GetPID());
    // The counter moves on for a plain name too: plain uses up 1 without showing it, so the two
    // numbered names end in _2 and _3.
    OrvTmpDir plain("x", mDir, 0);
    OrvTmpDir second("x", mDir, 1);
    OrvTmpDir third("x", mDir, 1);
    EXPECT_EQ(plain.GetName(), "x");
    EXPECT_EQ(second.GetName(), "x_" + pid + "_2");
    EXPECT_EQ(third.GetName(), "x_" + pid + "_3");
    // The path is normalised, but the parent is handed back exactly as it was given.
    OrvTmpDir normalised("x", mDir + "/./sub/", 0);
    EXPECT_EQ(normalised.GetPath(), mDir + "/sub/x");
    EXPECT_EQ(normalised.GetParentDir(), mDir + "/./sub/");
}

TEST_F(OrvTmpDirTest, CreatedDirectoryGoesWithItsObject)
{
    std::string path;
    {
        OrvTmpDir dir("work", mDir, 1);
        ASSERT_EQ(dir.Create(), 0);
        path = dir.GetPath();
        WriteFile(path + "/a.txt", "a");
        WriteFile(path + "/sub/b.txt", "b");
        // With 0 the keys are bare names. The listing stays on the top level, so sub appears but
        // sub/b.txt does not.
        EXPECT_EQ(dir.GetContents(nullptr, 0), (std::map<std::string, std::string>{{"a.txt", "1"}, {"sub", "1"}}));
        const std::map<std::string, std::string> exclude{{path + "/a.txt", "1"}};
        // With 1 the keys are full paths. The exclude map is keyed by full path as well.
        EXPECT_EQ(dir.GetContents(&exclude, 1), (std::map<std::string, std::string>{{path + "/sub", "1"}}));
    }
    EXPECT_FALSE(fs::exists(path));
    EXPECT_FALSE(HasSevereWarning("RemoveDirRec"));
}

TEST_F(OrvTmpDirTest, ExistingDirectoryOfSomeoneElseIsNeverWiped)
{
    WriteFile(mDir + "/copy-files/precious.txt", "keep me");
    {
        OrvTmpDir dir("copy-files", mDir, 0);
        ASSERT_EQ(dir.Create(), 0);
        EXPECT_NE(dir.GetPath(), mDir + "/copy-files"); // a fresh directory instead
        EXPECT_TRUE(fs::is_empty(dir.GetPath()));
    }
    EXPECT_EQ(ReadFile(mDir + "/copy-files/precious.txt"), "keep me");
    // One entry is left in mDir, copy-files itself, so the replacement directory went with its
    // object.
    EXPECT_EQ(std::distance(fs::directory_iterator(mDir), fs::directory_iterator()), 1);
}

TEST_F(OrvTmpDirTest, NamesThatDoNotLeadBelowTheParentAreRefused)
{
    WriteFile(mDir + "/parent/file.txt", "stays");
    // The first two names mean the parent itself and the others a folder above it; "a/../.." goes
    // down one level and up two. If one were accepted, the clean-up would remove file.txt along
    // with the directory.
    for (const char* name : {"", ".", "..", "../..", "a/../.."})
    {
        mHooks->Clear();
        {
            OrvTmpDir dir(name, mDir + "/parent", 0);
            EXPECT_EQ(dir.Create(), 1) << "name >" << name << "<";
            EXPECT_EQ(mHooks->Status(), 1);
        }
        EXPECT_EQ(ReadFile(mDir + "/parent/file.txt"), "stays") << name;
    }
    // A parent given relatively: the joined path starts with "./".
    fs::create_directories(mDir + "/parent/x");
    // The working directory belongs to the whole process, so it is saved here and put back before
    // the final check. getcwd with a null buffer allocates the string, hence the free.
    char* old = ::getcwd(nullptr, 0);
    ASSERT_EQ(::chdir((mDir + "/parent").c_str()), 0);
    {
        // From parent, "./x/../../escaped" comes out at mDir/escaped. The folder x exists so that
        // the path could really be followed.
        OrvTmpDir dir("x/../../escaped", ".", 0);
        EXPECT_EQ(dir.Create(), 1);
    }
    EXPECT_EQ(::chdir(old), 0);
    std::free(old);
    EXPECT_FALSE(fs::exists(mDir + "/escaped"));
}

TEST_F(OrvTmpDirTest, MissingParentAndUnusedObject)
{
    {
        OrvTmpDir dir("x", mDir + "/missing", 0);
        EXPECT_EQ(dir.Create(), 1);
        EXPECT_TRUE(HasSevereWarning("< does not exist, cannot create temporary directory"));
    }
    mHooks->Clear();
    {
        OrvTmpDir never("unused", mDir, 0);
    } // never created: nothing to say
    EXPECT_EQ(mHooks->Status(), 3);
}

TEST_F(OrvTmpDirTest, KeepSettingsKeepTheDirectory)
{
    SetOption("QuorelGenericTestSwitch", "KeepEverything");
    std::string path;
    {
        // The third argument is 0 as in the tests where the directory is removed, so only the
        // switch keeps it here.
        OrvTmpDir dir("kept", mDir, 0);
        ASSERT_EQ(dir.Create(), 0);
        path = dir.GetPath();
        WriteFile(path + "/a.txt", "a");
    }
    EXPECT_TRUE(fs::exists(path + "/a.txt"));

    SetOption("QuorelGenericTestSwitch", "");
    SetOption("KeepBatchConversionTmpDir", "Yes");
    {
        // Without this option an existing directory of the same name makes Create() choose a fresh
        // one; with it the old one is taken over.
        OrvTmpDir again("kept", mDir, 0);
        EXPECT_EQ(again.Create(), 0);
        EXPECT_EQ(again.GetPath(), path); // used again with its files
        EXPECT_TRUE(fs::exists(path + "/a.txt"));
    }
    EXPECT_TRUE(fs::exists(path + "/a.txt"));
}

TEST_F(OrvTmpDirTest, SharedParentGetsAnUnpredictableName)
{
    const std::string shared = mDir + "/shared";
    fs::create_directory(shared);
    ::chmod(shared.c_str(), 01777);
    // The parent is now writable for everyone with the sticky bit set. The name from the
    // constructor can be foretold from process id and counter, so Create() adds a further suffix
    // and callers must read GetPath() after it.
    OrvTmpDir dir("tmp_zip_packaging", shared, 1);
    const std::string predicted = dir.GetPath();
    ASSERT_EQ(dir.Create(), 0);
    EXPECT_NE(dir.GetPath(), predicted);
    EXPECT_EQ(dir.GetPath().rfind(predicted + "_", 0), 0u);
    EXPECT_TRUE(fs::is_directory(dir.GetPath()));
}

TEST_F(OrvTmpDirTest, CopyContents)
{
    OrvTmpDir dir("src", mDir, 0);
    ASSERT_EQ(dir.Create(), 0);
    WriteFile(dir.GetPath() + "/a.txt", "a");
    WriteFile(dir.GetPath() + "/b.txt", "b");
    fs::create_directory(mDir + "/target");
    WriteFile(mDir + "/target/a.txt", "old");
    // With 1 the files are moved: an older a.txt in the target is overwritten and the source is
    // empty afterwards.
    dir.CopyContents(mDir + "/target", 1);
    EXPECT_EQ(ReadFile(mDir + "/target/a.txt"), "a");
    EXPECT_EQ(ReadFile(mDir + "/target/b.txt"), "b");
    EXPECT_TRUE(fs::is_empty(dir.GetPath()));

    dir.CopyContents(mDir + "/no-target", 0);
    EXPECT_TRUE(HasSevereWarning("OrvTmpDir::CopyContents >" + mDir + "/no-target< does not exist"));
}

} // namespace
