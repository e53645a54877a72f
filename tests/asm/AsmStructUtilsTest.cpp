// Node kinds, child-name queries and their caches, occurrence counts, file
// lists, the send-to registry, child comparison and the removal utilities.

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "qln/OrvQLNRunModes.h"
#include "asm/AsmLeafNXJT.h"
#include "asm/AsmLeafNXPart.h"
#include "asm/AsmLeafV4.h"
#include "asm/AsmLeafV5.h"
#include "asm/AsmNodeNXProd.h"
#include "tests/asm/AsmTestSupport.h"
#include "tests/common/TempDir.h"

namespace
{

// The mode is set after the base set-up and holds when each test body starts. A test that needs
// another mode, such as the one for send-to mappings, switches in its own body.
class AsmStructUtilsTest : public AsmTest
{
protected:
    void SetUp() override
    {
        AsmTest::SetUp();
        // Marking a node as component is allowed in the QLN patch mode.
        OrvQLNRunModes::SetQlnMode(ORV_QLN_MODE_IMPORT_PATCH);
    }
};

// A child that is a component counts as a match when the third argument of HasChildWithName is 1
// and is passed over when it is 0.
TEST_F(AsmStructUtilsTest, DirectChildrenAndComponents)
{
    AsmNodeNXProd product("/w/p.prt");
    AsmLeafNXPart component("/w/A.prt");
    component.SetIsComponent(1);
    new AsmLink(&product, &component, 1);

    // The flags are part of the key: each answer fits its own flags, in any order.
    EXPECT_EQ(AsmStructUtils::HasChildWithName(product, "A.prt", 0, 0, 0), 0);
    EXPECT_EQ(AsmStructUtils::HasChildWithName(product, "A.prt", 1, 0, 0), 1);
    // A cache keyed by node and name alone would return the 1 stored by the query before.
    EXPECT_EQ(AsmStructUtils::HasChildWithName(product, "A.prt", 0, 0, 0), 0);
    EXPECT_EQ(AsmStructUtils::HasChildWithName(product, "a.prt", 1, 0, 0), 0); // case counts
}

// The fourth argument of HasChildWithName makes the search recursive, the fifth stops it at
// classified nodes. Most changes below happen at middle or deeper while the question goes to top,
// so a kept answer has to be dropped for nodes further up as well.
TEST_F(AsmStructUtilsTest, CachedAnswersFollowEveryChange)
{
    AsmNodeNXProd top("/w/top.prt");
    AsmNodeNXProd middle("/w/mid.prt");
    AsmLeafNXPart deep("/w/deep.prt");
    new AsmLink(&top, &middle, 1);
    AsmLink* lower = new AsmLink(&middle, &deep, 1);
    middle.SetClassification(CLASSIF_BY_SIZE);

    EXPECT_EQ(AsmStructUtils::HasChildWithName(top, "deep.prt", 0, 0, 0), 0); // not recursive
    EXPECT_EQ(AsmStructUtils::HasChildWithName(top, "deep.prt", 0, 1, 1), 0); // stops at the classified middle
    EXPECT_EQ(AsmStructUtils::HasChildWithName(top, "deep.prt", 0, 1, 0), 1);
    // The 0 kept for these same arguments must not survive the change of classification.
    middle.SetClassification(CLASSIF_NOT_DEFINED);
    EXPECT_EQ(AsmStructUtils::HasChildWithName(top, "deep.prt", 0, 1, 1), 1);

    // Taking a link out, renaming and marking a component each change the answer.
    middle.RemoveChildLink(lower, 1);
    // A link is known at both ends, so it has to be taken out of the child's father list too, not
    // just out of the child list of middle.
    deep.RemoveFatherLink(lower, 0);
    EXPECT_EQ(AsmStructUtils::HasChildWithName(top, "deep.prt", 0, 1, 0), 0);
    EXPECT_EQ(AsmStructUtils::HasChildWithName(top, "mid.prt", 0, 0, 0), 1);
    middle.SetExternalName("renamed.prt", 0);
    EXPECT_EQ(AsmStructUtils::HasChildWithName(top, "mid.prt", 0, 0, 0), 0);
    EXPECT_EQ(AsmStructUtils::HasChildWithName(top, "renamed.prt", 0, 0, 0), 1);
    middle.SetIsComponent(1);
    EXPECT_EQ(AsmStructUtils::HasChildWithName(top, "renamed.prt", 0, 0, 0), 0);

    // A new link is seen at once.
    AsmLeafNXPart other("/w/other.prt");
    // Asking first puts a negative answer into the cache, so the 1 after the new link shows that
    // it was replaced. By now middle is a component: flag 0 hides it as a match, but the search
    // still passes through it to its children.
    EXPECT_EQ(AsmStructUtils::HasChildWithName(top, "other.prt", 0, 1, 0), 0);
    new AsmLink(&middle, &other, 1);
    EXPECT_EQ(AsmStructUtils::HasChildWithName(top, "other.prt", 0, 1, 0), 1);
}

// The nodes a and b are each other's child, so a recursive search for a missing name has to notice
// nodes it already visited or it would not return.
TEST_F(AsmStructUtilsTest, CycleEndsTheSearchAndCacheHitsAreTraced)
{
    AsmNodeNXProd a("/w/a.prt");
    AsmNodeNXProd b("/w/b.prt");
    new AsmLink(&a, &b, 1);
    new AsmLink(&b, &a, 1);
    EXPECT_EQ(AsmStructUtils::HasChildWithName(a, "none.prt", 1, 1, 0), 0);

    // The trace is written with this switch on. The identical question above has filled the cache,
    // which is why the answer is reported as coming from there.
    SetTestSwitch("HasChildWithName");
    ClearLogs();
    EXPECT_EQ(AsmStructUtils::HasChildWithName(a, "none.prt", 1, 1, 0), 0);
    EXPECT_NE(Log().find("a.prt has a child none.prt ? : 0 (via cache II)"), std::string::npos) << Log();
}

TEST_F(AsmStructUtilsTest, NodeKindsOfEveryNodeClass)
{
    AsmNodeNXProd product("/w/a.prt");
    AsmLeafNXPart part("/w/p.prt");
    AsmLeafNXJT jt("/w/j.jt");
    AsmLeafV5 catProduct("/w/A.CATProduct", "");
    catProduct.SetExternalName("A.CATProduct", 0);
    AsmLeafV4 model("/w/m.model", "");
    model.SetExternalName("m.model", 0);
    AsmLeafV5 cgr("/w/c.cgr", "");
    cgr.SetExternalName("c.cgr", 0);
    // Each row lists all kinds that must answer 1; every other tested number must answer 0, so a
    // kind that starts to cover one class too many fails as well.
    struct Case
    {
        AsmNode* node;
        std::vector<int> kinds; // the kinds of 1..43 the node is of (30, 33, 35, 38 left out)
    } cases[] = {
        {&product, {1, 17, 19, 20, 21, 27, 42, 43}}, {&part, {1, 17, 19, 20, 22, 26, 27, 40, 43}},
        {&jt, {1, 17, 19, 24, 26, 40, 43}},          {&catProduct, {1, 2, 3, 6, 7, 8, 41}},
        {&model, {1, 2, 3, 4, 5, 13, 15, 17, 41}},   {&cgr, {1, 2, 3, 4, 6, 16, 17, 41}},
    };
    for (const Case& c : cases)
    {
        for (int kind = 0; kind <= 43; ++kind)
        {
            // These four numbers have no kind and would abort; they are checked on their own after
            // the loop, together with -1 and 44, just outside the range.
            if (kind == 30 || kind == 33 || kind == 35 || kind == 38)
                continue;
            const bool expected = std::find(c.kinds.begin(), c.kinds.end(), kind) != c.kinds.end();
            EXPECT_EQ(AsmStructUtils::NodeIsA(c.node, kind), expected ? 1 : 0)
                << c.node->GetExternalName() << " kind " << kind;
        }
    }
    for (int undefined : {30, 33, 35, 38, -1, 44})
        EXPECT_ABORT(AsmStructUtils::NodeIsA(&part, undefined), "Internal error in AsmStructUtils::NodeIsA");
    // The node-type text of an import decides first; both JT kinds share it.
    part.SetPLMXMLNodeType("ASM-PRT");
    // By its class the part is not of kind 21, as the table above shows. The node-type text
    // overrides that, and likewise makes the JT node answer to kind 25.
    EXPECT_EQ(AsmStructUtils::NodeIsA(&part, 21), 1);
    jt.SetPLMXMLNodeType("JT");
    EXPECT_EQ(AsmStructUtils::NodeIsA(&jt, 25), 1);
    // The overload for a bare file name goes by the extension: .CATPart is enough for kind 10, but
    // .prt does not make a name kind 22, although a part node is.
    EXPECT_EQ(AsmStructUtils::NodeIsA("x.CATPart", 10), 1);
    EXPECT_EQ(AsmStructUtils::NodeIsA("x.prt", 22), 0);
}

TEST_F(AsmStructUtilsTest, CountsOfChildrenOccurrencesAndSortedKinds)
{
    AsmNodeNXProd* product = new AsmNodeNXProd("/w/p.prt");
    AsmLeafNXPart* part = new AsmLeafNXPart("/w/q.prt");
    AsmLeafNXPart* leaf = new AsmLeafNXPart("/w/l.prt");
    g_MasterAsmStruct.AppendNode(product);
    g_MasterAsmStruct.AppendNode(part);
    g_MasterAsmStruct.AppendNode(leaf);
    new AsmLink(product, part, 1);
    // The second link to the same child is intended: links are counted as occurrences, so
    // everything below part is counted twice.
    new AsmLink(product, part, 1);
    for (int i = 0; i < 3; ++i)
        new AsmLink(part, leaf, 1);
    EXPECT_EQ(AsmStructUtils::GetLinkCount(product), 8); // 2 + 2 x 3
    // The product is the one root, so counting over the whole structure gives the same 8.
    EXPECT_EQ(AsmStructUtils::GetLinkCount(&g_MasterAsmStruct), 8);
    // Without recursion both links to the part count, which gives 2, not the one distinct node.
    // With recursion the six occurrences of the leaf are added, and the extension matches in any
    // letter case.
    EXPECT_EQ(AsmStructUtils::HasChildOfType(product, 22, 0), 2);
    EXPECT_EQ(AsmStructUtils::HasChildOfType(product, "PRT", 1), 8);
    EXPECT_EQ(AsmStructUtils::HasOnlyChildrenOfTypes(product, {22}), 1);
    // A node without children passes for any list of kinds, since no child contradicts it.
    EXPECT_EQ(AsmStructUtils::HasOnlyChildrenOfTypes(leaf, {21}), 1);

    // Counts of a deep shared structure stay 64-bit and end on a cycle.
    std::vector<std::unique_ptr<AsmNodeNXProd>> chain;
    // Forty nodes with two links from each to the next: the levels hold 2, 4, 8 up to 2^39
    // occurrences, which add up to 2^40 - 2. Walking them one by one would take far too long, so
    // the count has to reuse the result of each node.
    for (int i = 0; i < 40; ++i)
        chain.push_back(std::make_unique<AsmNodeNXProd>("/w/c.prt"));
    for (int i = 0; i + 1 < 40; ++i)
    {
        new AsmLink(chain[i].get(), chain[i + 1].get(), 1);
        new AsmLink(chain[i].get(), chain[i + 1].get(), 1);
    }
    EXPECT_EQ(AsmStructUtils::GetLinkCount(chain[0].get()), (int64_t{1} << 40) - 2); // beyond 32 bits
    // The link from the last node back to the first makes the number of occurrences infinite,
    // which is reported as the largest 64-bit value.
    new AsmLink(chain[39].get(), chain[0].get(), 1);
    EXPECT_EQ(AsmStructUtils::GetLinkCount(chain[0].get()), INT64_MAX);

    // Equal hashes keep the node order, whatever the addresses.
    AsmStruct same;
    same.SetIsView(true);
    // Both parts have the same path and so the same hash. twins[1] is appended first yet comes out
    // second, so the tie is not settled by the position in the structure.
    AsmLeafNXPart twins[2] = {AsmLeafNXPart("/w/t.prt"), AsmLeafNXPart("/w/t.prt")};
    same.AppendNode(&twins[1]);
    same.AppendNode(&twins[0]);
    EXPECT_EQ(AsmStructUtils::GetNodesOfTypeSorted(same, 22), (std::vector<AsmNode*>{&twins[0], &twins[1]}));
    // A known type without a match gives an empty list, while an unknown type name aborts.
    EXPECT_EQ(AsmStructUtils::GetNodesByPrefixedQLNId("ID1", "j0PrtVer").size(), 0u);
    EXPECT_ABORT(AsmStructUtils::GetNodesByPrefixedQLNId("ID1", "j0Other"), "qlnType is NYI: j0Other");
}

TEST_F(AsmStructUtilsTest, FileLists)
{
    TempDir dir;
    dir.Write("a.prt", "a");
    AsmNodeNXProd* a = new AsmNodeNXProd(dir / "a.prt");
    AsmLeafNXPart* b = new AsmLeafNXPart(dir / "b.PRT");
    a->SetExternalNameNew("new.prt", 0);
    g_MasterAsmStruct.AppendNode(a);
    g_MasterAsmStruct.AppendNode(b);
    // The extension is compared with its letter case, so b.PRT is missing from the list for prt.
    // Kind 22 goes by the node instead and does find it.
    EXPECT_EQ(AsmStructUtils::GetAllFiles(g_MasterAsmStruct, "prt", 1, 0), std::list<std::string>{"a.prt"});
    EXPECT_EQ(AsmStructUtils::GetAllFiles(g_MasterAsmStruct, "", 1, 0), (std::list<std::string>{"a.prt", "b.PRT"}));
    EXPECT_EQ(AsmStructUtils::GetAllFiles(g_MasterAsmStruct, 22, 1, 0), std::list<std::string>{"b.PRT"});
    // The last argument keeps names whose file exists. Just a.prt was written to the directory, so
    // b.PRT drops out although its node is in the structure.
    EXPECT_EQ(AsmStructUtils::GetAllFiles(g_MasterAsmStruct, 1, 1, 1), std::list<std::string>{"a.prt"});
    // With 0 in the fourth argument the new names count, and new.prt is not on disk either.
    EXPECT_EQ(AsmStructUtils::GetAllFiles(g_MasterAsmStruct, 1, 0, 1).size(), 0u);
}

TEST_F(AsmStructUtilsTest, SendtoMappingsSplitAndMerge)
{
    // In the patch import every name counts as sent; the mappings below
    // belong to an update.
    EXPECT_EQ(AsmStructUtils::IsSendtoName("c.prt", 0), 1);
    OrvQLNRunModes::SetQlnMode(ORV_QLN_MODE_IMPORT_REPAIR);
    // Mappings are kept by file name without the directory, so the second call repeats the same
    // pair and is accepted.
    AsmStructUtils::AddSendtoMapping("/old/dir/a.prt", "/new/b.prt", 0);
    AsmStructUtils::AddSendtoMapping("a.prt", "b.prt", 0); // the same pair again
    EXPECT_EQ(AsmStructUtils::GetNewSendtoName("a.prt"), "b.prt");
    // The lookup does not strip the directory: a full path is no known name and comes back
    // unchanged.
    EXPECT_EQ(AsmStructUtils::GetNewSendtoName("/old/dir/a.prt"), "/old/dir/a.prt");
    EXPECT_EQ(AsmStructUtils::GetOldSendtoName("b.prt"), "a.prt");
    EXPECT_EQ(AsmStructUtils::IsOldSendtoName("A.PRT", 0), 0);
    EXPECT_EQ(AsmStructUtils::IsOldSendtoName("A.PRT", 1), 1);
    // The result tells more than yes or no: 2 stands for the new name of a pair, 0 for a name in
    // no pair.
    EXPECT_EQ(AsmStructUtils::IsSendtoName("b.prt", 0), 2);
    EXPECT_EQ(AsmStructUtils::IsSendtoName("c.prt", 0), 0);

    // One old name may not lead to two new ones, nor two old names to the same new one. Either
    // case aborts with error code 300 unless the last argument allows the ambiguity.
    EXPECT_ABORT(AsmStructUtils::AddSendtoMapping("a.prt", "c.prt", 0), "impossible to rename ('split') this file");
    EXPECT_EQ(OrvQuorel::GetErrorCode(), 300);
    EXPECT_ABORT(AsmStructUtils::AddSendtoMapping("x.prt", "b.prt", 0), "impossible to rename ('merge') this file");
    EXPECT_EQ(OrvQuorel::GetErrorCode(), 300);
    AsmStructUtils::AddSendtoMapping("a.prt", "d.prt", 1); // ambiguity allowed: the last pair wins
    EXPECT_EQ(AsmStructUtils::GetNewSendtoName("a.prt"), "d.prt");

    SetOption("QuorelActivateSendTo", "Yes");
    ClearLogs();
    EXPECT_EQ(AsmStructUtils::GetNewSendtoName("none.prt"), "none.prt");
    EXPECT_NE(Log().find("Old->new mapping for >none.prt< is not defined, return the identical name"),
              std::string::npos);

    // GetOtherName works from the nodes of the master structure, not from the mappings: a.prt
    // gives b.prt here although the mapping now says d.prt.
    AsmNodeNXProd* node = new AsmNodeNXProd("/w/a.prt");
    node->SetExternalNameNew("b.prt", 0);
    node->SetExternalPathNew("/n", 0);
    node->SetOrigRoot(1);
    g_MasterAsmStruct.AppendNode(node);
    EXPECT_EQ(AsmStructUtils::GetOtherName("a.prt", 1), "b.prt");
    // The node is matched by file name, as /x is not its directory. Since the request carried a
    // path, the answer carries the node's new path /n.
    EXPECT_EQ(AsmStructUtils::GetOtherName("/x/a.prt", 1), "/n/b.prt");
    EXPECT_EQ(AsmStructUtils::GetOtherName("b.prt", 0), "a.prt");
    // An unknown name gives an empty string here, unlike GetNewSendtoName, which returns the name
    // itself.
    EXPECT_EQ(AsmStructUtils::GetOtherName("q.prt", 0), "");
    EXPECT_EQ(AsmStructUtils::IsOrigRoot("/any/a.prt"), 1);

    // The file map of a structure: renamed nodes whose files exist.
    TempDir dir;
    dir.Write("old.prt", "o");
    // The earlier node /w/a.prt is renamed too but has no file, so this one alone appears in the
    // map. No new path is set, so the new file is placed in the old directory.
    AsmNodeNXProd* renamed = new AsmNodeNXProd(dir / "old.prt");
    renamed->SetExternalNameNew("new.prt", 0);
    g_MasterAsmStruct.AppendNode(renamed);
    auto names = AsmStructUtils::GetNameMapping(g_MasterAsmStruct, 1, 0, 1);
    EXPECT_EQ(names, (std::map<std::string, std::string>{{dir / "old.prt", "new.prt"}}));
    auto paths = AsmStructUtils::GetNameMapping(g_MasterAsmStruct, 0, 0, 1);
    EXPECT_EQ(paths[dir / "old.prt"], dir / "new.prt");
}

TEST_F(AsmStructUtilsTest, ChildComparisonAndLeaves)
{
    AsmNodeNXProd first("/w/f.prt");
    AsmNodeNXProd second("/w/s.prt");
    AsmLeafNXPart child("/w/c.prt");
    AsmLeafNXPart twin("/w/c.prt");
    double rotation[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    double at[3] = {1.0, 0.0, 0.0};
    // 1e-8 must still pass as the same position and 1e-6 must not, so the tolerance lies between
    // the two.
    double near[3] = {1.0 + 1e-8, 0.0, 0.0};
    double off[3] = {1.0 + 1e-6, 0.0, 0.0};
    std::string reason;
    EXPECT_EQ(AsmStructUtils::CompareChildren(&first, &second, reason), 0);
    AsmLink* mine = new AsmLink(&first, &child, rotation, at, 1.0, 1);
    mine->SetInstanceName("i1");
    // One link has an instance name and the other was given none; the comparison still finds the
    // nodes equal, and the reason stays empty.
    AsmLink* theirs = new AsmLink(&second, &child, rotation, near, 1.0, 1);
    EXPECT_EQ(AsmStructUtils::CompareChildren(&first, &second, reason), 0);
    EXPECT_EQ(reason, "");
    theirs->SetTransformation(rotation, off, 1.0);
    EXPECT_EQ(AsmStructUtils::CompareChildren(&first, &second, reason), 1);
    EXPECT_NE(reason.find("< has no transformation-matching equivalent in node >s.prt<"), std::string::npos);
    theirs->SetChild(&twin); // same name, another node
    second.RemoveChildLink(theirs, 1);
    // The constructor entered the link at child, so it is child, not twin, that has to let go of
    // it. Deleting the link earlier would leave a dangling pointer in the lists.
    child.RemoveFatherLink(theirs, 1);
    delete theirs;
    // Name and position now agree, but the link leads to a different node object, and the
    // comparison goes by the node.
    new AsmLink(&second, &twin, rotation, at, 1.0, 1);
    EXPECT_EQ(AsmStructUtils::CompareChildren(&first, &second, reason), 1);
    EXPECT_NE(reason.find("< has no matching equivalent in node >"), std::string::npos);
    // With 2 children against 1 the counts decide, and the reason names both numbers.
    new AsmLink(&first, &twin, 1);
    EXPECT_EQ(AsmStructUtils::CompareChildren(&first, &second, reason), 1);
    EXPECT_EQ(reason, "Nodes (f.prt)|(s.prt) have different child counts (2|1)");
    EXPECT_ABORT(AsmStructUtils::CompareChildren(nullptr, &second, reason), "AsmStructUtils::CompareChildren");

    // A leaf goes below a product once, and below every father of a part.
    AsmLeafNXPart table("/w/table.xls");
    AsmStructUtils::AddAsLeaf(table, first);
    AsmStructUtils::AddAsLeaf(table, first);
    EXPECT_EQ(table.GetNumFathers(), 1u);
    AsmLeafNXPart sheet("/w/sheet.xls");
    // A part takes no leaf itself, so the sheet is hung below each of its two fathers, beside the
    // part.
    AsmStructUtils::AddAsLeaf(sheet, twin); // twin hangs below first and second
    EXPECT_EQ(sheet.GetNumFathers(), 2u);
    EXPECT_EQ(sheet.GetFatherLink(0)->GetInstanceName(), "dummy instname");
}

// The tree is root with keep, gone and shared; other also holds shared, and gone holds deep. This
// separates a child with a second father from one that nothing else uses.
TEST_F(AsmStructUtilsTest, RemovalUtilities)
{
    auto add = [](const std::string& name)
    {
        AsmNode* node = new AsmNodeNXProd("/w/" + name);
        g_MasterAsmStruct.AppendNode(node);
        return node;
    };
    AsmNode* root = add("root.prt");
    AsmNode* keep = add("keep.prt");
    AsmNode* gone = add("gone.prt");
    AsmNode* shared = add("shared.prt");
    AsmNode* other = add("other.prt");
    new AsmLink(root, keep, 1);
    new AsmLink(root, gone, 1);
    new AsmLink(root, shared, 1);
    new AsmLink(other, shared, 1);
    new AsmLink(gone, add("deep.prt"), 1);
    // All children but keep are unlinked from root. gone had no other father and leaves the
    // structure, whereas shared survives below other.
    EXPECT_EQ(AsmStructUtils::RemoveAllChildren(&g_MasterAsmStruct, root, "", keep), 1);
    EXPECT_EQ(root->GetNumChildren(), 1u);
    EXPECT_EQ(shared->GetNumFathers(), 1u); // stays below its other father
    EXPECT_EQ(g_MasterAsmStruct.FindNodeById("gone.prt"), nullptr);
    EXPECT_NE(Log().find("The child >gone.prt<                  of root.prt will be removed"), std::string::npos)
        << Log();
    // A node without children has nothing to remove and returns 0; the node to keep may be null.
    EXPECT_EQ(AsmStructUtils::RemoveAllChildren(&g_MasterAsmStruct, keep, "x", nullptr), 0);

    // Pruning to a sub-tree named in any letter case; marked nodes go.
    SetOption("QuorelPruneSubTree", "OTHER.prt");
    AsmStructUtils::PruneSubTree();
    // Left are other and its child shared; root and keep lie outside the chosen sub-tree and are
    // dropped.
    EXPECT_EQ(g_MasterAsmStruct.GetNumNodes(), 2);
    EXPECT_EQ(shared->HasMarker("ASM-NODE-IS-IN-PRUNED-SECTION"), 1);
    other->SetMarker("M", "");
    shared->SetMarker("M", "");
    AsmStructUtils::DeleteMarkedNodes(&g_MasterAsmStruct, "M");
    EXPECT_EQ(g_MasterAsmStruct.GetNumNodes(), 0);
    // A null structure is accepted and does nothing.
    AsmStructUtils::DeleteMarkedNodes(nullptr, "M");
}

// Levels are counted without recursion: a chain far deeper than any stack
// walk would survive, shared children, and a cycle.
TEST_F(AsmStructUtilsTest, DepthOfDeepSharedAndCyclicStructures)
{
    // Depth counts the nodes along the longest way down, so an empty structure has 0 and a chain
    // of 20000 nodes has 20000.
    EXPECT_EQ(AsmStructUtils::GetDepth(g_MasterAsmStruct), 0);
    const int chain = 20000;
    std::vector<AsmNode*> nodes;
    for (int i = 0; i < chain; ++i)
    {
        nodes.push_back(new AsmNodeNXProd("/w/p" + std::to_string(i) + ".prt"));
        g_MasterAsmStruct.AppendNode(nodes.back());
        if (i > 0)
            new AsmLink(nodes[i - 1], nodes[i], 1);
    }
    EXPECT_EQ(AsmStructUtils::GetDepth(g_MasterAsmStruct), chain);

    // A second root above the middle, and one link back to the top.
    AsmNode* other = new AsmNodeNXProd("/w/other.prt");
    g_MasterAsmStruct.AppendNode(other);
    // Once the chain's end links back to its top, nodes[0] has a father and other is the sole
    // root. The way leads from other through nodes 10000 to 19999 and on through 0 to 9999, where
    // the cycle closes: 1 + 10000 + 10000 = 20001 levels.
    new AsmLink(other, nodes[chain / 2], 1);
    new AsmLink(nodes[chain - 1], nodes[0], 1);
    EXPECT_EQ(AsmStructUtils::GetDepth(g_MasterAsmStruct), chain + 1);
    g_MasterAsmStruct.Clear();
}

} // namespace
