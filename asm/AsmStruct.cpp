/*
 * Implements the assembly structure: an ordered list of nodes with the connectors between them,
 * and the queries, removals, dumps and name clean-up that work on it. Root queries and the finders
 * by id are answered from a cache that is refilled on demand when the structure's version or a
 * global epoch of AsmNode has moved on; the other finders walk the list. Code that changes the
 * node list must therefore end in Touch. A parallel list of growing keys gives a node's position
 * without a walk. Removed nodes are parked in mDiscarded and freed later, so pointers to them stay
 * valid for a while.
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

// The structure that link counts, connector look-ups and the test for original roots refer to,
// even when they are called on another AsmStruct.
AsmStruct g_MasterAsmStruct;
// Points to a node it does not own: DiscardNode and Clear reset it when that node goes, so that
// Dump does not read a freed node.
AsmNode* s_ArtificialRoot = nullptr;

namespace AsmStructInternal
{

AsmStruct::Statics gAsmStructStatics;
std::unordered_set<AsmNode*> s_ComponentsSettled;
std::unordered_set<AsmNode*> s_Open;

} // namespace AsmStructInternal

using namespace AsmStructInternal;

namespace
{

bool SameText(const std::string& a, const std::string& b, int exact)
{
    return exact != 0 ? a == b : OrvStringTools::EqualsIgnoreCase(a, b) != 0;
}

} // namespace

// ---------------------------------------------------------------------------
// Services of the upper layers

void AsmStructServices::InstallDefaults(AsmStructServices& services)
{
    // The answer given as long as nobody has put another function in this place.
    services.getClassificationMode = [] { return 1; };
}

AsmStructServices& AsmStructServices::Get()
{
    // Set up once, on the first call. The reference is writable, so a function stored through it
    // stays in force for later callers.
    static AsmStructServices services = []
    {
        AsmStructServices defaults;
        InstallDefaults(defaults);
        return defaults;
    }();
    return services;
}

// ---------------------------------------------------------------------------
// Indexes: answers of the linear finders, rebuilt whenever a node name, id or
// link changed anywhere or the node list of this structure changed.

AsmStruct::Index& AsmStruct::GetIndex() const
{
    if (!mIndex)
        mIndex = std::make_unique<Index>();
    Index& index = *mIndex;
    // The name epoch is shared by all nodes, so a renaming in another structure also makes this
    // index stale. Alternating changes and look-ups costs a full rebuild for each look-up;
    // grouping the changes before the look-ups costs one.
    if (index.nameEpoch != AsmNode::GetNameEpoch() || index.version != mVersion)
    {
        index.byId.clear();
        index.byProductId.clear();
        index.byProductIdNoBlanks.clear();
        index.byQlnVersionId.clear();
        for (AsmNode* node : mNodes)
        {
            if (node == nullptr)
                continue;
            // The lists are filled in node order, so the first entry under a key is the first such
            // node of the structure, just as a linear search would find it.
            index.byId[node->GetId()].push_back(node);
            const std::string productId = node->GetProductIdentifier();
            index.byProductId[productId].push_back(node);
            index.byProductIdNoBlanks[WithoutBlanks(productId)].push_back(node);
            if (OrvQLNEntity* version = node->GetQlnVersionEntity())
                index.byQlnVersionId[version->GetPrefixedId()].push_back(node);
        }
        index.nameEpoch = AsmNode::GetNameEpoch();
        index.version = mVersion;
    }
    return index;
}

// Makes both the id indexes and the cached roots stale, as each remembers the version it was
// filled at. It does no rebuilding itself.
void AsmStruct::Touch()
{
    ++mVersion;
}

AsmStruct::AsmStruct() = default;

AsmStruct::~AsmStruct()
{
    // The structure owns its connectors, views included: each is added to one
    // structure only.
    for (AsmConnector* connector : mConnectors)
        delete connector;
    // A view lists nodes that belong to another structure, so it must not delete them.
    if (!mIsView)
    {
        for (AsmNode* node : mNodes)
            delete node;
    }
    // These have already left mNodes, so no node is deleted twice. DiscardNode sees to that when
    // it parks them.
    for (AsmNode* node : mDiscarded)
        delete node;
}

// Moves the pointers to a holder and leaves the structure empty, so that the destructor run later
// finds nothing to delete. Meant for the end of the run: the nodes and connectors are not freed by
// this program any more.
void AsmStruct::ReleaseAtExit()
{
    // Freeing a large structure node by node and link by link took close to
    // a hundredth of a run; the destructors free memory only.
    struct Left
    {
        std::vector<AsmNode*> nodes;
        std::vector<AsmConnector*> connectors;
    };
    // The holder is allocated and not deleted, so its vectors survive the destruction of static
    // objects and the pointers in them stay reachable. Several structures may add to it.
    static Left* left = new Left();
    if (!mIsView)
        left->nodes.insert(left->nodes.end(), mNodes.begin(), mNodes.end());
    left->nodes.insert(left->nodes.end(), mDiscarded.begin(), mDiscarded.end());
    left->connectors.insert(left->connectors.end(), mConnectors.begin(), mConnectors.end());
    ForgetNodeList();
    mCyclePath.clear();
    mDiscarded.clear();
    mConnectors.clear();
    mIndex.reset();
    Touch();
}

// Keys only grow, and so mNodeKeys stays sorted, which the binary search in PositionOf needs. The
// map from node to key is not filled here; KeyNewNodes catches up when a position is first asked
// for.
void AsmStruct::AppendNode(AsmNode* node)
{
    const uint64_t key = mNextNodeKey++;
    mNodes.push_back(node);
    mNodeKeys.push_back(key);
    Touch();
}

void AsmStruct::ReserveNodes(size_t count)
{
    mNodes.reserve(count);
    mNodeKeys.reserve(count);
}

// Enters the nodes from mKeyedUpTo to the end into the map, so nodes keyed before cost nothing
// again. A failed insertion means the node is already listed further up: the key of its first
// occurrence stays, and EraseNodeAt is told to look for another one.
void AsmStruct::KeyNewNodes() const
{
    if (mKeyedUpTo == mNodes.size())
        return;
    mKeyOfNode.Reserve(mNodes.size());
    for (; mKeyedUpTo < mNodes.size(); ++mKeyedUpTo)
        if (!mKeyOfNode.Insert(mNodes[mKeyedUpTo], mNodeKeys[mKeyedUpTo]))
            mHasTwiceListed = true;
}

// Gives the position of the node's first occurrence, or -1. Keys are not positions once something
// was erased: after erasing position 1 from the keys 0, 1, 2, 3 the rest is 0, 2, 3, and the node
// with key 2 is found at position 1.
std::ptrdiff_t AsmStruct::PositionOf(const AsmNode* node) const
{
    KeyNewNodes();
    const uint64_t* found = mKeyOfNode.Find(node);
    if (found == nullptr)
        return -1;
    auto entry = std::lower_bound(mNodeKeys.begin(), mNodeKeys.end(), *found);
    return entry - mNodeKeys.begin();
}

// The position must be valid and be the node's first occurrence, as PositionOf returns it, because
// the search for a further occurrence looks only behind it. The caller has to call Touch
// afterwards.
void AsmStruct::EraseNodeAt(std::ptrdiff_t position)
{
    // Brings mKeyedUpTo up to the list's size, so that the decrement below keeps the two equal:
    // with four nodes it goes from 4 to 3. Otherwise the erased node might not be in the map yet.
    KeyNewNodes();
    AsmNode* node = mNodes[static_cast<size_t>(position)];
    mNodes.erase(mNodes.begin() + position);
    mNodeKeys.erase(mNodeKeys.begin() + position);
    --mKeyedUpTo;
    mKeyOfNode.Erase(node);
    if (mHasTwiceListed)
    {
        // A later occurrence of the same node becomes its first one.
        for (size_t i = static_cast<size_t>(position); i < mNodes.size(); ++i)
        {
            if (mNodes[i] == node)
            {
                mKeyOfNode.Insert(node, mNodeKeys[i]);
                break;
            }
        }
    }
}

// Empties the list and what is derived from it, but deletes no node and does not call Touch; both
// are up to the caller. The key counter runs on, so keys are not reused.
void AsmStruct::ForgetNodeList()
{
    mNodes.clear();
    mNodeKeys.clear();
    mKeyOfNode.Clear();
    mKeyedUpTo = 0;
    mHasTwiceListed = false;
}

// The structure owns the connector from here on and deletes it in the end. A null pointer is
// ignored.
void AsmStruct::AddConnector(AsmConnector* connector)
{
    if (connector != nullptr)
        mConnectors.push_back(connector);
}

bool AsmStruct::HasRootNode()
{
    return GetRootNode() != nullptr;
}

// ---------------------------------------------------------------------------
// Root queries

const std::vector<AsmNode*>& AsmStruct::Roots() const
{
    // The roots keep their own epochs: asking for them does not rebuild the
    // indexes by id, which a structure being built would pay for each time.
    if (!mIndex)
        mIndex = std::make_unique<Index>();
    Index& index = *mIndex;
    const int mode = OrvHooks::GetCustMode();
    // Four things can change the answer: names, links, the node list and the customer mode. The
    // mode counts because it decides whether drawings are roots.
    if (index.rootNameEpoch != AsmNode::GetNameEpoch() || index.rootLinkEpoch != AsmNode::GetLinkEpoch() ||
        index.rootVersion != mVersion || index.rootCustMode != mode)
    {
        index.roots.clear();
        const bool drawingsCount = mode == 6 || mode == 8;
        for (AsmNode* node : mNodes)
        {
            if (node == nullptr || node->GetNumFathers() != 0)
                continue;
            // Outside modes 6 and 8 a drawing without a father is left out, so a structure of
            // drawings alone has no roots.
            if (!drawingsCount && AsmStructUtils::NodeIsA(node, "CATDrawing", false) != 0)
                continue;
            index.roots.push_back(node);
        }
        index.rootNameEpoch = AsmNode::GetNameEpoch();
        index.rootLinkEpoch = AsmNode::GetLinkEpoch();
        index.rootVersion = mVersion;
        index.rootCustMode = mode;
    }
    // This is the cached list itself: the next call after a change refills it. Code that changes
    // the structure while it walks the roots needs the copy GetRootNodes makes.
    return index.roots;
}

std::vector<AsmNode*>& AsmStruct::GetRootNodes(std::vector<AsmNode*>& roots) const
{
    roots = Roots();
    return roots;
}

int AsmStruct::GetNumRootNodes() const
{
    return static_cast<int>(Roots().size());
}

// Several roots are no error: the first in node order is returned and a debug line gives their
// number. With no root the result is null, and the warning also appears when HasRootNode asks.
AsmNode* AsmStruct::GetRootNode()
{
    const std::vector<AsmNode*>& roots = Roots();
    if (roots.empty())
    {
        OrvQuorel::Output("Called GetRootNode() for an assembly with NO root nodes", "", ORV_OUT_WARNING);
        return nullptr;
    }
    if (roots.size() > 1)
    {
        OrvQuorel::DebugOutput("AsmStruct::GetRootNode",
                               "Was called for an assembly with " + std::to_string(roots.size()) + " root nodes");
    }
    return roots.front();
}

// With two roots, 0 and 1 are valid; any other index aborts the run. The index refers to the
// present root list and may mean another node after a change.
AsmNode* AsmStruct::GetRootNode(int index)
{
    const std::vector<AsmNode*>& roots = Roots();
    if (index < 0 || index >= static_cast<int>(roots.size()))
    {
        OrvQuorel::Abort("Called GetRootNode(ic) with bad index >" + std::to_string(index) + "<", 1);
        return nullptr;
    }
    return roots[index];
}

// Same result as GetRootNode without an index, but an empty structure leaves only a debug line
// instead of a warning, and several roots pass without remark.
AsmNode* AsmStruct::GetFirstRootNode()
{
    const std::vector<AsmNode*>& roots = Roots();
    if (roots.empty())
    {
        OrvQuorel::DebugOutput("AsmStruct::GetFirstRootNode", "[DBGWARNING] Called for an assembly with NO root nodes");
        return nullptr;
    }
    return roots.front();
}

// Walks the nodes instead of using the cached roots, so drawings without a father are included in
// any mode. An empty marker admits every node without a father, and markers need no epoch of their
// own.
std::vector<AsmNode*>& AsmStruct::GetRootNodesWithMarker(std::vector<AsmNode*>& roots, const std::string& marker) const
{
    roots.clear();
    for (AsmNode* node : mNodes)
    {
        if (node != nullptr && node->GetNumFathers() == 0 && (marker.empty() || node->HasMarker(marker) != 0))
        {
            roots.push_back(node);
        }
    }
    return roots;
}

int AsmStruct::GetNumRootNodesWithMarker(const std::string& marker) const
{
    std::vector<AsmNode*> roots;
    return static_cast<int>(GetRootNodesWithMarker(roots, marker).size());
}

// Goes by the node's flag, not by its fathers, so an original root is still found after it was
// hung under another node.
std::vector<AsmNode*>& AsmStruct::GetFlaggedOrigRootNodes(std::vector<AsmNode*>& roots) const
{
    roots.clear();
    for (AsmNode* node : mNodes)
    {
        if (node != nullptr && node->IsOrigRoot() != 0)
            roots.push_back(node);
    }
    return roots;
}

int AsmStruct::GetNumFlaggedOrigRootNodes() const
{
    std::vector<AsmNode*> roots;
    return static_cast<int>(GetFlaggedOrigRootNodes(roots).size());
}

// One entry per child link, in link order: a child that is used twice under the node appears
// twice. A null node gives an empty list.
std::vector<AsmNode*>& AsmStruct::GetChildNodes(std::vector<AsmNode*>& children, const AsmNode* node)
{
    children.clear();
    if (node == nullptr)
        return children;
    for (uint64_t i = 0; i < node->GetNumChildren(); ++i)
        children.push_back(node->GetChildLink(i)->GetChild());
    return children;
}

// The second level is the children of the first root. Without an artificial root this is only
// noted in the output, and the children of the first root are returned all the same.
std::vector<AsmNode*>& AsmStruct::GetHiddenSecondLevelRootNodes(std::vector<AsmNode*>& roots)
{
    roots.clear();
    if (HasArtificialRoot() == 0)
    {
        OrvQuorel::Print("[DBGWARNING] Called GetHiddenSecondLevelRootNodes for a non-artificial struct", "",
                         ORV_OUT_INFO);
    }
    return GetChildNodes(roots, GetRootNode());
}

int AsmStruct::GetNumHiddenSecondLevelRootNodes()
{
    std::vector<AsmNode*> roots;
    return static_cast<int>(GetHiddenSecondLevelRootNodes(roots).size());
}

// Whether the flags or the plain roots count is asked of the master structure, while the nodes
// come from this one. GetRealRootNodes differs in asking this structure.
std::vector<AsmNode*>& AsmStruct::GetOrigRootNodes(std::vector<AsmNode*>& roots)
{
    if (g_MasterAsmStruct.HasArtificialRoot() != 0)
        return GetFlaggedOrigRootNodes(roots);
    return GetRootNodes(roots);
}

int AsmStruct::GetNumOrigRootNodes()
{
    std::vector<AsmNode*> roots;
    return static_cast<int>(GetOrigRootNodes(roots).size());
}

std::vector<AsmNode*>& AsmStruct::GetRealRootNodes(std::vector<AsmNode*>& roots)
{
    if (HasArtificialRoot() != 0)
        return GetHiddenSecondLevelRootNodes(roots);
    return GetRootNodes(roots);
}

int AsmStruct::GetNumRealRootNodes()
{
    std::vector<AsmNode*> roots;
    return static_cast<int>(GetRealRootNodes(roots).size());
}

// ---------------------------------------------------------------------------
// Finders

AsmNode* AsmStruct::FindNodeByUniquePath(const std::string& path) const
{
    // Brought to the same form as the nodes' unique paths, without which a different spelling of
    // one path would not match. Of several nodes with this path the first listed is returned.
    const std::string unique = OrvSystemTools::GetUniquePath(path, 0);
    for (AsmNode* node : mNodes)
    {
        if (node->GetUniqueExternalFullPath() == unique)
            return node;
    }
    return nullptr;
}

AsmNode* AsmStruct::FindNodeByExtName(const std::string& name, int useNewName, int exact) const
{
    const std::string prefix = "orv_artificial_new_";
    const bool hasPrefix = OrvStringTools::StartsWith(name, prefix, true);
    for (AsmNode* node : mNodes)
    {
        if (useNewName != 0)
        {
            const std::string candidate = node->GetExternalNameNew();
            // When searching new names, a name with the prefix also finds the node whose new name
            // is the rest: "orv_artificial_new_A.prt" finds "A.prt". This second comparison
            // respects case even if exact is 0.
            if (SameText(candidate, name, exact) || (hasPrefix && prefix + candidate == name))
                return node;
        }
        else if (SameText(node->GetExternalName(), name, exact))
        {
            return node;
        }
    }
    return nullptr;
}

AsmNode* AsmStruct::FindNodeById(const std::string& id) const
{
    Index& index = GetIndex();
    auto found = index.byId.find(id);
    // Ids need not be unique; of several nodes the first listed one is returned.
    // FindNodesByQlnVersionId, in contrast, returns them all.
    return found == index.byId.end() || found->second.empty() ? nullptr : found->second.front();
}

// Returns the first node under this product id that is no component and is of the wanted type.
// Both tests are made on the candidates, not in the index, so a component listed first does not
// hide a file node behind it.
AsmNode* AsmStruct::FindNodeByProductId(const std::string& productId, int nodeType, int moduloBlanks) const
{
    std::string wanted = productId;
    if (moduloBlanks != 0)
    {
        wanted = WithoutBlanks(productId);
        // The warning depends on the wanted id alone: it is given when removing blanks altered
        // that id, whether or not a node is found.
        if (wanted != productId)
        {
            OrvQuorel::Output("Looking up a node 'modulo blanks', id = >" + productId + "<", "", ORV_OUT_WARNING);
        }
    }
    Index& index = GetIndex();
    auto& map = moduloBlanks != 0 ? index.byProductIdNoBlanks : index.byProductId;
    auto found = map.find(wanted);
    if (found == map.end())
        return nullptr;
    for (AsmNode* node : found->second)
    {
        if (node->IsComponent() == 0 && AsmStructUtils::NodeIsA(node, nodeType) != 0)
            return node;
    }
    return nullptr;
}

// Case is ignored in the name, and a node of another type with the same name is passed over.
AsmNode* AsmStruct::FindNodeByCharacteristicName(const std::string& name, int nodeType) const
{
    for (AsmNode* node : mNodes)
    {
        if (OrvStringTools::EqualsIgnoreCase(node->GetCharacteristicName(), name) != 0 &&
            AsmStructUtils::NodeIsA(node, nodeType) != 0)
        {
            return node;
        }
    }
    return nullptr;
}

// Like FindNodeByUniquePath, but components are passed over, and the new path can be compared
// instead of the present one.
AsmNode* AsmStruct::FindPhysicalNodeByPath(const std::string& path, int useNewName) const
{
    const std::string unique = OrvSystemTools::GetUniquePath(path, 0);
    for (AsmNode* node : mNodes)
    {
        if (node->IsComponent() != 0)
            continue;
        const std::string candidate =
            useNewName != 0 ? node->GetUniqueExternalFullPathNew() : node->GetUniqueExternalFullPath();
        if (candidate == unique)
            return node;
    }
    return nullptr;
}

// Unlike FindNodeByExtName this compares with case, knows no prefix and passes over components.
AsmNode* AsmStruct::FindPhysicalNodeByExtName(const std::string& name, int useNewName) const
{
    for (AsmNode* node : mNodes)
    {
        if (node->IsComponent() != 0)
            continue;
        if ((useNewName != 0 ? node->GetExternalNameNew() : node->GetExternalName()) == name)
            return node;
    }
    return nullptr;
}

AsmNode* AsmStruct::FindNodeByFileIdAndPath(const std::string& fileName, const std::string& id,
                                            const std::string& path) const
{
    // Both an empty path and "/NULL" stand for no path, so file name and id decide alone. Any
    // other path must equal the external path exactly; it is not brought to the unique form first.
    const bool anyPath = path.empty() || path == "/NULL";
    for (AsmNode* node : mNodes)
    {
        if (node->GetFilename() == fileName && node->GetId() == id && (anyPath || node->GetExternalPath() == path))
        {
            return node;
        }
    }
    return nullptr;
}

AsmNode* AsmStruct::FindNodeByPathAndAttributes(const std::string& path,
                                                const std::map<std::string, std::string>& attributes,
                                                int useNewName) const
{
    const std::string unique = OrvSystemTools::GetUniquePath(path, 0);
    for (AsmNode* node : mNodes)
    {
        const std::string candidate =
            useNewName != 0 ? node->GetUniqueExternalFullPathNew() : node->GetUniqueExternalFullPath();
        if (candidate != unique)
            continue;
        // With no attributes given the path alone decides. An attribute the node lacks counts as a
        // mismatch, even when the wanted value is an empty text.
        bool all = true;
        for (const auto& [name, value] : attributes)
        {
            std::string text;
            if (node->GetMetaAttributeText(name, text) == 0 || text != value)
            {
                all = false;
                break;
            }
        }
        if (all)
            return node;
    }
    return nullptr;
}

std::vector<AsmNode*> AsmStruct::FindNodesByQlnVersionId(const std::string& prefixedId) const
{
    Index& index = GetIndex();
    auto found = index.byQlnVersionId.find(prefixedId);
    // The caller gets a copy, which stays valid when the index is rebuilt. Nodes without a version
    // entity are not in this index.
    return found == index.byQlnVersionId.end() ? std::vector<AsmNode*>() : found->second;
}

std::map<AsmLink*, int> AsmStruct::GetLinksByExtInstanceName(const std::string& name) const
{
    // Used as a set: the value is 1 for each link found. The keys are addresses, so the order can
    // differ from run to run and should not decide any output. An empty name collects every child
    // link.
    std::map<AsmLink*, int> links;
    for (AsmNode* node : mNodes)
    {
        for (uint64_t i = 0; i < node->GetNumChildren(); ++i)
        {
            AsmLink* link = node->GetChildLink(i);
            if (name.empty() || link->GetExtInstanceName() == name)
                links[link] = 1;
        }
    }
    return links;
}

// ---------------------------------------------------------------------------
// Removal

void AsmStruct::RemoveNode(AsmNode* node, int keepLinks)
{
    if (!Holds(node))
    {
        *smpFileLog << OrvLogAlways << "fatal error: try to delete non-existing node" << std::endl;
        *smpConsoleLog << OrvLogAlways << "fatal error: try to delete non-existing node" << std::endl;
        return;
    }
    // With keepLinks set, links and connectors stay as they are and only the entry in the node
    // list goes; the caller then has to deal with links that still lead to the node.
    if (keepLinks == 0)
    {
        // Each link is taken from both lists and deleted exactly once.
        while (node->GetNumChildren() > 0)
        {
            // Index 0 is taken each time because the list shrinks with every pass. The other end
            // releases the link first with 1, which leaves it alive, and the node's own removal
            // with 0 then deletes it.
            AsmLink* link = node->GetChildLink(0);
            if (link != nullptr && link->GetChild() != nullptr)
                link->GetChild()->RemoveFatherLink(link, 1);
            node->RemoveChild(0, 0);
        }
        while (node->GetNumFathers() > 0)
        {
            AsmLink* link = node->GetFatherLink(0);
            if (link != nullptr && link->GetFather() != nullptr)
                link->GetFather()->RemoveChildLink(link, 1);
            node->RemoveFather(0, 0);
        }
        for (AsmConnector* connector : AsmStructUtils::GetConnectors(&g_MasterAsmStruct, node, 0, 0, 0, 0))
        {
            // The connectors come from the master structure, but one is deleted only if it is in
            // this structure's own list, since that list stands for ownership.
            auto own = std::find(mConnectors.begin(), mConnectors.end(), connector);
            if (own == mConnectors.end())
                continue;
            mConnectors.erase(own);
            delete connector;
        }
    }
    if (AsmStructSwitch("AsmStructRemoveNode"))
        OrvQuorel::DebugOutput("AsmStruct::RemoveNode", "Removing node " + node->GetAddressText());
    // One occurrence is erased, the first. The node itself is not deleted: whoever calls this
    // directly has to keep or free it, while DiscardNode parks it.
    const std::ptrdiff_t position = PositionOf(node);
    if (position >= 0)
        EraseNodeAt(position);
    // Leaves no pointer to the removed node in the stored path.
    mCyclePath.remove(node);
    Touch();
    AsmStructUtils::ClearNodeSizes();
}

// Removes the node with its links and keeps it in mDiscarded until Clear or the destructor frees
// it, so pointers held by callers stay usable meanwhile. The result tells whether the node was in
// the structure at the start.
bool AsmStruct::DiscardNode(AsmNode* node)
{
    if (!Holds(node))
        return false;
    const size_t before = mNodes.size();
    RemoveNode(node, 0);
    // The node is parked only when it has fully left the list and is not parked yet. A node listed
    // twice is still held after one removal; parking it then would have it deleted from both
    // lists.
    if (mNodes.size() < before && !Holds(node) &&
        std::find(mDiscarded.begin(), mDiscarded.end(), node) == mDiscarded.end())
    {
        if (node == s_ArtificialRoot)
            s_ArtificialRoot = nullptr;
        mDiscarded.push_back(node);
    }
    return true;
}

// Returns 1 when the child lost its last father and was discarded with the link, else 0. Only this
// child goes: its own children lose their link to it but stay in the structure.
int AsmStruct::RemoveLink(AsmLink* link)
{
    if (link == nullptr)
        return 0;
    // Both ends are read before the link is deleted below. The father's list deletes it; a link
    // without a father is deleted directly.
    AsmNode* father = link->GetFather();
    AsmNode* child = link->GetChild();
    if (child != nullptr)
        child->RemoveFatherLink(link, 1);
    if (father != nullptr)
        father->RemoveChildLink(link, 0);
    else
        delete link;
    if (child != nullptr && child->GetNumFathers() == 0 && Holds(child))
    {
        // Nobody holds the orphaned child any more: the structure keeps it.
        DiscardNode(child);
        return 1;
    }
    return 0;
}

// Frees the nodes and leaves an empty structure that can be filled again. The order matters: links
// to survivors and connectors are dealt with first, because both steps still read the nodes and
// links.
void AsmStruct::Clear()
{
    // The nodes that are about to be deleted. For a view the listed nodes are not among them, so
    // their links stay untouched.
    std::unordered_set<AsmNode*> deleted;
    if (!mIsView)
    {
        deleted.insert(mNodes.begin(), mNodes.end());
        // Links between a deleted node and a node that lives on elsewhere
        // would dangle in the survivor's lists.
        for (AsmNode* node : mNodes)
        {
            if (node == nullptr)
                continue;
            // Runs from the back because deleting a link shortens the list: with three fathers it
            // visits 2, 1, 0, and a removal does not shift those still to come. Testing before the
            // decrement also keeps the unsigned counter from passing below zero.
            for (uint64_t i = node->GetNumFathers(); i-- > 0;)
            {
                AsmLink* link = node->GetFatherLink(i);
                if (link->GetFather() != nullptr && deleted.count(link->GetFather()) == 0)
                    DetachAndDelete(link);
            }
            for (uint64_t i = node->GetNumChildren(); i-- > 0;)
            {
                AsmLink* link = node->GetChildLink(i);
                if (link->GetChild() != nullptr && deleted.count(link->GetChild()) == 0)
                    DetachAndDelete(link);
            }
        }
    }
    deleted.insert(mDiscarded.begin(), mDiscarded.end());
    // Connectors that touch a deleted node or one of its links go with it.
    for (size_t i = mConnectors.size(); i-- > 0;)
    {
        AsmConnector* connector = mConnectors[i];
        auto touches = [&deleted](AsmNode* node, AsmLink* link)
        {
            return (node != nullptr && deleted.count(node) != 0) ||
                   (link != nullptr && (deleted.count(link->GetFather()) != 0 || deleted.count(link->GetChild()) != 0));
        };
        // An empty entry is dropped too. A connector whose two ends both live on stays in the
        // structure, so the connector list may not be empty after Clear.
        if (connector == nullptr || touches(connector->GetFromNode(), connector->GetFromLink()) ||
            touches(connector->GetToNode(), connector->GetToLink()))
        {
            mConnectors.erase(mConnectors.begin() + static_cast<std::ptrdiff_t>(i));
            delete connector;
        }
    }
    // Done before the nodes are freed, so the pointer does not outlive its node.
    if (s_ArtificialRoot != nullptr && deleted.count(s_ArtificialRoot) != 0)
        s_ArtificialRoot = nullptr;
    if (!mIsView)
    {
        for (AsmNode* node : mNodes)
            delete node;
    }
    for (AsmNode* node : mDiscarded)
        delete node;
    mDiscarded.clear();
    ForgetNodeList();
    mCyclePath.clear();
    mTag = 0;
    // A cleared view becomes an ordinary structure: nodes added from now on are owned and deleted
    // by it. The flag must not change before the node loop above has used it.
    mIsView = false;
    Touch();
}

// ---------------------------------------------------------------------------
// Dumps

void AsmStruct::Dump(int)
{
    using Verbosity = OrvOptEnum::QuorelVerbosity;
    const Verbosity verbosity = OrvOpt::QuorelVerbosity();
    const bool onlyConnectors = AsmStructSwitch("AsmDumpOnlyConnectors");
    // This switch wins over EnforceDumpAsm. Without either one, the dump needs the verbosity Trace
    // or Info.
    if (AsmStructSwitch("NeverDumpAsm"))
        return;
    const bool enforce = AsmStructSwitch("EnforceDumpAsm");
    if (verbosity != Verbosity::Trace && verbosity != Verbosity::Info && !enforce)
        return;
    const int64_t occurrences = AsmStructUtils::GetLinkCount(&g_MasterAsmStruct);
    OrvQuorel::Print("Assembly has [" + Itoa(occurrences) + "] occurrences (in root ctxt)", "", ORV_OUT_INFO);
    // The count is that of the master structure, whichever structure is dumped. Exactly 500
    // occurrences are still dumped; from 501 on EnforceDumpAsm is needed.
    if (occurrences > 500)
    {
        OrvQuorel::Print(
            "This is fairly big, omit the asm structure dump unless TESTSWITCH -quts=EnforceDumpAsm is set", "",
            ORV_OUT_INFO);
        if (!enforce)
            return;
    }
    const std::string line = " +--------------------------------+";
    const std::string longLine = " +------------------------------------------+";
    std::vector<AsmNode*> roots;
    GetRootNodes(roots);
    LogAlways("");
    LogAlways(line);
    LogAlways(" AsmStruct #root nodes = " + Itoa(static_cast<int64_t>(roots.size())));
    LogAlways(" AsmStruct #nodes      = " + Itoa(GetNumNodes()));
    if (!mConnectors.empty())
        LogAlways(" AsmStruct #connectors = " + Itoa(GetNumConnectors()));
    LogAlways(line);
    // An empty structure also takes this branch and prints its header and connectors. Nodes
    // without any root, as when they form a cycle, cannot be shown as a tree and are listed flat
    // at the end.
    if (!roots.empty() || mNodes.empty())
    {
        if (s_ArtificialRoot != nullptr)
        {
            LogAlways(" AsmStruct root node   " + s_ArtificialRoot->GetExternalName() + " is artificial");
            LogAlways(line);
        }
        if (!onlyConnectors)
        {
            for (size_t i = 0; i < roots.size(); ++i)
            {
                *smpFileLog << OrvLogAlways << " AsmStruct Root [" << (i + 1)
                            << "] = " << roots[i]->GetProductIdentifier() << std::flush << std::endl;
                roots[i]->DumpTree();
                LogAlways(longLine);
            }
        }
        if (mConnectors.empty())
        {
            LogAlways("");
        }
        else
        {
            LogAlways(" Asm Connectors:");
            for (AsmConnector* connector : mConnectors)
            {
                if (connector != nullptr)
                    connector->Dump();
            }
            LogAlways(longLine);
            LogAlways("");
        }
    }
    if (!mNodes.empty() && roots.empty())
    {
        OrvQuorel::Output("AsmStruct::Dump : NO root nodes ! Dumping the list of nodes without links...", "",
                          ORV_OUT_WARNING);
        DumpNodeVec();
    }
}

void AsmStruct::DumpNodeVec()
{
    using Verbosity = OrvOptEnum::QuorelVerbosity;
    // Checked again here because this can be called without Dump. The limit on the number of
    // occurrences does not apply to this list.
    const Verbosity verbosity = OrvOpt::QuorelVerbosity();
    if (verbosity != Verbosity::Trace && verbosity != Verbosity::Info && !AsmStructSwitch("EnforceDumpAsm"))
        return;
    LogAlways("");
    LogAlways("AsmStruct::DumpNodeVec:   ");
    LogAlways(" +--------------------------------+");
    for (AsmNode* node : mNodes)
    {
        if (node != nullptr)
            node->DumpInfo();
    }
    LogAlways(" +--------------------------------+");
}

// ---------------------------------------------------------------------------
// Isolated files and clean-up

void AsmStruct::CopyToIsolatedFilesDir()
{
    const std::string folder = OrvHooks::GetWorkingDir(0) + "/" + "IsolatedFiles";
    OrvFolderTools::CreateDir(folder);
    for (AsmNode* node : mNodes)
    {
        // A name that is refused costs only this one file: the walk goes on with the next node.
        const std::string name = node->GetExternalName();
        // The copy lands in the folder only under a leaf name from the input.
        if (!IsLeafName(name))
        {
            OrvQuorel::PrintSevereWarning("Refusing to copy >" + name + "< outside of >" + folder + "<", "");
            continue;
        }
        OrvFileTools::OrvCopyFile(node->GetUniqueExternalFullPath(), folder + "/" + name, 0);
    }
}

void AsmStruct::ShrinkToExistingFiles()
{
    // Removing a node never makes another file appear: one walk in node order.
    std::vector<AsmNode*> missing;
    // The nodes are collected first, since discarding them inside this loop would change the list
    // being walked.
    for (AsmNode* node : mNodes)
        if (OrvFileTools::FileExists(node->GetUniqueExternalFullPath()) == 0)
            missing.push_back(node);
    // The pointers collected stay valid throughout, because DiscardNode parks nodes instead of
    // freeing them. The links of a missing node go with it, so its children may become roots.
    for (AsmNode* node : missing)
        DiscardNode(node);
}

void AsmStruct::ExportifyNames(bool secondExportIsPlmxml)
{
    if (!AsmStructSwitch("AsmDoExportify"))
        return;
    using Replace = OrvOptEnum::ReplaceSpecialCharacters;
    const Replace value = OrvOpt::ReplaceSpecialCharacters();
    const bool plmxml = secondExportIsPlmxml;
    // The levels include one another: Yes covers file names and models, Filenames covers models,
    // Models stands alone. With Models and no PLMXML, only the file names of model nodes are
    // cleaned, and product texts stay as they are.
    const bool yes = value == Replace::Yes;
    const bool files = yes || value == Replace::Filenames;
    const bool models = files || value == Replace::Models;
    if (!plmxml && !yes && !files && !models)
        return;
    *smpFileLog << OrvLogAlways << "@@ INFO    : Processing special characters for output filenames." << std::endl;
    for (AsmNode* node : mNodes)
    {
        // A model node counts as such only if the option covers models. For a PLMXML export with
        // the option off, it is treated like the other nodes and loses just the four listed
        // characters.
        const bool model = AsmStructUtils::NodeIsA(node, "model", false) != 0 && models;
        if (model || files || plmxml)
        {
            // All but letters, digits and "_" for models; else only & " < >.
            const char* characters = model ? nullptr : "&\"<>";
            auto clean = [characters](const std::string& text)
            { return OrvFileTools::ExportifyFileName(text, characters, "_"); };
            node->SetFilename(clean(node->GetFilename()));
            node->SetLocalname(clean(node->GetLocalname()));
            node->SetId(clean(node->GetId()));
            node->SetExternalName(clean(node->GetExternalName()), 0);
            node->SetExternalNameNew(clean(node->GetExternalNameNew()), 0);
        }
        if (yes || plmxml)
        {
            // The wider replacement of Yes takes precedence when a PLMXML export is asked for as
            // well. The levels Filenames and Models do not reach the product texts.
            const char* characters = yes ? nullptr : "&\"<>";
            auto clean = [characters](const std::string& text)
            { return OrvStringTools::Exportify(text, characters, "_"); };
            node->SetProductIdentifier(clean(node->GetProductIdentifier()));
            node->SetProductLabel(clean(node->GetProductLabel()));
            node->SetProductRevision(clean(node->GetProductRevision()));
        }
    }
}

AsmStruct::Statics& AsmStruct::State()
{
    // One object shared by all structures, so a change made through the reference is seen by each
    // of them.
    return gAsmStructStatics;
}
