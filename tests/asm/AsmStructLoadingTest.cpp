// Loading NX sub-trees through the stand-in and the closed-tree preparation.

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/RunStateHooks.h"
#include "qln/OrvQLNRunModes.h"
#include "AsmTestSupport.h"
#include "asm/AsmLeafNXJT.h"
#include "asm/AsmLeafNXPart.h"
#include "asm/AsmNodeNXProd.h"
#include "nxwrapper/ORVNXSysUtils.h"
#include "tests/support/ORVNXTesting.h"
#include "qln/OrvQLNFile.h"
#include "tests/common/TempDir.h"
#include "tests/support/OrvQLNTestState.h"
#include "tests/support/OrvAsmTestState.h"

namespace
{

// The tests build an assembly tree, run a loading or preparation pass over it and compare which
// files were touched and in what order. Add puts nodes into the shared g_MasterAsmStruct, the
// AsmStructUtils calls walk it, the NX wrapper reports its opens into mWrapperLog, and Opened
// turns those lines back into bare file names. Structure, services and wrapper state are global,
// so SetUp and TearDown reset them, and lambdas stored in the services must not outlive the test
// that captured its locals in them.
class AsmStructLoadingTest : public AsmTest
{
protected:
    void SetUp() override
    {
        AsmTest::SetUp();
        ORVNXTesting_ResetAll();
        ORVNXSysUtils_SetLogStream(&mWrapperLog, "", "");
        // The wrapper then names every part handed to its open.
        SetTestSwitch("DumpLoadedParts");
    }
    void TearDown() override
    {
        // The wrapper was given the address of mWrapperLog, which dies with this fixture, so the
        // stream has to be detached first.
        ORVNXSysUtils_SetLogStream(nullptr, nullptr, nullptr);
        ORVNXTesting_ResetAll();
        OrvAsmTestState::ResetStructServices();
        // Collectors made in the patch mode leave their entities with the QLN file.
        OrvAsmTestState::ResetStruct(g_MasterAsmStruct);
        // Comes after the structure reset, because collector nodes can still refer to entities
        // that the QLN file holds.
        OrvQLNTestState::ResetFile();
        AsmTest::TearDown();
    }

    // Appends a node of the chosen class and returns it; the append order is the index that
    // GetNode later takes. With withFile false the path has no file on disk, which is how the
    // tests get parts that must be created or skipped.
    template <typename Node = AsmNodeNXProd> AsmNode* Add(const std::string& name, bool withFile = true)
    {
        if (withFile)
            mDir.Write(name, "NXSIM-PART 1\npart uid=|units=MM\n");
        AsmNode* node = new Node(mDir / name);
        g_MasterAsmStruct.AppendNode(node);
        return node;
    }

    // The files handed to the wrapper's open, in order, since the last call.
    std::vector<std::string> Opened()
    {
        std::vector<std::string> files;
        std::istringstream in(mWrapperLog.str());
        std::string line;
        // Opened depends on the DumpLoadedParts switch: without it the wrapper does not name the
        // parts and the result is empty.
        const std::string start = "At start of ORVNXPart::Open(";
        while (std::getline(in, line))
        {
            const size_t at = line.find(start);
            if (at != std::string::npos)
            {
                // The path runs from the start text to the last ')' of the line, so a bracket
                // inside a directory name does not cut it short. "At start of
                // ORVNXPart::Open(/tmp/a.prt)" gives "/tmp/a.prt", and the next step keeps
                // "a.prt".
                const std::string path = line.substr(at + start.size(), line.rfind(')') - at - start.size());
                // Without a '/' rfind returns npos, and npos + 1 wraps to 0, so the whole text is
                // kept.
                files.push_back(path.substr(path.rfind('/') + 1));
            }
        }
        // Emptying the buffer makes the next call report later opens alone; a test therefore reads
        // once per load.
        mWrapperLog.str("");
        return files;
    }

    TempDir mDir;
    std::ostringstream mWrapperLog;
};

// p.prt is reached over three links, two from a.prt and one from b.prt, yet has to be opened once.
// The order is depth first in link order, fathers before children by default.
TEST_F(AsmStructLoadingTest, EachPartOncePerOutermostCall)
{
    AsmNode* root = Add("root.prt");
    AsmNode* a = Add("a.prt");
    AsmNode* b = Add("b.prt");
    AsmNode* part = Add<AsmLeafNXPart>("p.prt");
    new AsmLink(root, a, 1);
    new AsmLink(root, b, 1);
    new AsmLink(a, part, 1);
    new AsmLink(a, part, 1);
    new AsmLink(b, part, 1);
    new AsmLink(part, a, 1); // a loop ends at the visited node

    using Files = std::vector<std::string>;
    AsmStructUtils::LoadSubTree(root, 1, 1, "");
    EXPECT_EQ(Opened(), (Files{"root.prt", "a.prt", "p.prt", "b.prt"}));
    // The directory does not match the node's path, so this also shows that the file name is
    // enough to find the node. The full list comes again because the visited marks last for one
    // outermost call.
    AsmStructUtils::LoadSubTree("/elsewhere/root.prt", 1, 1);
    EXPECT_EQ(Opened(), (Files{"root.prt", "a.prt", "p.prt", "b.prt"}));

    // DumpLoadedParts is named again beside the new switch, since Opened still needs its lines.
    // Bottom up, p.prt comes before a.prt, b.prt finds it already visited, and root.prt is last.
    SetTestSwitch("DumpLoadedParts LoadBottomUp");
    AsmStructUtils::LoadSubTree(root, 1, 1, "");
    EXPECT_EQ(Opened(), (Files{"p.prt", "a.prt", "b.prt", "root.prt"}));

    AsmStructUtils::LoadSubTree("missing.prt", 1, 1);
    EXPECT_TRUE(Opened().empty());
    EXPECT_NE(Log().find("@@ WARNING : AsmStructUtils::LoadSubTree - cannot find node for >missing.prt<"),
              std::string::npos);
}

TEST_F(AsmStructLoadingTest, MarkersJtFilesAndTransientCreation)
{
    std::vector<std::string> stats;
    // Records "type:file name". The lambda holds a reference to the local stats, so it must be
    // gone before another test loads anything; TearDown's service reset sees to that.
    AsmStructServices::Get().addStats = [&stats](const std::string& path, int type)
    { stats.push_back(std::to_string(type) + ":" + path.substr(path.rfind('/') + 1)); };
    AsmNode* root = Add("root.prt");
    AsmNode* jt = Add<AsmLeafNXJT>("shape.jt");
    AsmNode* created = Add("new.prt", false);
    AsmNode* upper = Add<AsmLeafNXPart>("UPPER.PRT");
    new AsmLink(root, jt, 1);
    new AsmLink(root, created, 1);
    new AsmLink(root, upper, 1);
    // The marker has two effects here: passed as the last argument it selects the node, and it
    // lets the missing new.prt be created, which is recorded with type 1 where root.prt gets 0.
    created->SetMarker("ORV_NXPART_CREATION_AS_TRANSIENT_ASM", "Create me");

    // Only the marked node; its missing file is created as a product.
    AsmStructUtils::LoadSubTree(root, 1, 1, "ORV_NXPART_CREATION_AS_TRANSIENT_ASM");
    EXPECT_EQ(Opened(), std::vector<std::string>{"new.prt"});
    EXPECT_EQ(stats, std::vector<std::string>{"1:new.prt"});

    // JT flag 0 leaves the JT closed and unrecorded; an upper-case extension never opens.
    stats.clear();
    AsmStructUtils::LoadSubTree(root, 1, 0, "");
    EXPECT_EQ(Opened(), (std::vector<std::string>{"root.prt", "new.prt"}));
    EXPECT_EQ(stats, (std::vector<std::string>{"0:root.prt", "1:new.prt"}));
    // With the JT flag at 1 shape.jt opens at its place in link order, between root.prt and
    // new.prt. UPPER.PRT stays out in both runs.
    AsmStructUtils::LoadSubTree(root, 1, 1, "");
    EXPECT_EQ(Opened(), (std::vector<std::string>{"root.prt", "shape.jt", "new.prt"}));
}

TEST_F(AsmStructLoadingTest, ClosedTreeChildrenFirstAndCachedAnswers)
{
    std::vector<std::string> prepared;
    AsmStructServices::Get().preProcessClosed = [&prepared](AsmNode* node)
    { prepared.push_back(node->GetExternalName()); };
    AsmNode* root = Add("root.prt");
    AsmNode* a = Add("a.prt");
    // Has no file and is linked from two fathers; it must not show up in the prepared list.
    AsmNode* gone = Add("gone.prt", false);
    new AsmLink(root, a, 1);
    new AsmLink(root, gone, 1);
    new AsmLink(a, gone, 1);
    AsmStructUtils::PreProcessClosedSubTree(root);
    EXPECT_EQ(prepared, (std::vector<std::string>{"a.prt", "root.prt"}));
    // The last entry was root.prt before this call, so a.prt at the end proves that the lookup by
    // name started a new run.
    AsmStructUtils::PreProcessClosedSubTree("a.prt");
    EXPECT_EQ(prepared.back(), "a.prt");

    // No kinematics archive: no question, no line; no transient node: 0, said once.
    EXPECT_EQ(AsmStructUtils::NeedsKinematicLoadAndSave(), 0);
    EXPECT_EQ(AsmStructUtils::NeedsTransientifications(), 0);
    // Asked twice on purpose: the log checks below search again from first + 1 and must find no
    // second line, so the answer came from the cache.
    EXPECT_EQ(AsmStructUtils::NeedsTransientifications(), 0);
    const std::string log = FileLog();
    EXPECT_EQ(log.find("Pre-load"), std::string::npos);
    const size_t first = log.find("Found 0 nodes which are subject to transientification");
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find("Found 0 nodes", first + 1), std::string::npos);
}

} // namespace

namespace
{

TEST_F(AsmStructLoadingTest, OrphansBelowCollectorsByPartNumber)
{
    TestRunState::SetCustMode(1);
    OrvQLNRunModes::SetQlnMode(ORV_QLN_MODE_IMPORT_PATCH); // collectors are components
    // A std::map iterates in key order, so _001 becomes node 0 and _002 node 1, with their
    // collector appended after them as node 2. The part number is the text before the underscore,
    // B1234567.
    std::map<std::string, std::string> geometry{{mDir / "B1234567_001.jt", ""}, {mDir / "B1234567_002.jt", ""}};
    std::map<std::string, std::string> drawings;
    AsmStructUtils::CreateOrphansAsm(geometry, drawings); // option "No"
    EXPECT_EQ(g_MasterAsmStruct.GetNumNodes(), 0);

    SetOption("QuorelScanOrphans", "DrwGeo");
    AsmStructUtils::CreateOrphansAsm(geometry, drawings);
    ASSERT_EQ(g_MasterAsmStruct.GetNumNodes(), 3);
    AsmNode* collector = g_MasterAsmStruct.GetNode(2);
    EXPECT_EQ(collector->GetProductIdentifier(), "B1234567");
    EXPECT_EQ(collector->GetExternalName(), "B1234567.prt");
    ASSERT_EQ(collector->GetNumChildren(), 2u);
    for (int i = 0; i < 2; ++i)
    {
        AsmNode* orphan = g_MasterAsmStruct.GetNode(i);
        EXPECT_NE(orphan->HasMarker("ASM-NODE-IS-GEO-ORPHAN"), 0);
        EXPECT_EQ(orphan->GetProductIdentifier(), "B1234567");
        EXPECT_EQ(collector->GetChildLink(static_cast<uint64_t>(i))->GetChild(), orphan);
    }

    // Into a structure that has nodes: the collector says the files were not assignable.
    std::map<std::string, std::string> more{{mDir / "C7654321_004.PRT", ""}, {mDir / "B1234567_001.jt", ""}};
    // B1234567_001.jt is already in the structure and is reported, not added. That gives 3 old
    // nodes, 1 new orphan and 2 collectors, 6 in total.
    AsmStructUtils::CreateOrphansAsm(more, drawings);
    EXPECT_NE(Log().find("Geo part >B1234567_001.jt< is already contained"), std::string::npos);
    ASSERT_EQ(g_MasterAsmStruct.GetNumNodes(), 6); // one orphan, a new collector for the old ones and for it
    AsmNode* upper = g_MasterAsmStruct.GetNode(3);
    EXPECT_EQ(upper->GetExternalName(), "C7654321_004.PRT");
    EXPECT_EQ(AsmStructUtils::NodeIsA(upper, 24), 1); // not ".prt": a JT node, not opened
    std::vector<std::string> collectors;
    for (int i = 4; i < 6; ++i)
        collectors.push_back(g_MasterAsmStruct.GetNode(i)->GetProductIdentifier());
    EXPECT_EQ(collectors, (std::vector<std::string>{"NON-ASSIGNABLE FILE(s) FOR [B1234567]",
                                                    "NON-ASSIGNABLE FILE(s) FOR [C7654321]"}));

    // With a depth limit nothing is added to a structure that has nodes.
    SetOption("QuorelMaxScanDepth", "2");
    std::map<std::string, std::string> last{{mDir / "D1111111_001.jt", ""}};
    AsmStructUtils::CreateOrphansAsm(last, drawings);
    EXPECT_EQ(g_MasterAsmStruct.GetNumNodes(), 6);
    EXPECT_NE(Log().find("Do not add orphans to a non-empty Asm"), std::string::npos);
    TestRunState::SetCustMode(0);
}

} // namespace
