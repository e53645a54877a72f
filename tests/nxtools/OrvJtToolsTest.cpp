// The JT tool classes against the stand-in JT programs of the build folder.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "run/OrvRunState.h"
#include "asm/AsmLeafNXJT.h"
#include "asm/AsmLink.h"
#include "asm/AsmNodeNXProd.h"
#include "base/log/OrvQuorel.h"
#include "base/strings/OrvHooks.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvRunMadeFiles.h"
#include "base/system/OrvSystemFault.h"
#include "base/system/OrvSystemTools.h"
#include "nxtools/OrvJtAttributeTool.h"
#include "nxtools/OrvJtBrepStripper.h"
#include "nxtools/OrvJtCloneMgr.h"
#include "nxtools/OrvJtMirrorMaker.h"
#include "nxtools/OrvJtToolRunner.h"
#include "nxwrapper/ORVNXSession.h"
#include "options/OrvOptionValue.h"
#include "qln/OrvQLNEntity.h"
#include "qln/OrvQLNRunModes.h"
#include "qln/OrvQLNTypeUtils.h"
#include "tests/common/ExpectAbort.h"
#include "tests/common/ScopedEnv.h"
#include "tests/common/TempDir.h"
#include "tests/nxtools/NXToolsTestSupport.h"
#include "tests/support/ORVNXTestState.h"
#include "tests/support/OrvNXToolsTestState.h"
#include "tests/support/OrvQLNTestState.h"
#include "tests/support/OrvSystemTestState.h"

namespace
{

const char* const kJt = "NXSIM-JT 1\n"
                        "attr j0Ixx|String|0|-|1.5\n"
                        "attr j0CentreOfGravity_x|String|0|-|7\n"
                        "attr J0IXX|String|0|-|2\n"
                        "attr Material|String|0|-|steel\n";

class OrvJtToolsTest : public NXToolsTest
{
protected:
    void SetUp() override
    {
        NXToolsTest::SetUp();
        mSavedHooks = OrvHooks::Installed();
        // The process runner reads its time-out through the hooks.
        OrvOptionValue::InstallHooks();
        // The test program lives in tests/ of the build folder, the tools beside it.
        SetOption("QuorelJtMirrorMakerRelPath", "../JtMirrorMaker/x64/jtmirror");
        SetOption("QuorelJtAttributeRelPath", "../JtMirrorMaker/x64/jtattribute");
        SetOption("QuorelJtBrepStripperRelPath", "../JtBrepStripper/x64/jtBrepStripper");
        // The stand-in only needs its configuration file to exist: the test program serves.
        SetOption("QuorelJtBrepStripperRelPathCfg", "test_nxtools");
        // A missing tool ends the run, which writes its error file: into
        // this test's folder, not the one the test runs in.
        SetOption("QuorelErrorFile", mDir + "/DravonelError.txt");
        OrvNXToolsTestState::ResetJtCloneMgr();
    }
    void TearDown() override
    {
        OrvNXToolsTestState::ResetJtCloneMgr();
        OrvHooks::Installed() = mSavedHooks;
        OrvHooks::ResetTestSwitchCache();
        NXToolsTest::TearDown();
    }
    std::string WriteJt(const std::string& name, const std::string& content = kJt)
    {
        const std::string path = mDir + "/" + name;
        TempDir::WriteFile(path, content);
        return path;
    }
    static std::string Read(const std::string& path) { return TempDir::ReadFile(path); }
    bool Logged(const std::string& text) const { return Log().find(text) != std::string::npos; }

    OrvHooks::Table mSavedHooks;
};

TEST_F(OrvJtToolsTest, MirrorMakerWritesAMirroredCopyBesideTheFile)
{
    const std::string jt = WriteJt("wheel.jt");
    const std::string stale = WriteJt("wheel_TZR_MIRRORED.jt", "left over");
    SetOption("QuorelJtMirrorMakerOptions", "");
    ClearLogs();

    const std::string mirrored = OrvJtMirrorMaker::Process(jt);

    EXPECT_EQ(mirrored, stale);
    const std::string content = Read(mirrored);
    EXPECT_NE(content.find("attr j0Ixx|String|0|-|1.5\n"), std::string::npos) << content;
    EXPECT_NE(content.find("mirror 1.0000000 0.0000000 0.0000000 0.0000000 0.0000000 1.0000000 0.0000000 0.0000000 "
                           "0.0000000 0.0000000 -1.0000000 0.0000000 0.0000000 0.0000000 0.0000000 1.0000000\n"),
              std::string::npos)
        << content;
    EXPECT_EQ(Read(jt), kJt); // the original stays
    const std::string log = Log();
    EXPECT_TRUE(Logged("@@ INFO    : Start    to mirror the JT file >wheel.jt<")) << log;
    EXPECT_TRUE(Logged("OrvJtMirrorMaker::SetOutFile - >" + stale + "< does exist, removing it...")) << log;
    EXPECT_TRUE(Logged("/JtMirrorMaker/x64/jtmirror  \"1.0000000 0.0000000 0.0000000 0.0000000  0.0000000 "
                       "1.0000000 0.0000000 0.0000000  0.0000000 0.0000000 -1.0000000 0.0000000  0.0000000 0.0000000 "
                       "0.0000000 1.0000000\" " +
                       jt + " " + mirrored + "<"))
        << log;
    EXPECT_TRUE(Logged("Successfully finished the subprocess")) << log;
    EXPECT_TRUE(Logged("File size of original >wheel.jt<" + std::string(22, ' ') + " changed from [" +
                       std::to_string(std::string(kJt).size()) + "]"))
        << log;
    EXPECT_TRUE(Logged("@@ INFO    : Finished to mirror the JT file >wheel.jt<")) << log;

    // Mirroring the copy again gives the original content back.
    const std::string twice = OrvJtMirrorMaker::Process(mirrored);
    EXPECT_EQ(Read(twice), kJt);
}

TEST_F(OrvJtToolsTest, MirrorMakerFailuresAreSevereWarnings)
{
    struct Case
    {
        const char* options;
        const char* warning;
    };
    const Case cases[] = {
        {"-exit=3", "System call fails with return code >3<"},
        {" <skip>", "System call fails with return code >2<"}, // only "<skip>" itself switches the tool off
        {"-nowrite", "OrvJtMirrorMaker::Run - >"},
    };
    const std::string jt = WriteJt("a b.jt");
    for (const Case& c : cases)
    {
        ClearLogs();
        SetOption("QuorelJtMirrorMakerOptions", c.options);
        EXPECT_EQ(OrvJtMirrorMaker::Process(jt), "") << c.options;
        EXPECT_FALSE(OrvFileTools::FileExists(mDir + "/a b_TZR_MIRRORED.jt")) << c.options;
        EXPECT_TRUE(Logged("@@ WARNING!: " + std::string(c.warning))) << c.options << Log();
        EXPECT_TRUE(Logged("@@ WARNING!: Failed to mirror >a b.jt<")) << c.options;
        EXPECT_EQ(Read(jt), kJt);
    }

    ClearLogs();
    SetOption("QuorelJtMirrorMakerOptions", "<skip>");
    EXPECT_EQ(OrvJtMirrorMaker::Process(jt), "");
    EXPECT_EQ(Log(), "");

    SetOption("QuorelJtMirrorMakerOptions", "");
    SetOption("QuorelJtMirrorMakerRelPath", "no/such/jtmirror");
    EXPECT_ABORT(OrvJtMirrorMaker::Process(jt), "OrvJtMirrorMaker::SetExecutable - >");
}

TEST_F(OrvJtToolsTest, MirrorMakerHandsItsTimeOutToTheRunner)
{
    const std::string jt = WriteJt("slow.jt");
    SetOption("QuorelJtMirrorMakerOptions", "-sleep=20");
    SetOption("JtMirrorMakerTimeoutInSeconds", "1");
    OrvJtMirrorMaker::Process(jt);
    EXPECT_TRUE(Logged("System call fails with return code >103<")) << Log();
    EXPECT_EQ(OrvOptionValue::Int("SubProcessTimeoutInSeconds", -1), 0);
    EXPECT_FALSE(OrvOptionValue::IsSet("SubProcessTimeoutInSeconds"));

    // A time-out the user gave governs the tool and stays as given.
    ClearLogs();
    SetOption("SubProcessTimeoutInSeconds", "1");
    SetOption("JtMirrorMakerTimeoutInSeconds", "600");
    OrvJtMirrorMaker::Process(jt);
    EXPECT_TRUE(Logged("System call fails with return code >103<")) << Log();
    EXPECT_EQ(OrvOptionValue::Int("SubProcessTimeoutInSeconds", -1), 1);
    EXPECT_TRUE(OrvOptionValue::IsSet("SubProcessTimeoutInSeconds"));
}

TEST_F(OrvJtToolsTest, DefaultMirrorNameAndMatrix)
{
    EXPECT_EQ(OrvJtMirrorMaker::GetDefaultMirrorName("/jt/wheel.JT"), "wheel_TZR_MIRRORED.jt");
    EXPECT_EQ(OrvJtMirrorMaker::GetDefaultMirrorName("a.b.jt"), "a.b_TZR_MIRRORED.jt");
    EXPECT_EQ(OrvJtMirrorMaker::GetDefaultMirrorName("plain"), "plain_TZR_MIRRORED.jt");
    EXPECT_EQ(OrvJtMirrorMaker::GetDefaultMirrorMatrixAsStr(),
              "1.0000000 0.0000000 0.0000000 0.0000000  0.0000000 1.0000000 0.0000000 0.0000000  0.0000000 "
              "0.0000000 -1.0000000 0.0000000  0.0000000 0.0000000 0.0000000 1.0000000");
    EXPECT_TRUE(OrvJtMirrorMaker::GetDefaultMirrorMatrix().IsMirror());
    // The copy goes beside the file, also for a bare file name.
    EXPECT_EQ(OrvJtToolRunner::SiblingPath("/jt/a.jt", "b.jt"), "/jt/b.jt");
    EXPECT_EQ(OrvJtToolRunner::SiblingPath("a.jt", "b.jt"), "b.jt");
    EXPECT_EQ(OrvJtToolRunner::SiblingPath("/a.jt", "b.jt"), "/b.jt");
}

TEST_F(OrvJtToolsTest, AttributeToolErasesTheGeometricAttributesInPlace)
{
    const std::string jt = WriteJt("m_TZR_MIRRORED.jt");
    ClearLogs();
    OrvJtAttributeTool::EraseGeoAttrs(jt);
    EXPECT_EQ(Read(jt), "NXSIM-JT 1\nattr J0IXX|String|0|-|2\nattr Material|String|0|-|steel\n");
    EXPECT_FALSE(OrvFileTools::FileExists(jt + ".bck"));
    EXPECT_TRUE(Logged("@@ INFO    : Start    to erase potentially wrong geometric meta datas from mirror JT "
                       ">m_TZR_MIRRORED.jt<"))
        << Log();
    EXPECT_TRUE(Logged("/JtMirrorMaker/x64/jtattribute  -r j0CentreOfGravity_x  -r j0CentreOfGravity_y  -r "
                       "j0CentreOfGravity_z  -r j0Ixx  -r j0Ixy  -r j0Ixz  -r j0Iyy  -r j0Iyz  -r j0Izz  " +
                       jt + "<"))
        << Log();

    // Nothing to do for a switched-off mirror maker's empty path or a missing file.
    ClearLogs();
    OrvJtAttributeTool::EraseGeoAttrs("");
    OrvJtAttributeTool::EraseGeoAttrs(mDir + "/none.jt");
    EXPECT_EQ(Log(), "");

    // A failing program leaves the file as it was, from the backup.
    const std::string broken = WriteJt("broken.jt", "not a JT\nattr j0Ixx|String|0|-|1\n");
    OrvJtAttributeTool::EraseGeoAttrs(broken);
    EXPECT_TRUE(Logged("@@ WARNING!: System call fails with return code >3<")) << Log();
    EXPECT_TRUE(Logged("@@ WARNING : Restoring backup >" + broken + ".bck<")) << Log();
    EXPECT_EQ(Read(broken), "not a JT\nattr j0Ixx|String|0|-|1\n");
    EXPECT_FALSE(OrvFileTools::FileExists(broken + ".bck"));
}

TEST_F(OrvJtToolsTest, MirroredWrapperPartLosesItsGeometricAttributes)
{
    const char* names[] = {"j0CentreOfGravity_x", "Mass moment of inertia", "j0Ixx", "J0IXX", "gravity"};
    std::string content = "NXSIM-JT 1\n";
    for (const char* name : names)
        content += std::string("attr ") + name + "|String|0|-|5\n";
    WriteJt("p_TZR_MIRRORED.jt", content);
    WriteJt("p.jt", content);
    ORVNXObjectManager::GetInstance().SetJtInstantiation(ORV_JT_WRAPPER_TYPE_WRAPPER);
    ORVNXPart* mirrored = OpenPart("p_TZR_MIRRORED.jt");
    ORVNXPart* plain = OpenPart("p.jt");
    ASSERT_NE(mirrored, nullptr);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(mirrored->IsJTWrapper(), ORV_JT_WRAPPER_TYPE_NONE);

    OrvJtMirrorMaker::EraseGeoAttrs(plain, OrvJtMirrorMaker::GetGeoAttrs());
    OrvJtMirrorMaker::EraseGeoAttrs(nullptr, OrvJtMirrorMaker::GetGeoAttrs());
    OrvJtMirrorMaker::EraseGeoAttrs(mirrored, OrvJtMirrorMaker::GetGeoAttrs());

    const std::string unknown = "[UNKNOWN - THIS IS A MIRRORED OCCURRENCE]";
    for (const char* name : names)
    {
        // A key holding the name counts as well: "gravity" lies in "center of gravity".
        const std::string expected = std::string(name) == "J0IXX" ? "5" : unknown;
        EXPECT_EQ(mirrored->GetAttributeAsString(name), expected) << name;
        EXPECT_EQ(plain->GetAttributeAsString(name), "5") << name;
    }
    EXPECT_EQ(Count("Unset >"), 4);
}

TEST_F(OrvJtToolsTest, BrepStripperStripsInPlaceOrLeavesTheFileAsItWas)
{
    const std::string original = "NXSIM-JT 1\nattr A|String|0|-|1\nbrep 1 2 3\nbrep 4 5 6\n";
    const std::string jt = WriteJt("s.jt", original);
    ClearLogs();
    OrvJtBrepStripper::Process(jt);
    EXPECT_TRUE(Logged("@@ INFO    : Start    to 'strip' the JtBrep from >s.jt<")) << Log();
    EXPECT_TRUE(Logged("/JtBrepStripper/x64/jtBrepStripper -f -j -c ")) << Log();
    EXPECT_TRUE(Logged("test_nxtools  -i " + jt + " -o " + mDir + "/tmp_")) << Log();
    const std::string stripped = "NXSIM-JT 1\nattr A|String|0|-|1\n";
    EXPECT_TRUE(Logged("File size of >s.jt< changed from [" + std::to_string(original.size()) + "] to [" +
                       std::to_string(stripped.size()) + "] (Bytes)"))
        << Log();
    EXPECT_FALSE(Logged("Deleting the remnant"));
    EXPECT_EQ(Read(jt), stripped);
    for (const auto& entry : std::filesystem::directory_iterator(mDir))
        EXPECT_EQ(entry.path().filename().string().rfind("tmp_", 0), std::string::npos) << entry.path();
    const std::string after = Read(jt);

    // The program gets the words of the logged options text: a "-c" glued to
    // the next option is the configuration file, then that option.
    const std::string glued = WriteJt("g.jt", original);
    ClearLogs();
    SetOption("QuorelJtBrepStripperOptions", "-f -c-j");
    OrvJtBrepStripper::Process(glued);
    EXPECT_TRUE(Logged("/JtBrepStripper/x64/jtBrepStripper -f -c ")) << Log();
    EXPECT_TRUE(Logged("test_nxtools -j -i " + glued)) << Log();
    EXPECT_TRUE(Logged("Successfully finished the subprocess")) << Log();
    EXPECT_EQ(Read(glued), stripped);

    // A failing program, or none at all, leaves the JT file where and as it was.
    ClearLogs();
    SetOption("QuorelJtBrepStripperOptions", "-exit=1");
    OrvJtBrepStripper::Process(jt);
    EXPECT_TRUE(Logged("@@ WARNING : System call fails with return code >1<")) << Log();
    EXPECT_TRUE(Logged("@@ WARNING : Failed to strip >s.jt<, use the backup'd original JT file instead")) << Log();
    EXPECT_EQ(Read(jt), after);
    SetOption("QuorelJtBrepStripperOptions", "-f -j -c");
    SetOption("QuorelJtBrepStripperRelPath", "no/such/jtBrepStripper");
    EXPECT_ABORT(OrvJtBrepStripper::Process(jt), "OrvJtBrepStripper::SetExecutable - >");
    EXPECT_EQ(Read(jt), after);
    EXPECT_TRUE(std::filesystem::exists(mDir + "/DravonelError.txt"));

    // Without a configuration file the program runs without "-c".
    ClearLogs();
    SetOption("QuorelJtBrepStripperRelPath", "../JtBrepStripper/x64/jtBrepStripper");
    SetOption("QuorelJtBrepStripperRelPathCfg", "no_such.config");
    OrvJtBrepStripper::Process(jt);
    EXPECT_TRUE(Logged("@@ WARNING!: OrvJtBrepStripper::SetJtkCfgFile - >")) << Log();
    EXPECT_TRUE(Logged("jtBrepStripper -f -j   -i " + jt)) << Log();
    EXPECT_TRUE(Logged("Successfully finished the subprocess"));

    ClearLogs();
    SetOption("QuorelJtBrepStripperOptions", "<skip>");
    OrvJtBrepStripper::Process(jt);
    OrvJtBrepStripper::Process(mDir + "/none.jt");
    EXPECT_EQ(Log(), "");
}

// The stripped file replaces the JT the way a save replaces a part: the JT
// keeps its mode; one this user may not write stays as it is, unstripped.
TEST_F(OrvJtToolsTest, BrepStripperKeepsTheModeAndLeavesAReadOnlyJtAlone)
{
    const std::string original = "NXSIM-JT 1\nbrep 1 2 3\n";
    const std::string jt = WriteJt("m.jt", original);
    ::chmod(jt.c_str(), 0640);
    OrvJtBrepStripper::Process(jt);
    EXPECT_EQ(Read(jt), "NXSIM-JT 1\n");
    struct stat st;
    ASSERT_EQ(::stat(jt.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    const std::string locked = WriteJt("r.jt", original);
    ::chmod(locked.c_str(), 0444);
    ClearLogs();
    OrvJtBrepStripper::Process(locked);
    EXPECT_EQ(Read(locked), original);
    EXPECT_TRUE(Logged("@@ WARNING!: Cannot strip >r.jt<, the file is read-only")) << Log();
    EXPECT_FALSE(Logged("Now starting >")) << Log();
    for (const auto& entry : std::filesystem::directory_iterator(mDir))
        EXPECT_EQ(entry.path().filename().string().rfind("tmp_", 0), std::string::npos) << entry.path();
    ::chmod(locked.c_str(), 0644);
}

// A file name beginning with "-" reaches the program as a file, not as an option.
TEST_F(OrvJtToolsTest, AFileNamedLikeAnOptionIsHandedOnAsAFile)
{
    const std::string jt = WriteJt("-m.jt");
    const std::filesystem::path saved = std::filesystem::current_path();
    std::filesystem::current_path(mDir);
    ClearLogs();
    OrvJtAttributeTool::EraseGeoAttrs("-m.jt");
    std::filesystem::current_path(saved);
    EXPECT_TRUE(Logged("Successfully finished the subprocess")) << Log();
    EXPECT_EQ(Read(jt), "NXSIM-JT 1\nattr J0IXX|String|0|-|2\nattr Material|String|0|-|steel\n");
}

// A bare file name lies in the current folder: the tools write beside it there.
TEST_F(OrvJtToolsTest, ToolsWriteBesideABareFileName)
{
    const std::string jt = WriteJt("w.jt", "NXSIM-JT 1\nbrep 1 2 3\n");
    const std::filesystem::path saved = std::filesystem::current_path();
    std::filesystem::current_path(mDir);
    ClearLogs();
    OrvJtBrepStripper::Process("w.jt");
    const std::string mirrored = OrvJtMirrorMaker::Process("w.jt");
    std::filesystem::current_path(saved);
    EXPECT_TRUE(Logged("File size of >w.jt< changed from [22] to [11] (Bytes)")) << Log();
    EXPECT_EQ(Read(jt), "NXSIM-JT 1\n");
    EXPECT_EQ(mirrored, "w_TZR_MIRRORED.jt");
    EXPECT_TRUE(OrvFileTools::FileExists(mDir + "/w_TZR_MIRRORED.jt"));
}

TEST_F(OrvJtToolsTest, CloneManagerChoosesAndFallsBackToTheSimpleRename)
{
    struct Case
    {
        const char* renameMethod;
        const char* transienceMode;
        int method;
        const char* optionValue;
    };
    const Case cases[] = {
        {"Smart", "Smart", 0, "[JT-CLONE-WORKAROUND-1]"},
        {"NXEdit", "Smart", 2, "[JT-CLONE-WORKAROUND-3]"},
        {"NXEdit", "Classic", 0, "[JT-CLONE-WORKAROUND-1]"},
    };
    for (const Case& c : cases)
    {
        OrvNXToolsTestState::ResetJtCloneMgr();
        SetOption("QuorelRenameMethod", c.renameMethod);
        SetOption("QuorelTransienceSwitchMode", c.transienceMode);
        EXPECT_EQ(OrvJtCloneMgr::GetInstance().GetWorkaroundMethod(), c.method) << c.renameMethod;
        EXPECT_EQ(OrvOptionValue::Text("QuorelJTRenameWorkaround"), c.optionValue) << c.renameMethod;
    }

    OrvNXToolsTestState::ResetJtCloneMgr();
    SetOption("QuorelTransienceSwitchMode", "Smart");
    OrvJtCloneMgr& clones = OrvJtCloneMgr::GetInstance();
    SetTestSwitch("DontSwitchBackToSimpleRename");
    clones.SwitchBackToSimpleRename();
    EXPECT_EQ(clones.GetWorkaroundMethod(), 2);
    SetTestSwitch("");
    ClearLogs();
    clones.SwitchBackToSimpleRename();
    EXPECT_EQ(clones.GetWorkaroundMethod(), 0);
    EXPECT_TRUE(Logged("Fall back to 'simple JT rename', because LDH handling is not compatible with "
                       "'post-transification'"))
        << Log();
    EXPECT_TRUE(Logged("Setting JT rename method to 'simple rename'"));
}

// The JT clone workaround renames JT files around the NX export.
class OrvJtCloneRenameTest : public OrvJtToolsTest
{
protected:
    void SetUp() override
    {
        OrvJtToolsTest::SetUp();
        ORVNXTestState::ResetSession();
        OrvRunState::SetWorkingDir(mDir);
        OrvSystemTestState::ResetRunMadeFiles();
        OrvSystemTestState::ResetStagedPlacement();
    }
    void TearDown() override
    {
        OrvSystemTestState::ResetSystemFault();
        OrvSystemTestState::ResetRunMadeFiles();
        OrvSystemTestState::ResetStagedPlacement();
        OrvRunState::SetWorkingDir("");
        mMultiCad.reset();
        ORVNXTestState::ResetSession();
        OrvJtToolsTest::TearDown();
    }
    AsmNode* AddJt(const std::string& name, const std::string& newName)
    {
        WriteJt(name);
        AsmNode* node = Append(new AsmLeafNXJT(mDir + "/" + name), OrvFileTools::GetBaseName(name));
        node->SetExternalNameNew(newName, 0);
        return node;
    }
    bool Exists(const std::string& name) const { return OrvFileTools::FileExists(mDir + "/" + name) != 0; }
    // A fresh start: no structure, no renames, an empty folder.
    void Fresh()
    {
        OrvNXToolsTestState::ResetJtCloneMgr();
        OrvSystemTestState::ResetRunMadeFiles();
        OrvAsmTestState::ResetStruct(g_MasterAsmStruct);
        OrvAsmTestState::ResetStructUtils();
        std::filesystem::remove_all(mDir);
        std::filesystem::create_directories(mDir);
    }
    // The JT files of the folder, each name with what it holds.
    std::map<std::string, std::string> JtFiles() const
    {
        std::map<std::string, std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(mDir))
            if (entry.path().extension() == ".jt" || entry.path().filename().string()[0] == '.')
                files[entry.path().filename().string()] = Read(entry.path().string());
        return files;
    }

    std::optional<ScopedEnv> mMultiCad{std::in_place, "UGII_ENABLE_NATIVE_MULTICAD", "1"};
};

TEST_F(OrvJtCloneRenameTest, SimpleRenameMakesTheNewNameBeforeTheExportAndDropsTheOldFileAfter)
{
    AsmNode* renamed = AddJt("a.jt", "b.jt");
    OrvQLNEntity file(OrvQLNTypeUtils::Qlnify("JT"), ORV_QLN_SOURCE_INFILE);
    renamed->SetQlnFileEntity(&file, 0);
    AsmNode* kept = AddJt("k.jt", "k.jt");
    AsmNode* foreign = AddJt("f.jt", "x|y.jt");
    OrvJtCloneMgr& clones = OrvJtCloneMgr::GetInstance();
    ASSERT_EQ(clones.GetWorkaroundMethod(), 0);
    clones.StartupJTRenames(0);

    // The export loads the new name; the old file stays until the saves are done.
    EXPECT_TRUE(Exists("a.jt"));
    EXPECT_EQ(Read(mDir + "/b.jt"), kJt);
    EXPECT_TRUE(OrvRunMadeFiles::WasMade(mDir + "/b.jt"));
    EXPECT_EQ(renamed->GetExternalName(), "b.jt");
    OrvJtCloneMgr::FinishJTRenames();
    EXPECT_FALSE(Exists("a.jt"));
    EXPECT_TRUE(Exists("b.jt"));
    std::string packed;
    EXPECT_EQ(renamed->GetMarker("ASM-NODE-CHANGED-FOR-JT-CLONE-WORKAROUND_1", packed), 1);
    EXPECT_EQ(packed, "JT-CLONE-WORKAROUND|a.jt|b.jt");
    EXPECT_TRUE(Logged("@@ WARNING : [JT-CLONE-WORKAROUND-1] 'Manually' renaming >a.jt< to >b.jt<")) << Log();
    // The QLN output names the original file again.
    EXPECT_EQ(file.GetAttrVal("J0originalfilename"), "JT-CLONE-WORKAROUND|a.jt|b.jt");
    EXPECT_EQ(clones.RevertQlnChanges(renamed, &file), "b.jt");
    EXPECT_EQ(file.GetAttrVal("J0originalfilename"), "a.jt");
    renamed->ResetQlnFileEntity();
    EXPECT_EQ(kept->GetMarker("ASM-NODE-CHANGED-FOR-JT-CLONE-WORKAROUND", packed), 0);
    // A new name from the input that is no plain file name moves nothing.
    EXPECT_TRUE(Exists("f.jt"));
    EXPECT_EQ(foreign->GetExternalName(), "f.jt");
    EXPECT_TRUE(Logged("@@ WARNING!: [JT-CLONE-WORKAROUND] Refusing to rename >f.jt< to >x|y.jt<")) << Log();

    // Without Multi-CAD nothing is prepared.
    mMultiCad.reset();
    ORVNXTesting_ResetAll();
    ORVNXTestState::ResetSession();
    AsmNode* later = AddJt("c.jt", "d.jt");
    clones.StartupJTRenames(0);
    EXPECT_EQ(later->GetExternalName(), "c.jt");
}

TEST_F(OrvJtCloneRenameTest, PostRenameAfterTheExportOrRevertedToASimpleRename)
{
    AsmNode* post = AddJt("c.jt", "d.jt");
    OrvJtCloneMgr& clones = OrvJtCloneMgr::GetInstance();
    clones.SetWorkaroundMethod(ORV_JT_CLONE_WORKAROUND_METHOD_STABLE_IDS);
    clones.StartupJTRenames(0);
    // The export sees no rename; the file keeps its name until afterwards.
    EXPECT_EQ(post->GetExternalNameNew(), "c.jt");
    EXPECT_TRUE(Exists("c.jt"));
    clones.PostProcessJTRenames();
    EXPECT_TRUE(Exists("d.jt"));
    EXPECT_FALSE(Exists("c.jt"));
    EXPECT_TRUE(Logged("@@ WARNING : [JT-CLONE-WORKAROUND-2] Now 'manually' post-renaming >c.jt< to >d.jt<")) << Log();

    // Falling back before sub-processes: the prepared node takes its new name
    // at once, the old file goes after the saves.
    AsmNode* reverted = AddJt("e.jt", "g.jt");
    clones.StartupJTRenames(0);
    EXPECT_EQ(reverted->GetExternalNameNew(), "e.jt");
    clones.SwitchBackToSimpleRename();
    EXPECT_EQ(clones.GetWorkaroundMethod(), 0);
    EXPECT_EQ(reverted->GetExternalName(), "g.jt");
    EXPECT_TRUE(Exists("g.jt"));
    OrvJtCloneMgr::FinishJTRenames();
    EXPECT_FALSE(Exists("e.jt"));
    std::string packed;
    EXPECT_EQ(reverted->GetMarker("ASM-NODE-CHANGED-FOR-JT-CLONE-WORKAROUND_2", packed), 0);
}

// Every JT keeps its content under its new name, also where names swap or
// chain. Until the saves begin the run can take everything back: a run that
// fails then leaves every JT file as it was.
TEST_F(OrvJtCloneRenameTest, SwapsAndChainsKeepEveryContentAndAFailedRunNoneOfTheNewFiles)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<std::string, std::string>> renames; // old name, new name
        std::map<std::string, std::string> before;                // beyond one file per old name
        std::map<std::string, std::string> after;
    };
    const Case cases[] = {
        {"one", {{"a.jt", "b.jt"}}, {}, {{"b.jt", "a.jt"}}},
        {"swap", {{"a.jt", "b.jt"}, {"b.jt", "a.jt"}}, {}, {{"a.jt", "b.jt"}, {"b.jt", "a.jt"}}},
        {"chain", {{"a.jt", "b.jt"}, {"b.jt", "c.jt"}}, {}, {{"b.jt", "a.jt"}, {"c.jt", "b.jt"}}},
        // An earlier run ended after it had made the new name.
        {"made before", {{"a.jt", "b.jt"}}, {{"b.jt", "a.jt"}}, {{"b.jt", "a.jt"}}},
    };
    for (const Case& c : cases)
    {
        for (bool refused : {true, false})
        {
            SCOPED_TRACE(std::string(c.what) + (refused ? ", refused" : ""));
            Fresh();
            // Each file holds the name it had: what it holds tells where it came from.
            std::vector<AsmNode*> nodes;
            for (const auto& [oldName, newName] : c.renames)
            {
                nodes.push_back(AddJt(oldName, newName));
                WriteJt(oldName, oldName);
            }
            for (const auto& [name, content] : c.before)
                WriteJt(name, content);
            const std::map<std::string, std::string> before = JtFiles();
            OrvJtCloneMgr::GetInstance().StartupJTRenames(0);
            // The export finds a file under each new name.
            for (std::size_t i = 0; i < nodes.size(); ++i)
                EXPECT_TRUE(Exists(nodes[i]->GetExternalName())) << c.renames[i].second;
            EXPECT_TRUE(OrvJtCloneMgr::CheckJTRenamePlaces().empty());
            if (refused)
            {
                OrvRunMadeFiles::RemoveUnchanged();
                EXPECT_EQ(JtFiles(), before);
                continue;
            }
            OrvRunMadeFiles::Keep();
            OrvJtCloneMgr::FinishJTRenames();
            EXPECT_EQ(JtFiles(), c.after);
        }
    }
}

// A new name that is a file no rename takes away would be lost: refused
// before anything is written, for a rename before the export as for one after.
TEST_F(OrvJtCloneRenameTest, ANewNameOfAFileTheRenamesLeaveAloneIsRefused)
{
    for (int method : {ORV_JT_CLONE_WORKAROUND_METHOD_SIMPLE_RENAME, ORV_JT_CLONE_WORKAROUND_METHOD_STABLE_IDS})
    {
        SCOPED_TRACE(method);
        Fresh();
        AddJt("a.jt", "b.jt");
        WriteJt("b.jt", "unrelated");
        OrvJtCloneMgr& clones = OrvJtCloneMgr::GetInstance();
        clones.SetWorkaroundMethod(method);
        EXPECT_ABORT(clones.StartupJTRenames(0),
                     "Cannot rename >a.jt< to >b.jt<: the file >" + mDir + "/b.jt< exists and is not renamed itself");
        EXPECT_EQ(JtFiles(), (std::map<std::string, std::string>{{"a.jt", kJt}, {"b.jt", "unrelated"}}));
    }
}

// The check before the first save names a place that cannot take its file;
// a move after the export that fails ends the run with its own code.
TEST_F(OrvJtCloneRenameTest, PlacesThatCannotTakeTheirFilesEndTheRun)
{
    AddJt("a.jt", "b.jt");
    AddJt("b.jt", "a.jt");
    WriteJt("b.jt", "another JT");
    ::chmod((mDir + "/b.jt").c_str(), 0444);
    OrvJtCloneMgr::GetInstance().StartupJTRenames(0);
    EXPECT_EQ(OrvJtCloneMgr::CheckJTRenamePlaces(),
              std::vector<std::string>{"Cannot put >" + mDir + "/b.jt< in place, the file is read-only"});

    Fresh();
    AddJt("c.jt", "d.jt");
    OrvJtCloneMgr& clones = OrvJtCloneMgr::GetInstance();
    clones.SetWorkaroundMethod(ORV_JT_CLONE_WORKAROUND_METHOD_STABLE_IDS);
    clones.StartupJTRenames(0);
    OrvSystemFault::FailNamedCall("place-move", 1);
    EXPECT_ABORT(clones.PostProcessJTRenames(), "[JT-CLONE-WORKAROUND-2] Could not move >c.jt< to >d.jt<");
    EXPECT_EQ(OrvQuorel::GetErrorCode(), 271);
    EXPECT_EQ(Read(mDir + "/c.jt"), kJt);
    EXPECT_FALSE(Exists("d.jt"));
}

// The B-rep stripper rewrites the new name the export loads: still a file
// the run made, which a run that fails before its saves removes.
TEST_F(OrvJtCloneRenameTest, AStrippedNewNameIsStillTheRunsOwn)
{
    AddJt("a.jt", "b.jt");
    WriteJt("a.jt", "NXSIM-JT 1\nbrep 1 2 3\n");
    OrvJtCloneMgr::GetInstance().StartupJTRenames(0);
    OrvJtBrepStripper::Process(mDir + "/b.jt");
    EXPECT_EQ(Read(mDir + "/b.jt"), "NXSIM-JT 1\n");
    EXPECT_EQ(OrvRunMadeFiles::RemoveUnchanged(), std::vector<std::string>{mDir + "/b.jt"});
    EXPECT_EQ(JtFiles(), (std::map<std::string, std::string>{{"a.jt", "NXSIM-JT 1\nbrep 1 2 3\n"}}));
}

// A post-rename whose recorded new name is empty would target the folder itself.
TEST_F(OrvJtCloneRenameTest, PostRenameWithoutANewNameKeepsTheFile)
{
    AsmNode* node = AddJt("h.jt", "h.jt");
    node->SetMarker("ASM-NODE-CHANGED-FOR-JT-CLONE-WORKAROUND_2", "JT-CLONE-WORKAROUND|h.jt|");
    OrvJtCloneMgr& clones = OrvJtCloneMgr::GetInstance();
    clones.SetWorkaroundMethod(ORV_JT_CLONE_WORKAROUND_METHOD_STABLE_IDS);
    ClearLogs();
    clones.PostProcessJTRenames();
    EXPECT_TRUE(Exists("h.jt"));
    EXPECT_EQ(Read(mDir + "/h.jt"), kJt);
    EXPECT_TRUE(Logged("@@ WARNING!: [JT-CLONE-WORKAROUND-2] No usable new name for >h.jt<")) << Log();
}

TEST_F(OrvJtCloneRenameTest, CreatedJtAssemblyTakesItsOriginalPartNumber)
{
    const std::string created = mDir + "/P1.prt";
    TempDir::WriteFile(created, "NXSIM-PART 1\n");
    OrvRunState::AddPersistifiedFile(created);
    AsmNode* root = Append(new AsmNodeNXProd(mDir + "/root.prt"), "root");
    AsmNode* assembly = Append(new AsmNodeNXProd(created), "P1");
    AsmNode* jt = AddJt("P1_a.jt", "P1_a.jt");
    new AsmLink(root, assembly, 1);
    new AsmLink(assembly, jt, 1);
    OrvQLNEntity version("Internal_entity_type_asmnode", ORV_QLN_SOURCE_INTERNAL);
    version.SetAttrVal("i4OriginalSnr", "P0", ORV_QLN_ATTR_ENCODING_UTF8);
    assembly->SetQlnVersionEntity(&version, 1);

    // Only in a copy-collection repair import.
    OrvJtCloneMgr& clones = OrvJtCloneMgr::GetInstance();
    clones.ModifyAsmForMissingCdiass();
    EXPECT_EQ(assembly->GetExternalName(), "P1.prt");

    OrvQLNRunModes::SetQlnProcessType(3);
    clones.ModifyAsmForMissingCdiass();
    OrvQLNTestState::ResetRunModes();
    EXPECT_EQ(assembly->GetExternalName(), "P0.prt");
    EXPECT_TRUE(Exists("P0.prt"));
    EXPECT_FALSE(Exists("P1.prt"));
    // The renamed file stands for the created one.
    EXPECT_EQ(OrvRunState::GetPersistifiedFiles(),
              std::set<std::string>{OrvSystemTools::GetUniquePath(mDir + "/P0.prt")});
    EXPECT_EQ(root->GetExternalName(), "root.prt");
    assembly->SetQlnVersionEntity(nullptr, 1);
}

// The file of the original part number is not the run's to replace: the run
// ends before it renames anything, and the created file stays the run's own.
TEST_F(OrvJtCloneRenameTest, CreatedJtAssemblyNeverReplacesAFileOfItsOriginalPartNumber)
{
    const std::string created = mDir + "/P1.prt";
    TempDir::WriteFile(created, "NXSIM-PART 1\n");
    OrvRunMadeFiles::Add(created);
    OrvRunState::AddPersistifiedFile(created);
    TempDir::WriteFile(mDir + "/P0.prt", "a user's part\n");
    AsmNode* root = Append(new AsmNodeNXProd(mDir + "/root.prt"), "root");
    AsmNode* assembly = Append(new AsmNodeNXProd(created), "P1");
    new AsmLink(root, assembly, 1);
    new AsmLink(assembly, AddJt("P1_a.jt", "P1_a.jt"), 1);
    OrvQLNEntity version("Internal_entity_type_asmnode", ORV_QLN_SOURCE_INTERNAL);
    version.SetAttrVal("i4OriginalSnr", "P0", ORV_QLN_ATTR_ENCODING_UTF8);
    assembly->SetQlnVersionEntity(&version, 1);
    OrvQLNRunModes::SetQlnProcessType(3);
    EXPECT_ABORT(OrvJtCloneMgr::GetInstance().ModifyAsmForMissingCdiass(),
                 "Cannot rename >P1.prt< to >P0.prt<: the file >" + mDir + "/P0.prt< exists");
    OrvQLNTestState::ResetRunModes();
    EXPECT_EQ(Read(mDir + "/P0.prt"), "a user's part\n");
    EXPECT_EQ(Read(created), "NXSIM-PART 1\n");
    EXPECT_EQ(assembly->GetExternalName(), "P1.prt");

    // Moved to a free name, the created file is still the one a failed run takes away.
    std::filesystem::remove(mDir + "/P0.prt");
    OrvQLNRunModes::SetQlnProcessType(3);
    OrvJtCloneMgr::GetInstance().ModifyAsmForMissingCdiass();
    OrvQLNTestState::ResetRunModes();
    EXPECT_EQ(assembly->GetExternalName(), "P0.prt");
    EXPECT_EQ(OrvRunMadeFiles::RemoveUnchanged(), std::vector<std::string>{mDir + "/P0.prt"});
    assembly->SetQlnVersionEntity(nullptr, 1);
}

} // namespace
