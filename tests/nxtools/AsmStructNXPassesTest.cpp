// The structure passes over the NX stand-in: loading sub-trees, the
// closed-tree preparation, the transientification and kinematics answers,
// orphans, JT mirrors and standalone drawings.

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "asm/AsmLeafNXDrw.h"
#include "asm/AsmLeafNXJT.h"
#include "asm/AsmLeafNXPart.h"
#include "asm/AsmLink.h"
#include "asm/AsmNodeNXProd.h"
#include "asm/AsmStructUtils.h"
#include "base/system/OrvFileTools.h"
#include "nxtools/AsmStructNXPasses.h"
#include "nxtools/OrvJtCloneMgr.h"
#include "qln/OrvQLNEntity.h"
#include "qln/OrvQLNFile.h"
#include "qln/OrvQLNRunModes.h"
#include "run/OrvQuorelStats.h"
#include "tests/common/RunStateHooks.h"
#include "tests/nxtools/NXToolsTestSupport.h"
#include "tests/support/OrvMasterDataTestState.h"
#include "tests/support/OrvQLNTestState.h"
#include "base/log/OrvQuorel.h"
#include "tests/common/ExpectAbort.h"

#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <tuple>

namespace
{

class AsmStructNXPassesTest : public NXToolsTest
{
protected:
    void SetUp() override
    {
        NXToolsTest::SetUp();
        OrvMasterDataTestState::ResetMDManager();
    }
    void TearDown() override
    {
        // Collectors and mirrored copies leave their entities with the QLN file.
        OrvAsmTestState::ResetStruct(g_MasterAsmStruct);
        OrvQLNTestState::ResetFile();
        OrvMasterDataTestState::ResetMDManager();
        OrvNXToolsTestState::ResetJtCloneMgr();
        TestRunState::SetCustMode(0);
        TestRunState::SetWorkingDir(std::string());
        NXToolsTest::TearDown();
    }

    template <typename Node = AsmNodeNXProd> AsmNode* Add(const std::string& name, bool withFile = true)
    {
        if (withFile)
            WritePart(name);
        AsmNode* node = new Node(mDir + "/" + name);
        g_MasterAsmStruct.AppendNode(node);
        return node;
    }

    // The files handed to the wrapper's open, in order, since the last call
    // (the wrapper names them under the switch "DumpLoadedParts").
    std::vector<std::string> Opened()
    {
        std::vector<std::string> files;
        std::istringstream in(mWrapperLog.str());
        std::string line;
        const std::string start = "At start of ORVNXPart::Open(";
        while (std::getline(in, line))
        {
            const size_t at = line.find(start);
            if (at != std::string::npos)
            {
                const std::string path = line.substr(at + start.size(), line.rfind(')') - at - start.size());
                files.push_back(path.substr(path.rfind('/') + 1));
            }
        }
        mWrapperLog.str("");
        return files;
    }

    // The file names recorded under the statistics value.
    static std::vector<std::string> Recorded(QUOR_STATS_TYPE value)
    {
        std::vector<std::string> names;
        for (const std::string& path : OrvQuorelStats::MatchStats(value))
            names.push_back(OrvFileTools::GetFileName(path));
        return names;
    }

    // A link with rotation diag(1, 1, z) below the father.
    static AsmLink* Placed(AsmNode* father, AsmNode* child, double z)
    {
        double rotation[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, z}};
        double translation[3] = {1, 2, 3};
        return new AsmLink(father, child, rotation, translation, 1.0, 1);
    }

    bool Logged(const std::string& text) const { return Log().find(text) != std::string::npos; }
};

TEST_F(AsmStructNXPassesTest, EachPartOncePerOutermostCall)
{
    SetTestSwitch("DumpLoadedParts");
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
    AsmStructNXPasses::LoadSubTree(root, 1, 1, "");
    EXPECT_EQ(Opened(), (Files{"root.prt", "a.prt", "p.prt", "b.prt"}));
    AsmStructNXPasses::LoadSubTree("/elsewhere/root.prt", 1, 1);
    EXPECT_EQ(Opened(), (Files{"root.prt", "a.prt", "p.prt", "b.prt"}));

    SetTestSwitch("DumpLoadedParts LoadBottomUp");
    AsmStructNXPasses::LoadSubTree(root, 1, 1, "");
    EXPECT_EQ(Opened(), (Files{"p.prt", "a.prt", "b.prt", "root.prt"}));

    AsmStructNXPasses::LoadSubTree("missing.prt", 1, 1);
    EXPECT_TRUE(Opened().empty());
    EXPECT_NE(Log().find("@@ WARNING : AsmStructUtils::LoadSubTree - cannot find node for >missing.prt<"),
              std::string::npos);
}

TEST_F(AsmStructNXPassesTest, MarkersJtFilesAndTransientCreation)
{
    SetTestSwitch("DumpLoadedParts");
    AsmNode* root = Add("root.prt");
    AsmNode* jt = Add<AsmLeafNXJT>("shape.jt");
    AsmNode* created = Add("new.prt", false);
    AsmNode* upper = Add<AsmLeafNXPart>("UPPER.PRT");
    new AsmLink(root, jt, 1);
    new AsmLink(root, created, 1);
    new AsmLink(root, upper, 1);
    created->SetMarker("ORV_NXPART_CREATION_AS_TRANSIENT_ASM", "Create me");

    // Only the marked node; its missing file is created as a product.
    using Files = std::vector<std::string>;
    AsmStructNXPasses::LoadSubTree(root, 1, 1, "ORV_NXPART_CREATION_AS_TRANSIENT_ASM");
    EXPECT_EQ(Opened(), Files{"new.prt"});
    EXPECT_EQ(Recorded(QUOR_STATS_FILEEXISTS_NOT), Files{"new.prt"});
    EXPECT_TRUE(Recorded(QUOR_STATS_FILEEXISTS).empty());

    // JT flag 0 leaves the JT closed and unrecorded; an upper-case extension never opens.
    AsmStructNXPasses::LoadSubTree(root, 1, 0, "");
    EXPECT_EQ(Opened(), (Files{"root.prt", "new.prt"}));
    EXPECT_EQ(Recorded(QUOR_STATS_FILEEXISTS), Files{"root.prt"});
    AsmStructNXPasses::LoadSubTree(root, 1, 1, "");
    EXPECT_EQ(Opened(), (Files{"root.prt", "shape.jt", "new.prt"}));
}

TEST_F(AsmStructNXPassesTest, ClosedTreeChildrenFirstAndCachedAnswers)
{
    // A JT wrapper's file is registered for deletion when it is prepared,
    // which shows the order of the preparation; its JT B-rep stays.
    SetOption("QuorelJTInstantiation", "JtAsWrapper");
    SetOption("QuorelJtBrepStripperOptions", "<skip>");
    AsmNode* root = Add<AsmLeafNXJT>("root.jt");
    AsmNode* a = Add<AsmLeafNXJT>("a.jt");
    AsmNode* gone = Add<AsmLeafNXJT>("gone.jt", false);
    new AsmLink(root, a, 1);
    new AsmLink(root, gone, 1);
    new AsmLink(a, gone, 1);
    auto prepared = [this]
    {
        std::vector<std::string> names;
        const std::string log = Log();
        const std::string adding = "Adding : ";
        for (size_t at = log.find(adding); at != std::string::npos; at = log.find(adding, at + 1))
        {
            const size_t start = at + adding.size();
            names.push_back(log.substr(start, log.find('\n', start) - start));
        }
        return names;
    };
    AsmStructNXPasses::PreProcessClosedSubTree(root);
    EXPECT_EQ(prepared(), (std::vector<std::string>{"a.jt", "root.jt"})) << Log();
    ClearLogs();
    AsmStructNXPasses::PreProcessClosedSubTree("a.jt");
    EXPECT_EQ(prepared(), std::vector<std::string>{"a.jt"});
    AsmStructNXPasses::PreProcessClosedSubTree("missing.jt");
    EXPECT_TRUE(Logged("@@ WARNING : AsmStructUtils::PreProcessClosedSubTree - cannot find node for >missing.jt<"));

    // No kinematics archive: no question, no line; no transient node: 0, said once.
    ClearLogs();
    EXPECT_EQ(AsmStructNXPasses::NeedsKinematicLoadAndSave(), 0);
    EXPECT_EQ(AsmStructNXPasses::NeedsTransientifications(), 0);
    EXPECT_EQ(AsmStructNXPasses::NeedsTransientifications(), 0);
    const std::string log = FileLog();
    EXPECT_EQ(log.find("Pre-load"), std::string::npos);
    const size_t first = log.find("Found 0 nodes which are subject to transientification");
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find("Found 0 nodes", first + 1), std::string::npos);
}

TEST_F(AsmStructNXPassesTest, TransientificationsAreCountedOnce)
{
    AsmNode* renamed = Add<AsmLeafNXPart>("a.prt");
    AsmNode* other = Add<AsmLeafNXPart>("b.prt");
    renamed->SetMarker("ORV_NXPART_TURNS_TRANSIENT", "");
    EXPECT_EQ(AsmStructNXPasses::NeedsTransientifications(), 1);
    EXPECT_TRUE(Logged("Found 1 node which is subject to transientification"));
    other->SetMarker("ORV_NXPART_TURNS_TRANSIENT", "");
    EXPECT_EQ(AsmStructNXPasses::NeedsTransientifications(), 1); // worked out once
}

TEST_F(AsmStructNXPassesTest, OrphansBelowCollectorsByPartNumber)
{
    TestRunState::SetCustMode(1);
    OrvQLNRunModes::SetQlnMode(ORV_QLN_MODE_IMPORT_PATCH); // collectors are components
    std::map<std::string, std::string> geometry{{mDir + "/B1234567_001.jt", ""}, {mDir + "/B1234567_002.jt", ""}};
    std::map<std::string, std::string> drawings;
    AsmStructNXPasses::CreateOrphansAsm(geometry, drawings); // option "No"
    EXPECT_EQ(g_MasterAsmStruct.GetNumNodes(), 0);

    SetOption("QuorelScanOrphans", "DrwGeo");
    AsmStructNXPasses::CreateOrphansAsm(geometry, drawings);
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
    std::map<std::string, std::string> more{{mDir + "/C7654321_004.PRT", ""}, {mDir + "/B1234567_001.jt", ""}};
    AsmStructNXPasses::CreateOrphansAsm(more, drawings);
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
    std::map<std::string, std::string> last{{mDir + "/D1111111_001.jt", ""}};
    AsmStructNXPasses::CreateOrphansAsm(last, drawings);
    EXPECT_EQ(g_MasterAsmStruct.GetNumNodes(), 6);
    EXPECT_NE(Log().find("Do not add orphans to a non-empty Asm"), std::string::npos);
}

TEST_F(AsmStructNXPassesTest, MirroredJtInstancesRemovedInAnUpdate)
{
    SetOption("QuorelJTMirrorMethod", "FileCopy");
    AsmNode* root = Add("root.prt");
    AsmNode* jt = Add<AsmLeafNXJT>("shape.jt");
    AsmNode* only = Add<AsmLeafNXJT>("only.jt");
    Placed(root, jt, 1.0);
    Placed(root, jt, -0.9999999); // within the tolerance of a mirror
    Placed(root, only, -1.0);
    Placed(root, only, -0.99); // no mirror
    AsmStructNXPasses::ScanForJTMirrorParts(g_MasterAsmStruct);
    EXPECT_EQ(jt->GetNumFathers(), 1u);
    EXPECT_EQ(only->GetNumFathers(), 1u);
    EXPECT_TRUE(Logged("@@ INFO    : Found a mirror trafo pointing from >root.prt< to >shape.jt<. Remove this "
                       "instance (this may affect higher-level MML)"))
        << Log();

    SetOption("QuorelJTMirrorMethod", "RefSet");
    Placed(root, jt, -1.0);
    AsmStructNXPasses::ScanForJTMirrorParts(g_MasterAsmStruct);
    EXPECT_EQ(jt->GetNumFathers(), 2u);
}

// The JT stand-in programs write the mirrored copy and strip its geometry
// attributes; the master data gives the copy its file entity.
TEST_F(AsmStructNXPassesTest, MirroredJtInstancesPointToAMirroredCopyInAnExport)
{
    OrvRunState::SetWorkingDir(mDir);
    SetOption("QuorelQlnExport", "Yes");
    SetOption("QuorelJTMirrorMethod", "FileCopy");
    SetOption("QuorelRenameMethod", "NXEdit"); // the scan must fall back to the simple rename
    SetOption("QuorelJtMirrorMakerRelPath", "../JtMirrorMaker/x64/jtmirror");
    SetOption("QuorelJtAttributeRelPath", "../JtMirrorMaker/x64/jtattribute");
    TempDir elsewhere;
    const std::string outside = elsewhere.Write("far.jt", "NXSIM-JT 1\n");
    std::vector<std::unique_ptr<OrvQLNEntity>> entities;
    auto entity = [&entities](const std::string& type, const std::string& id)
    {
        entities.push_back(std::make_unique<OrvQLNEntity>(type, ORV_QLN_SOURCE_INTERNAL));
        entities.back()->SetId(id, 0);
        return entities.back().get();
    };
    std::ofstream(mDir + "/shape.jt") << "NXSIM-JT 1\nattr j0Ixx|String|0|-|3\nattr Material|String|0|-|steel\n";
    AsmNode* root = Add("root.prt");
    AsmNode* shape = Add<AsmLeafNXJT>("shape.jt", false);
    AsmNode* all = Add<AsmLeafNXJT>("all.jt", false);
    AsmNode* far = new AsmLeafNXJT(outside);
    g_MasterAsmStruct.AppendNode(far);
    Placed(root, shape, 1.0);
    AsmLink* mirroredLink = Placed(root, shape, -1.0);
    AsmLink* allLink = Placed(root, all, -1.0);
    AsmLink* farLink = Placed(root, far, -1.0);
    Placed(root, far, 1.0);
    mirroredLink->SetQlnEntity(entity("Internal_entity_type_asmlink", "1"));
    allLink->SetQlnEntity(entity("Internal_entity_type_asmlink", "2"));
    farLink->SetQlnEntity(entity("Internal_entity_type_asmlink", "3"));
    all->SetQlnFileEntity(entity("Internal_entity_type_asmnode", "4"), 1);

    AsmStructNXPasses::ScanForJTMirrorParts(g_MasterAsmStruct);

    // The mirrored instance now places a mirrored copy without a mirror.
    AsmNode* copy = mirroredLink->GetChild();
    ASSERT_NE(copy, shape);
    EXPECT_EQ(copy->GetExternalName(), "shape_TZR_MIRRORED.jt");
    EXPECT_EQ(copy->GetProductIdentifier(), "shape_TZR_MIRRORED");
    EXPECT_NEAR(mirroredLink->GetDeterminant(), 1.0, 1e-9);
    ASSERT_NE(copy->GetQlnFileEntity(), nullptr);
    EXPECT_EQ(mirroredLink->GetQlnEntityAttr("Right-r"), copy->GetQlnFileEntity()->GetPrefixedId());
    EXPECT_EQ(shape->GetNumFathers(), 1u);
    const std::string mirrored = TempDir::ReadFile(mDir + "/shape_TZR_MIRRORED.jt");
    EXPECT_EQ(mirrored.find("j0Ixx"), std::string::npos) << mirrored;
    EXPECT_NE(mirrored.find("attr Material|String|0|-|steel\nmirror "), std::string::npos) << mirrored;
    EXPECT_EQ(OrvJtCloneMgr::GetInstance().GetWorkaroundMethod(), ORV_JT_CLONE_WORKAROUND_METHOD_SIMPLE_RENAME);

    // A JT with mirrored instances only leaves the structure, is not written
    // and goes at the end; it had no file, so nothing was mirrored for it.
    EXPECT_EQ(allLink->GetChild()->GetExternalName(), "all_TZR_MIRRORED.jt");
    EXPECT_FALSE(OrvFileTools::FileExists(mDir + "/all_TZR_MIRRORED.jt"));
    EXPECT_EQ(all->GetNumFathers(), 0u);
    EXPECT_EQ(all->GetQlnFileEntity()->GetOutputActivation(), ORV_QLN_OUTPUT_NEVER);
    EXPECT_EQ(DeleteCandidates(), std::vector<std::string>{mDir + "/all.jt"});
    for (int i = 0; i < g_MasterAsmStruct.GetNumNodes(); ++i)
        EXPECT_NE(g_MasterAsmStruct.GetNode(i), all);

    // A JT file outside the working directory gets no mirrored copy beside it.
    EXPECT_EQ(farLink->GetChild()->GetExternalName(), "far_TZR_MIRRORED.jt");
    EXPECT_FALSE(OrvFileTools::FileExists(elsewhere / "far_TZR_MIRRORED.jt"));
    EXPECT_EQ(Count("@@ WARNING!: Refused to mirror >" + outside + "<, it lies outside the working directory"), 1)
        << FileLog();
    EXPECT_EQ(Count("@@ WARNING!"), 1) << FileLog();
}

TEST_F(AsmStructNXPassesTest, StandaloneDrawingsGetTheirMetaDataAndNewNames)
{
    TestRunState::SetWorkingDir(mDir);
    TestRunState::SetDirections(true, false);
    EXPECT_EQ(AsmStructNXPasses::HandleStandaloneDrawings(g_MasterAsmStruct), 0); // empty
    WritePart("d1.prt", {}, true);
    AsmNode* d1 = Add<AsmLeafNXDrw>("d1.prt", false);
    d1->SetExternalNameNew("n1.prt", 0);
    Add<AsmLeafNXDrw>("d2.prt", false);
    AsmNode* d3 = Add<AsmLeafNXDrw>("d3.prt", false);
    std::ofstream(mDir + "/d3.prt") << "no part file\n";
    d3->SetExternalNameNew("n3.prt", 0);

    EXPECT_TRUE(g_MasterAsmStruct.HoldsOnlyDrawings());
    EXPECT_EQ(AsmStructNXPasses::HandleStandaloneDrawings(g_MasterAsmStruct), 1);
    EXPECT_TRUE(Logged("The synch structure contains *only* drawings (# = 3)"));
    EXPECT_TRUE(Logged("d2.prt does not exist, nothing to do"));
    // The drawing that does not open is reported and still takes its new name.
    EXPECT_EQ(Count("@@ WARNING!: Cannot open standalone drawing " + mDir + "/d3.prt"), 1) << FileLog();
    EXPECT_EQ(Recorded(QUOR_STATS_FILEEXISTS), (std::vector<std::string>{"d1.prt", "d3.prt"}));
    EXPECT_EQ(OrvFileTools::FileExists(mDir + "/n1.prt"), 1);
    EXPECT_EQ(OrvFileTools::FileExists(mDir + "/n3.prt"), 1);
    EXPECT_EQ(OrvFileTools::FileExists(mDir + "/d1.prt"), 0);

    // With the switch nothing is done; a part among them, or the reverse
    // direction, is no drawings-only structure.
    ClearLogs();
    SetTestSwitch("NoStandaloneDWGHandling");
    EXPECT_EQ(AsmStructNXPasses::HandleStandaloneDrawings(g_MasterAsmStruct), 1);
    EXPECT_FALSE(Logged("The synch structure contains"));
    TestRunState::SetDirections(false, true);
    EXPECT_EQ(AsmStructNXPasses::HandleStandaloneDrawings(g_MasterAsmStruct), 0);
    TestRunState::SetDirections(true, false);
    Add<AsmLeafNXPart>("p.prt");
    EXPECT_FALSE(g_MasterAsmStruct.HoldsOnlyDrawings());
    EXPECT_EQ(AsmStructNXPasses::HandleStandaloneDrawings(g_MasterAsmStruct), 0);
    TestRunState::SetDirections(false, false);
}

// Standalone drawings take their new names the way renamed parts do: names
// that swap or chain keep each drawing's content under its new name, a
// replaced file keeps its mode and a new one takes that of the file it was.
TEST_F(AsmStructNXPassesTest, StandaloneDrawingsThatSwapOrChainTheirNamesKeepEveryDrawing)
{
    struct Case
    {
        const char* label;
        std::vector<std::pair<std::string, std::string>> renames; // old name, new name
        // What each name holds afterwards (the old name's tag), and its mode.
        std::vector<std::tuple<std::string, std::string, unsigned>> holds;
        std::vector<std::string> gone;
    };
    const Case cases[] = {
        {"swap", {{"d1.prt", "d2.prt"}, {"d2.prt", "d1.prt"}}, {{"d1.prt", "D2", 0600}, {"d2.prt", "D1", 0644}}, {}},
        {"chain",
         {{"d1.prt", "d2.prt"}, {"d2.prt", "d3.prt"}},
         {{"d2.prt", "D1", 0644}, {"d3.prt", "D2", 0644}},
         {"d1.prt"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        TearDown();
        SetUp();
        TestRunState::SetWorkingDir(mDir);
        TestRunState::SetDirections(true, false);
        unsigned mode = 0600;
        for (const auto& [name, newName] : c.renames)
        {
            const std::string tag = name == "d1.prt" ? "D1" : "D2";
            WritePart(name, {}, true);
            std::ofstream(mDir + "/" + name, std::ios::app) << "attr TAG|String|0|-|" << tag << "\n";
            ::chmod((mDir + "/" + name).c_str(), mode);
            mode = 0644;
            AsmNode* node = Add<AsmLeafNXDrw>(name, false);
            node->SetExternalNameNew(newName, 0);
        }
        EXPECT_EQ(AsmStructNXPasses::HandleStandaloneDrawings(g_MasterAsmStruct), 1);
        for (const auto& [name, tag, expectedMode] : c.holds)
        {
            std::ifstream in(mDir + "/" + name);
            const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            EXPECT_NE(content.find("attr TAG|String|0|-|" + tag + "\n"), std::string::npos) << name << content;
            struct stat st;
            ASSERT_EQ(::stat((mDir + "/" + name).c_str(), &st), 0) << name;
            EXPECT_EQ(st.st_mode & 0777, expectedMode) << name;
        }
        for (const std::string& name : c.gone)
            EXPECT_FALSE(OrvFileTools::FileExists(mDir + "/" + name)) << name;
        EXPECT_EQ(Count("Renaming >"), static_cast<int>(c.renames.size())) << FileLog();
        EXPECT_EQ(Count("@@ WARNING!"), 0) << FileLog();
        TestRunState::SetDirections(false, false);
    }
}

// Found out before the first save, and every drawing stays as it was: a new
// name that is a file the renames leave alone (210), a drawing this user may
// not write (240).
TEST_F(AsmStructNXPassesTest, StandaloneDrawingsThatCannotAllGoInAreRefusedBeforeTheFirstSave)
{
    struct Case
    {
        const char* label;
        const char* newName;
        unsigned secondMode;
        int code;
        const char* text;
    };
    const Case cases[] = {
        {"over an unrelated file", "other.prt", 0644, 210, "the file >"},
        {"a drawing that cannot be written", "n1.prt", 0444, 240, "Failed to save >"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        TearDown();
        SetUp();
        TestRunState::SetWorkingDir(mDir);
        TestRunState::SetDirections(true, false);
        const std::string first = WritePart("d1.prt", {}, true);
        const std::string second = WritePart("d2.prt", {}, true);
        ::chmod(second.c_str(), c.secondMode);
        std::ofstream(mDir + "/other.prt") << "a file of the user's\n";
        Add<AsmLeafNXDrw>("d1.prt", false)->SetExternalNameNew(c.newName, 0);
        Add<AsmLeafNXDrw>("d2.prt", false);
        const auto read = [](const std::string& path)
        {
            std::ifstream in(path);
            return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        };
        const std::string before = read(first);
        EXPECT_ABORT(AsmStructNXPasses::HandleStandaloneDrawings(g_MasterAsmStruct), c.text);
        EXPECT_EQ(OrvQuorel::GetErrorCode(), c.code);
        EXPECT_EQ(read(first), before);
        EXPECT_EQ(read(mDir + "/other.prt"), "a file of the user's\n");
        EXPECT_FALSE(OrvFileTools::FileExists(mDir + "/n1.prt"));
        EXPECT_EQ(Count("Finished saving the document"), 0) << FileLog();
        ::chmod(second.c_str(), 0644);
        TestRunState::SetDirections(false, false);
    }
}

} // namespace
