// Roots and an artificial root from the input, indexed finders, copies,
// replacement, pruning and the ownership of removed nodes.

#include <string>
#include <vector>

#include "tests/common/RunStateHooks.h"
#include "AsmTestSupport.h"
#include "asm/AsmConnector.h"
#include "asm/AsmLeafNXPart.h"
#include "asm/AsmNodeNXProd.h"
#include "tests/support/OrvAsmTestState.h"

namespace
{

using AsmStructRootsTest = AsmRootsTest;

TEST_F(AsmStructRootsTest, IndexedFindersFollowEveryChange)
{
    AsmNode* a = Product("A");
    AsmNode* b = Part("B");
    AsmNode* c = Part("C");
    EXPECT_EQ(g_MasterAsmStruct.FindNodeById("B.prt"), b);
    EXPECT_EQ(g_MasterAsmStruct.FindNodeByProductId("C", 22, 0), c);
    EXPECT_EQ(g_MasterAsmStruct.GetRootNode(2), c);

    b->SetId("renamed");
    c->SetProductIdentifier("B");
    new AsmLink(a, b, 1);
    EXPECT_EQ(g_MasterAsmStruct.FindNodeById("B.prt"), nullptr);
    EXPECT_EQ(g_MasterAsmStruct.FindNodeById("renamed"), b);
    EXPECT_EQ(g_MasterAsmStruct.FindNodeByProductId("B", 22, 0), b); // first in node order
    EXPECT_EQ(g_MasterAsmStruct.GetNumRootNodes(), 2);
    EXPECT_EQ(g_MasterAsmStruct.GetRootNode(1), c);

    // Kind and component filters apply to the indexed candidates.
    EXPECT_EQ(g_MasterAsmStruct.FindNodeByProductId("B", 21, 0), nullptr);
    c->SetProductIdentifier("4 711");
    EXPECT_EQ(g_MasterAsmStruct.FindNodeByProductId("47 11", 1, 1), c);
    g_MasterAsmStruct.RemoveNode(c, 0);
    EXPECT_EQ(g_MasterAsmStruct.FindNodeByProductId("47 11", 1, 1), nullptr);
    EXPECT_EQ(g_MasterAsmStruct.GetNumRootNodes(), 1);
    delete c;

    // Without a file in the working folder the characteristic name is the external name.
    EXPECT_EQ(g_MasterAsmStruct.FindNodeByCharacteristicName("b.PRT", 22), b);
    EXPECT_EQ(g_MasterAsmStruct.FindNodeByCharacteristicName("b.PRT", 21), nullptr);
    EXPECT_EQ(g_MasterAsmStruct.FindNodeByPathAndAttributes("/w/x/../B.prt", {}, 0), b);
    EXPECT_EQ(g_MasterAsmStruct.FindNodeByPathAndAttributes("/w/B.prt", {{"NOPE", "1"}}, 0), nullptr);
}

TEST_F(AsmStructRootsTest, DeepCopyClonesASharedNodeOnce)
{
    AsmNode* top = Product("top");
    AsmNode* left = Product("left");
    AsmNode* right = Product("right");
    AsmNode* shared = Product("shared");
    AsmNode* leaf = Part("leaf");
    new AsmLink(top, left, 1);
    new AsmLink(top, right, 1);
    new AsmLink(left, shared, 1);
    AsmLink* placed = new AsmLink(right, shared, 1);
    placed->SetInstanceName("second");
    new AsmLink(shared, leaf, 1);
    new AsmLink(shared, leaf, 1);
    g_MasterAsmStruct.AddConnector(new AsmConnector(top, leaf));

    AsmStruct* copy = g_MasterAsmStruct.CopyStruct(&g_MasterAsmStruct);
    ASSERT_EQ(copy->GetNumNodes(), 5);
    EXPECT_EQ(copy->GetNumConnectors(), 0);
    AsmNode* sharedCopy = copy->GetNode(3);
    EXPECT_NE(sharedCopy, shared);
    EXPECT_EQ(sharedCopy->GetNumFathers(), 2u);
    EXPECT_EQ(sharedCopy->GetNumChildren(), 2u); // its links copied once
    EXPECT_EQ(copy->GetNode(4)->GetNumFathers(), 2u);
    EXPECT_EQ(sharedCopy->GetFatherLink(1)->GetInstanceName(), "second");
    EXPECT_EQ(AsmStructUtils::GetLinkCount(copy), AsmStructUtils::GetLinkCount(&g_MasterAsmStruct));
    delete copy;
    EXPECT_EQ(shared->GetNumFathers(), 2u); // the source is untouched

    AsmStruct empty;
    AsmStruct* emptyCopy = g_MasterAsmStruct.CopyStruct(&empty);
    EXPECT_EQ(emptyCopy->GetNumNodes(), 0);
    delete emptyCopy;

    // A sub-tree copy takes the nodes below the start once each.
    AsmStruct* part = nullptr;
    std::map<AsmNode*, AsmNode*>* clones = nullptr;
    g_MasterAsmStruct.CopySubTree(right, part, clones);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->GetNumNodes(), 3);
    EXPECT_EQ(AsmStructUtils::GetLinkCount(part), 3);
    delete part;
    delete clones;
}

// Each link is copied and its child walked before the next link: a node
// reached below the first child and then directly keeps that order of fathers.
TEST_F(AsmStructRootsTest, DeepCopyKeepsTheOrderOfTheWalkInFatherLinks)
{
    AsmNode* top = Product("top");
    AsmNode* left = Product("left");
    AsmNode* shared = Part("shared");
    new AsmLink(top, left, 1);
    (new AsmLink(top, shared, 1))->SetInstanceName("direct");
    (new AsmLink(left, shared, 1))->SetInstanceName("below");

    AsmStruct* copy = g_MasterAsmStruct.CopyStruct(&g_MasterAsmStruct);
    AsmNode* sharedCopy = copy->GetNode(2);
    ASSERT_EQ(sharedCopy->GetNumFathers(), 2u);
    EXPECT_EQ(sharedCopy->GetFatherLink(0)->GetInstanceName(), "below");
    EXPECT_EQ(sharedCopy->GetFatherLink(1)->GetInstanceName(), "direct");
    delete copy;
}

TEST_F(AsmStructRootsTest, ReplaceLeafRootAndPrune)
{
    AsmNode* f1 = Product("F1");
    AsmNode* f2 = Product("F2");
    AsmNode* top = Product("top");
    AsmNode* leaf = Part("leaf");
    new AsmLink(top, f1, 1);
    new AsmLink(top, f2, 1);
    AsmLink* one = new AsmLink(f1, leaf, 1);
    one->SetInstanceName("i1");
    new AsmLink(f2, leaf, 1);

    EXPECT_EQ(g_MasterAsmStruct.ReplaceLeaf(f1, leaf), nullptr); // not a leaf
    AsmNodeNXProd replacement("/w/new.prt");
    AsmNode* placed = g_MasterAsmStruct.ReplaceLeaf(leaf, &replacement);
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->GetExternalName(), "new.prt");
    EXPECT_EQ(placed->GetNumFathers(), 2u);
    EXPECT_EQ(placed->GetFatherLink(0)->GetInstanceName(), "i1");
    EXPECT_EQ(g_MasterAsmStruct.FindNodeById("leaf.prt"), nullptr);

    // Depth 1 keeps the node alone; a roof-marked child stays with the flag.
    f1->SetInRoof(0);
    g_MasterAsmStruct.PruneSubTree(top, 1, 1);
    EXPECT_EQ(ChildNames(top), std::vector<std::string>{"F2"});
    g_MasterAsmStruct.PruneSubTree(top, 1, 0);
    EXPECT_EQ(top->GetNumChildren(), 0u);

    AsmNode* root = Product("root");
    AsmNode* a = Product("a");
    AsmNode* b = Product("b");
    new AsmLink(root, a, 1);
    new AsmLink(root, b, 1);
    g_MasterAsmStruct.RemoveNode(top, 0);
    delete top;
    g_MasterAsmStruct.ReplaceRoot(a);
    EXPECT_EQ(a->GetNumFathers(), 0u);
    EXPECT_EQ(ChildNames(a), std::vector<std::string>{"b"});
    EXPECT_EQ(g_MasterAsmStruct.FindNodeById("root.prt"), nullptr);
}

TEST_F(AsmStructRootsTest, ClearSparesTheNodesOfAViewAndTheirLinks)
{
    AsmNode* a = Product("A");
    AsmNode* b = Part("B");
    new AsmLink(a, b, 1);
    AsmStruct view;
    view.SetIsView(true);
    view.AppendNode(b);
    view.Clear();
    EXPECT_EQ(view.GetNumNodes(), 0);
    EXPECT_EQ(a->GetNumChildren(), 1u);

    // An owning structure that shares a node with the master leaves the
    // master's node without a dangling link and deletes the connectors.
    AsmStruct owner;
    AsmNode* c = Product("C", owner);
    new AsmLink(a, c, 1);
    owner.AddConnector(new AsmConnector(a, c));
    owner.Clear();
    EXPECT_EQ(a->GetNumChildren(), 1u);
    EXPECT_EQ(owner.GetNumConnectors(), 0);
}

TEST_F(AsmStructRootsTest, InputArtificialRootRootLUProductsAndPointerChecks)
{
    // A sub-process of the roof creation gets its artificial root with the input.
    SetOption("QuorelSubProcMode", "8");
    AsmNode* top = Product("ARR00000000");
    AsmNode* a = Product("A");
    AsmNode* b = Product("B");
    new AsmLink(top, a, 1);
    new AsmLink(top, b, 1);
    g_MasterAsmStruct.MarkOrigRoots();
    EXPECT_EQ(s_ArtificialRoot, top);
    EXPECT_EQ(top->IsArtificial(), 1);
    EXPECT_EQ(top->IsOrigRoot(), 0);
    EXPECT_EQ(a->IsOrigRoot() + b->IsOrigRoot(), 2);
    std::vector<AsmNode*> hidden;
    EXPECT_EQ(Names(g_MasterAsmStruct.GetHiddenSecondLevelRootNodes(hidden)), (std::vector<std::string>{"A", "B"}));

    // A second root next to the artificial one is reported, the answer stays 1.
    Product("C");
    ClearLogs();
    EXPECT_EQ(g_MasterAsmStruct.HasArtificialRoot(), 1);
    EXPECT_NE(Log().find("Internal AsmStruct has an artificial root, but more than one roots"), std::string::npos);

    // Two LU products, or two KTV products, below one node stop the run.
    SetUp();
    AsmNode* snr = Product("SNR");
    AsmNode* k1 = Product("K1");
    AsmNode* k2 = Product("K2");
    new AsmLink(snr, k1, 1);
    new AsmLink(snr, k2, 1);
    k1->SetKTV(1);
    k2->SetKTV(1);
    EXPECT_ABORT(g_MasterAsmStruct.HandleRootLUProducts(snr, 1), "Found more than one root KTV product within SNR SNR");
    EXPECT_EQ(OrvQuorel::GetErrorCode(), 261);
    k2->SetKTV(0);
    k1->SetLU(1);
    k2->SetLU(1);
    EXPECT_ABORT(g_MasterAsmStruct.HandleRootLUProducts(snr, 1),
                 "Found more than one (old) root LU product within SNR");
    // Without the rules only unsupported children are looked at.
    g_MasterAsmStruct.HandleRootLUProducts(snr, 0);
    EXPECT_EQ(snr->GetNumChildren(), 2u);
}

} // namespace
