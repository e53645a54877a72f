#include "asm/AsmStruct.h"

#include <algorithm>

#include "asm/AsmConnector.h"
#include "asm/AsmLink.h"
#include "asm/AsmNode.h"
#include "asm/AsmStructUtils.h"
#include "base/log/OrvLog.h"
#include "base/log/OrvQuorel.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvSystemTools.h"

AsmStruct g_MasterAsmStruct;

namespace
{

bool SameText(const std::string& a, const std::string& b, int exact)
{
    return exact != 0 ? a == b : OrvStringTools::EqualsIgnoreCase(a, b) != 0;
}

std::string WithoutBlanks(const std::string& text)
{
    return OrvStringTools::ReplaceSubString(text, " ", "");
}

} // namespace

AsmStruct::~AsmStruct()
{
    if (!mIsView)
    {
        for (AsmNode* node : mNodes)
            delete node;
    }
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

std::vector<AsmNode*>& AsmStruct::GetRootNodes(std::vector<AsmNode*>& roots) const
{
    roots.clear();
    const int mode = OrvQuorel::GetCustMode();
    const bool drawingsCount = mode == 6 || mode == 8;
    for (AsmNode* node : mNodes)
    {
        if (node == nullptr || node->GetNumFathers() != 0)
            continue;
        if (!drawingsCount && AsmStructUtils::NodeIsA(node, "CATDrawing", false) != 0)
            continue;
        roots.push_back(node);
    }
    return roots;
}

int AsmStruct::GetNumRootNodes() const
{
    std::vector<AsmNode*> roots;
    return static_cast<int>(GetRootNodes(roots).size());
}

AsmNode* AsmStruct::GetRootNode()
{
    std::vector<AsmNode*> roots;
    GetRootNodes(roots);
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
    std::vector<AsmNode*> roots;
    GetRootNodes(roots);
    if (index < 0 || index >= static_cast<int>(roots.size()))
    {
        OrvQuorel::Abort("Called GetRootNode(ic) with bad index >" + std::to_string(index) + "<", 1);
        return nullptr;
    }
    return roots[index];
}

AsmNode* AsmStruct::GetFirstRootNode()
{
    std::vector<AsmNode*> roots;
    GetRootNodes(roots);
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
    for (AsmNode* node : mNodes)
    {
        if (node->GetId() == id)
            return node;
    }
    return nullptr;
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
    for (AsmNode* node : mNodes)
    {
        if (node->IsComponent() != 0 || AsmStructUtils::NodeIsA(node, nodeType) == 0)
            continue;
        const std::string id =
            moduloBlanks != 0 ? WithoutBlanks(node->GetProductIdentifier()) : node->GetProductIdentifier();
        if (id == wanted)
            return node;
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

void AsmStruct::RemoveNode(AsmNode* node, int keepLinks)
{
    auto entry = std::find(mNodes.begin(), mNodes.end(), node);
    if (entry == mNodes.end())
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
    if (OrvSystemTools::TestSwitchIsSetTo("AsmStructRemoveNode") != 0)
    {
        OrvQuorel::DebugOutput("AsmStruct::RemoveNode", "Removing node " + node->GetAddressText());
    }
    mNodes.erase(std::find(mNodes.begin(), mNodes.end(), node));
    AsmStructUtils::ClearNodeSizes();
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
    if (child != nullptr && child->GetNumFathers() == 0)
    {
        RemoveNode(child, 0);
        return 1;
    }
    return 0;
}

void AsmStruct::Reset()
{
    if (!mIsView)
    {
        for (AsmNode* node : mNodes)
            delete node;
    }
    for (AsmConnector* connector : mConnectors)
        delete connector;
    mNodes.clear();
    mConnectors.clear();
    mCyclePath.clear();
    mCycleFound = false;
    mTag = 0;
    mIsView = false;
    mName.clear();
    mHasLUNodes = 0;
    mNXDrawingNodesStatus = -1;
}

namespace
{

// Occurrences below a node, itself included, counted once per node and capped,
// so that shared sub-assemblies and cycles cost no more than the node count.
int64_t CountOccurrences(AsmNode* node, std::map<AsmNode*, int64_t>& counted, int64_t cap)
{
    auto known = counted.find(node);
    if (known != counted.end())
        return known->second;
    counted[node] = cap; // a cycle counts as too large
    int64_t count = 1;
    for (uint64_t i = 0; i < node->GetNumChildren() && count < cap; ++i)
    {
        AsmNode* child = node->GetChildLink(i)->GetChild();
        if (child != nullptr)
            count += CountOccurrences(child, counted, cap);
    }
    count = std::min(count, cap);
    counted[node] = count;
    return count;
}

} // namespace

void AsmStruct::Dump()
{
    std::vector<AsmNode*> roots;
    GetRootNodes(roots);
    if (OrvSystemTools::TestSwitchIsSetTo("EnforceDumpAsm") == 0)
    {
        const int64_t limit = 500;
        std::map<AsmNode*, int64_t> counted;
        int64_t occurrences = 0;
        for (AsmNode* root : roots)
            occurrences = std::min(occurrences + CountOccurrences(root, counted, limit + 1), limit + 1);
        if (occurrences > limit)
            return;
    }
    for (AsmNode* root : roots)
    {
        *smpFileLog << OrvLogAlways << "Root node >" << root->GetExternalName() << "<" << std::endl;
        root->DumpTree();
    }
}
