/*
 * Checks OrvZipFile, which answers questions about one archive from its listing and gathers files
 * for a new one, and OrvZipFileMgr, which hands out one shared object for each archive path. The
 * archives are made with the zip tool named in SetUp(), so the answers come from real listings.
 * Contents are maps from name to size, with the size held as text.
 */
#include "OrvSysTestEnv.h"
#include "base/system/OrvZipFile.h"
#include "base/system/OrvZipFileMgr.h"

namespace
{

namespace fs = std::filesystem;
using Contents = OrvZipFile::ContentsMap;

class OrvZipFileTest : public OrvSysTestEnv
{
protected:
    void SetUp() override
    {
        OrvSysTestEnv::SetUp();
        SetOption("QuorelZipTool", "zip");
        SetOption("QuorelUnzipTool", "unzip");
    }

    // An archive whose listing holds kin/, kin/a.sim (1234 bytes) and kin/b.fem (empty).
    std::string MakeKinematicsArchive(const std::string& path)
    {
        // The size is chosen to be recognised again as "1234" in the listing.
        WriteFile(mDir + "/pack/kin/a.sim", std::string(1234, 'x'));
        WriteFile(mDir + "/pack/kin/b.fem", "");
        SetOption("QuorelZipToolOptions", "-0 -r"); // with directory entries
        OrvZipTools::Zip(path, mDir + "/pack");
        SetOption("QuorelZipToolOptions", "-0 -r -D");
        // The packed sources go, so that later checks can only draw on the archive.
        fs::remove_all(mDir + "/pack");
        return path;
    }
};

TEST_F(OrvZipFileTest, ContentsByKind)
{
    OrvZipFile archive(MakeKinematicsArchive(mDir + "/k.zip"));
    EXPECT_EQ(archive.GetName(), "k.zip");
    // With 0 the names are joined to the archive's folder, with 1 they stay as in the archive. A
    // directory loses its trailing slash and has size "0".
    EXPECT_EQ(archive.GetDirectories(0), (Contents{{mDir + "/kin", "0"}}));
    EXPECT_EQ(archive.GetFiles(1, ".sim"), (Contents{{"kin/a.sim", "1234"}}));
    // An empty suffix lets every file through. Size "0" alone does not make an entry a directory,
    // so b.fem is listed here.
    EXPECT_EQ(archive.GetFiles(1, ""), (Contents{{"kin/a.sim", "1234"}, {"kin/b.fem", "0"}})); // a '0' file
    // The suffix filters files only: kin stays although it does not end in ".sim", while b.fem
    // drops out.
    EXPECT_EQ(archive.GetContents(3, 1, ".sim"), (Contents{{"kin", "0"}, {"kin/a.sim", "1234"}}));
    EXPECT_EQ(archive.GetRootDir(1), "kin");
    EXPECT_EQ(archive.Contains("kin/"), 1);
    // Contains() wants the exact entry name, with the slash of a directory and in the same case.
    EXPECT_EQ(archive.Contains("kin"), 0);
    EXPECT_EQ(archive.Contains("KIN/"), 0);
}

TEST_F(OrvZipFileTest, RootDirNeedsExactlyOneDirectory)
{
    WriteFile(mDir + "/pack/one/a.sim", "a");
    WriteFile(mDir + "/pack/two/b.sim", "b");
    OrvZipTools::Zip(mDir + "/two.zip", mDir + "/pack");
    OrvZipFile archive(mDir + "/two.zip");
    EXPECT_EQ(archive.GetDirectories(1).size(), 2u); // the first levels the parse adds
    // With both one and two at the top there is no single root, and the answer is an empty name.
    EXPECT_EQ(archive.GetRootDir(1), "");
}

TEST_F(OrvZipFileTest, AddAndZip)
{
    WriteFile(mDir + "/a.txt", "a");
    OrvZipFile archive(mDir + "/new.zip");
    EXPECT_TRUE(archive.GetContents(3, 1, "").empty());
    EXPECT_EQ(archive.AddFile(mDir + "/./a.txt"), 0);
    // A refused file does not spoil the set: Zip() below still packs a.txt, under its bare name.
    EXPECT_EQ(archive.AddFile(mDir + "/missing.txt"), 1);
    EXPECT_TRUE(HasSevereWarning("Cannot add >" + mDir + "/missing.txt< to zip"));
    EXPECT_EQ(archive.Zip(), 0);
    OrvZipFile reread(mDir + "/new.zip");
    EXPECT_EQ(reread.GetFiles(1, ""), (Contents{{"a.txt", "1"}}));
}

TEST_F(OrvZipFileTest, ManagerKeepsOneObjectPerArchive)
{
    OrvZipFileMgr* manager = OrvZipFileMgr::GetInstance();
    EXPECT_EQ(manager, OrvZipFileMgr::GetInstance());
    MakeKinematicsArchive(mDir + "/k.zip");
    fs::create_directories(mDir + "/other");
    OrvZipFile* byName = manager->GetZipFile("k.zip"); // a bare name lies in the working directory
    EXPECT_EQ(byName->GetPath(), mDir + "/k.zip");
    // Paths are normalised before the lookup, so "/./" leads to the same object.
    EXPECT_EQ(manager->GetZipFile(mDir + "/./k.zip"), byName);
    // Another folder holds another archive of the same name.
    OrvZipFile* other = manager->GetZipFile(mDir + "/other/k.zip");
    EXPECT_NE(other, byName);
    EXPECT_EQ(manager->GetZipFile(mDir + "/K.zip") == byName, false);
    // Asked for before it existed, listed once it does.
    EXPECT_TRUE(other->GetContents(3, 1, "").empty());
    fs::copy_file(mDir + "/k.zip", mDir + "/other/k.zip");
    // The empty answer from before the copy must not stick: asking the manager again brings the
    // listing up to date.
    EXPECT_EQ(manager->GetZipFile(mDir + "/other/k.zip")->GetRootDir(1), "kin");
}

} // namespace
