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

AsmStruct g_MasterAsmStruct;
AsmNode* s_ArtificialRoot = nullptr;

namespace
{

const char* const kArtificialBase = AsmStruct::kArtificialRootBase;
const char* const kTitleBlockFileClass = "j0TBPar";

AsmStruct::Statics gAsmStructStatics;
// Nodes whose sub-tree the component worker has handled without a merge in
// this run of the pass: a shared sub-assembly is not handled once per path.
std::unordered_set<AsmNode*> s_ComponentsSettled;
// Nodes whose sub-tree the component worker is handling: a cycle ends at them.
std::unordered_set<AsmNode*> s_Open;

bool SameText(const std::string& a, const std::string& b, int exact)
{
    return exact != 0 ? a == b : OrvStringTools::EqualsIgnoreCase(a, b) != 0;
}

std::string WithoutBlanks(const std::string& text)
{
    return OrvStringTools::ReplaceSubString(text, " ", "");
}

bool AsmStructSwitch(std::string_view name)
{
    return OrvSystemTools::TestSwitchIsSetTo(name) != 0;
}

std::string Itoa(int64_t value)
{
    return std::to_string(value);
}

void LogAlways(const std::string& line)
{
    *smpFileLog << OrvLogAlways << line << std::endl;
}

std::string AsmStructError(const std::string& function, const std::string& detail)
{
    return "Internal error in " + function + " --- " + detail;
}

void IdentityPlacement(double rotation[3][3], double translation[3])
{
    for (int r = 0; r < 3; ++r)
    {
        translation[r] = 0.0;
        for (int c = 0; c < 3; ++c)
            rotation[r][c] = r == c ? 1.0 : 0.0;
    }
}

AsmLink* NewIdentityLink(AsmNode* father, AsmNode* child)
{
    double rotation[3][3];
    double translation[3];
    IdentityPlacement(rotation, translation);
    return new AsmLink(father, child, rotation, translation, 1.0, 1);
}

// Takes a link out of both nodes and deletes it once.
void DetachAndDelete(AsmLink* link)
{
    AsmNode* father = link->GetFather();
    AsmNode* child = link->GetChild();
    if (child != nullptr)
        child->RemoveFatherLink(link, 1);
    if (father != nullptr)
        father->RemoveChildLink(link, 1);
    delete link;
}

std::string SuffixOf(const AsmNode* node)
{
    return OrvFileTools::GetExtension(node->GetExternalName());
}

// The file kinds the update processes; nodes of any other suffix leave the
// processing list.
bool SupportedSuffix(std::string_view suffix)
{
    return suffix.empty() || suffix == "zip" || suffix == "prt" || suffix == "jt";
}

// SupportedSuffix(SuffixOf(node)) without making the suffix: every link of
// the structure is looked at this way.
bool HasSupportedSuffix(const AsmNode* node)
{
    const std::string name = node->GetExternalName();
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return true;
    const size_t delimiter = name.find_last_of("/\\");
    if (delimiter != std::string::npos && dot < delimiter)
        return true;
    return SupportedSuffix(std::string_view(name).substr(dot + 1));
}

// The distinct children of a node, in link order.
std::vector<AsmNode*> DistinctChildren(const AsmNode* node)
{
    std::vector<AsmNode*> children;
    std::unordered_set<AsmNode*> seen;
    for (uint64_t i = 0; i < node->GetNumChildren(); ++i)
    {
        AsmNode* child = node->GetChildLink(i)->GetChild();
        if (child != nullptr && seen.insert(child).second)
            children.push_back(child);
    }
    return children;
}

} // namespace

// ---------------------------------------------------------------------------
// Services of the upper layers

void AsmStructServices::InstallDefaults(AsmStructServices& services)
{
    services.getClassificationMode = [] { return 1; };
}

AsmStructServices& AsmStructServices::Get()
{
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

struct AsmStruct::Index
{
    uint64_t nameEpoch = UINT64_MAX;
    uint64_t version = UINT64_MAX;
    std::unordered_map<std::string, std::vector<AsmNode*>> byId;
    std::unordered_map<std::string, std::vector<AsmNode*>> byProductId;
    std::unordered_map<std::string, std::vector<AsmNode*>> byProductIdNoBlanks;
    std::unordered_map<std::string, std::vector<AsmNode*>> byQlnVersionId;

    uint64_t rootNameEpoch = UINT64_MAX;
    uint64_t rootLinkEpoch = UINT64_MAX;
    uint64_t rootVersion = UINT64_MAX;
    int rootCustMode = -1;
    std::vector<AsmNode*> roots;
};

AsmStruct::Index& AsmStruct::GetIndex() const
{
    if (!mIndex)
        mIndex = std::make_unique<Index>();
    Index& index = *mIndex;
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
    if (!mIsView)
    {
        for (AsmNode* node : mNodes)
            delete node;
    }
    for (AsmNode* node : mDiscarded)
        delete node;
}

void AsmStruct::ReleaseAtExit()
{
    // Freeing a large structure node by node and link by link took close to
    // a hundredth of a run; the destructors free memory only.
    struct Left
    {
        std::vector<AsmNode*> nodes;
        std::vector<AsmConnector*> connectors;
    };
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

void AsmStruct::KeyNewNodes() const
{
    if (mKeyedUpTo == mNodes.size())
        return;
    mKeyOfNode.Reserve(mNodes.size());
    for (; mKeyedUpTo < mNodes.size(); ++mKeyedUpTo)
        if (!mKeyOfNode.Insert(mNodes[mKeyedUpTo], mNodeKeys[mKeyedUpTo]))
            mHasTwiceListed = true;
}

std::ptrdiff_t AsmStruct::PositionOf(const AsmNode* node) const
{
    KeyNewNodes();
    const uint64_t* found = mKeyOfNode.Find(node);
    if (found == nullptr)
        return -1;
    auto entry = std::lower_bound(mNodeKeys.begin(), mNodeKeys.end(), *found);
    return entry - mNodeKeys.begin();
}

void AsmStruct::EraseNodeAt(std::ptrdiff_t position)
{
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

void AsmStruct::ForgetNodeList()
{
    mNodes.clear();
    mNodeKeys.clear();
    mKeyOfNode.Clear();
    mKeyedUpTo = 0;
    mHasTwiceListed = false;
}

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
    if (index.rootNameEpoch != AsmNode::GetNameEpoch() || index.rootLinkEpoch != AsmNode::GetLinkEpoch() ||
        index.rootVersion != mVersion || index.rootCustMode != mode)
    {
        index.roots.clear();
        const bool drawingsCount = mode == 6 || mode == 8;
        for (AsmNode* node : mNodes)
        {
            if (node == nullptr || node->GetNumFathers() != 0)
                continue;
            if (!drawingsCount && AsmStructUtils::NodeIsA(node, "CATDrawing", false) != 0)
                continue;
            index.roots.push_back(node);
        }
        index.rootNameEpoch = AsmNode::GetNameEpoch();
        index.rootLinkEpoch = AsmNode::GetLinkEpoch();
        index.rootVersion = mVersion;
        index.rootCustMode = mode;
    }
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

std::vector<AsmNode*>& AsmStruct::GetChildNodes(std::vector<AsmNode*>& children, const AsmNode* node)
{
    children.clear();
    if (node == nullptr)
        return children;
    for (uint64_t i = 0; i < node->GetNumChildren(); ++i)
        children.push_back(node->GetChildLink(i)->GetChild());
    return children;
}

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
    return found == index.byId.end() || found->second.empty() ? nullptr : found->second.front();
}

AsmNode* AsmStruct::FindNodeByProductId(const std::string& productId, int nodeType, int moduloBlanks) const
{
    std::string wanted = productId;
    if (moduloBlanks != 0)
    {
        wanted = WithoutBlanks(productId);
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
    return found == index.byQlnVersionId.end() ? std::vector<AsmNode*>() : found->second;
}

std::map<AsmLink*, int> AsmStruct::GetLinksByExtInstanceName(const std::string& name) const
{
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
    if (keepLinks == 0)
    {
        // Each link is taken from both lists and deleted exactly once.
        while (node->GetNumChildren() > 0)
        {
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
            auto own = std::find(mConnectors.begin(), mConnectors.end(), connector);
            if (own == mConnectors.end())
                continue;
            mConnectors.erase(own);
            delete connector;
        }
    }
    if (AsmStructSwitch("AsmStructRemoveNode"))
        OrvQuorel::DebugOutput("AsmStruct::RemoveNode", "Removing node " + node->GetAddressText());
    const std::ptrdiff_t position = PositionOf(node);
    if (position >= 0)
        EraseNodeAt(position);
    mCyclePath.remove(node);
    Touch();
    AsmStructUtils::ClearNodeSizes();
}

bool AsmStruct::DiscardNode(AsmNode* node)
{
    if (!Holds(node))
        return false;
    const size_t before = mNodes.size();
    RemoveNode(node, 0);
    if (mNodes.size() < before && !Holds(node) &&
        std::find(mDiscarded.begin(), mDiscarded.end(), node) == mDiscarded.end())
    {
        if (node == s_ArtificialRoot)
            s_ArtificialRoot = nullptr;
        mDiscarded.push_back(node);
    }
    return true;
}

int AsmStruct::RemoveLink(AsmLink* link)
{
    if (link == nullptr)
        return 0;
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

void AsmStruct::Clear()
{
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
        if (connector == nullptr || touches(connector->GetFromNode(), connector->GetFromLink()) ||
            touches(connector->GetToNode(), connector->GetToLink()))
        {
            mConnectors.erase(mConnectors.begin() + static_cast<std::ptrdiff_t>(i));
            delete connector;
        }
    }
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
    if (AsmStructSwitch("NeverDumpAsm"))
        return;
    const bool enforce = AsmStructSwitch("EnforceDumpAsm");
    if (verbosity != Verbosity::Trace && verbosity != Verbosity::Info && !enforce)
        return;
    const int64_t occurrences = AsmStructUtils::GetLinkCount(&g_MasterAsmStruct);
    OrvQuorel::Print("Assembly has [" + Itoa(occurrences) + "] occurrences (in root ctxt)", "", ORV_OUT_INFO);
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
// Original and artificial roots

void AsmStruct::MarkOrigRoots()
{
    if (g_MasterAsmStruct.HasArtificialRoot() != 0)
        return;
    const int subProcMode = OrvOpt::QuorelSubProcMode() == 0 ? 1 : OrvOpt::QuorelSubProcMode();
    if (subProcMode == 6 || subProcMode == 8)
    {
        AsmNode* root = GetRootNode();
        if (root != nullptr && root->GetProductIdentifier() == kArtificialBase)
        {
            MarkArtificialRoot();
            for (uint64_t i = 0; i < root->GetNumChildren(); ++i)
                root->GetChildLink(i)->GetChild()->SetOrigRoot(1);
            return;
        }
    }
    for (AsmNode* node : mNodes)
        node->SetOrigRoot(node->GetNumFathers() == 0 ? 1 : 0);
}

void AsmStruct::MarkArtificialRoot()
{
    s_ArtificialRoot = GetRootNode();
    if (s_ArtificialRoot != nullptr)
        s_ArtificialRoot->SetIsArtificial(1);
    else
        OrvQuorel::Output("MarkArtificialRoot - root is NULL", "", ORV_OUT_WARNING);
}

int AsmStruct::HasArtificialRoot()
{
    if (s_ArtificialRoot == nullptr)
        return 0;
    if (GetNumRootNodes() != 1)
    {
        OrvQuorel::PrintSevereWarning("Internal AsmStruct has an artificial root, but more than one roots", "");
        Dump(1);
    }
    else if (GetFirstRootNode() != s_ArtificialRoot)
    {
        OrvQuorel::PrintSevereWarning("Internal AsmStruct has an artificial root, but it is not really the root", "");
        Dump(1);
    }
    return 1;
}

void AsmStruct::DeleteArtificialRoot()
{
    const char* context = "AsmStruct::DeleteArtificialRoot";
    const bool trace = AsmStructSwitch("DeleteArtificialRoot");
    AsmNode* node = s_ArtificialRoot;
    if (node == nullptr && g_MasterAsmStruct.GetNumRootNodes() == 1)
    {
        AsmNode* root = g_MasterAsmStruct.GetRootNode();
        if (root != nullptr && root->GetExternalName() == std::string(kArtificialBase) + ".prt")
            node = root;
    }
    if (node == nullptr)
    {
        OrvQuorel::DebugOutput(context, "No artificial root is present...");
        return;
    }
    OrvQuorel::DebugOutput(context, "An artificial root is present, deleting...");
    if (trace)
    {
        OrvQuorel::DebugOutput(context, "Asm before DeleteArtificialRoot");
        g_MasterAsmStruct.Dump(1);
    }
    g_MasterAsmStruct.DiscardNode(node);
    s_ArtificialRoot = nullptr;
    if (trace)
    {
        OrvQuorel::DebugOutput(context, "Asm after DeleteArtificialRoot");
        g_MasterAsmStruct.Dump(1);
    }
}

int AsmStruct::RemoveUnsupportedChildren(AsmNode* node)
{
    if (node == nullptr)
        return 0;
    const bool xpdm = OrvHooks::GetCustMode() == 7;
    const bool titleBlocksPending = OrvOpt::QuorelQlnExport();
    int removed = 0;
    for (int64_t i = static_cast<int64_t>(node->GetNumChildren()) - 1; i >= 0; --i)
    {
        i = std::min<int64_t>(i, static_cast<int64_t>(node->GetNumChildren()) - 1);
        if (i < 0)
            break;
        AsmNode* child = node->GetChildLink(static_cast<uint64_t>(i))->GetChild();
        if (HasSupportedSuffix(child))
            continue;
        const std::string suffix = SuffixOf(child);
        // A title-block file of a Quellin export still has to hand its text to
        // its product; the import takes it out once that is done.
        if (titleBlocksPending && child->GetQlnClass() == kTitleBlockFileClass)
            continue;
        int remove = 1;
        if (xpdm)
        {
            remove = 0;
            MorphToProduct(child, remove);
        }
        if (child->GetNumChildren() > 0 || child->IsComponent() != 0)
            remove = 0;
        if (remove != 0)
        {
            OrvQuorel::DebugOutput("", "Node with extname >" + child->GetExternalName() +
                                           "< has an unsupported type (suffix = " + suffix +
                                           ") and gets removed from the processing list");
            g_MasterAsmStruct.DiscardNode(child);
            ++removed;
        }
    }
    if (xpdm && node->GetNumFathers() == 0)
    {
        int remove = 0;
        MorphToProduct(node, remove);
        if (remove != 0)
        {
            OrvQuorel::DebugOutput("", "Node with extname >" + node->GetExternalName() +
                                           "< has an unsupported type and gets removed from the processing list");
            g_MasterAsmStruct.DiscardNode(node);
            ++removed;
        }
    }
    return removed;
}

void AsmStruct::HandleRootLUProducts(AsmNode* node, int flag)
{
    // Each node is entered once per pass, so shared sub-assemblies and
    // cycles cost no more than the node count.
    std::unordered_set<AsmNode*> entered;
    std::vector<AsmNode*> pending;
    if (node != nullptr)
        pending.push_back(node);
    // Nodes this pass took out of the master structure.
    std::unordered_set<AsmNode*> removed;
    size_t seenDiscarded = g_MasterAsmStruct.mDiscarded.size();
    auto isRemoved = [&](AsmNode* candidate)
    {
        for (; seenDiscarded < g_MasterAsmStruct.mDiscarded.size(); ++seenDiscarded)
            removed.insert(g_MasterAsmStruct.mDiscarded[seenDiscarded]);
        return removed.count(candidate) != 0;
    };
    while (!pending.empty())
    {
        AsmNode* father = pending.back();
        pending.pop_back();
        if (!entered.insert(father).second)
            continue;
        // A node removed below another father is no longer in the structure.
        if (isRemoved(father))
            continue;
        gAsmStructStatics.visitedNodeMap[father->GetId()] = 1;
        RemoveUnsupportedChildren(father);
        if (isRemoved(father))
            continue;
        for (bool again = true; again;)
        {
            again = false;
            for (AsmNode* child : DistinctChildren(father))
            {
                if (RemoveUnsupportedChildren(child) > 0)
                {
                    again = true;
                    break;
                }
            }
        }
        if (flag == 1 && father->GetNumChildren() > 0)
        {
            int luCount = 0;
            int ktvCount = 0;
            std::string luId;
            std::string ktvId;
            for (uint64_t i = 0; i < father->GetNumChildren(); ++i)
            {
                AsmNode* child = father->GetChildLink(i)->GetChild();
                if (child->GetLU() == 1)
                {
                    ++luCount;
                    luId = child->GetId();
                    if (luCount == 2)
                    {
                        OrvQuorel::Abort("Found more than one (old) root LU product within SNR " +
                                             father->GetProductIdentifier(),
                                         1);
                    }
                }
                if (child->IsKTV() != 0)
                {
                    ++ktvCount;
                    ktvId = child->GetId();
                    if (ktvCount == 2)
                    {
                        OrvQuorel::AbortWithCode(
                            261, "Found more than one root KTV product within SNR " + father->GetProductIdentifier(),
                            1);
                    }
                }
            }
            for (int64_t i = static_cast<int64_t>(father->GetNumChildren()) - 1; i >= 0; --i)
            {
                i = std::min<int64_t>(i, static_cast<int64_t>(father->GetNumChildren()) - 1);
                if (i < 0)
                    break;
                AsmLink* link = father->GetChildLink(static_cast<uint64_t>(i));
                AsmNode* child = link->GetChild();
                const std::string id = child->GetId();
                if (luCount == 1 && id != luId && id != ktvId && SuffixOf(child) != "CATDrawing" &&
                    child->GetNumChildren() == 0)
                {
                    LogAlways("@@ WARNING : node within LU extent gets removed, extname = " + child->GetExternalName());
                    g_MasterAsmStruct.DiscardNode(child);
                }
                else if (AsmStructUtils::NodeIsA(child, 21) != 0 && child->GetExternalName() != "/NULL" &&
                         child->GetNumChildren() == 0 && gAsmStructStatics.visitedNodeMap[id] != 1 &&
                         (luCount == 0 || (luCount == 1 && id == ktvId)))
                {
                    father->SetExternalName(child->GetExternalName(), 0);
                    father->SetExternalPath(child->GetExternalPath(), 0);
                    father->SetExternalNameNew(child->GetExternalNameNew(), 0);
                    father->SetExternalPathNew(child->GetExternalPathNew(), 0);
                    father->AdjustFileNames(1);
                    father->SetSuppressed(child->IsSuppressed());
                    father->CopyMetaAttributes(*child);
                    if (father->GetQlnFileEntity() == nullptr)
                        father->SetQlnFileEntity(child->GetQlnFileEntity(), 0);
                    father->SetQlnFolderToFileEntity(link->GetQlnEntity(), 1);
                    father->CopyMarkers(*child);
                    father->SynchExtNamesWProdId();
                    g_MasterAsmStruct.DiscardNode(child);
                }
            }
        }
        std::vector<AsmNode*> children = DistinctChildren(father);
        // Children are descended from the last; the stack takes them in that order.
        for (AsmNode* child : children)
            pending.push_back(child);
    }
}

void AsmStruct::MorphToProduct(AsmNode* node, int& remove)
{
    if (node == nullptr)
        return;
    const std::string name = node->GetExternalName();
    const std::string suffix = OrvFileTools::GetExtension(name);
    const bool is3D = node->HasMarker("<3DPart>") != 0;
    auto matches = [&](OrvOptId option)
    {
        const std::string value = OrvOpt::Text(option);
        bool match = false;
        for (const std::string& entry : OrvStringTools::TokenizeToVector(value, "+", 1))
        {
            if (!entry.empty() && OrvStringTools::EqualsIgnoreCase(entry, suffix) != 0)
            {
                OrvQuorel::DebugOutput("",
                                       "Node >" + name + "< has a suffix >" + suffix + "< matching -" +
                                           OrvOpt::Name(option) + "=" + value,
                                       std::string("and it is ") + (is3D ? "a " : "NOT a ") + "<3DPart>");
                match = true;
            }
        }
        return match;
    };
    const bool morph = matches(OrvOptId::QuorelMorphToProduct);
    const bool ignore = matches(OrvOptId::QuorelIgnoreRep3D);
    if (!morph && !ignore)
        return;
    if (is3D || !morph)
    {
        remove = 1;
        return;
    }
    const std::string productId = node->GetProductIdentifier();
    if (g_MasterAsmStruct.FindNodeByProductId(productId, 1, 0) == node)
    {
        const std::string newName = productId + ".CATProduct";
        OrvQuorel::Print("Node >" + name + "< will be morphed into >" + newName + "<", "", ORV_OUT_INFO);
        node->SetExternalName(newName, 0);
        node->SetExternalNameNew(newName, 0);
        remove = 0;
    }
    else
    {
        OrvQuorel::Output("Another CATProduct node with product id >" + productId + "< already exists, remove the >" +
                              suffix + "< node",
                          "", ORV_OUT_WARNING);
        remove = 1;
    }
}

// ---------------------------------------------------------------------------
// Ambiguity checks

namespace
{

void DumpTraced(AsmStruct& structure, bool trace, const char* context, const std::string& label)
{
    if (!trace)
        return;
    OrvQuorel::DebugOutput(context, label);
    structure.Dump(1);
}

// Replaces one occurrence X of a duplicated model by a product of its own
// above the shared copy C.
void replace_X_with_YcopyX(bool append, AsmNode* copy, AsmNode* x)
{
    const int count = ++gAsmStructStatics.replaceCount;
    auto* y = new AsmNodeProdV5(x->GetFilename(), x->GetLocalname());
    y->AddFilenamePostfix(count);
    y->AddLocalnamePostfix(count);
    y->SetId(OrvStringTools::Exportify(x->GetId() + "_CATProduct"));
    y->SetFilename(OrvFileTools::ExportifyFileName(y->GetFilename()));
    y->SetLocalname(OrvFileTools::ExportifyFileName(y->GetLocalname()));
    y->SetExternalName(
        OrvFileTools::ExportifyFileName(OrvFileTools::ReplaceExtension(x->GetExternalName(), "CATProduct")), 0);
    y->SetExternalPath(x->GetExternalPath(), 0);
    y->SetMetaDataEncoding(x->GetMetaDataEncoding());
    y->SetProductIdentifier(x->GetProductIdentifier());
    y->SetProductLabel(x->GetProductLabel());
    y->SetProductRevision(x->GetProductRevision());
    y->SetProductDefinition(x->GetProductDefinition());
    y->SetProductDescription(x->GetProductDescription());
    y->SetExternalNameNew(y->GetExternalName(), 0);
    y->SetExternalPathNew(y->GetExternalPath(), 0);
    AsmNode* placed = g_MasterAsmStruct.ReplaceLeaf(x, y);
    delete y;
    if (placed == nullptr)
    {
        OrvQuorel::Abort(AsmStructError("replace_X_with_YcopyX", "Error repairing the structure"), 1);
        return;
    }
    if (append)
        g_MasterAsmStruct.AppendNode(copy);
    AsmLink* link = NewIdentityLink(placed, copy);
    link->SetInstanceName(copy->GetProductIdentifier() + ".1");
}

} // namespace

void AsmStruct::ResolveAmbiguities()
{
    const char* context = "AsmStruct::ResolveAmbiguities";
    const bool trace = AsmStructSwitch("AsmStructResolveAmbiguities");
    if (OrvOpt::OmitStructureChecks())
    {
        LogAlways("@@ WARNING : Omitting all structure checks! (-OmitStructureChecks=yes)");
        return;
    }
    OrvQuorel::Print("Start    resolving ambiguities of filenames in assembly structure", "", ORV_OUT_INFO);
    DumpTraced(*this, trace, context, "AsmStruct before ResolveAmbiguities:");
    if (OrvOpt::OmitStructureCheckDiffPaths())
        LogAlways("@@ WARNING : Omitting structure check for diff. file paths! (-OmitStructureCheckDiffPaths=yes)");
    else
        ResolveExtNameAmbiguities();
    DumpTraced(*this, trace, context, "AsmStruct after ResolveExtNameAmbiguities:");
    const std::string multiCompLine =
        "@@ WARNING : Omitting structure check for multi components! (-OmitStructureCheckMultiComp=yes)";
    if (!OrvHooks::IsReverseActive())
    {
        if (OrvOpt::OmitStructureCheckMultiComp())
            LogAlways(multiCompLine);
        else
            ResolveExtModelNameAmbiguities("");
    }
    DumpTraced(*this, trace, context, "AsmStruct after ResolveExtModelNameAmbiguities:");
    if (OrvHooks::IsReverseActive() && !AsmStructSwitch("OmitResolveComponentAmbiguities"))
    {
        if (OrvOpt::OmitStructureCheckMultiComp())
            LogAlways(multiCompLine);
        else
            ResolveComponentAmbiguities();
    }
    DumpTraced(*this, trace, context,
               "AsmStruct after ResolveModelNameAmbiguities resp. ResolveComponentAmbiguities():");
    if (OrvOpt::OmitStructureCheckIdentBaseName())
    {
        LogAlways("@@ WARNING : Omitting structure check for identical base names! "
                  "(-OmitStructureCheckIdentBaseNames=yes)");
    }
    else
    {
        ResolveFilenameAmbiguities();
    }
    DumpTraced(*this, trace, context, "AsmStruct after ResolveAmbiguities:");
    OrvQuorel::Print("Finished resolving ambiguities", "", ORV_OUT_INFO);
}

void AsmStruct::ResolveExtNameAmbiguities()
{
    const std::string collector = "ASM-NODE-IS-COLLECTOR";
    // Nodes grouped by external name keep the pairs in the order of the
    // all-pairs walk: by first index, then by second.
    std::map<std::string, std::vector<size_t>> byName;
    for (size_t i = 0; i < mNodes.size(); ++i)
    {
        if (mNodes[i] != nullptr && mNodes[i]->HasMarker(collector) == 0)
            byName[mNodes[i]->GetExternalName()].push_back(i);
    }
    std::vector<std::pair<size_t, size_t>> pairs;
    for (const auto& [name, indexes] : byName)
    {
        for (size_t a = 0; a < indexes.size(); ++a)
        {
            for (size_t b = a + 1; b < indexes.size(); ++b)
            {
                if (mNodes[indexes[a]]->GetExternalPath() != mNodes[indexes[b]]->GetExternalPath())
                    pairs.emplace_back(indexes[a], indexes[b]);
            }
        }
    }
    std::sort(pairs.begin(), pairs.end());
    for (const auto& [i, j] : pairs)
    {
        OrvQuorel::Output("Node >" + mNodes[i]->GetExternalName() + "<" +
                              "\n    is referenced from different directories:" + "\n       >" +
                              mNodes[i]->GetExternalPath() + "<" + "\n       >" + mNodes[j]->GetExternalPath() + "<" +
                              "\n    This is not fully supported.",
                          "", ORV_OUT_WARNING);
    }
}

int AsmStruct::ResolveExtModelNameAmbiguities(const std::string& name)
{
    gAsmStructStatics.replaceCount = 0;
    if (name.empty())
    {
        // Only a name held by two nodes can be repaired; names are counted
        // once and again after each repair, which changes the node list.
        std::set<std::string> done;
        for (bool again = true; again;)
        {
            again = false;
            std::map<std::string, int> counts;
            for (AsmNode* node : mNodes)
                ++counts[node->GetExternalName()];
            for (size_t i = 0; i < mNodes.size() && !again; ++i)
            {
                const std::string extName = mNodes[i]->GetExternalName();
                if (extName.empty() || OrvStringTools::EndsWith(extName, "CATProduct", false) || counts[extName] < 2 ||
                    done.count(extName) != 0)
                {
                    continue;
                }
                // A name whose repairs are done finds nothing more later.
                done.insert(extName);
                again = ResolveExtModelNameAmbiguities(extName) == 1;
            }
        }
        gAsmStructStatics.replaceCount = 0;
        return 0;
    }
    AsmNode* copy = nullptr;
    bool firstRepair = true;
    int result = 0;
    for (bool repaired = true; repaired;)
    {
        repaired = false;
        for (int64_t i = static_cast<int64_t>(mNodes.size()) - 1; i >= 0 && !repaired; --i)
        {
            AsmNode* xi = mNodes[static_cast<size_t>(i)];
            if (xi->GetExternalName() != name)
                continue;
            for (int64_t j = i - 1; j >= 0 && !repaired; --j)
            {
                AsmNode* xj = mNodes[static_cast<size_t>(j)];
                if (xj->GetExternalName() != name || xj->GetExternalPath() != xi->GetExternalPath())
                    continue;
                std::string text = "A node with external name " + name + " exists multiple times !";
                if (OrvStringTools::EndsWith(name, "CATPart", false))
                {
                    OrvQuorel::Abort(AsmStructError("AsmStruct::ResolveExtModelNameAmbiguities",
                                                    text + " This is not supported for CATPart nodes."),
                                     1);
                    return result;
                }
                if (!OrvStringTools::EndsWith(name, "model", false) && !OrvStringTools::EndsWith(name, "cgr", false))
                    continue;
                text += " Taking corrective action.";
                OrvMessageCatalogue::Report(52, text.c_str());
                if (copy == nullptr)
                    copy = AsmNode::Create(*xi, false);
                if (firstRepair)
                {
                    replace_X_with_YcopyX(true, copy, xi);
                    firstRepair = false;
                }
                replace_X_with_YcopyX(false, copy, xj);
                result = 1;
                repaired = true;
            }
        }
    }
    return result;
}

void AsmStruct::ResolveFilenameAmbiguities()
{
    int renamed = 0;
    // One walk in node order: a node whose file name was met before gets the
    // next postfix; a new name is checked against the names met so far.
    for (bool again = true; again;)
    {
        again = false;
        std::set<std::string> seen;
        for (AsmNode* node : mNodes)
        {
            if (seen.insert(node->GetFilename()).second)
                continue;
            node->AddFilenamePostfix(renamed + 1);
            node->AddLocalnamePostfix(renamed);
            node->AddIdPostfix(renamed + 1);
            ++renamed;
            again = true;
            break;
        }
    }
}

// ---------------------------------------------------------------------------
// Component ambiguities

void AsmStruct::CollectPhysicalFathers(AsmNode* node, std::set<AsmNode*>& fathers)
{
    std::unordered_set<AsmNode*> visited;
    std::vector<AsmNode*> pending{node};
    while (!pending.empty())
    {
        AsmNode* current = pending.back();
        pending.pop_back();
        if (current == nullptr || !visited.insert(current).second)
            continue;
        if (current->IsComponent() == 0)
        {
            fathers.insert(current);
            continue;
        }
        for (uint64_t i = 0; i < current->GetNumFathers(); ++i)
            pending.push_back(current->GetFatherLink(i)->GetFather());
    }
}

int AsmStruct::ComparePhysicalFatherLists(AsmNode* first, AsmNode* second)
{
    const char* context = "AsmStruct::ComparePhysicalFatherLists";
    const bool trace = AsmStructSwitch("ComparePhysicalFatherLists");
    if (trace)
    {
        OrvQuorel::DebugOutput(context, "Entering for node1 = >" + first->GetAddressText() + "< node2 = >" +
                                            second->GetAddressText() + "<");
    }
    std::set<AsmNode*> one;
    std::set<AsmNode*> two;
    CollectPhysicalFathers(first, one);
    CollectPhysicalFathers(second, two);
    const int result = one != two ? 1 : 0;
    if (trace)
    {
        for (AsmNode* node : one)
            OrvQuorel::DebugOutput(context, "PFL 1 : " + node->GetAddressText() + "|" + node->GetExternalName());
        for (AsmNode* node : two)
            OrvQuorel::DebugOutput(context, "PFL 2 : " + node->GetAddressText() + "|" + node->GetExternalName());
        OrvQuorel::DebugOutput(context, "Exiting with = >" + Itoa(result) + "<");
    }
    return result;
}

void AsmStruct::BreakupAmbiguities(int loop)
{
    const char* context = "AsmStruct::BreakupAmbiguities";
    const bool trace = AsmStructSwitch("AsmStructBreakupAmbiguities");
    // One scan per split, as a loop: the number of splits can be large.
    for (int current = loop;; ++current)
    {
        DumpTraced(*this, trace, context, "AsmStruct before BreakupAmbiguities, loop = " + Itoa(current));
        AsmNode* component = nullptr;
        AsmNode* distinct = nullptr;
        for (AsmNode* node : mNodes)
        {
            if (node->IsComponent() == 0 || node->GetNumFathers() < 2)
                continue;
            AsmNode* father0 = node->GetFatherLink(0)->GetFather();
            std::set<AsmNode*> taken{father0};
            for (uint64_t i = 1; i < node->GetNumFathers() && distinct == nullptr; ++i)
            {
                AsmNode* father = node->GetFatherLink(i)->GetFather();
                if (!taken.insert(father).second)
                    continue;
                if (trace)
                {
                    OrvQuorel::DebugOutput(context, "Found distinct fathers for component >" +
                                                        node->GetProductIdentifier() + "<|>" + node->GetAddressText() +
                                                        "<");
                }
                if (ComparePhysicalFatherLists(father0, father) == 1)
                {
                    distinct = father;
                    if (trace)
                    {
                        OrvQuorel::DebugOutput(context, "Found distinct fathers with different storages >" +
                                                            father0->GetAddressText() + "<|>" +
                                                            father->GetAddressText() + "<");
                    }
                }
            }
            if (distinct != nullptr)
            {
                component = node;
                break;
            }
        }
        if (component == nullptr)
            break;
        if (trace)
            OrvQuorel::DebugOutput(context,
                                   "BreakupAmbiguities of component >" + component->GetProductIdentifier() + "<");
        AsmNode* split = AsmNode::Create(*component, false);
        AppendNode(split);
        split->AddFilenamePostfix(current + 1001);
        split->AddLocalnamePostfix(current + 1001);
        split->AddIdPostfix(current + 1001);
        for (int64_t i = static_cast<int64_t>(component->GetNumFathers()) - 1; i >= 0; --i)
        {
            AsmLink* link = component->GetFatherLink(static_cast<uint64_t>(i));
            if (link->GetFather() != distinct)
                continue;
            link->SetChild(split);
            component->RemoveFather(i, 1);
            split->AddFatherLink(link);
        }
        for (uint64_t i = 0; i < component->GetNumChildren(); ++i)
        {
            AsmLink* source = component->GetChildLink(i);
            auto* copy = new AsmLink(*source);
            copy->SetFather(split);
            split->AddChildLink(copy);
            copy->GetChild()->AddFatherLink(copy);
        }
    }
    DumpTraced(*this, trace, context, "AsmStruct after BreakupAmbiguities, loop = " + Itoa(loop));
}

void AsmStruct::ResolveComponentAmbiguities()
{
    if (AsmStructSwitch("OmitResolveComponentAmbiguities"))
        return;
    const char* context = "AsmStruct::ResolveComponentAmbiguities";
    const bool trace = AsmStructSwitch("AsmStructResolveComponentAmbiguities");
    DumpTraced(*this, trace, context, "AsmStruct in the very beginning");
    s_ComponentsSettled.clear();
    s_Open.clear();
    for (int i = 0; i < GetNumRootNodes(); ++i)
    {
        const int before = GetNumRootNodes();
        ResolveComponentAmbiguities(GetRootNode(i));
        if (GetNumRootNodes() != before)
        {
            OrvQuorel::Abort(
                "Internal error in AsmStruct::ResolveComponentAmbiguities: number of root nodes has changed", 1);
            return;
        }
    }
    s_ComponentsSettled.clear();
    DumpTraced(*this, trace, context, "AsmStruct in the very end");
}

namespace
{

std::string ComponentLabel(AsmNode* node)
{
    return node->GetExternalName() +
           (node->IsComponent() != 0 ? " [COMP:" + node->GetProductIdentifier() + "]" : std::string());
}

} // namespace

int AsmStruct::ResolveComponentAmbiguities(AsmNode* node)
{
    const char* context = "AsmStruct::ResolveComponentAmbiguities";
    const int level = AsmStructSwitch("AsmStructResolveComponentAmbiguities2")  ? 2
                      : AsmStructSwitch("AsmStructResolveComponentAmbiguities") ? 1
                                                                                : 0;
    if (node == nullptr || s_ComponentsSettled.count(node) != 0 || !s_Open.insert(node).second)
        return 0;
    if (level > 0)
        OrvQuorel::DebugOutput(context, "Entering for " + node->GetAddressText());
    for (bool again = true; again;)
    {
        again = false;
        for (uint64_t i = 0; i < node->GetNumChildren(); ++i)
        {
            if (ResolveComponentAmbiguities(node->GetChildLink(i)->GetChild()) == 1)
            {
                again = true;
                break;
            }
        }
    }
    const int roots = GetNumRootNodes();
    const std::string productId = node->GetProductIdentifier();
    int merged = 0;
    // The nodes of equal part number, in node order, from the index.
    std::vector<AsmNode*> candidates;
    if (node->IsComponent() != 0)
    {
        auto found = GetIndex().byProductId.find(productId);
        if (found != GetIndex().byProductId.end())
            candidates = found->second;
    }
    for (AsmNode* other : candidates)
    {
        if (other == node || other->GetProductIdentifier() != productId || node->IsComponent() == 0 ||
            other->IsComponent() == 0 || !Holds(other))
        {
            continue;
        }
        if (level > 0)
        {
            OrvQuorel::DebugOutput(context, "AsmStruct has ambiguous component nodes: " + productId + "\nNode " +
                                                node->GetAddressText() + "\nNode " + other->GetAddressText());
        }
        const std::string l1 = node->GetProductLabel();
        const std::string l2 = other->GetProductLabel();
        const bool labelsDiffer = !(l1 == l2 || l1 == l2 + "#" || l1 + "#" == l2);
        const std::string r1 = node->GetProductRevision();
        const std::string r2 = other->GetProductRevision();
        const bool revisionsDiffer = r1 != r2;
        std::string reason;
        if (labelsDiffer || revisionsDiffer)
        {
            std::string detail = "The component node occurs in different places and has\n";
            if (labelsDiffer)
            {
                detail += std::string(revisionsDiffer ? "(A) " : "") + "different nomenclatures : >" + l1 + "</>" + l2 +
                          "<\n";
            }
            if (revisionsDiffer)
            {
                detail +=
                    std::string(labelsDiffer ? "(B) " : "") + "different revisions     : >" + r1 + "</>" + r2 + "<\n";
            }
            OrvQuorel::Output("Meta data difference for multi-component node >" + productId + "<", detail,
                              ORV_OUT_WARNING);
            reason = "Meta data difference for " + productId + ", " + detail;
        }
        std::string childText;
        const bool childrenDiffer = AsmStructUtils::CompareChildren(node, other, childText) != 0;
        if (childrenDiffer)
        {
            OrvQuorel::Output(childText, "", ORV_OUT_WARNING);
            reason = childText;
        }
        if (labelsDiffer || revisionsDiffer || childrenDiffer)
        {
            const std::string title =
                childrenDiffer ? "Difference(s) in component child(ren):" : "Difference(s) in component meta data:";
            const std::string message = "Cannot merge SNR-identical component nodes (" + ComponentLabel(node) + ")|(" +
                                        ComponentLabel(other) + ") into one node. Reason:\n\n" + title + "\n\n" +
                                        reason +
                                        "\n\nThis causes unresolvable conflicts in PDM systems, please harmonize the "
                                        "two component nodes in Catia prior to import!\n";
            if (AsmStructSwitch("DumpAsmBeforeExit"))
                g_MasterAsmStruct.Dump(1);
            if (OrvOpt::QuorelAllowAmbiguousComps())
            {
                // A counter, so that the repaired part number is the same in every run.
                const std::string newId =
                    other->GetProductIdentifier() + "___AAC___" + Itoa(++gAsmStructStatics.ambiguousCompCount);
                OrvQuorel::PrintSevereWarning(
                    message,
                    "Structure will be 'repaired' by changing the partnumber of one component to >" + newId + "<");
                other->SetProductIdentifier(newId);
                continue;
            }
            s_Open.erase(node);
            OrvQuorel::AbortWithCode(301, message, 1);
            return merged;
        }
        if (level > 0)
            OrvQuorel::DebugOutput(context, "Really merge the nodes into one !");
        merged = 1;
        const int64_t fathers = static_cast<int64_t>(other->GetNumFathers());
        if (level > 1)
            OrvQuorel::DebugOutput(context, "numFathers2 = " + Itoa(fathers));
        for (int64_t k = fathers - 1; k >= 0; --k)
        {
            AsmLink* link = other->GetFatherLink(static_cast<uint64_t>(k));
            if (level > 1)
                OrvQuorel::DebugOutput(context, "Rerouting link " + link->GetAddressText());
            link->SetChild(node);
            node->AddFatherLink(link);
            other->RemoveFather(k, 1);
        }
        if (fathers == 0 || other->GetNumFathers() != 0)
        {
            s_Open.erase(node);
            OrvQuorel::Abort("Internal error in AsmStruct::ResolveComponentAmbiguities", 1);
            return merged;
        }
        if (level > 0)
            OrvQuorel::DebugOutput(context, "Removing node " + other->GetAddressText());
        DiscardNode(other);
        DumpTraced(*this, level > 1, context, "AsmStruct after merge");
    }
    s_Open.erase(node);
    if (merged == 0)
        s_ComponentsSettled.insert(node);
    if (merged == 1 && GetNumRootNodes() != roots)
    {
        OrvQuorel::Abort(
            "Internal error (II) in AsmStruct::ResolveComponentAmbiguities: number of root nodes has changed", 1);
    }
    if (level > 0)
        OrvQuorel::DebugOutput(context, "Exiting for " + node->GetAddressText());
    return merged;
}

// ---------------------------------------------------------------------------
// Node preparation for the update

void AsmStruct::BeginRootLUScan()
{
    for (AsmNode* node : mNodes)
        gAsmStructStatics.visitedNodeMap[node->GetId()] = 0;
}

void AsmStruct::EndRootLUScan()
{
    gAsmStructStatics.visitedNodeMap.clear();
}

void AsmStruct::RemoveDummyTbsvNodes()
{
    const std::string marker = "ASM-NODE-IS-INVALID-DUMMY-TBSV";
    const int count = AsmStructUtils::GetNumNodesWithMarker(*this, marker);
    if (count <= 1)
        return;
    OrvQuorel::PrintSevereWarning("Asm contains " + Itoa(count) + " nodes referring 'dummy' TBSV xml files",
                                  "This results in erroneous TBSV handling; omit propagation of the TBSV to the CAD "
                                  "files");
    AsmStructUtils::DeleteMarkedNodes(this, marker);
}

int AsmStruct::RemoveTitleBlockFileNodes()
{
    std::vector<AsmNode*> files;
    for (AsmNode* node : mNodes)
        if (node->GetNumFathers() > 0 && node->GetNumChildren() == 0 && node->IsComponent() == 0 &&
            !SupportedSuffix(SuffixOf(node)) && node->GetQlnClass() == kTitleBlockFileClass)
            files.push_back(node);
    for (AsmNode* node : files)
    {
        OrvQuorel::DebugOutput("", "Node with extname >" + node->GetExternalName() +
                                       "< has an unsupported type (suffix = " + SuffixOf(node) +
                                       ") and gets removed from the processing list");
        DiscardNode(node);
    }
    return static_cast<int>(files.size());
}

bool AsmStruct::HoldsOnlyDrawings() const
{
    if (OrvHooks::IsReverseActive() || mNodes.empty())
        return false;
    for (AsmNode* node : mNodes)
    {
        if (AsmStructUtils::NodeIsA(node, 23) == 0)
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Drawing layouts

namespace
{

std::string DrawingDisplayName(const AsmNode* node)
{
    const std::string name = node->GetExternalName();
    const std::string newName = node->GetExternalNameNew();
    return !newName.empty() && newName != name ? name + "|" + newName : name;
}

AsmLink* RelinkWithEntity(AsmLink* old, AsmNode* father, AsmNode* child)
{
    OrvQLNEntity* entity = old->GetQlnEntity();
    DetachAndDelete(old);
    AsmLink* link = new AsmLink(father, child, 1);
    link->SetQlnEntity(entity);
    return link;
}

} // namespace

int AsmStruct::ScanForDrawingNodes(int drawingsToTop)
{
    const std::string context = "AsmStruct::ScanForDrawingNodes";
    const bool trace = AsmStructSwitch(context);
    auto traceLine = [&](const std::string& text)
    {
        if (!trace)
            return;
        OrvQuorel::PrintInfoForced(text, "");
        g_MasterAsmStruct.Dump(1);
    };
    if (AsmStructSwitch("Omit" + context))
        return 0;
    traceLine(context + " - status " + Itoa(mNXDrawingNodesStatus) + ", drawingsToTop " + Itoa(drawingsToTop));
    if (drawingsToTop == mNXDrawingNodesStatus)
    {
        OrvQuorel::DebugOutput(context, "Skipping, mNXDrawingNodesStatus == drawingsToTop = " + Itoa(drawingsToTop));
        return 0;
    }
    mNXDrawingNodesStatus = drawingsToTop;
    const bool artificial = HasArtificialRoot() != 0;
    AsmNode* root = s_ArtificialRoot;
    const std::string orphanMarker = "ASM-NODE-IS-DRW-ORPHAN";
    int result = 0;
    for (size_t i = 0; i < mNodes.size(); ++i)
    {
        AsmNode* drawing = mNodes[i];
        if (AsmStructUtils::NodeIsA(drawing, 23) == 0 && AsmStructUtils::NodeIsA(drawing, "CATDrawing", true) == 0)
            continue;
        const std::string display = DrawingDisplayName(drawing);
        std::string newPath = drawing->GetExternalFullPathNew();
        if (newPath.empty())
            newPath = drawing->GetExternalFullPath();
        if (OrvFileTools::FileExists(drawing->GetExternalFullPath()) == 0 && OrvFileTools::FileExists(newPath) == 0)
        {
            OrvQuorel::DebugOutput(context, "Do not handle missing >" + display + "<");
            continue;
        }
        if (drawingsToTop == 1)
        {
            const std::string head = "Found a suspicious drawing >" + display + "< in the quellin master struct";
            if (drawing->GetNumFathers() != 1)
            {
                OrvQuorel::PrintSevereWarning(
                    head + ", #fathers = " + Itoa(static_cast<int64_t>(drawing->GetNumFathers())) +
                        " (most likely a 'coupled' file)",
                    "");
                SingularizeFathers(drawing);
            }
            if (drawing->GetNumChildren() != 0)
            {
                OrvQuorel::PrintSevereWarning(
                    head + ", #children = " + Itoa(static_cast<int64_t>(drawing->GetNumChildren())), "");
                continue;
            }
            if (drawing->GetNumFathers() == 0)
            {
                OrvQuorel::PrintSevereWarning(
                    AsmStructError(context, "Unexpected flow, drawing >" + display + "< has no father. " +
                                                "Most likely this is due to an invalid hierarchy ASM-PRT => DWG-PRT"),
                    "");
                continue;
            }
            AsmLink* old = drawing->GetFatherLink(0);
            AsmNode* model = old->GetFather();
            if (old->IsIdentity() == 0)
            {
                OrvQuorel::PrintSevereWarning(
                    "Drawing >" + display + "< is instantiated with non-identity transformation!", "");
            }
            RelinkWithEntity(old, drawing, model);
            result = 1;
            if (artificial && root != nullptr)
            {
                new AsmLink(root, drawing, 1);
                if (model->IsOrigRoot() != 0 && model->GetNumFathers() > 0)
                {
                    AsmLink* top = model->GetFatherLink(0);
                    if (top->GetFather() == root)
                        DetachAndDelete(top);
                }
            }
            traceLine(context + " - converted " + display);
            continue;
        }
        const std::string head = "Found a suspicious drawing >" + display + "< in the internal master struct";
        const uint64_t expectedFathers = artificial ? 1 : 0;
        bool hung = false;
        if (drawing->GetNumFathers() != expectedFathers)
        {
            const std::string text = head + ", #fathers = " + Itoa(static_cast<int64_t>(drawing->GetNumFathers())) +
                                     " (most likely a 'coupled' file)";
            if (drawing->GetNumFathers() != 1)
            {
                OrvQuorel::PrintSevereWarning(text, "");
                continue;
            }
            if (drawing->HasMarker(orphanMarker) == 0)
                OrvQuorel::Output(text, "", ORV_OUT_WARNING);
            hung = true;
        }
        else if (drawing->GetNumChildren() != 1)
        {
            OrvQuorel::PrintSevereWarning(
                head + ", #children = " + Itoa(static_cast<int64_t>(drawing->GetNumChildren())), "");
            continue;
        }
        if (drawing->GetNumChildren() == 0)
        {
            if (drawing->HasMarker(orphanMarker) == 0)
            {
                OrvQuorel::PrintSevereWarning(
                    AsmStructError(context, "Unexpected flow, drawing >" + display + "< has no child. " +
                                                "Most likely this is due to an invalid hierarchy ASM-PRT => DWG-PRT"),
                    "");
            }
            continue;
        }
        AsmLink* old = drawing->GetChildLink(0);
        AsmNode* model = old->GetChild();
        if (old->IsIdentity() == 0)
            OrvQuorel::PrintSevereWarning("Drawing >" + display + "< has a child with non-identity transformation!",
                                          "");
        RelinkWithEntity(old, model, drawing);
        result = 1;
        const std::string placementText = "Drawing >" + display + "< is instantiated with non-identity transformation!";
        if (artificial && root != nullptr)
        {
            if (model->IsOrigRoot() != 0)
                new AsmLink(root, model, 1);
            for (uint64_t f = 0; f < drawing->GetNumFathers(); ++f)
            {
                AsmLink* top = drawing->GetFatherLink(f);
                if (top->GetFather() != root)
                    continue;
                if (top->IsIdentity() == 0)
                    OrvQuorel::PrintSevereWarning(placementText, "");
                DetachAndDelete(top);
                break;
            }
        }
        else if (hung)
        {
            AsmLink* top = drawing->GetFatherLink(0);
            AsmNode* father = top->GetFather();
            if (top->IsIdentity() == 0)
                OrvQuorel::PrintSevereWarning(placementText, "");
            new AsmLink(father, model, 1);
            DetachAndDelete(top);
        }
        traceLine(context + " - converted " + display);
    }
    traceLine(context + " - done");
    return result;
}

// ---------------------------------------------------------------------------
// Instances

void AsmStruct::SingularizeFathers(AsmNode* node)
{
    if (node == nullptr)
        return;
    while (node->GetNumFathers() > 1)
    {
        AsmLink* link = node->GetFatherLink(node->GetNumFathers() - 1);
        OrvQuorel::Print("AsmStruct::SingularizeFathers - remove the link to the father >" +
                             link->GetFather()->GetExternalName() + "<",
                         "", ORV_OUT_INFO);
        RemoveLink(link);
    }
}

void AsmStruct::ScanForDuplInstances()
{
    if (OrvOpt::AllowDuplLinks())
        return;
    // Removing a duplicate never makes a new pair: one walk per node. Two
    // links are alike when their children share the external name, even as
    // two node objects.
    for (size_t n = 0; n < mNodes.size(); ++n)
    {
        AsmNode* father = mNodes[n];
        for (uint64_t j = 0; j < father->GetNumChildren(); ++j)
        {
            AsmLink* first = father->GetChildLink(j);
            for (uint64_t k = j + 1; k < father->GetNumChildren();)
            {
                AsmLink* second = father->GetChildLink(k);
                const bool sameChild = second->GetChild() == first->GetChild() ||
                                       (second->GetChild() != nullptr && first->GetChild() != nullptr &&
                                        second->GetChild()->GetExternalName() == first->GetChild()->GetExternalName());
                if (!sameChild || first->Compare(*second, 1) != 0)
                {
                    ++k;
                    continue;
                }
                OrvQuorel::Output("Node >" + father->GetExternalName() + "< has two identical child links >" +
                                      first->GetInstanceName() + "</>" + second->GetInstanceName() +
                                      "<, removing the second one (as per -AllowDuplLinks=No)",
                                  "", ORV_OUT_WARNING);
                // The child may go with its link and shift the nodes behind it.
                if (RemoveLink(second) != 0)
                    n = static_cast<size_t>(PositionOf(father));
            }
        }
    }
}

void AsmStruct::ProcessInstanceCounters(int renumber, int mode)
{
    const std::string context = "AsmStruct::ProcessInstanceCounters";
    const bool trace = AsmStructSwitch(context);
    DumpTraced(g_MasterAsmStruct, trace, context.c_str(), "Entering with asm:");
    if (renumber == 1)
    {
        for (AsmNode* node : mNodes)
        {
            for (uint64_t i = 0; i < node->GetNumChildren(); ++i)
                node->GetChildLink(i)->SetInstanceName("");
        }
    }
    std::string detail;
    switch (mode)
    {
    case 1: detail = "Ignore j0RelCts for this relation and do sequential instance counting"; break;
    case -1: detail = "Completely ignore j0RelCts for this child node"; break;
    case -2: detail = "Ignore j0RelCts for this child node, where they cannot be set"; break;
    default: break;
    }
    // A generated structure gives nearly every link the count 1, so nearly
    // every link writes the duplicate line: it is built in one kept buffer.
    std::string line;
    const auto appendDisplay = [&line](AsmNode* node)
    {
        if (node->IsComponent() != 0)
            line.append("[COMP:").append(node->GetProductIdentifier()).append("]");
        else
            line.append(node->GetExternalName());
    };
    // The links of a child to one father follow each other and repeat the
    // same line: it is built again only when one of its parts changes.
    struct LineParts
    {
        AsmNode* father = nullptr;
        AsmNode* child = nullptr;
        int count = 0;
        const char* what = nullptr;
        bool operator==(const LineParts&) const = default;
    } built;
    const auto print = [&](AsmNode* father, AsmNode* child, int count, const char* what)
    {
        const LineParts parts{father, child, count, what};
        if (!(parts == built))
        {
            line.assign("At least one relation count (j0RelCt) = >").append(Itoa(count)).append("< between >");
            appendDisplay(father);
            line.append("< and >");
            appendDisplay(child);
            line.append("< is ").append(what);
            built = parts;
        }
        OrvQuorel::Print(line, detail, ORV_OUT_INFO);
    };
    // Kept across the nodes. A link repeats a relation count when an earlier
    // link from the same father has it: the links sorted by father, count
    // and position show that in one pass.
    struct Seen
    {
        AsmNode* father;
        int count;
        uint64_t position;
        bool operator<(const Seen& other) const
        {
            return std::tie(father, count, position) < std::tie(other.father, other.count, other.position);
        }
    };
    std::vector<Seen> order;
    std::vector<char> repeated;
    std::vector<AsmNode*> bad;
    std::map<std::string, int> named;
    // The number each link of the child was given here (0: none).
    std::vector<int> numbered;
    for (AsmNode* child : mNodes)
    {
        const uint64_t fathers = child->GetNumFathers();
        order.clear();
        for (uint64_t f = 0; f < fathers; ++f)
        {
            const AsmLink* link = child->GetFatherLink(f);
            order.push_back({link->GetFather(), link->GetRelCount(), f});
        }
        std::sort(order.begin(), order.end());
        repeated.assign(fathers, 0);
        for (size_t i = 1; i < order.size(); ++i)
            if (order[i].father == order[i - 1].father && order[i].count == order[i - 1].count)
                repeated[order[i].position] = 1;
        bad.clear();
        named.clear();
        numbered.assign(fathers, 0);
        // A child's links mostly come from one father: its counter is looked
        // up once for the run of links from it.
        AsmNode* countedFather = nullptr;
        int* counter = nullptr;
        for (uint64_t f = 0; f < fathers; ++f)
        {
            AsmLink* link = child->GetFatherLink(f);
            AsmNode* father = link->GetFather();
            const int count = link->GetRelCount();
            if (count < 1)
            {
                bad.push_back(father);
                if (trace)
                    print(father, child, count, "zero, invalid or empty");
            }
            if (count > 0 && repeated[f] != 0)
            {
                print(father, child, count, "duplicated");
                bad.push_back(father);
            }
            if (renumber == 1 && link->GetInstanceName().empty())
            {
                if (counter == nullptr || father != countedFather)
                {
                    counter = &named[father->GetId()];
                    countedFather = father;
                }
                numbered[f] = ++*counter;
                link->SetInstanceName(Itoa(numbered[f]));
            }
        }
        if (mode == 0 || bad.empty())
            continue;
        std::sort(bad.begin(), bad.end());
        for (uint64_t f = 0; f < child->GetNumFathers(); ++f)
        {
            AsmLink* link = child->GetFatherLink(f);
            if (!std::binary_search(bad.begin(), bad.end(), link->GetFather()))
                continue;
            if (mode == 1)
                link->SetRelCount(numbered[f] != 0 ? numbered[f] : std::atoi(link->GetInstanceName().c_str()));
            else if (mode == -1)
                link->SetRelCount(-1);
            else if (mode == -2 && link->GetRelCount() < 1)
                link->SetRelCount(-1);
        }
    }
    DumpTraced(g_MasterAsmStruct, trace, context.c_str(), "Exiting with asm:");
}

namespace
{

// The group of each link, links to one child sharing a number below count.
// Sorted pairs, not a tree of the children: the large assemblies' nodes have
// thousands of links.
std::vector<uint32_t> ChildGroups(const std::vector<AsmLink*>& links, size_t& count)
{
    std::vector<std::pair<AsmNode*, uint32_t>> byChild(links.size());
    for (size_t i = 0; i < links.size(); ++i)
        byChild[i] = {links[i]->GetChild(), static_cast<uint32_t>(i)};
    std::sort(byChild.begin(), byChild.end(),
              [](const auto& a, const auto& b)
              { return std::less<AsmNode*>()(a.first, b.first) || (a.first == b.first && a.second < b.second); });
    std::vector<uint32_t> groups(links.size());
    count = 0;
    for (size_t i = 0; i < byChild.size(); ++i)
    {
        if (i > 0 && byChild[i].first != byChild[i - 1].first)
            ++count;
        groups[byChild[i].second] = static_cast<uint32_t>(count);
    }
    if (!links.empty())
        ++count;
    return groups;
}

// Moves every link with a larger relation count than a later link to the
// same child to the end, as long as there is one; each move is found in one
// walk over the list.
void OrderByRelationCount(std::vector<AsmLink*>& links)
{
    const size_t n = links.size();
    size_t groupCount = 0;
    // Moved along with their links.
    std::vector<uint32_t> groups = ChildGroups(links, groupCount);
    std::vector<int> maxBefore(groupCount);
    std::vector<char> seen(groupCount);
    while (true)
    {
        std::fill(seen.begin(), seen.end(), 0);
        int64_t chosen = -1;
        for (size_t c = 0; c < n; ++c)
        {
            const uint32_t group = groups[c];
            const int count = links[c]->GetRelCount();
            if (seen[group] != 0 && maxBefore[group] > count)
                chosen = static_cast<int64_t>(c);
            if (seen[group] == 0 || maxBefore[group] < count)
            {
                maxBefore[group] = count;
                seen[group] = 1;
            }
        }
        if (chosen < 0)
            return;
        AsmLink* target = links[static_cast<size_t>(chosen)];
        for (size_t e = 0; e < static_cast<size_t>(chosen); ++e)
        {
            if (links[e]->GetChild() == target->GetChild() && links[e]->GetRelCount() > target->GetRelCount())
            {
                AsmLink* moved = links[e];
                const uint32_t group = groups[e];
                links.erase(links.begin() + static_cast<std::ptrdiff_t>(e));
                links.push_back(moved);
                groups.erase(groups.begin() + static_cast<std::ptrdiff_t>(e));
                groups.push_back(group);
                break;
            }
        }
    }
}

// The links to one child stand together; n repetitions of "first group to
// the end" leave the groups in their order of appearance rotated by n
// modulo the number of groups.
void GroupByChild(std::vector<AsmLink*>& links)
{
    size_t groupCount = 0;
    const std::vector<uint32_t> groups = ChildGroups(links, groupCount);
    std::vector<uint32_t> order;
    order.reserve(groupCount);
    std::vector<size_t> sizes(groupCount);
    for (const uint32_t group : groups)
        if (sizes[group]++ == 0)
            order.push_back(group);
    const size_t shift = links.size() % order.size();
    std::rotate(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(shift), order.end());
    // Each group's links keep their order, from where the group starts.
    std::vector<size_t> next(groupCount);
    size_t at = 0;
    for (const uint32_t group : order)
    {
        next[group] = at;
        at += sizes[group];
    }
    std::vector<AsmLink*> grouped(links.size());
    for (size_t i = 0; i < links.size(); ++i)
        grouped[next[groups[i]]++] = links[i];
    links.swap(grouped);
}

} // namespace

void AsmStruct::ScanForQuorelInstances(int order)
{
    const std::string context = "AsmStruct::ScanForQuorelInstances";
    const bool trace = AsmStructSwitch(context);
    DumpTraced(g_MasterAsmStruct, trace, context.c_str(), "Entering with asm:");
    ScanForDuplInstances();
    if (OrvHooks::IsForwardActive() == 0)
        return;
    ProcessInstanceCounters(1, 1);
    if (order == 1)
    {
        for (AsmNode* node : mNodes)
        {
            if (node->GetNumChildren() < 2)
                continue;
            std::vector<AsmLink*> links;
            links.reserve(node->GetNumChildren());
            for (uint64_t i = 0; i < node->GetNumChildren(); ++i)
                links.push_back(node->GetChildLink(i));
            OrderByRelationCount(links);
            GroupByChild(links);
            while (node->GetNumChildren() > 0)
                node->RemoveChildLink(node->GetChildLink(0), 1);
            for (AsmLink* link : links)
                node->AddChildLink(link);
        }
    }
    DumpTraced(g_MasterAsmStruct, trace, context.c_str(), "Exiting with asm:");
}

// ---------------------------------------------------------------------------
// Rename method, leaf components, send-to and standalone nodes

void AsmStruct::SelectRenameMethod()
{
    OrvOption* option = OrvOptionValue::Find(OrvOptId::QuorelRenameMethod);
    if (option == nullptr)
        return;
    const bool smart = OrvOpt::QuorelRenameMethod() == OrvOptEnum::QuorelRenameMethod::Smart;
    if (option->IsSet() && !smart)
        return;
    for (AsmNode* node : mNodes)
    {
        bool warned = false;
        if (!OrvStringTools::IsUmlautFree(node->GetExternalName()))
        {
            OrvQuorel::Output("Asm contains a file with character(s) in the source name, which make trouble in "
                              "UF_Clone() : >" +
                                  node->GetExternalName() + "<",
                              "", ORV_OUT_WARNING);
            warned = true;
        }
        if (!OrvStringTools::IsUmlautFree(node->GetExternalNameNew()))
        {
            OrvQuorel::Output("Asm contains a file with character(s) in the target name, which make trouble in "
                              "UF_Clone() : >" +
                                  node->GetExternalNameNew() + "<",
                              "", ORV_OUT_WARNING);
            warned = true;
        }
        if (warned)
            break;
    }
    if (smart)
    {
        option->SwitchValue("UF_Clone");
        OrvQuorel::Print("QJ build, switch the rename method to >UF_Clone<", "", ORV_OUT_INFO);
    }
}

void AsmStruct::OmitLeafComponents()
{
    if (!OrvOpt::QuorelOmitLeafComponents())
        return;
    // A removal can only make the fathers of the removed node leaf
    // components: they are looked at again, in node order.
    for (bool again = true; again;)
    {
        again = false;
        for (AsmNode* node : mNodes)
        {
            if (node->IsComponent() == 0 || node->GetNumChildren() != 0)
                continue;
            OrvQuorel::Print("Removing component node >" + node->GetProductIdentifier() + "< without children", "",
                             ORV_OUT_INFO);
            DiscardNode(node);
            again = true;
            break;
        }
    }
}

void AsmStruct::AddSendToMappings()
{
    if (!OrvOpt::QuorelActivateSendTo() || OrvOpt::QuorelRenameBySaveAs())
        return;
    for (AsmNode* node : mNodes)
    {
        AsmStructUtils::AddSendtoMapping(node->GetExternalName(), node->GetExternalNameNew(), 0);
        if (node->GetUniqueExternalFullPathNew() != node->GetUniqueExternalFullPath() &&
            OrvFileTools::FileExists(node->GetUniqueExternalFullPath()) != 0)
        {
            AsmStructUtils::SetSendToRequired(1);
        }
    }
}

void AsmStruct::HandleStandaloneNodes()
{
    if (mNodes.size() == 1)
        return;
    AsmNode* root = GetRootNode();
    // Nothing to hang orphans below: a structure without a root is an error
    // of its own, reported as such instead of links without a father.
    auto needsRoot = [root]()
    {
        if (root != nullptr)
            return false;
        OrvQuorel::AbortWithCode(260, "Internal assembly struct does not have a root node", 1);
        return true;
    };
    bool orphanLine = false;
    for (bool again = true; again;)
    {
        again = false;
        for (AsmNode* node : mNodes)
        {
            if (node == root || node->GetNumFathers() != 0 || node->GetNumChildren() != 0)
                continue;
            auto from = AsmStructUtils::GetConnectors(&g_MasterAsmStruct, node, 1, 0, 0, 0);
            auto to = AsmStructUtils::GetConnectors(&g_MasterAsmStruct, node, 2, 0, 0, 0);
            if (!from.empty() || !to.empty())
            {
                std::vector<std::string> lines{"@@ INFO    : Found standalone node " + node->GetExternalName() +
                                               ", association :"};
                for (AsmConnector* connector : from)
                    lines.push_back("@@       To   : " + connector->GetToName());
                for (AsmConnector* connector : to)
                    lines.push_back("@@       From : " + connector->GetFromName());
                lines.push_back("@@ INFO    : Node " + node->GetExternalName() + " will not be converted!");
                for (const std::string& line : lines)
                {
                    smpConsoleLog->SetMessageLevel(1);
                    *smpConsoleLog << line << std::endl;
                    smpFileLog->SetMessageLevel(1);
                    *smpFileLog << line << std::endl;
                }
                DiscardNode(node);
                again = true;
                break;
            }
            if (!orphanLine)
            {
                smpConsoleLog->SetMessageLevel(1);
                *smpConsoleLog << "@@ INFO    : Found orphan product node(s), trying to fix the product structure."
                               << std::endl;
                orphanLine = true;
            }
            if (needsRoot())
                return;
            NewIdentityLink(root, node);
        }
    }
    bool reported = false;
    for (size_t i = 0; i < mNodes.size(); ++i)
    {
        AsmNode* node = mNodes[i];
        if (node == root || node->GetNumFathers() != 0)
            continue;
        if (!reported)
        {
            OrvQuorel::AbortWithCode(261, "Found more than one root product node, this is not supported", 1);
            reported = true;
        }
        if (needsRoot())
            return;
        NewIdentityLink(root, node);
    }
}

// ---------------------------------------------------------------------------
// Copies, replacement, pruning and filtering

namespace
{

// Source nodes whose child links are copied already.
std::unordered_set<AsmNode*> s_CopiedLinks;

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

AsmStruct* AsmStruct::CopyStruct(AsmStruct* source)
{
    auto* copy = new AsmStruct;
    if (source == nullptr)
        return copy;
    std::map<AsmNode*, AsmNode*> clones;
    for (AsmNode* node : source->mNodes)
    {
        s_CopiedLinks.erase(node);
        AsmNode* clone = CloneNode(node);
        if (clone == nullptr)
            return copy;
        copy->AppendNode(clone);
        clones[node] = clone;
    }
    std::vector<AsmNode*> roots;
    source->GetRootNodesWithMarker(roots, "");
    for (AsmNode* root : roots)
        CopyLinks(root, clones);
    s_CopiedLinks.clear();
    return copy;
}

void AsmStruct::CopyLinks(AsmNode* node, std::map<AsmNode*, AsmNode*>& clones)
{
    // A walk with its own stack: deep structures do not exhaust the call stack.
    std::vector<AsmNode*> pending{node};
    while (!pending.empty())
    {
        AsmNode* current = pending.back();
        pending.pop_back();
        if (current == nullptr || !s_CopiedLinks.insert(current).second)
            continue;
        std::vector<AsmNode*> next;
        for (uint64_t i = 0; i < current->GetNumChildren(); ++i)
        {
            AsmLink* link = current->GetChildLink(i);
            auto father = clones.find(current);
            auto child = clones.find(link->GetChild());
            if (father == clones.end() || child == clones.end())
            {
                OrvQuorel::Abort(AsmStructError("AsmStruct::CopyLinks", "AsmStruct::CopyLinks - internal error"), 1);
                return;
            }
            auto* copy = new AsmLink(*link);
            copy->SetFather(father->second);
            copy->SetChild(child->second);
            father->second->AddChildLink(copy);
            child->second->AddFatherLink(copy);
            next.push_back(link->GetChild());
        }
        // Children in link order: the stack takes the first child first.
        pending.insert(pending.end(), next.rbegin(), next.rend());
    }
}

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
        if (clones->count(current) != 0)
            continue;
        AsmNode* clone = CloneNode(current);
        if (clone == nullptr)
            return;
        copy->AppendNode(clone);
        (*clones)[current] = clone;
        s_CopiedLinks.erase(current);
        for (uint64_t i = current->GetNumChildren(); i-- > 0;)
            pending.push_back(current->GetChildLink(i)->GetChild());
    }
    if (outermost)
        CopyLinks(start, *clones);
}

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
    AsmNode* root = copy->GetRootNode();
    if (root == nullptr)
    {
        std::vector<AsmNode*> roots;
        root = copy->GetRootNodesWithMarker(roots, "").front();
    }
    for (AsmNode* node : copy->mNodes)
        AppendNode(node);
    copy->ForgetNodeList();
    delete copy;
    DumpTraced(*this, trace, context, "After AppendNode, Asm :");
    for (uint64_t i = 0; i < oldNode->GetNumFathers(); ++i)
    {
        AsmLink* old = oldNode->GetFatherLink(i);
        auto* link = new AsmLink(*old);
        link->SetChild(root);
        old->GetFather()->AddChildLink(link);
        root->AddFatherLink(link);
    }
    DiscardNode(oldNode);
    DumpTraced(g_MasterAsmStruct, trace, context, "Asm in the end");
    return root;
}

AsmNode* AsmStruct::ReplaceLeaf(AsmNode* oldNode, AsmNode* newNode)
{
    if (oldNode == nullptr || newNode == nullptr || oldNode->GetNumChildren() > 0)
        return nullptr;
    if (FindNodeByFileIdAndPath(oldNode->GetFilename(), oldNode->GetId(), oldNode->GetExternalPath()) == nullptr)
        return nullptr;
    AsmStruct single;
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
    for (int64_t i = static_cast<int64_t>(oldRoot->GetNumChildren()) - 1; i >= 0; --i)
    {
        AsmLink* link = oldRoot->GetChildLink(static_cast<uint64_t>(i));
        if (link->GetChild() != newRoot)
            link->RerouteToFather(newRoot);
    }
    if (oldRoot->GetNumChildren() < 2)
        DiscardNode(oldRoot);
    else
        OrvQuorel::PrintSevereWarning("Internal error in AsmStruct::ReplaceRoot",
                                      "Could not re-route all children of the old root");
}

int AsmStruct::PruneSubTree(AsmNode* node, int depth, int keepRoof)
{
    std::set<AsmNode*> path;
    std::set<std::pair<AsmNode*, int>> done;
    PruneChildren(node, depth, keepRoof, path, done);
    return 0;
}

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
        PruneChildren(node->GetChildLink(i)->GetChild(), depth < 2 ? 1 : depth - 1, keepRoof, path, done);
        if (trace)
            OrvQuorel::DecreaseIndent();
    }
    if (depth == 1)
    {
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

// ---------------------------------------------------------------------------
// Component names

namespace
{

void DumpMasterWithLine(const std::string& line)
{
    OrvQuorel::DebugOutput("", line);
    g_MasterAsmStruct.Dump(1);
}

// A name from input data that becomes part of a file path: one leaf name.
bool IsLeafName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos;
}

} // namespace

void AsmStruct::PropagateComponentNames()
{
    const bool traced = AsmStructSwitch("PropagateComponentNames");
    if (traced)
        DumpMasterWithLine("Asm in the beginning of PropagateComponentNames");
    for (int i = 0; i < g_MasterAsmStruct.GetNumRootNodes(); ++i)
        PropagateComponentNamesFrom(g_MasterAsmStruct.GetRootNode(i));
    if (traced)
        DumpMasterWithLine("Asm in the end of PropagateComponentNames");
}

namespace
{

// Physical nodes whose sub-tree is done: their names do not depend on the
// father they are reached from, so a shared sub-assembly is handled once.
// Components take their father's names and are handled once per father.
void PropagateFrom(AsmNode* node, std::set<AsmNode*>& open, std::set<AsmNode*>& physicalDone)
{
    if (node->IsComponent() != 0 && node->IsAdditionalRep() != 0)
        node->SetIsComponent(0);
    if (node->IsComponent() == 0 && !physicalDone.insert(node).second)
        return;
    open.insert(node);
    std::set<AsmNode*> handled;
    for (uint64_t i = 0; i < node->GetNumChildren(); ++i)
    {
        AsmNode* child = node->GetChildLink(i)->GetChild();
        if (child == nullptr || !handled.insert(child).second || open.count(child) != 0)
            continue;
        if (child->IsComponent() != 0)
        {
            child->SetFilename(node->GetFilename());
            child->SetIsComponent(node->IsComponent() + 1);
            child->SetExternalName(node->GetExternalName(), 0);
            child->SetExternalPath(node->GetExternalPath(), 0);
            child->SetExternalNameNew(node->GetExternalNameNew(), 0);
            child->SetExternalPathNew(node->GetExternalPathNew(), 0);
        }
        PropagateFrom(child, open, physicalDone);
    }
    open.erase(node);
}

} // namespace

void AsmStruct::PropagateComponentNamesFrom(AsmNode* node)
{
    if (node == nullptr)
        return;
    std::set<AsmNode*> open;
    std::set<AsmNode*> physicalDone;
    PropagateFrom(node, open, physicalDone);
}

void AsmStruct::ChangeSendtoName()
{
    std::string prefix;
    if (AsmStructSwitch("ChangeSendtoName"))
    {
        prefix = "orv_artificial_new_";
        if (AsmStructSwitch("ChangeSendtoNameWithPID"))
            prefix += std::to_string(OrvSystemTools::GetPID());
    }
    for (AsmNode* node : mNodes)
    {
        const std::string oldName = node->GetExternalName();
        const std::string oldPath = node->GetExternalPath();
        node->SetExternalName(node->GetExternalNameNew(), 0);
        node->SetExternalPath(node->GetExternalPathNew(), 0);
        node->SetExternalNameNew(oldName, 0);
        node->SetExternalPathNew(oldPath, 0);
        node->AdjustFileNames(1);
        if (!prefix.empty())
            node->SetExternalNameNew(prefix + "_" + node->GetExternalNameNew(), 0);
    }
}

void AsmStruct::CheckBlankOnlyPartNumbers()
{
    if (OrvHooks::GetCustMode() != 1)
        return;
    std::map<std::string, AsmNode*> seen;
    for (AsmNode* node : mNodes)
    {
        const std::string id = node->GetProductIdentifier();
        const std::string key = WithoutBlanks(id);
        auto found = seen.find(key);
        if (found != seen.end() && found->second->GetProductIdentifier() != id)
        {
            OrvQuorel::PrintSevereWarning("Found two part numbers >" + found->second->GetProductIdentifier() +
                                              "< and >" + id + "<, which only differ by blanks (files " +
                                              found->second->GetExternalName() + "," + node->GetExternalName() + ").",
                                          "This may for example cause trouble in DSDZ handling.");
        }
        seen[key] = node;
    }
}

// ---------------------------------------------------------------------------
// Post-processing and the cycle check

bool AsmStruct::CheckForCycles(AsmNode* start)
{
    // Three colours over the nodes: a node met again while it is still open
    // lies on a cycle. Without a start every node is a start, so a cycle
    // that no root reaches is found as well.
    enum Colour
    {
        Open = 1,
        Done = 2
    };
    std::unordered_map<AsmNode*, int> colour;
    std::vector<AsmNode*> starts;
    if (start != nullptr)
        starts.push_back(start);
    else
        starts = mNodes;
    for (AsmNode* first : starts)
    {
        if (first == nullptr || colour.count(first) != 0)
            continue;
        // Each entry: a node and the index of its next child link.
        std::vector<std::pair<AsmNode*, uint64_t>> stack{{first, 0}};
        colour[first] = Open;
        while (!stack.empty())
        {
            auto& [node, next] = stack.back();
            if (next >= node->GetNumChildren())
            {
                colour[node] = Done;
                stack.pop_back();
                continue;
            }
            AsmNode* child = node->GetChildLink(next++)->GetChild();
            if (child == nullptr)
                continue;
            auto found = colour.find(child);
            if (found == colour.end())
            {
                colour[child] = Open;
                stack.emplace_back(child, 0);
            }
            else if (found->second == Open)
            {
                *smpFileLog << OrvLogAlways << "fatal error: cyclic assembly" << std::endl;
                *smpConsoleLog << OrvLogAlways << "fatal error: cyclic assembly" << std::endl;
                mCyclePath.clear();
                mCycleFound = true;
                return true;
            }
        }
    }
    return false;
}

// ---------------------------------------------------------------------------
// Rename conflicts

void AsmStruct::CheckForRenameConflicts()
{
    // New names of the non-components, each with the nodes that take it, in node order.
    std::unordered_map<std::string, std::vector<AsmNode*>> byNewName;
    for (AsmNode* node : mNodes)
        if (node->IsComponent() == 0)
            byNewName[node->GetExternalNameNew()].push_back(node);
    // The conflict of a node is looked for before its mapping is recorded, so
    // that a save-as over an original is named as such and not as an
    // ambiguous mapping.
    for (AsmNode* node : mNodes)
    {
        auto found = node->IsComponent() != 0 ? byNewName.end() : byNewName.find(node->GetExternalName());
        if (found != byNewName.end())
        {
            for (AsmNode* other : found->second)
            {
                if (other == node)
                    continue;
                OrvQuorel::AbortWithCode(300,
                                         "src/tgt naming conflict: SaveAs[ " + other->GetExternalName() + " => " +
                                             other->GetExternalNameNew() + " ] would overwrite the original >" +
                                             node->GetExternalName() + "<",
                                         1);
                return;
            }
        }
        AsmStructUtils::AddSendtoMapping(node->GetExternalName(), node->GetExternalNameNew(), 0);
    }
}

void AsmStruct::MoveToNewName(AsmNode* node, const std::string& context)
{
    const std::string source = node->GetExternalFullPath();
    const std::string target = node->GetExternalFullPathNew();
    if (!IsLeafName(node->GetExternalNameNew()) ||
        (OrvFileTools::FileExists(target) != 0 && !OrvFileTools::IsSameFile(source, target)))
    {
        OrvQuorel::AbortWithCode(300,
                                 "src/tgt naming conflict: SaveAs[ " + node->GetExternalName() + " => " +
                                     node->GetExternalNameNew() + " ] would overwrite the existing file >" + target +
                                     "<",
                                 1);
        return;
    }
    OrvQuorel::DebugOutput(context, "Moving >" + node->GetExternalName() + "< to >" + node->GetExternalNameNew() +
                                        "<, adjusting the Asm");
    OrvFileTools::OrvCopyFile(source, target, 1);
    node->SetExternalName(node->GetExternalNameNew(), 0);
}

void AsmStruct::PrepareForModelsWithUnicodeConflict()
{
    if (OrvHooks::IsReverseActive())
        return;
    for (AsmNode* node : mNodes)
    {
        const std::string name = node->GetExternalName();
        if (name != node->GetExternalNameNew() && OrvStringTools::ConvertFromUTF8(name) != name &&
            AsmStructUtils::NodeIsA(node, "model", false) != 0)
            MoveToNewName(node, "AsmStruct::PrepareForModelsWithUnicodeConflict");
    }
}

void AsmStruct::AdjustLowerCaseConflicts()
{
    if (mNodes.empty())
        return;
    // Directory files by their upper-case form, in listing order.
    std::unordered_map<std::string, std::vector<std::string>> byUpper;
    for (const std::string& file : OrvFolderTools::ScanDir(OrvHooks::GetWorkingDir(0), "*", 1, 1, nullptr))
        byUpper[OrvStringTools::ToUpper(file)].push_back(file);
    for (AsmNode* node : mNodes)
    {
        const std::string name = node->GetExternalName();
        auto found = byUpper.find(OrvStringTools::ToUpper(name));
        if (found == byUpper.end())
            continue;
        for (const std::string& file : found->second)
        {
            if (file == name)
                continue;
            OrvQuorel::Output("Filename casing conflict: >" + file +
                                  "< is present on the file system, but the master structure refers to >" + name + "<",
                              "Adjust >" + name + "< to >" + file + "< in the internal master structure.",
                              ORV_OUT_WARNING);
            node->SetExternalName(file, 0);
        }
    }
}

void AsmStruct::CheckForIdenticalPartNumbers()
{
    // Products by part number; every equal pair is reported in node order.
    std::unordered_map<std::string, std::vector<size_t>> byId;
    std::vector<std::pair<size_t, size_t>> pairs;
    for (size_t j = 0; j < mNodes.size(); ++j)
    {
        AsmNode* node = mNodes[j];
        if (AsmStructUtils::NodeIsA(node, 42) == 0 || node->IsArtificial() != 0)
            continue;
        std::vector<size_t>& same = byId[node->GetProductIdentifier()];
        for (size_t i : same)
            pairs.emplace_back(i, j);
        same.push_back(j);
    }
    std::sort(pairs.begin(), pairs.end());
    for (const auto& [i, j] : pairs)
    {
        OrvQuorel::PrintSevereWarning("Detected two nodes with identical part number >" +
                                          mNodes[i]->GetProductIdentifier() + "<. Files: >" +
                                          mNodes[i]->GetExternalName() + "< and >" + mNodes[j]->GetExternalName() + "<",
                                      "You may want to check the part number sources in the log file, search for "
                                      "[Partnumber Source]");
    }
}

void AsmStruct::UnsetQlnMirrorAttributes()
{
    if (OrvOpt::QuorelQlnExport())
        return;
    for (AsmNode* node : mNodes)
        AsmQLNEntities::SetOrUnsetQlnMirrorAttribute(node, 0, "");
}

// ---------------------------------------------------------------------------
// JT wrapper and JT mirror scans

void AsmStruct::ScanForJTWrapper()
{
    if (!OrvOpt::QuorelQlnExport() || OrvOpt::QuorelJTInstantiation() != OrvOptEnum::QuorelJTInstantiation::JtAsWrapper)
        return;
    const char* context = "AsmStruct::ScanForJTWrapper";
    const bool traced = AsmStructSwitch(context);
    if (traced)
    {
        OrvQuorel::DebugOutput(context, "Asm in the beginning");
        g_MasterAsmStruct.Dump(1);
    }
    if (AsmStructSwitch(std::string("Omit") + context))
        return;
    for (int i = 0; i < GetNumNodes(); ++i)
    {
        AsmNode* node = mNodes[i];
        OrvQLNEntity* file = node->GetQlnFileEntity();
        if (file == nullptr || (AsmStructUtils::NodeIsA(node, 24) == 0 && AsmStructUtils::NodeIsA(node, 25) == 0) ||
            file->GetClass() == "j0NXPrt")
            continue;
        OrvQuorel::DebugOutput(context, "'Wrapperize' the JT asm node >" + node->GetExternalName() +
                                            "< by adapting it's file entity " + file->GetPrefixedId());
        file->SetType("j0NXPrt");
        file->SetAttrVal(OrvQLNEntity::GetInflationClassAttrName(), "j0NXPrt", ORV_QLN_ATTR_ENCODING_UTF8);
        for (const char* name : {"Relativepath", "Workingrelativepath"})
        {
            if (file->HasAttr(name) != 0)
            {
                file->SetAttrVal(name,
                                 OrvStringTools::ReplaceTrailingSubString(file->GetAttrVal(name), ".jt", "_jt.prt"),
                                 ORV_QLN_ATTR_ENCODING_UTF8);
            }
        }
        for (const char* name : {"J0jtversion", "Obid", "J0objecthandle", "Nodeid"})
            if (file->HasAttr(name) != 0)
                file->SetActivationAttr(name, 0);
        AsmQLNEntities::SetArtificialAttributes(file, node->GetProductIdentifier(), node->GetExternalName());
    }
    if (traced)
    {
        OrvQuorel::DebugOutput(context, "Asm in the end");
        g_MasterAsmStruct.Dump(1);
    }
}

// ---------------------------------------------------------------------------
// Component layer

void AsmStruct::AddCompLayer()
{
    const int custMode = OrvHooks::GetCustMode();
    if ((custMode != 1 && custMode != 4) || !OrvOpt::QuorelBrastowMethodology())
        return;
    OrvQuorel::Print("Adding component layer. (This is done for specific scenarios only!)", "", ORV_OUT_INFO);
    const bool products = AsmStructSwitch("AsmStructAddCompLayerUseProds");
    const bool traced = AsmStructSwitch("AsmStructAddCompLayer");
    const int roots = GetNumRootNodes();
    if (traced)
    {
        OrvQuorel::Print("AsmStruct before AddCompLayer", "", ORV_OUT_INFO);
        Dump(1);
    }
    std::map<std::string, AsmNode*> layers;
    const int count = GetNumNodes();
    for (int n = 0; n < count; ++n)
    {
        AsmNode* part = mNodes[static_cast<size_t>(n)];
        if (AsmStructUtils::NodeIsA(part, 26) == 0)
            continue;
        const std::string name = part->GetExternalName();
        const std::string id = part->GetProductIdentifier();
        std::vector<uint64_t> moved;
        const uint64_t fathers = part->GetNumFathers();
        for (uint64_t j = 0; j < fathers; ++j)
        {
            AsmLink* link = part->GetFatherLink(j);
            AsmNode* father = link->GetFather();
            if (father == nullptr)
                continue;
            const std::string fatherId = father->GetProductIdentifier();
            if (OrvStringTools::StartsWith(id, fatherId) && !AsmStructSwitch("Brastowize" + id) &&
                !AsmStructSwitch("AsmStructAddCompLayerEnforce"))
                continue;
            if (traced)
            {
                OrvQuorel::Print("Found a brastow candidate, child: " + part->GetAddressText() + " | " + name, "",
                                 ORV_OUT_INFO);
                OrvQuorel::Print("                         father: " + father->GetAddressText() + " | " +
                                     father->GetExternalName(),
                                 "", ORV_OUT_INFO);
                OrvQuorel::Print("Child ProdId >" + id + "< starts NOT with Father ProdId >" + fatherId + "<", "",
                                 ORV_OUT_INFO);
            }
            auto found = layers.find(name);
            if (found == layers.end())
            {
                auto* layer = new AsmNodeNXProd(father->GetFilename());
                AppendNode(layer);
                layer->SetIsComponent(products ? 0 : 1);
                layer->SetId((products ? "added_CP_for_" : "Component_for_") + name);
                layer->SetFilename(products ? part->GetFilename() : father->GetFilename());
                layer->SetLocalname(products ? part->GetLocalname() : father->GetLocalname());
                std::string external = father->GetExternalName();
                if (products)
                    external = (id.empty() ? layer->GetId() : id) + ".prt";
                layer->SetExternalName(external, 0);
                layer->SetExternalPath(products ? part->GetExternalPath() : father->GetExternalPath(), 0);
                layer->SetMetaDataEncoding(part->GetMetaDataEncoding());
                layer->SetProductIdentifier(id);
                layer->SetProductLabel(part->GetProductLabel());
                layer->SetProductRevision(part->GetProductRevision());
                layer->SetProductDefinition(part->GetProductDefinition());
                layer->SetProductDescription(part->GetProductDescription());
                layer->SetExternalNameNew(layer->GetExternalName(), 0);
                layer->SetExternalPathNew(layer->GetExternalPath(), 0);
                if (products)
                    layer->AdjustFileNames(1);
                layers[name] = layer;
                link->SetChild(layer);
                layer->AddFatherLink(link);
                auto* below = new AsmLink(layer, part, 0);
                below->SetInstanceName(name);
                layer->AddChildLink(below);
                part->SetFatherLink(j, below);
            }
            else
            {
                link->SetChild(found->second);
                found->second->AddFatherLink(link);
                moved.push_back(j);
            }
            if (traced)
            {
                *smpFileLog << OrvLogAlways << "AsmStruct in AddCompLayer, ifthr = " << j << std::endl << std::endl;
                *smpFileLog << OrvLogAlways << "Note that these dumps are not 100% okay" << std::endl;
                *smpFileLog << OrvLogAlways << "because the deletion of node1's fathers is not yet done" << std::endl;
                Dump(1);
                *smpFileLog << OrvLogAlways << std::endl << "All the nodes " << std::endl;
                DumpNodeVec();
            }
        }
        for (auto index = moved.rbegin(); index != moved.rend(); ++index)
            part->RemoveFather(static_cast<int64_t>(*index), 1);
    }
    layers.clear();
    const int now = GetNumRootNodes();
    if (now != roots)
    {
        OrvQuorel::Abort("Internal error in AsmStruct::AddCompLayer - number of root nodes has changed to " +
                             std::to_string(now),
                         1);
        return;
    }
    if (traced)
    {
        OrvQuorel::Print("AsmStruct after AddCompLayer", "", ORV_OUT_INFO);
        Dump(1);
    }
}

// ---------------------------------------------------------------------------
// Isolated files and clean-up

void AsmStruct::CopyToIsolatedFilesDir()
{
    const std::string folder = OrvHooks::GetWorkingDir(0) + "/" + "IsolatedFiles";
    OrvFolderTools::CreateDir(folder);
    for (AsmNode* node : mNodes)
    {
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
    for (AsmNode* node : mNodes)
        if (OrvFileTools::FileExists(node->GetUniqueExternalFullPath()) == 0)
            missing.push_back(node);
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
    const bool yes = value == Replace::Yes;
    const bool files = yes || value == Replace::Filenames;
    const bool models = files || value == Replace::Models;
    if (!plmxml && !yes && !files && !models)
        return;
    *smpFileLog << OrvLogAlways << "@@ INFO    : Processing special characters for output filenames." << std::endl;
    for (AsmNode* node : mNodes)
    {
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
    return gAsmStructStatics;
}
