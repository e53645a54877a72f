/*
 * Deep-copies assembly structures, swaps leaves or the root of a live structure, and cuts a
 * structure back to a given depth. Copying takes two passes: nodes are cloned into a map from
 * source to clone, then CopyLinks walks the source and joins the clones, so the map must be filled
 * first. Leaf replacement builds on this, as ReplaceLeaf wraps one node for ReplaceSubTree, which
 * inserts a copy. The copying functions share s_CopiedLinks, which outlives a call, so old marks
 * are erased before a walk and two copies must not run at once. Pruning passes its own sets down
 * the recursion instead.
 */
#include "asm/AsmQLNEntities.h"
#include "asm/AsmStruct.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "asm/AsmConnector.h"
#include "asm/AsmLink.h"
#include "asm/AsmNode.h"
#include "asm/AsmNodeNXProd.h"
#include "asm/AsmNodeProdV5.h"
#include "asm/AsmStructUtils.h"
#include "asm/AsmStructInternal.h"
#include "base/log/OrvLog.h"
#include "base/log/OrvMessageCatalogue.h"
#include "base/log/OrvQuorel.h"
#include "options/OrvOpt.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvFolderTools.h"
#include "base/system/OrvSystemTools.h"
#include "options/OrvOption.h"
#include "options/OrvOptionValue.h"
#include "options/OrvRunInputs.h"
#include "qln/OrvQLNEntity.h"
#include "qln/OrvQLNFile.h"
#include "qln/OrvQLNRunModes.h"

using namespace AsmStructInternal;

// ---------------------------------------------------------------------------
// Copies, replacement, pruning and filtering

namespace
{

// Source nodes whose child links are copied already.
std::unordered_set<AsmNode*> s_CopiedLinks;

// The callers still test for null after the abort and then stop with what they have copied so far.
AsmNode* CloneNode(AsmNode* node)
{
    AsmNode* clone = AsmNode::Create(*node, false);
    if (clone == nullptr)
    {
        OrvQuorel::Abort(AsmStructError("AsmStruct::CopyStruct", "AsmStruct::CopyStruct - internal error"), 1);
    }
    return clone;
}

} // namespace

// The caller owns the result, which is an empty structure rather than null when source is null.
AsmStruct* AsmStruct::CopyStruct(AsmStruct* source)
{
    auto* copy = new AsmStruct;
    if (source == nullptr)
        return copy;
    std::map<AsmNode*, AsmNode*> clones;
    for (AsmNode* node : source->mNodes)
    {
        // CopySubTree leaves its marks in the set, and a stale mark would make CopyLinks skip this
        // node's children.
        s_CopiedLinks.erase(node);
        AsmNode* clone = CloneNode(node);
        if (clone == nullptr)
            return copy;
        copy->AppendNode(clone);
        clones[node] = clone;
    }
    // Links are copied only where a walk from these roots reaches them, whereas nodes are copied
    // from the whole node list.
    std::vector<AsmNode*> roots;
    source->GetRootNodesWithMarker(roots, "");
    for (AsmNode* root : roots)
        CopyLinks(root, clones);
    s_CopiedLinks.clear();
    return copy;
}

// The map must already hold a clone for node and for each node reachable below it, because a link
// with an unmapped end aborts the copy.
void AsmStruct::CopyLinks(AsmNode* node, std::map<AsmNode*, AsmNode*>& clones)
{
    if (node == nullptr || !s_CopiedLinks.insert(node).second)
        return;
    // Each link is copied and its child walked before the next link, so the
    // father links of a shared child come in the order of that walk. The walk
    // keeps its own stack: deep structures do not exhaust the call stack.
    struct Frame
    {
        AsmNode* node;
        uint64_t next;
    };
    std::vector<Frame> pending{{node, 0}};
    while (!pending.empty())
    {
        // Both values are read out of the frame before any push, since push_back may move the
        // frames. Advancing next here lets the walk resume at the following link once the child's
        // subtree is done.
        AsmNode* current = pending.back().node;
        const uint64_t index = pending.back().next++;
        if (index >= current->GetNumChildren())
        {
            pending.pop_back();
            continue;
        }
        AsmLink* link = current->GetChildLink(index);
        auto father = clones.find(current);
        auto child = clones.find(link->GetChild());
        if (father == clones.end() || child == clones.end())
        {
            OrvQuorel::Abort(AsmStructError("AsmStruct::CopyLinks", "AsmStruct::CopyLinks - internal error"), 1);
            return;
        }
        // The copied link keeps what the source link carries; only its two ends are pointed at the
        // clones.
        auto* copy = new AsmLink(*link);
        copy->SetFather(father->second);
        copy->SetChild(child->second);
        father->second->AddChildLink(copy);
        child->second->AddFatherLink(copy);
        // The mark decides only whether to descend, not whether to copy the link. If A has two
        // links to B, both are copied but B's own children are walked once, which also ends
        // cycles.
        if (s_CopiedLinks.insert(link->GetChild()).second)
            pending.push_back({link->GetChild(), 0});
    }
}

// With copy null on entry, both the structure and the map are created here, handed to the caller,
// and the links are copied at the end. With a structure passed in, only nodes are added, and
// linking them is left to the caller.
void AsmStruct::CopySubTree(AsmNode* start, AsmStruct*& copy, std::map<AsmNode*, AsmNode*>*& clones)
{
    if (start == nullptr)
        return;
    const bool outermost = copy == nullptr;
    if (outermost)
    {
        copy = new AsmStruct;
        clones = new std::map<AsmNode*, AsmNode*>;
    }
    if (clones == nullptr)
        clones = new std::map<AsmNode*, AsmNode*>;
    std::vector<AsmNode*> pending{start};
    while (!pending.empty())
    {
        AsmNode* current = pending.back();
        pending.pop_back();
        // A shared node can be on the stack several times, and one already in the map keeps its
        // first clone.
        if (clones->count(current) != 0)
            continue;
        AsmNode* clone = CloneNode(current);
        if (clone == nullptr)
            return;
        copy->AppendNode(clone);
        (*clones)[current] = clone;
        s_CopiedLinks.erase(current);
        // Pushing in reverse makes the children come off the stack in link order: children 0, 1, 2
        // are pushed as 2, 1, 0.
        for (uint64_t i = current->GetNumChildren(); i-- > 0;)
            pending.push_back(current->GetChildLink(i)->GetChild());
    }
    if (outermost)
        CopyLinks(start, *clones);
}

// Only a leaf that this structure can find is replaced. The checks return null before anything is
// changed; on success the result is the inserted root, which is a copy, so newStruct keeps its own
// nodes.
AsmNode* AsmStruct::ReplaceSubTree(AsmNode* oldNode, AsmStruct* newStruct)
{
    const char* context = "AsmStruct::ReplaceSubTree";
    const bool trace = AsmStructSwitch("AsmReplaceSubTree");
    DumpTraced(g_MasterAsmStruct, trace, context, "Asm in the start");
    if (trace && oldNode != nullptr)
        OrvQuorel::DebugOutput(context, "Old node to be replaced : " + oldNode->GetAddressText());
    if (trace && newStruct != nullptr)
        DumpTraced(*newStruct, trace, context, "New Asm to be inserted");
    if (oldNode == nullptr || newStruct == nullptr || oldNode->GetNumChildren() > 0)
        return nullptr;
    if (FindNodeByFileIdAndPath(oldNode->GetFilename(), oldNode->GetId(), oldNode->GetExternalPath()) == nullptr)
        return nullptr;
    if (trace)
        OrvQuorel::DebugOutput(context, "Before CopyStruct");
    AsmStruct* copy = CopyStruct(newStruct);
    DumpTraced(*copy, trace, context, "After CopyStruct, copy :");
    // An empty structure has nothing to put in the old node's place.
    if (copy->GetNumRootNodesWithMarker("") == 0)
    {
        delete copy;
        return nullptr;
    }
    // Without a unique root the first one takes the old node's place. Further roots join the node
    // list but get no father link here.
    AsmNode* root = copy->GetRootNode();
    if (root == nullptr)
    {
        std::vector<AsmNode*> roots;
        root = copy->GetRootNodesWithMarker(roots, "").front();
    }
    for (AsmNode* node : copy->mNodes)
        AppendNode(node);
    // The nodes now belong to this structure, so the copy must let go of them before it is
    // deleted.
    copy->ForgetNodeList();
    delete copy;
    DumpTraced(*this, trace, context, "After AppendNode, Asm :");
    // Each father gets a new link made from its old one, so an old node used in three places
    // yields three links to the new root.
    for (uint64_t i = 0; i < oldNode->GetNumFathers(); ++i)
    {
        AsmLink* old = oldNode->GetFatherLink(i);
        auto* link = new AsmLink(*old);
        link->SetChild(root);
        old->GetFather()->AddChildLink(link);
        root->AddFatherLink(link);
    }
    // This has to follow the loop, which still reads the old node's father links.
    DiscardNode(oldNode);
    DumpTraced(g_MasterAsmStruct, trace, context, "Asm in the end");
    return root;
}

// The node returned is a copy of newNode, not newNode itself.
AsmNode* AsmStruct::ReplaceLeaf(AsmNode* oldNode, AsmNode* newNode)
{
    if (oldNode == nullptr || newNode == nullptr || oldNode->GetNumChildren() > 0)
        return nullptr;
    if (FindNodeByFileIdAndPath(oldNode->GetFilename(), oldNode->GetId(), oldNode->GetExternalPath()) == nullptr)
        return nullptr;
    AsmStruct single;
    // The temporary structure only borrows newNode, which remains the caller's.
    single.SetIsView(true);
    single.AppendNode(newNode);
    return ReplaceSubTree(oldNode, &single);
}

void AsmStruct::ReplaceRoot(AsmNode* newRoot)
{
    AsmNode* oldRoot = GetRootNode();
    if (oldRoot == nullptr)
    {
        OrvQuorel::PrintSevereWarning("Internal error in AsmStruct::ReplaceRoot", "No unique root node");
        return;
    }
    // Counting down keeps the remaining indexes valid when a rerouted link leaves the old root.
    for (int64_t i = static_cast<int64_t>(oldRoot->GetNumChildren()) - 1; i >= 0; --i)
    {
        AsmLink* link = oldRoot->GetChildLink(static_cast<uint64_t>(i));
        // A link to newRoot itself stays put, as rerouting it would make newRoot its own father.
        if (link->GetChild() != newRoot)
            link->RerouteToFather(newRoot);
    }
    // One link may remain, the one to newRoot. With children A, B and newRoot, A and B move and
    // the old root is discarded with that single link.
    if (oldRoot->GetNumChildren() < 2)
        DiscardNode(oldRoot);
    else
        OrvQuorel::PrintSevereWarning("Internal error in AsmStruct::ReplaceRoot",
                                      "Could not re-route all children of the old root");
}

// The depth counts the levels kept, including node: 1 leaves node alone, 2 keeps its children too,
// and 3 also its grandchildren.
int AsmStruct::PruneSubTree(AsmNode* node, int depth, int keepRoof)
{
    std::set<AsmNode*> path;
    std::set<std::pair<AsmNode*, int>> done;
    PruneChildren(node, depth, keepRoof, path, done);
    return 0;
}

// Works bottom-up, so a child has been pruned before its father drops it. The path set holds only
// the nodes of the open recursion, while done is keyed by node and depth because a shared node may
// be reached at several levels.
void AsmStruct::PruneChildren(AsmNode* node, int depth, int keepRoof, std::set<AsmNode*>& path,
                              std::set<std::pair<AsmNode*, int>>& done)
{
    const char* context = "AsmStruct::PruneSubTree";
    const bool trace = AsmStructSwitch("DebugPruneSubTree");
    // A node pruned at a depth once has nothing more to lose at that depth;
    // a node on the open path closes a cycle.
    if (node == nullptr || done.count({node, depth}) != 0 || !path.insert(node).second)
        return;
    if (trace)
    {
        OrvQuorel::DebugOutput(context,
                               "Entering for father node " + node->GetAddressText() + " | " + node->GetExternalName());
    }
    for (uint64_t i = 0; i < node->GetNumChildren(); ++i)
    {
        if (trace)
            OrvQuorel::IncreaseIndent();
        // The depth stops falling at 1, so everything below the cut is pruned as well: 3 gives 2,
        // 1, 1 and so on.
        PruneChildren(node->GetChildLink(i)->GetChild(), depth < 2 ? 1 : depth - 1, keepRoof, path, done);
        if (trace)
            OrvQuorel::DecreaseIndent();
    }
    if (depth == 1)
    {
        // Each removal changes the child links being indexed, so the scan restarts from 0. It ends
        // when a full pass finds nothing but children kept by keepRoof.
        for (bool again = true; again;)
        {
            again = false;
            for (uint64_t i = 0; i < node->GetNumChildren(); ++i)
            {
                AsmLink* link = node->GetChildLink(i);
                AsmNode* child = link->GetChild();
                if (keepRoof != 0 && child->IsInRoof() != 0)
                {
                    if (trace)
                    {
                        OrvQuorel::DebugOutput(context, "Skipping root-visible child node " + child->GetAddressText() +
                                                            " | " + child->GetExternalName());
                    }
                    continue;
                }
                // A child is discarded only if this is its last father link. One with other
                // fathers, or one DiscardNode refuses, loses just this link.
                if (child->GetNumFathers() == 1 && DiscardNode(child))
                {
                    if (trace)
                    {
                        OrvQuorel::DebugOutput(context, "Removing child node " + child->GetAddressText() + " | " +
                                                            child->GetExternalName());
                    }
                }
                else
                {
                    if (trace)
                        OrvQuorel::DebugOutput(context, "Removing child link " + link->GetAddressText());
                    node->RemoveChildLink(link, 1);
                    child->RemoveFatherLink(link, 0);
                }
                again = true;
                break;
            }
        }
    }
    if (trace)
    {
        OrvQuorel::DebugOutput(context,
                               "Exiting  for father node " + node->GetAddressText() + " | " + node->GetExternalName());
    }
    path.erase(node);
    done.insert({node, depth});
}

void AsmStruct::FilterNodes()
{
    // The node-name filter is empty: nothing is removed.
    const std::set<std::string> filter;
    if (filter.empty())
        return;
    for (bool again = true; again;)
    {
        again = false;
        for (AsmNode* node : mNodes)
        {
            if (filter.count(node->GetExternalName()) == 0)
                continue;
            DiscardNode(node);
            again = true;
            break;
        }
    }
}
