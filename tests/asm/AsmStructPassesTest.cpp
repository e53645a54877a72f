// The passes that prepare an imported structure: ambiguities, drawings,
// instances, standalone and leaf nodes.

#include <string>
#include <vector>

#include "tests/common/RunStateHooks.h"
#include "qln/OrvQLNRunModes.h"
#include "AsmTestSupport.h"
#include "asm/AsmConnector.h"
#include "asm/AsmLeafNXDrw.h"
#include "asm/AsmLeafNXPart.h"
#include "asm/AsmLeafV4.h"
#include "asm/AsmNodeNXProd.h"
#include "base/system/OrvFileTools.h"
#include "qln/OrvQLNEntity.h"
#include "tests/common/TempDir.h"
#include "tests/support/OrvAsmTestState.h"

namespace
{

// Each test builds a small structure by hand, runs one or more preparation passes of
// g_MasterAsmStruct and checks links, names and log text afterwards. Add, Component and Link build
// the input, while Children, FatherNamesAndCounts and Logged make the result comparable. The
// passes depend on global state: the custom mode, the QLN mode, the two direction flags and the
// options. Several tests call SetUp again halfway to go on with an empty structure, after which
// node pointers from the first half must not be used.
class AsmStructPassesTest : public AsmTest
{
protected:
    void SetUp() override
    {
        AsmTest::SetUp();
        TestRunState::SetCustMode(1);
        OrvQLNRunModes::SetQlnMode(ORV_QLN_MODE_IMPORT_PATCH); // components allowed
    }
    void TearDown() override
    {
        // The direction flags are global and set by single tests, so they are cleared here to keep
        // them from leaking into the next one.
        TestRunState::SetDirections(false, false);
        AsmTest::TearDown();
    }

    // Creates a node without writing a file; tests that need one on disk pass a TempDir path. The
    // product identifier is the name without its extension: "bolt.prt" gives "bolt", while "c1"
    // has no extension and stays whole.
    template <typename Node = AsmNodeNXProd> AsmNode* Add(const std::string& name, const std::string& dir = "/w")
    {
        AsmNode* node = new Node(dir + "/" + name);
        node->SetMetaDataEncoding(1);
        node->SetProductIdentifier(OrvFileTools::GetExtension(name).empty() ? name : name.substr(0, name.rfind('.')));
        g_MasterAsmStruct.AppendNode(node);
        return node;
    }
    // The part number replaces the identifier that Add derived from the name, so two nodes such as
    // c1 and c2 can share the number C and become ambiguous.
    AsmNode* Component(const std::string& name, const std::string& partNumber)
    {
        AsmNode* node = Add(name);
        node->SetProductIdentifier(partNumber);
        node->SetIsComponent(1);
        return node;
    }
    // Links with an identity rotation and a shift along x, so x = 0 is an identity placement and a
    // different x is enough to make two links differ. The default count -1 is also what
    // ProcessInstanceCounters leaves behind when it clears a count.
    static AsmLink* Link(AsmNode* father, AsmNode* child, int relCount = -1, double x = 0.0)
    {
        double rotation[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        double translation[3] = {x, 0, 0};
        AsmLink* link = new AsmLink(father, child, rotation, translation, 1.0, 1);
        link->SetRelCount(relCount);
        return link;
    }
    // Gives the child links in order as "name#count", for example "A.prt#2", so one comparison
    // covers order, target and relation count.
    static std::vector<std::string> Children(AsmNode* node)
    {
        std::vector<std::string> names;
        for (uint64_t i = 0; i < node->GetNumChildren(); ++i)
        {
            AsmLink* link = node->GetChildLink(i);
            names.push_back(link->GetChild()->GetExternalName() + "#" + std::to_string(link->GetRelCount()));
        }
        return names;
    }
    // The instance names and relation counts of a node's father links, in order.
    static void FatherNamesAndCounts(AsmNode* node, std::vector<std::string>& names, std::vector<int>& counts)
    {
        // Appends to both vectors without clearing them, so the caller passes empty ones; equal
        // positions belong to the same link.
        for (uint64_t i = 0; i < node->GetNumFathers(); ++i)
        {
            names.push_back(node->GetFatherLink(i)->GetInstanceName());
            counts.push_back(node->GetFatherLink(i)->GetRelCount());
        }
    }
    bool Logged(const std::string& text) const { return Log().find(text) != std::string::npos; }
};

// c1 and c2 share the number C and hold bolt.prt at the same place, so c2 is merged into c1. c3
// has the same number but a different placement, which cannot be merged.
TEST_F(AsmStructPassesTest, EqualComponentsMergeAndDifferentOnesStopWith301)
{
    TestRunState::SetDirections(false, true);
    AsmNode* root = Add("root.prt");
    AsmNode* f1 = Add("f1.prt");
    AsmNode* f2 = Add("f2.prt");
    Link(root, f1);
    Link(root, f2);
    AsmNode* c1 = Component("c1", "C");
    AsmNode* c2 = Component("c2", "C");
    AsmNode* bolt = Add<AsmLeafNXPart>("bolt.prt");
    Link(f1, c1);
    AsmLink* kept = Link(f2, c2);
    Link(c1, bolt, 1, 5.0);
    Link(c2, bolt, 1, 5.0);
    c1->SetProductLabel("Bracket");
    // The labels differ by the trailing '#', and the two nodes still have to count as equal.
    c2->SetProductLabel("Bracket#");

    g_MasterAsmStruct.ResolveComponentAmbiguities();
    EXPECT_EQ(c1->GetNumFathers(), 2u);
    EXPECT_EQ(c1->GetFatherLink(1), kept); // the old link, re-routed
    // Six nodes were added and c2 is gone. Its link to bolt.prt went with it, which leaves
    // bolt.prt with the link from c1.
    EXPECT_EQ(g_MasterAsmStruct.GetNumNodes(), 5);
    EXPECT_EQ(bolt->GetNumFathers(), 1u);

    // A placement that differs stops the run, or renames with the option.
    AsmNode* c3 = Component("c3", "C");
    Link(f2, c3);
    // Shifted by 5.1 where the link in c1 has 5.0, so no link of c1 matches it.
    Link(c3, bolt, 1, 5.1);
    EXPECT_ABORT(g_MasterAsmStruct.ResolveComponentAmbiguities(), "Cannot merge SNR-identical component nodes");
    EXPECT_EQ(OrvQuorel::GetErrorCode(), 301);
    EXPECT_TRUE(Logged("has no transformation-matching equivalent in node >")) << Log();
    SetOption("QuorelAllowAmbiguousComps", "Yes");
    // The aborted call left c3 in place, so the same input can run again. With the option c3 gets
    // an identifier of its own and keeps its single father link instead of being merged.
    g_MasterAsmStruct.ResolveComponentAmbiguities();
    EXPECT_EQ(c3->GetProductIdentifier(), "C___AAC___1");
    EXPECT_EQ(c3->GetNumFathers(), 1u);
}

// One component node is used below two fathers, A.prt twice and B.prt once. The split goes by
// father and not by link, so one extra node is enough.
TEST_F(AsmStructPassesTest, ComponentsStoredInTwoFilesAreSplit)
{
    TestRunState::SetDirections(false, true);
    AsmNode* a = Add("A.prt");
    AsmNode* b = Add("B.prt");
    AsmNode* component = Component("c.prt", "C");
    AsmNode* part = Add<AsmLeafNXPart>("p.prt");
    Link(a, component);
    Link(a, component);
    Link(b, component);
    Link(component, part);
    component->SetFilename("c.prt");
    g_MasterAsmStruct.BreakupAmbiguities(0);
    ASSERT_EQ(g_MasterAsmStruct.GetNumNodes(), 5);
    AsmNode* split = g_MasterAsmStruct.GetNode(4);
    // The postfix goes before the extension in the file name but to the end of the id: "c.prt"
    // becomes "c_1001.prt" and "c.prt_1001".
    EXPECT_EQ(split->GetFilename(), "c_1001.prt");
    EXPECT_EQ(split->GetId(), "c.prt_1001");
    EXPECT_EQ(component->GetNumFathers(), 2u); // both links from A
    EXPECT_EQ(split->GetNumFathers(), 1u);
    EXPECT_EQ(split->GetFatherLink(0)->GetFather(), b);
    // The new node links to the same p.prt object instead of a copy, hence its second father.
    EXPECT_EQ(part->GetNumFathers(), 2u); // the children are shared
}

// Covers three kinds of clash: equal model nodes, which are joined below new products; equal file
// names in different directories, which are renamed; and CATPart nodes with the same full path,
// which abort.
TEST_F(AsmStructPassesTest, DuplicatedModelsGetProductsAboveOneSharedCopy)
{
    TestRunState::SetDirections(true, false);
    AsmNode* f1 = Add("F1.prt");
    AsmNode* f2 = Add("F2.prt");
    AsmNode* f3 = Add("F3.prt");
    AsmNode* fathers[] = {f1, f2, f3};
    for (AsmNode* father : fathers)
    {
        // The same path is used for three separate node objects, one per father; these are the
        // duplicates that ResolveAmbiguities has to join.
        AsmNode* model = Add<AsmLeafNXPart>("x.model");
        model->SetFilename("x.model");
        Link(father, model);
    }
    g_MasterAsmStruct.ResolveAmbiguities();
    std::set<AsmNode*> copies;
    for (int i = 0; i < 3; ++i)
    {
        // Stops the test here if the link is missing, since the next line reads child 0.
        ASSERT_EQ(fathers[i]->GetNumChildren(), 1u);
        AsmNode* product = fathers[i]->GetChildLink(0)->GetChild();
        EXPECT_EQ(product->GetExternalName(), "x.CATProduct");
        ASSERT_EQ(product->GetNumChildren(), 1u);
        EXPECT_EQ(product->GetChildLink(0)->GetInstanceName(), "x.1");
        // A set keeps a pointer once, so size 1 after three inserts means that the three products
        // share one model node.
        copies.insert(product->GetChildLink(0)->GetChild());
    }
    EXPECT_EQ(copies.size(), 1u);
    EXPECT_EQ((*copies.begin())->GetNumFathers(), 3u);
    EXPECT_TRUE(Logged("A node with external name x.model exists multiple times ! Taking corrective action."));

    // Equal file names get counted postfixes; CATPart duplicates stop the run.
    SetUp();
    AsmNode* names[3];
    for (AsmNode*& node : names)
    {
        // node is a reference into the array, so &node - names is its index. The directories
        // become /d0, /d1 and /d2: the paths differ and the file names alone collide.
        node = Add<AsmLeafNXPart>("a.CATPart", "/d" + std::to_string(&node - names));
        node->SetFilename("a.CATPart");
    }
    g_MasterAsmStruct.ResolveFilenameAmbiguities();
    // The first node keeps its plain name; the later ones are counted in structure order.
    EXPECT_EQ(names[1]->GetFilename(), "a_1.CATPart");
    EXPECT_EQ(names[2]->GetFilename(), "a_2.CATPart");
    EXPECT_EQ(names[2]->GetId(), "a.CATPart_2");
    // Interleaved names: the first pair is the outer one.
    SetUp();
    AsmNode* mixed[4];
    const char* mixedNames[] = {"a.CATPart", "b.CATPart", "b.CATPart", "a.CATPart"};
    for (int i = 0; i < 4; ++i)
    {
        mixed[i] = Add<AsmLeafNXPart>(mixedNames[i], "/e" + std::to_string(i));
        mixed[i]->SetFilename(mixedNames[i]);
    }
    g_MasterAsmStruct.ResolveFilenameAmbiguities();
    // The counter runs on across names: the a pair (0 and 3) takes 1, then the b pair (1 and 2)
    // takes 2 and does not start again at 1.
    EXPECT_EQ(mixed[3]->GetFilename(), "a_1.CATPart");
    EXPECT_EQ(mixed[2]->GetFilename(), "b_2.CATPart");
    EXPECT_EQ(mixed[1]->GetFilename(), "b.CATPart");
    // Repeats the full path of mixed[0], which the earlier nodes avoided through their own
    // directories.
    Add<AsmLeafNXPart>("a.CATPart", "/e0");
    EXPECT_ABORT(g_MasterAsmStruct.ResolveExtModelNameAmbiguities(""), "This is not supported for CATPart nodes.");
}

// Switches one drawing between two layouts: drawing above its model with argument 1, drawing below
// its model with argument 0. The structure remembers the current layout, so a repeated request
// returns 0 and changes nothing.
TEST_F(AsmStructPassesTest, DrawingsMoveBetweenTheTwoLayouts)
{
    TempDir dir;
    dir.Write("M.prt", "m");
    dir.Write("D.prt", "d");
    TestRunState::SetDirections(true, false);
    AsmNode* model = Add("M.prt", dir.Path());
    AsmNode* drawing = Add<AsmLeafNXDrw>("D.prt", dir.Path());
    AsmLink* link = Link(model, drawing);
    // Has to run before the top node is added: at this moment M.prt has no father and is the root,
    // later it is a child of the artificial node.
    g_MasterAsmStruct.MarkOrigRoots();
    // An artificial top node above the model, as the artificial root pass makes it.
    AsmNode* top = Add("ARR00000000.prt", dir.Path());
    top->SetIsArtificial(1);
    Link(top, model, 1)->SetInstanceName("ARR00000000");
    // s_ArtificialRoot is a global pointer; the scan hangs drawings below this node when they move
    // to the top.
    s_ArtificialRoot = top;

    // Turns top > model > drawing into top > drawing > model. The return value 1 matches the one
    // drawing moved.
    EXPECT_EQ(g_MasterAsmStruct.ScanForDrawingNodes(1), 1);
    EXPECT_EQ(g_MasterAsmStruct.GetNXDrawingNodesStatus(), 1);
    ASSERT_EQ(model->GetNumFathers(), 1u);
    EXPECT_EQ(model->GetFatherLink(0)->GetFather(), drawing);
    EXPECT_EQ(drawing->GetFatherLink(0)->GetFather(), s_ArtificialRoot);
    EXPECT_EQ(g_MasterAsmStruct.ScanForDrawingNodes(1), 0);
    EXPECT_TRUE(Logged("Skipping, mNXDrawingNodesStatus == drawingsToTop = 1"));

    EXPECT_EQ(g_MasterAsmStruct.ScanForDrawingNodes(0), 1);
    EXPECT_EQ(drawing->GetFatherLink(0)->GetFather(), model);
    EXPECT_EQ(model->GetFatherLink(0)->GetFather(), s_ArtificialRoot);
    // One child shows that the drawing's former link below the top node was removed and not just
    // joined by a new one to the model.
    EXPECT_EQ(s_ArtificialRoot->GetNumChildren(), 1u);
    (void)link;

    // Shape checks: a second father is dropped, a child keeps the drawing as it is.
    AsmNode* other = Add("O.prt", dir.Path());
    // Gives the drawing a second father beside M.prt. The scan has to reduce it to one before the
    // move, and O.prt is the one that loses its link.
    Link(other, drawing, -1, 2.0);
    ClearLogs();
    EXPECT_EQ(g_MasterAsmStruct.ScanForDrawingNodes(1), 1);
    EXPECT_TRUE(Logged("in the quellin master struct, #fathers = 2 (most likely a 'coupled' file)")) << Log();
    EXPECT_TRUE(Logged("AsmStruct::SingularizeFathers - remove the link to the father >O.prt<"));
    // Goes back to the other layout first; otherwise the status would still be 1 and the next scan
    // with 1 would be skipped without looking at the new drawing.
    g_MasterAsmStruct.ScanForDrawingNodes(0);
    AsmNode* busy = Add<AsmLeafNXDrw>("D.prt", dir.Path());
    Link(model, busy);
    // A drawing with a child of its own does not fit the pattern, so it is reported and stays
    // below the model.
    Link(busy, Add<AsmLeafNXPart>("P.prt", dir.Path()));
    ClearLogs();
    g_MasterAsmStruct.ScanForDrawingNodes(1);
    EXPECT_TRUE(Logged("#children = 1")) << Log();
    EXPECT_EQ(busy->GetFatherLink(0)->GetFather(), model);
}

// The layouts have no room for a drawing's placement: it is dropped, and
// said so, in both directions.
TEST_F(AsmStructPassesTest, DrawingPlacementsThatAreLostAreReported)
{
    TempDir dir;
    dir.Write("M.prt", "m");
    dir.Write("D.prt", "d");
    TestRunState::SetDirections(true, false);
    AsmNode* model = Add("M.prt", dir.Path());
    AsmNode* drawing = Add<AsmLeafNXDrw>("D.prt", dir.Path());
    // The shift of 5.0 is what has to be reported; afterwards the reversed link must be an
    // identity again.
    Link(model, drawing, -1, 5.0);

    EXPECT_EQ(g_MasterAsmStruct.ScanForDrawingNodes(1), 1);
    EXPECT_TRUE(Logged("@@ WARNING!: Drawing >D.prt< is instantiated with non-identity transformation!")) << Log();
    ASSERT_EQ(drawing->GetNumChildren(), 1u);
    EXPECT_EQ(drawing->GetChildLink(0)->GetChild(), model);
    EXPECT_NE(drawing->GetChildLink(0)->IsIdentity(), 0);

    // Back again, from a drawing whose model link was given a placement.
    const double rotation[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const double translation[3] = {7.0, 0, 0};
    // The link is an identity after the first move, so it needs a new shift for the way back to
    // have something to lose.
    drawing->GetChildLink(0)->SetTransformation(rotation, translation, 1.0);
    ClearLogs();
    EXPECT_EQ(g_MasterAsmStruct.ScanForDrawingNodes(0), 1);
    EXPECT_TRUE(Logged("@@ WARNING!: Drawing >D.prt< has a child with non-identity transformation!")) << Log();
    ASSERT_EQ(model->GetNumChildren(), 1u);
    EXPECT_EQ(model->GetChildLink(0)->GetChild(), drawing);
    EXPECT_NE(model->GetChildLink(0)->IsIdentity(), 0);
}

// C.prt ends up with father links F 2, F 2, F 3, G 1, G 2. F repeats a count and is renumbered 1,
// 2, 3, while G is already unique. The later parts check clearing, ordering and the removal of
// identical links.
TEST_F(AsmStructPassesTest, InstanceCountersAndLinkOrderings)
{
    TestRunState::SetDirections(true, false);
    AsmNode* f = Add("F.prt");
    AsmNode* g = Add("G.prt");
    AsmNode* c = Add<AsmLeafNXPart>("C.prt");
    AsmNode* d = Add<AsmLeafNXPart>("D.prt");
    Link(f, c, 2);
    Link(f, d, 5);
    Link(f, c, 2);
    Link(f, c, 3);
    Link(g, c, 1);
    Link(g, c, 2);
    g_MasterAsmStruct.ProcessInstanceCounters(1, 1);
    std::vector<std::string> names;
    std::vector<int> counts;
    FatherNamesAndCounts(c, names, counts);
    EXPECT_EQ(names, (std::vector<std::string>{"1", "2", "3", "1", "2"}));
    EXPECT_EQ(counts, (std::vector<int>{1, 2, 3, 1, 2})); // F was bad, G keeps its counts
    // Only the repeat of F's count 2 is reported; G's counts differ.
    const std::string duplicate = "= >2< between >F.prt< and >C.prt< is duplicated";
    const std::string log = FileLog();
    const size_t first = log.find(duplicate);
    EXPECT_NE(first, std::string::npos) << log;
    // Searching on from first + 1 shows that the line is written once, for the one repeated link.
    EXPECT_EQ(log.find(duplicate, first + 1), std::string::npos) << log;
    EXPECT_FALSE(Logged("between >G.prt<")) << log;

    // Mode -2 only clears counts below 1.
    AsmNode* h = Add("H.prt");
    Link(h, d, 0);
    Link(h, d, 4);
    g_MasterAsmStruct.ProcessInstanceCounters(0, -2);
    // The father links of D.prt are F 5, H 0 and H 4 in this order, so index 1 is the count that
    // gets cleared and index 2 the one that stays.
    EXPECT_EQ(d->GetFatherLink(1)->GetRelCount(), -1);
    EXPECT_EQ(d->GetFatherLink(2)->GetRelCount(), 4);

    // Orderings: counts 3, 1, 2 to one child end 1, 2, 3; groups stand together.
    AsmNode* p = Add("P.prt");
    AsmNode* a = Add<AsmLeafNXPart>("A.prt");
    AsmNode* b = Add<AsmLeafNXPart>("B.prt");
    // The shifts 1, 2 and 3 keep the links to A.prt apart; with AllowDuplLinks at "No" equal
    // placements would be removed as duplicates before the ordering can be checked.
    Link(p, a, 3, 1.0);
    Link(p, b, 1);
    Link(p, a, 1, 2.0);
    Link(p, a, 2, 3.0);
    // Of two links alike within 1e-7 the second goes; 1e-6 apart both stay.
    AsmNode* q = Add("Q.prt");
    Link(q, b, 1);
    // Same child and placement as the link before, with another count: the count does not save a
    // link from being a duplicate. Three links therefore become two.
    Link(q, b, 2);
    Link(q, b, 3, 1e-6);
    SetOption("AllowDuplLinks", "No");
    g_MasterAsmStruct.ScanForQuorelInstances(1);
    EXPECT_EQ(q->GetNumChildren(), 2u);
    EXPECT_TRUE(Logged("Node >Q.prt< has two identical child links >"));

    // Two node objects of one name are one child: the second link and its node go.
    // The node that goes stands before its father; the walk still reaches S.
    AsmNode* twin = Add<AsmLeafNXPart>("T.prt", "/v");
    AsmNode* twin2 = Add<AsmLeafNXPart>("T.prt", "/u");
    AsmNode* r = Add("R.prt");
    AsmNode* s = Add("S.prt");
    AsmNode* u = Add<AsmLeafNXPart>("U.prt");
    Link(r, twin, 1);
    Link(r, twin2, 2);
    Link(s, u, 1);
    // S.prt stands behind the node that is removed, and its own duplicate pair shows whether the
    // walk got that far: one link left means it did.
    Link(s, u, 2);
    g_MasterAsmStruct.ScanForQuorelInstances(1);
    EXPECT_EQ(Children(r), (std::vector<std::string>{"T.prt#1"}));
    EXPECT_EQ(r->GetChildLink(0)->GetChild(), twin);
    for (int i = 0; i < g_MasterAsmStruct.GetNumNodes(); ++i)
        EXPECT_NE(g_MasterAsmStruct.GetNode(i), twin2);
    EXPECT_EQ(s->GetNumChildren(), 1u);
    EXPECT_TRUE(Logged("Node >R.prt< has two identical child links >"));
    // The counts of A are unique and stay; four links in two groups rotate
    // the group order by 4 mod 2 = 0 after A 3 went to the end.
    EXPECT_EQ(Children(p), (std::vector<std::string>{"B.prt#1", "A.prt#1", "A.prt#2", "A.prt#3"}));
}

TEST_F(AsmStructPassesTest, InstanceCountersFollowEachFatherAcrossInterleavedLinks)
{
    TestRunState::SetDirections(true, false);
    AsmNode* f = Add("F.prt");
    AsmNode* g = Add("G.prt");
    AsmNode* c = Add<AsmLeafNXPart>("C.prt");
    // Three links from F with the count 1, one from G between them.
    Link(f, c, 1);
    Link(g, c, 1);
    Link(f, c, 1);
    Link(f, c, 1);
    // The father links in order are F 1, G 1, F 1, F 1. The numbering is kept per father, so the
    // link from G in between neither takes a number from F's 1, 2, 3 nor changes its own.
    g_MasterAsmStruct.ProcessInstanceCounters(1, 1);
    std::vector<std::string> names;
    std::vector<int> counts;
    FatherNamesAndCounts(c, names, counts);
    EXPECT_EQ(names, (std::vector<std::string>{"1", "1", "2", "3"}));
    EXPECT_EQ(counts, (std::vector<int>{1, 1, 2, 3}));
    // Each repeat of F's count writes its own line, the same text twice.
    const std::string duplicate = "= >1< between >F.prt< and >C.prt< is duplicated";
    const std::string log = FileLog();
    const size_t first = log.find(duplicate);
    ASSERT_NE(first, std::string::npos) << log;
    const size_t second = log.find(duplicate, first + 1);
    ASSERT_NE(second, std::string::npos) << log;
    EXPECT_EQ(log.find(duplicate, second + 1), std::string::npos) << log;
    // G has a single link with count 1, which equals F's counts but is no duplicate, since counts
    // are compared within one father.
    EXPECT_FALSE(Logged("between >G.prt<")) << log;
}

TEST_F(AsmStructPassesTest, GroupsOfLinksRotateByTheLinkCount)
{
    TestRunState::SetDirections(true, false);
    AsmNode* p = Add("P.prt");
    AsmNode* a = Add<AsmLeafNXPart>("A.prt");
    AsmNode* b = Add<AsmLeafNXPart>("B.prt");
    Link(p, a, 1);
    Link(p, b, 1);
    // Both links to A.prt have the same placement. They stay because this test does not set
    // AllowDuplLinks to "No", unlike the one before that removes such pairs.
    Link(p, a, 2);
    g_MasterAsmStruct.ScanForQuorelInstances(1);
    // Three links, two groups: the group order A, B rotated by one.
    EXPECT_EQ(Children(p), (std::vector<std::string>{"B.prt#1", "A.prt#1", "A.prt#2"}));
    // The reverse direction runs the duplicate scan only.
    TestRunState::SetDirections(false, true);
    // With the directions reversed no regrouping takes place, so the new link stays where it was
    // appended, at the end.
    Link(p, a, 9);
    g_MasterAsmStruct.ScanForQuorelInstances(1);
    EXPECT_EQ(Children(p).back(), "A.prt#9");
}

// Follows nodes without links. D.prt has a connector to T.prt and is removed with its association
// logged; P.prt has none and is hung below the root. The later parts cover the root checks and the
// removal of empty components.
TEST_F(AsmStructPassesTest, StandaloneNodesAndLeafComponents)
{
    AsmNode* root = Add("R.prt");
    AsmNode* drawingEnd = Add("D.prt");
    AsmNode* orphan = Add("P.prt");
    AsmNode* target = Add("T.prt");
    Link(root, target);
    g_MasterAsmStruct.AddConnector(new AsmConnector(drawingEnd, target));
    g_MasterAsmStruct.HandleStandaloneNodes();
    EXPECT_EQ(g_MasterAsmStruct.FindNodeById("D.prt"), nullptr);
    EXPECT_TRUE(Logged("@@ INFO    : Found standalone node D.prt, association :"));
    EXPECT_TRUE(Logged("@@       To   : T.prt"));
    EXPECT_EQ(orphan->GetFatherLink(0)->GetFather(), root);
    // The connector ended at the removed D.prt, so it has to go as well.
    EXPECT_EQ(g_MasterAsmStruct.GetNumConnectors(), 0);

    // A second root ends the run with 261; no root at all with 260 rather
    // than links below a null father.
    AsmNode* second = Add("S.prt");
    // The child makes S.prt a root product; without one it would be a standalone node like P.prt
    // and be placed below R.prt.
    Link(second, Add("S1.prt"));
    EXPECT_ABORT(g_MasterAsmStruct.HandleStandaloneNodes(), "Found more than one root product node");
    EXPECT_EQ(OrvQuorel::GetErrorCode(), 261);
    // Clears the structure, since R.prt and S.prt would still count as roots in the next case.
    SetUp();
    AsmNode* x = Add("X.prt");
    AsmNode* y = Add("Y.prt");
    Link(x, y);
    // Closes a loop so that both products have a father and neither can serve as root.
    Link(y, x);
    Add<AsmLeafNXPart>("Z.CATDrawing"); // a drawing is no root
    EXPECT_ABORT(g_MasterAsmStruct.HandleStandaloneNodes(), "does not have a root node");
    EXPECT_EQ(OrvQuorel::GetErrorCode(), 260);

    SetUp();
    TestRunState::SetDirections(false, true);
    AsmNode* top = Add("top.prt");
    AsmNode* c = Component("c", "C");
    AsmNode* leaf = Component("l", "L");
    Link(top, c);
    Link(c, leaf);
    // The pass has to work upwards: L is empty at the start, and C becomes empty once L is gone.
    // top.prt is no component, so it remains although it has no children left.
    g_MasterAsmStruct.OmitLeafComponents();
    EXPECT_EQ(top->GetNumChildren(), 0u);
    EXPECT_TRUE(Logged("Removing component node >L< without children"));
    EXPECT_TRUE(Logged("Removing component node >C< without children"));
}

// A Quellin export hands the text of a product's title-block file to the
// product after node preparation: the file's node has to last until then, and
// no longer.
TEST_F(AsmStructPassesTest, TitleBlockFilesOfAQuellinExportLastUntilTheirTextIsTaken)
{
    OrvQLNEntity titleBlock("J0tbpar", ORV_QLN_SOURCE_INTERNAL);
    titleBlock.SetType("j0TBPar");
    AsmNode* top = Add("A100.prt");
    AsmNode* file = Add<AsmLeafNXPart>("A100.xml");
    // This entity of type j0TBPar marks A100.xml as a title-block file. notes.xml gets none and is
    // treated as an unsupported child.
    file->SetQlnFileEntity(&titleBlock, 1);
    AsmNode* other = Add<AsmLeafNXPart>("notes.xml");
    Link(top, file);
    Link(top, other);

    SetOption("QuorelQlnExport", "Yes");
    // The 1 counts notes.xml; A100.xml is kept back for RemoveTitleBlockFileNodes, which must
    // therefore run after this pass.
    EXPECT_EQ(g_MasterAsmStruct.RemoveUnsupportedChildren(top), 1);
    EXPECT_EQ(Children(top), std::vector<std::string>{"A100.xml#-1"});
    EXPECT_EQ(g_MasterAsmStruct.RemoveTitleBlockFileNodes(), 1);
    EXPECT_EQ(top->GetNumChildren(), 0u);

    // Outside a Quellin export nothing takes the text: the file goes at once.
    SetUp();
    SetOption("QuorelQlnExport", "No");
    AsmNode* again = Add("A100.prt");
    AsmNode* dropped = Add<AsmLeafNXPart>("A100.xml");
    dropped->SetQlnFileEntity(&titleBlock, 1);
    Link(again, dropped);
    // The same kind of node is now removed in the first pass, with the option at "No" as the one
    // relevant difference.
    EXPECT_EQ(g_MasterAsmStruct.RemoveUnsupportedChildren(again), 1);
}

// Three separate topics: turning part files into products, the switch of the rename method, and
// the size limit of the structure dump.
TEST_F(AsmStructPassesTest, MorphingRenameMethodAndDumpGate)
{
    TestRunState::SetCustMode(7);
    // Two extensions joined by '+'. The lower-case "catpart" still matches a.CATPart, and the
    // morphed node is renamed after its part number: P1 gives "P1.CATProduct".
    SetOption("QuorelMorphToProduct", "catpart+model");
    SetOption("QuorelIgnoreRep3D", "cgr");
    AsmNode* top = Add("top.prt");
    AsmNode* morphed = Add<AsmLeafNXPart>("a.CATPart");
    morphed->SetProductIdentifier("P1");
    AsmNode* ignored = Add<AsmLeafNXPart>("b.cgr");
    AsmNode* marked = Add<AsmLeafNXPart>("c.model");
    // "model" is in the morph list, but with this marker c.model is removed instead. Together with
    // b.cgr that makes the 2 returned below.
    marked->SetMarker("<3DPart>", "");
    Link(top, morphed);
    Link(top, ignored);
    Link(top, marked);
    EXPECT_EQ(g_MasterAsmStruct.RemoveUnsupportedChildren(top), 2);
    EXPECT_EQ(morphed->GetExternalName(), "P1.CATProduct");
    EXPECT_EQ(top->GetNumChildren(), 1u);

    // The rename method: a default "Smart" becomes "UF_Clone" after the name check.
    TestRunState::SetCustMode(1);
    // \xFC is a single byte outside ASCII; the escape ends there because 'l' is no hex digit. Such
    // a name sets off the warning but does not stop the change of method.
    morphed->SetExternalNameNew("M\xFCller.prt", 0);
    g_MasterAsmStruct.SelectRenameMethod();
    EXPECT_TRUE(Logged("in the target name, which make trouble in UF_Clone() : >M\xFCller.prt<"));
    EXPECT_EQ(mOptions.GetOption("QuorelRenameMethod")->GetValue(), "UF_Clone");

    // The dump gate: 500 occurrences are dumped, 501 are not unless forced.
    SetUp();
    SetOption("QuorelVerbosity", "Info");
    AsmNode* big = Add("big.prt");
    AsmNode* bolt = Add<AsmLeafNXPart>("bolt.prt");
    // The limit counts occurrences and not nodes: 500 links to one bolt give 500 with two nodes in
    // the structure.
    for (int i = 0; i < 500; ++i)
        Link(big, bolt);
    ClearLogs();
    g_MasterAsmStruct.Dump(1);
    EXPECT_TRUE(Logged("Assembly has [500] occurrences (in root ctxt)"));
    EXPECT_TRUE(Logged(" AsmStruct Root [1] = big"));
    Link(big, bolt);
    ClearLogs();
    g_MasterAsmStruct.Dump(1);
    EXPECT_TRUE(Logged("This is fairly big, omit the asm structure dump"));
    EXPECT_FALSE(Logged(" AsmStruct Root [1]"));
    // With both switches set NeverDumpAsm wins, and not even the line about the omitted dump is
    // written.
    SetTestSwitch("EnforceDumpAsm NeverDumpAsm");
    ClearLogs();
    g_MasterAsmStruct.Dump(1);
    EXPECT_EQ(FileLog(), "");
}

TEST_F(AsmStructPassesTest, DummyTbsvNodesSendtoAndComponentFathers)
{
    const std::string marker = "ASM-NODE-IS-INVALID-DUMMY-TBSV";
    AsmNode* one = Add("t1.prt");
    one->SetMarker(marker, "");
    g_MasterAsmStruct.RemoveDummyTbsvNodes();
    // A single marked node is left alone; once a second one is added both go, so the pass looks at
    // the number of marked nodes before it removes them.
    EXPECT_EQ(g_MasterAsmStruct.GetNumNodes(), 1);
    Add("t2.prt")->SetMarker(marker, "");
    g_MasterAsmStruct.RemoveDummyTbsvNodes();
    EXPECT_EQ(g_MasterAsmStruct.GetNumNodes(), 0);
    EXPECT_TRUE(Logged("Asm contains 2 nodes referring 'dummy' TBSV xml files"));

    // Send-to pairs of every node; a real rename needs the old file.
    TempDir dir;
    // The same directory serves as working directory and as the place of d1.prt, so writing the
    // file below is enough to make the rename a real one.
    TestRunState::SetWorkingDir(dir.Path());
    TestRunState::SetDirections(true, false);
    AsmNode* d1 = Add<AsmLeafNXDrw>("d1.prt", dir.Path());
    d1->SetExternalNameNew("n1.prt", 0);
    Add<AsmLeafNXDrw>("d2.prt", dir.Path());
    Add<AsmLeafNXPart>("p.prt");
    SetOption("QuorelActivateSendTo", "Yes");
    g_MasterAsmStruct.AddSendToMappings();
    EXPECT_EQ(AsmStructUtils::GetNewSendtoName("d1.prt"), "n1.prt");
    EXPECT_EQ(AsmStructUtils::IsSendToRequired(), 0); // no d1.prt yet
    dir.Write("d1.prt", "again");
    // The mappings have to be added again after the file was written; the first round found no
    // d1.prt and left the answer at 0.
    g_MasterAsmStruct.AddSendToMappings();
    EXPECT_EQ(AsmStructUtils::IsSendToRequired(), 1);
    // The send-to names live in the global services, so they are dropped before the next part of
    // the test.
    OrvAsmTestState::ResetStructServices();
    TestRunState::SetWorkingDir("");

    // The physical father of a component is its nearest non-component ancestor.
    SetUp();
    TestRunState::SetDirections(false, true);
    AsmNode* product = Add("P.prt");
    AsmNode* b = Component("B", "B");
    AsmNode* c = Component("C", "C");
    Link(product, b);
    Link(b, c);
    std::string file, name, path, newName, newPath;
    int depth = 0;
    c->GetPhysicalFatherNames(file, name, path, newName, newPath, depth);
    EXPECT_EQ(name, "P.prt");
    // Two steps lead from C over the component B to P.prt, hence depth 2.
    EXPECT_EQ(depth, 2);
    EXPECT_ABORT(product->GetPhysicalFatherNames(file, name, path, newName, newPath, depth),
                 "Root node cannot be a component");
    // Gives B a second father beside P.prt. The physical father is no longer unique, so the call
    // aborts instead of choosing one.
    Link(Add("Q.prt"), b);
    EXPECT_ABORT(b->GetPhysicalFatherNames(file, name, path, newName, newPath, depth),
                 "Cannot handle component nodes with different father nodes");
    EXPECT_EQ(OrvQuorel::GetErrorCode(), 301);
}

} // namespace
