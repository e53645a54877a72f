// Cloning an assembly under new names: the naming map and the clone run.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "NxWrapperTestSupport.h"
#include "ObjectModelTestSupport.h"
#include "nxsim/Simulator.h"
#include "nxwrapper/ORVNXAssemblyClone.h"
#include "nxwrapper/ORVNXSysUtils.h"
#include "tests/support/ORVNXTesting.h"

namespace
{

// Each test gets a fresh two-level assembly on disk: top.prt places a.prt and b.prt, and out is an
// empty target directory. The working directory, the abort callback and the log level reach beyond
// the fixture, so a test that changes directory relies on TearDown to go back.
class AssemblyCloneTest : public nxwrappertest::WrapperTest
{
protected:
    void SetUp() override
    {
        WrapperTest::SetUp();
        ORVNXSysUtils_SetLogLevel(5);
        // A stop reported by the wrapper arrives as a WrapperAbort exception, which lets a test
        // catch it and read its return code.
        ORVNXSysUtils_SetAbortCallbackMethod(&ThrowingAbort);
        std::filesystem::create_directory(dir_ / "out");
        // The tail both component records share: not suppressed, identity rotation, origin 0 0 0.
        const std::string comp = "|MODEL|0|1 0 0 0 1 0 0 0 1|0 0 0\n";
        // The oattr record carries id 1, so it belongs to the occurrence of a.prt in top.prt,
        // whereas the attr record belongs to the top part itself.
        nxwrappertest::WriteFile(dir_ / "top.prt", "NXSIM-PART 1\npart uid=|units=MM\nattr DB_PART_NO|String|0|-|100\n"
                                                   "comp 1|A|a.prt" +
                                                       comp + "comp 2|B|b.prt" + comp +
                                                       "oattr 1|TZR_INSTANCENAME|String|0|-|A\n");
        nxwrappertest::WriteFile(dir_ / "a.prt",
                                 "NXSIM-PART 1\npart uid=|units=MM\nattr DB_PART_NAME|String|0|-|Gear\n");
        nxwrappertest::WritePart(dir_ / "b.prt");
        cwd_ = std::filesystem::current_path().string();
    }
    void TearDown() override
    {
        ORVNXSysUtils_SetAbortCallbackMethod(nullptr);
        // dir_ is a fixture member and is destroyed after TearDown, so the process has to leave
        // that tree here first.
        std::filesystem::current_path(cwd_);
        WrapperTest::TearDown();
    }
    // Counts log lines holding the text, not its occurrences: a line with the text twice counts
    // once.
    int CountLines(const std::string& text)
    {
        int count = 0;
        for (const std::string& line : Lines())
            count += line.find(text) != std::string::npos ? 1 : 0;
        return count;
    }
    // A directory iterator promises no order, so the names are sorted before tests address them by
    // index. Byte order puts capitals before small letters, hence NEWA.prt and NEWTOP.prt ahead of
    // b.prt.
    std::vector<std::string> OutFiles()
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir_ / "out"))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    nxwrappertest::TempDir dir_;
    std::string cwd_;
};

// The map names top.prt and a.prt but not b.prt, so one run covers a renamed root, a renamed child
// and a child that keeps its name.
TEST_F(AssemblyCloneTest, RunCopiesEveryPartUnderItsMappedOrOwnName)
{
    const std::string out = dir_ / "out";
    ORVNXAssemblyClone clone;
    clone.SetupRootC((dir_ / "top.prt").c_str());
    ASSERT_EQ(clone.SetupTargetDirC(out.c_str()), 0);
    std::map<std::string, std::string> map{{dir_ / "top.prt", "NEWTOP.prt"}, {dir_ / "a.prt", "NEWA.prt"}};
    ASSERT_EQ(clone.SetupMap(map), 0);
    // SetupMap writes back into the caller's map: the bare name NEWTOP.prt has become a full path
    // in the target directory.
    EXPECT_EQ(map[dir_ / "top.prt"], out + "/NEWTOP.prt");

    EXPECT_EQ(clone.Run(false), 0);
    const std::vector<std::string> files = OutFiles();
    // Three parts and the clone log.
    ASSERT_EQ(files.size(), 4u);
    EXPECT_EQ(files[0], "NEWA.prt");
    EXPECT_EQ(files[1], "NEWTOP.prt");
    EXPECT_EQ(files[3], "b.prt");
    // The clone log, under a name NX made unique.
    EXPECT_EQ(files[2].substr(files[2].size() - 4), ".log");
    // The copy of the root refers to the copies.
    const std::string top = nxsimtest::ReadFile(out + "/NEWTOP.prt");
    // Just the file field of the record changes; the component keeps its id 1 and its name A.
    EXPECT_NE(top.find("comp 1|A|NEWA.prt|"), std::string::npos);
    EXPECT_NE(top.find("comp 2|B|b.prt|"), std::string::npos);
    // The copies keep the attributes of the parts and their occurrences.
    EXPECT_NE(top.find("attr DB_PART_NO|String|0|-|100\n"), std::string::npos) << top;
    EXPECT_NE(top.find("oattr 1|TZR_INSTANCENAME|String|0|-|A\n"), std::string::npos) << top;
    EXPECT_NE(nxsimtest::ReadFile(out + "/NEWA.prt").find("attr DB_PART_NAME|String|0|-|Gear\n"), std::string::npos);
    // A part without a mapping is reported but still copied. Both entries of the map were used, so
    // the opposite complaint must not appear.
    EXPECT_EQ(CountLines("Mapping definition for >" + (dir_ / "b.prt") + "< not found."), 1);
    EXPECT_EQ(CountLines("Unused mapping definition"), 0);
    // Run may change the working directory and register a callback with NX while it works; neither
    // may outlast it.
    EXPECT_EQ(std::filesystem::current_path().string(), cwd_);
    EXPECT_EQ(nxsim::Simulator::Get().clone.callback, nullptr);
}

// With Multi-CAD off a JT file is loaded through a wrapper part: its copy under
// the JT's new name wraps the JT of that name, with the JT's attributes.
TEST_F(AssemblyCloneTest, AWrapperClonedToANewJTNameWrapsThatJT)
{
    nxwrappertest::WriteFile(dir_ / "cell.prt", "NXSIM-PART 1\npart uid=|units=MM\n"
                                                "comp 1|J|j.jt|MODEL|0|1 0 0 0 1 0 0 0 1|0 0 0\n");
    nxwrappertest::WriteFile(dir_ / "j.jt", "NXSIM-JT 1\nattr Material|String|0|-|steel\n");
    const std::string out = dir_ / "out";
    ORVNXAssemblyClone clone;
    clone.SetupRootC((dir_ / "cell.prt").c_str());
    ASSERT_EQ(clone.SetupTargetDirC(out.c_str()), 0);
    // The map is keyed by the JT file that cell.prt names, not by the wrapper part made for it on
    // loading.
    std::map<std::string, std::string> map{{dir_ / "cell.prt", "cell.prt"}, {dir_ / "j.jt", "k.jt"}};
    ASSERT_EQ(clone.SetupMap(map), 0);
    EXPECT_EQ(clone.Run(false), 0);
    // The file named k.jt holds wrapper text. Its jt_source must say k.jt: left at j.jt, the copy
    // would still point to the source geometry.
    const std::string wrapper = nxsimtest::ReadFile(out + "/k.jt");
    EXPECT_NE(wrapper.find("|jt_source=k.jt|"), std::string::npos) << wrapper;
    EXPECT_NE(wrapper.find("attr Material|String|0|-|steel\n"), std::string::npos) << wrapper;
    EXPECT_NE(nxsimtest::ReadFile(out + "/cell.prt").find("comp 1|J|k.jt|"), std::string::npos);
}

TEST_F(AssemblyCloneTest, RunRefusesOrStopsWithoutLeavingTheTargetDirectory)
{
    // One clone object goes through all the refusals, so a refused run must leave it usable for
    // the next. The log is not cleared in between, and each count covers everything written so
    // far.
    ORVNXAssemblyClone clone;
    clone.SetupRootC((dir_ / "top.prt").c_str());
    // No target directory: nothing reaches NX.
    EXPECT_EQ(clone.Run(false), 1040007);
    EXPECT_EQ(CountLines("TargetDir isn't set."), 1);
    // The missing target directory is found before any clone call, so no UF_CLONE line is logged.
    EXPECT_EQ(CountLines("UF_CLONE"), 0);
    EXPECT_TRUE(OutFiles().empty());

    // Without a working directory to come back to, nothing is cloned and that is no success.
    ASSERT_EQ(clone.SetupTargetDirC((dir_ / "out").c_str()), 0);
    std::filesystem::create_directory(dir_ / "gone");
    // Entering the directory and then deleting it leaves the process without a valid working
    // directory, which makes asking for it fail.
    std::filesystem::current_path(dir_ / "gone");
    std::filesystem::remove(dir_ / "gone");
    EXPECT_EQ(clone.Run(false), 1040009);
    EXPECT_EQ(CountLines("Failed to get current working directory."), 1);
    std::filesystem::current_path(cwd_);
    EXPECT_TRUE(OutFiles().empty());

    // A copy that would overwrite a file is a naming failure.
    ASSERT_EQ(clone.SetupTargetDirC((dir_ / "out").c_str()), 0);
    // No map is set here, so a.prt keeps its own name and collides with this file.
    nxwrappertest::WritePart(dir_ / "out/a.prt");
    EXPECT_EQ(clone.Run(true), 0); // a dry run writes nothing, so nothing is overwritten
    EXPECT_EQ(clone.Run(false), 1040008);
    EXPECT_EQ(CountLines("Naming failures:"), 1);
    EXPECT_EQ(CountLines("a.prt -> " + (dir_ / "out/a.prt") + "   (The output file already exists)"), 1);

    // A failing clone stops the run, back in the previous directory with the callback gone.
    ORVNXTesting_AddFault("* uf-UF_CLONE_perform_clone 905005");
    try
    {
        // The colliding a.prt still lies in the target directory, yet the expected result is the
        // abort with 272 and not the return value 1040008: the failed clone call ends the run
        // first.
        clone.Run(false);
        ADD_FAILURE() << "a failed clone must stop the run";
    }
    catch (const WrapperAbort& abort)
    {
        EXPECT_EQ(abort.returnCode, 272);
    }
    EXPECT_EQ(std::filesystem::current_path().string(), cwd_);
    EXPECT_EQ(nxsim::Simulator::Get().clone.callback, nullptr);
    // The clone session in NX has to be closed on the failure path too, or the next run would find
    // it still open.
    EXPECT_FALSE(nxsim::Simulator::Get().clone.initialised);
}

TEST_F(AssemblyCloneTest, NamingMapKeepsTargetsInTheTargetDirectory)
{
    const std::string out = dir_ / "out";
    ORVNXAssemblyClone clone;
    // The calls depend on their order, and the codes tell which step is lacking: a target that is
    // a file gives 1040001, a map before the target directory 1040004, a default map before the
    // root 1040002. A root that is just named, not loaded, still gives 1040003.
    EXPECT_EQ(clone.SetupTargetDirC((dir_ / "top.prt").c_str()), 1040001);
    std::map<std::string, std::string> none;
    EXPECT_EQ(clone.SetupMap(none), 1040004);
    EXPECT_EQ(clone.CreateDefaultMap(none), 1040002);
    clone.SetupRootC((dir_ / "top.prt").c_str());
    EXPECT_EQ(clone.CreateDefaultMap(none), 1040003);
    // Given with a trailing slash, the directory must still be recognised as the one holding
    // out/T.prt.
    ASSERT_EQ(clone.SetupTargetDirC((out + "/").c_str()), 0);

    // One entry is good and three are dropped. The target of b.prt begins with the text of the
    // target directory but leaves it through "..", so comparing prefixes alone would let it pass.
    std::map<std::string, std::string> map{{dir_ / "top.prt", out + "/T.prt"},
                                           {dir_ / "a.prt", dir_ / "elsewhere/A.prt"},
                                           {dir_ / "b.prt", out + "/../B.prt"},
                                           {dir_ / "missing.prt", "M.prt"}};
    // Dropped entries do not fail the call: it returns 0 and the log names them.
    EXPECT_EQ(clone.SetupMap(map), 0);
    EXPECT_EQ(CountLines("Invalid, not empty TargetPath specified or TargetFileSpec missing"), 2);
    EXPECT_EQ(CountLines("SourceFile >" + (dir_ / "missing.prt") + "< doesn't exist."), 1);
    char target[3469] = "x";
    clone.AskMapForTarget((dir_ / "top.prt").c_str(), target);
    EXPECT_EQ(std::string(target), out + "/T.prt");
    // The buffer still holds the path of T.prt from the query before, so the empty text shows that
    // an unmapped source clears it.
    clone.AskMapForTarget((dir_ / "a.prt").c_str(), target);
    EXPECT_EQ(std::string(target), "");

    // A later map keeps the first target of a source.
    std::map<std::string, std::string> again{{dir_ / "top.prt", "OTHER.prt"}};
    EXPECT_EQ(clone.SetupMap(again), 0);
    clone.AskMapForTarget((dir_ / "top.prt").c_str(), target);
    EXPECT_EQ(std::string(target), out + "/T.prt");
}

TEST_F(AssemblyCloneTest, DefaultMapFromTheRootDependencies)
{
    ORVNXAssemblyClone clone;
    clone.SetupRootAndLoad(dir_ / "top.prt");
    // The caller owns the memory: the strings hold the bytes and the pointer arrays merely refer
    // to them.
    std::vector<std::string> buffers(4, std::string(512, '\0'));
    std::vector<char*> sources{buffers[0].data(), buffers[1].data(), buffers[2].data()};
    std::vector<std::string> targetBuffers(3, std::string(512, '\0'));
    std::vector<char*> targets{targetBuffers[0].data(), targetBuffers[1].data(), targetBuffers[2].data()};
    ASSERT_EQ(clone.CreateDefaultMap(sources.data(), targets.data()), 0);
    // Sources come back as full paths, targets as bare file names, both in the order of the root's
    // components; the root is not listed.
    EXPECT_EQ(std::string(sources[0]), dir_ / "a.prt");
    EXPECT_EQ(std::string(targets[1]), "b.prt");
    // With two dependencies the third pointer is set to null, which marks the end of the list.
    EXPECT_EQ(sources[2], nullptr);
}

} // namespace
