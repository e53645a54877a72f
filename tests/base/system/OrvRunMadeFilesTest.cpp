// The files a run made for itself: removed again when it fails before its
// saves, unless something replaced or changed them since.
#include "base/system/OrvRunMadeFiles.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tests/common/TempDir.h"
#include "tests/support/OrvSystemTestState.h"

namespace fs = std::filesystem;

namespace
{

class OrvRunMadeFilesTest : public ::testing::Test
{
protected:
    void TearDown() override { OrvSystemTestState::ResetRunMadeFiles(); }
    std::string Make(const std::string& name, const std::string& text = "template") { return mDir.Write(name, text); }
    TempDir mDir;
};

TEST_F(OrvRunMadeFilesTest, OnlyFilesStillAsMadeAreRemoved)
{
    const std::string same = Make("same.CATProduct");
    const std::string saved = Make("saved.CATProduct");
    const std::string grown = Make("grown.CATProduct");
    const std::string gone = Make("gone.CATProduct");
    for (const std::string& path : {same, saved, grown, gone, mDir.Path() + "/never.CATProduct"})
        OrvRunMadeFiles::Add(path);
    EXPECT_EQ(OrvRunMadeFiles::Count(), 4u);
    // A save writes beside the file and renames over it.
    TempDir::WriteFile(saved + ".new", "template");
    fs::rename(saved + ".new", saved);
    TempDir::WriteFile(grown, "template with components");
    fs::remove(gone);

    EXPECT_EQ(OrvRunMadeFiles::RemoveUnchanged(), std::vector<std::string>{same});
    EXPECT_FALSE(fs::exists(same));
    EXPECT_TRUE(fs::exists(saved));
    EXPECT_TRUE(fs::exists(grown));
    EXPECT_EQ(OrvRunMadeFiles::Count(), 0u);
}

// A file the run itself wrote anew stays its own; one it kept stays kept.
TEST_F(OrvRunMadeFilesTest, ARenewedFileIsStillTheRunsOwn)
{
    const std::string kept = Make("kept.jt");
    OrvRunMadeFiles::Add(kept);
    OrvRunMadeFiles::Keep();
    const std::string made = Make("made.jt");
    OrvRunMadeFiles::Add(made);
    for (const std::string& path : {kept, made})
    {
        TempDir::WriteFile(path + ".new", "stripped");
        fs::rename(path + ".new", path);
        OrvRunMadeFiles::Renew(path);
    }
    EXPECT_EQ(OrvRunMadeFiles::RemoveUnchanged(), std::vector<std::string>{made});
    EXPECT_TRUE(fs::exists(kept));
}

TEST_F(OrvRunMadeFilesTest, KeptFilesStayAndASignalRemovesTheOthers)
{
    const std::string kept = Make("kept.CATProduct");
    const std::string list = Make("QuorelCreateProducts.txt", "kept.CATProduct\n");
    OrvRunMadeFiles::Add(kept);
    OrvRunMadeFiles::Add(list, OrvRunMadeFiles::Kind::RunFile);
    OrvRunMadeFiles::Keep();
    // A file only the run reads is never one of its results.
    EXPECT_EQ(OrvRunMadeFiles::RemoveUnchanged(), std::vector<std::string>{list});
    EXPECT_TRUE(fs::exists(kept));

    const std::string made = Make("made.CATProduct");
    OrvRunMadeFiles::Add(made);
    OrvRunMadeFiles::RemoveUnchangedOnSignal();
    EXPECT_FALSE(fs::exists(made));
    EXPECT_TRUE(fs::exists(kept));
}

} // namespace
