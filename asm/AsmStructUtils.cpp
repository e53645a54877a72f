#include "asm/AsmStructUtils.h"

#include "asm/AsmConnector.h"
#include "asm/AsmLink.h"
#include "asm/AsmNode.h"
#include "asm/AsmStruct.h"
#include "base/log/OrvQuorel.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvSystemTools.h"

namespace
{

struct TagMaps
{
    std::map<int, AsmLink*> occurrences;
    std::map<int, AsmLink*> instances;
    int transientifications = -1;
};

// Caches of the child-name queries and the node sizes: process-wide, emptied
// only by the clear operations.
struct QueryCaches
{
    std::map<std::string, int> hasChildWithNameI;  // searches that stop at classified nodes
    std::map<std::string, int> hasChildWithNameII; // all other searches
    std::map<std::string, int64_t> nodeSizesI;
    int traceSettled = 0;
    int traceOn = 0;
};

QueryCaches& Caches()
{
    static QueryCaches caches;
    return caches;
}

bool ClassTraceOn()
{
    QueryCaches& caches = Caches();
    if (caches.traceSettled == 0)
    {
        caches.traceOn = OrvSystemTools::TestSwitchIsSetTo("AsmStructUtils") != 0 ||
                                 OrvSystemTools::TestSwitchIsSetTo("ORVQUORDEBUG") != 0
                             ? 1
                             : 0;
        caches.traceSettled = 1;
    }
    return caches.traceOn != 0;
}

TagMaps& Tags()
{
    static TagMaps maps;
    return maps;
}

// The text after the last '.' of the external name.
std::string Suffix(const AsmNode* node)
{
    const std::string name = node->GetExternalName();
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

void SetLinkForTag(std::map<int, AsmLink*>& map, int tag, AsmLink* link, const char* mapName)
{
    auto found = map.find(tag);
    if (found != map.end() && found->second != link)
    {
        OrvQuorel::PrintSevereWarning(std::string("Resetting ") + mapName + " for >" + std::to_string(tag) + "<",
                                      "old link >" + found->second->GetAddressText() + "<, new link >" +
                                          (link == nullptr ? std::string("NULL") : link->GetAddressText()) + "<");
    }
    map[tag] = link;
}

// Reference types of multi-model links that belong together.
bool SameLinkContext(int wanted, int actual)
{
    if (wanted == 8 || actual == 8)
        return wanted == actual;
    auto interpartLike = [](int type) { return type == 4 || type == 32 || type == 100; };
    return interpartLike(wanted) && interpartLike(actual);
}

} // namespace

bool AsmNodeSerialLess::operator()(const AsmNode* a, const AsmNode* b) const
{
    if (a == nullptr || b == nullptr)
        return a == nullptr && b != nullptr;
    return a->GetSerialNo() < b->GetSerialNo();
}

int AsmStructUtils::CompareOrvNodeType(int nodeType, const std::string& text)
{
    switch (nodeType)
    {
    case 21: return text == "ASM-PRT" ? 1 : 0;
    case 22: return text == "GEO-PRT" ? 1 : 0;
    case 23: return text == "DRW-PRT" ? 1 : 0;
    case 24:
    case 25: return text == "JT" ? 1 : 0;
    case 28: return text == "KIN-ZIP" ? 1 : 0;
    case 31: return text == "ASM" ? 1 : 0;
    case 32: return text == "GEO" ? 1 : 0;
    case 34: return text == "DRW" ? 1 : 0;
    default: return 0;
    }
}

int AsmStructUtils::NodeIsA(AsmNode* node, int nodeType)
{
    if (node == nullptr || nodeType == 0)
        return 0;
    if (nodeType == 1)
        return 1;
    const std::string nodeTypeText = node->GetPLMXMLNodeType();
    if (!nodeTypeText.empty() && CompareOrvNodeType(nodeType, nodeTypeText) != 0)
        return 1;
    auto any = [node](std::initializer_list<int> kinds)
    {
        for (int kind : kinds)
        {
            if (NodeIsA(node, kind) != 0)
                return 1;
        }
        return 0;
    };
    const std::string suffix = Suffix(node);
    switch (nodeType)
    {
    case 2: return any({7, 10, 13, 16});
    case 3: return any({8, 10, 13, 16});
    case 4: return any({10, 13, 16});
    case 5: return suffix == "model" ? 1 : 0;
    case 6: return any({7, 10, 12, 16});
    case 7: return suffix == "CATProduct" ? 1 : 0;
    case 8: return suffix == "CATProduct" && node->IsComponent() == 0 ? 1 : 0;
    case 9: return suffix == "CATProduct" && node->IsComponent() != 0 ? 1 : 0;
    case 10: return suffix == "CATPart" ? 1 : 0;
    case 11: return any({12, 14});
    case 12: return suffix == "CATDrawing" ? 1 : 0;
    case 13: return suffix == "model" && NodeIsA(node, "V4model_drawing", false) == 0 ? 1 : 0;
    case 14: return suffix == "model" && NodeIsA(node, "V4model_drawing", false) != 0 ? 1 : 0;
    case 15: return any({10, 13});
    case 16: return suffix == "cgr" ? 1 : 0;
    case 17: return NodeIsA(node, 7) == 0 ? 1 : 0;
    case 18: return node->GetLU() != 0 ? 1 : 0;
    case 19: return any({21, 22, 24, 25, 23});
    case 20: return any({21, 22, 23});
    case 21: return node->HasClassId(ASMNODE_NXPROD);
    case 22: return node->HasClassId(ASMNODE_LEAF_NXPART);
    case 23: return node->HasClassId(ASMNODE_LEAF_NXDRW);
    case 24: return node->HasClassId(ASMNODE_LEAF_NX_JT);
    case 25: return node->HasClassId(ASMNODE_LEAF_NX_JT) != 0 && node->GetQlnClass() == "j0JTAsm" ? 1 : 0;
    case 26: return any({22, 24, 25});
    case 27: return any({22, 21});
    case 28: return node->HasClassId(ASMNODE_LEAF_NX_KIN_ARC);
    case 29: return OrvFileTools::IsXLSNode(node);
    case 31: return node->HasClassId(ASMNODE_CREOPROD);
    case 32: return node->HasClassId(ASMNODE_LEAF_CREOPART);
    case 34: return node->HasClassId(ASMNODE_LEAF_CREODRW);
    case 36: return node->HasClassId(ASMNODE_SWPROD);
    case 37: return node->HasClassId(ASMNODE_LEAF_SWPART);
    case 39: return node->HasClassId(ASMNODE_LEAF_SWDRW);
    case 40: return NodeIsA(node, 26);
    case 41: return any({19, 28, 27, 29}) == 0 ? 1 : 0;
    case 42: return NodeIsA(node, 21);
    case 43: return any({5, 6}) == 0 ? 1 : 0;
    default: OrvQuorel::Abort("Internal error in AsmStructUtils::NodeIsA", 1); return 0;
    }
}

int AsmStructUtils::NodeIsA(AsmNode* node, const std::string& typeName, bool caseSensitive)
{
    if (node == nullptr || typeName.empty())
        return 0;
    const std::string name = node->GetExternalName();
    if (typeName == "V4model_drawing" && OrvStringTools::EndsWith(name, "model", caseSensitive))
    {
        return node->GetQlnFileEntityAttr("J0dataitemproctype") == "j0DRAW" ? 1 : 0;
    }
    return OrvStringTools::EndsWith(name, typeName, caseSensitive) ? 1 : 0;
}

int AsmStructUtils::NodeIsA(AsmNode* node, const std::vector<int>& nodeTypes)
{
    if (node == nullptr)
        return 0;
    for (int nodeType : nodeTypes)
    {
        if (NodeIsA(node, nodeType) != 0)
            return 1;
    }
    return 0;
}

AsmNodeSet AsmStructUtils::GetNodesOfType(AsmStruct& structure, int nodeType)
{
    AsmNodeSet nodes;
    for (int i = 0; i < structure.GetNumNodes(); ++i)
    {
        if (NodeIsA(structure.GetNode(i), nodeType) != 0)
            nodes[structure.GetNode(i)] = 1;
    }
    return nodes;
}

int AsmStructUtils::HasNodesOfType(AsmStruct& structure, int nodeType)
{
    return static_cast<int>(GetNodesOfType(structure, nodeType).size());
}

AsmNodeSet AsmStructUtils::GetNodesWithMarker(AsmStruct& structure, const std::string& marker)
{
    AsmNodeSet nodes;
    for (int i = 0; i < structure.GetNumNodes(); ++i)
    {
        AsmNode* node = structure.GetNode(i);
        if (node != nullptr && node->HasMarker(marker) != 0)
            nodes[node] = 1;
    }
    return nodes;
}

int AsmStructUtils::GetNumNodesWithMarker(AsmStruct& structure, const std::string& marker)
{
    return static_cast<int>(GetNodesWithMarker(structure, marker).size());
}

std::vector<AsmConnector*> AsmStructUtils::GetConnectors(AsmStruct* structure, const void* element, int fromTo,
                                                         int type, int subType, int refType)
{
    std::vector<AsmConnector*> result;
    if (structure == nullptr || element == nullptr)
        return result;
    for (int i = 0; i < structure->GetNumConnectors(); ++i)
    {
        AsmConnector* connector = structure->GetConnector(i);
        if (connector == nullptr)
            continue;
        if (type != 0 && connector->GetType() != type)
            continue;
        if (subType != 0 && connector->GetSubType() != subType)
            continue;
        if (refType != 0 && !SameLinkContext(refType, connector->GetMMLType()))
            continue;
        if ((fromTo == 0 || fromTo == 1) && connector->GetFrom() == element)
            result.push_back(connector);
        if ((fromTo == 0 || fromTo == 2) && connector->GetTo() == element)
            result.push_back(connector);
    }
    return result;
}

std::vector<AsmConnector*> AsmStructUtils::GetConnectors(AsmStruct* structure, const void* from, const void* to,
                                                         int type, int subType, int refType)
{
    std::vector<AsmConnector*> result;
    if (structure == nullptr || from == nullptr || to == nullptr)
        return result;
    for (AsmConnector* connector : GetConnectors(structure, from, 1, type, subType, refType))
    {
        const void* toEnd = connector->GetToNode() != nullptr ? static_cast<const void*>(connector->GetToNode())
                                                              : static_cast<const void*>(connector->GetToLink());
        if (toEnd == to)
            result.push_back(connector);
    }
    return result;
}

int AsmStructUtils::HasChildWithName(AsmNode& node, const std::string& name, int includeComponents, int recursive,
                                     int stopAtClassified)
{
    const bool traced = ClassTraceOn() || OrvSystemTools::TestSwitchIsSetTo("HasChildWithName") != 0;
    const std::string key = node.GetAddressText() + name;
    std::map<std::string, int>& cache =
        stopAtClassified != 0 ? Caches().hasChildWithNameI : Caches().hasChildWithNameII;
    const std::string traceText = node.GetExternalName() + " has a child " + name + " ? : ";
    auto cached = cache.find(key);
    if (cached != cache.end())
    {
        if (traced)
        {
            OrvQuorel::DebugOutput("AsmStructUtils::HasChildWithName",
                                   traceText + std::to_string(cached->second) +
                                       (stopAtClassified != 0 ? " (via cache I)" : " (via cache II)"));
        }
        return cached->second;
    }
    int answer = 0;
    for (uint64_t index = 0; index < node.GetNumChildren() && answer == 0; ++index)
    {
        AsmNode* child = node.GetChildLink(index)->GetChild();
        if (child == nullptr)
            continue;
        if ((includeComponents != 0 || child->IsComponent() == 0) && child->GetExternalName() == name)
            answer = 1;
    }
    if (answer == 0 && recursive != 0)
    {
        // A provisional answer ends the search should a cycle lead back here.
        cache[key] = 0;
        for (uint64_t index = 0; index < node.GetNumChildren() && answer == 0; ++index)
        {
            AsmNode* child = node.GetChildLink(index)->GetChild();
            if (child == nullptr)
                continue;
            if (stopAtClassified != 0 && child->IsClassified() != 0)
                continue;
            answer = HasChildWithName(*child, name, includeComponents, recursive, stopAtClassified);
        }
    }
    cache[key] = answer;
    if (traced)
        OrvQuorel::DebugOutput("AsmStructUtils::HasChildWithName", traceText + std::to_string(answer));
    return answer;
}

void AsmStructUtils::ClearHasChildWithNameCaches()
{
    Caches().hasChildWithNameII.clear();
    Caches().hasChildWithNameI.clear();
}

void AsmStructUtils::ClearNodeSizes()
{
    Caches().nodeSizesI.clear();
    Caches().hasChildWithNameI.clear();
}

std::map<std::string, int64_t>& AsmStructUtils::NodeSizeCache()
{
    return Caches().nodeSizesI;
}

void AsmStructUtils::SetLinkFromLocalOccComponent(int tag, AsmLink* link)
{
    SetLinkForTag(Tags().occurrences, tag, link, "s_LocalOccComponentTagMap");
}

void AsmStructUtils::SetLinkFromLocalInstComponent(int tag, AsmLink* link)
{
    SetLinkForTag(Tags().instances, tag, link, "s_LocalInstComponentTagMap");
}

AsmLink* AsmStructUtils::GetLinkFromLocalOccComponent(int tag)
{
    auto found = Tags().occurrences.find(tag);
    return found == Tags().occurrences.end() ? nullptr : found->second;
}

AsmLink* AsmStructUtils::GetLinkFromLocalInstComponent(int tag)
{
    auto found = Tags().instances.find(tag);
    return found == Tags().instances.end() ? nullptr : found->second;
}

void AsmStructUtils::ForgetLink(AsmLink* link, int occurrenceTag, int instanceTag)
{
    auto forget = [link](std::map<int, AsmLink*>& map, int tag)
    {
        auto found = map.find(tag);
        if (found != map.end() && found->second == link)
            map.erase(found);
    };
    if (occurrenceTag != -1)
        forget(Tags().occurrences, occurrenceTag);
    if (instanceTag != -1)
        forget(Tags().instances, instanceTag);
}

std::map<std::string, std::string> AsmStructUtils::GetNameMapping(AsmStruct& structure, int namesOnly,
                                                                  int skipKinematicsArchives, int nodeType)
{
    std::map<std::string, std::string> mapping;
    for (int i = 0; i < structure.GetNumNodes(); ++i)
    {
        AsmNode* node = structure.GetNode(i);
        if (node == nullptr)
            continue;
        if (skipKinematicsArchives != 0 && node->HasClassId(ASMNODE_LEAF_NX_KIN_ARC) != 0)
            continue;
        if (nodeType != 1 && NodeIsA(node, nodeType) == 0)
            continue;
        const std::string oldName = node->GetExternalName();
        const std::string newName = node->GetExternalNameNew();
        if (oldName == newName)
            continue;
        std::string key = node->GetUniqueExternalFullPath();
        std::string physical;
        if (OrvFileTools::FileHasCaseConflict(key, physical) == 1 && OrvSystemTools::TestSwitchIsSetTo("Omit6830") == 0)
        {
            OrvQuorel::Output("Change the rename mapping to use the physical file name >" +
                                  OrvFileTools::GetFileName(physical) + "< instead of >" +
                                  OrvFileTools::GetFileName(key) + "<",
                              "", ORV_OUT_WARNING);
            key = physical;
        }
        if (OrvFileTools::FileExists(key) == 0)
            continue;
        mapping[key] = namesOnly != 0 ? newName : node->GetUniqueExternalFullPathNew();
    }
    return mapping;
}

// The NX export's checking pass sets the marker; this counts what it marked.
int AsmStructUtils::NeedsTransientifications()
{
    TagMaps& state = Tags();
    if (state.transientifications >= 0)
        return state.transientifications;
    state.transientifications = GetNumNodesWithMarker(g_MasterAsmStruct, "ORV_NXPART_TURNS_TRANSIENT");
    const int count = state.transientifications;
    OrvQuorel::Print("Found " + std::to_string(count) + (count == 1 ? " node which is " : " nodes which are ") +
                         "subject to transientification",
                     "", ORV_OUT_INFO);
    return count;
}

void AsmStructUtils::Reset()
{
    Tags().occurrences.clear();
    Tags().instances.clear();
    Tags().transientifications = -1;
    Caches() = QueryCaches();
}
