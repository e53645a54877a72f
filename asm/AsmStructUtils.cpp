/*
 * Works on an assembly graph of AsmNode objects joined by AsmLink objects: it sorts nodes into
 * kinds, searches and measures what lies below them, removes nodes, and plans or carries out file
 * renames. Kind questions meet in NodeIsA, which the searches, counts, sizes and removals build
 * on. State that outlives a call sits in three function-local statics: the tag tables, the send-to
 * name maps and the query caches. The name and size caches compare stored epochs with the current
 * ones on entry, so changed names or links empty them before an answer is reused. File renames are
 * judged as one set before any is put in place, so names may swap or chain.
 */
#include "asm/AsmStructUtils.h"

#include <algorithm>
#include <set>
#include <functional>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "asm/AsmConnector.h"
#include "asm/AsmLink.h"
#include "asm/AsmNode.h"
#include "asm/AsmStruct.h"
#include "base/log/OrvProcessorInfo.h"
#include "base/log/OrvQuorel.h"
#include "base/strings/OrvHooks.h"
#include "options/OrvOpt.h"
#include "base/system/OrvFilePort.h"
#include "qln/OrvQLNEntity.h"
#include "base/system/OrvSTLTools.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvStagedPlacement.h"
#include "base/system/OrvSystemTools.h"
#include "options/OrvOption.h"
#include "options/OrvOptionValue.h"
#include "options/OrvRunInputs.h"
#include "nxwrapper/ORVNXPart.h"
#include "qln/OrvQLNRunModes.h"

namespace
{

using TagMaps = AsmStructUtils::TagMaps;
using ChildNameKey = AsmStructUtils::ChildNameKey;
using QueryCaches = AsmStructUtils::QueryCaches;
using SendtoMaps = AsmStructUtils::SendtoMaps;

// The object is built on the first call, so a caller running during static initialisation still
// finds complete maps. The send-to functions below share this one registry.
SendtoMaps& Sendto()
{
    static SendtoMaps maps;
    return maps;
}

// Holds the child-name answers, the assembly sizes, the index of master nodes by name and the
// settled trace flag, together with the epochs they were filled under. Code that reads a cached
// map must first compare the epochs, as HasChildWithNameIn and SyncSizeCaches do.
QueryCaches& Caches()
{
    static QueryCaches caches;
    return caches;
}

// The trace switch is asked once and its answer kept for the rest of the run, because this is
// called from hot paths such as the size and child searches. A switch changed after the first call
// therefore has no effect here.
bool ClassTraceOn()
{
    QueryCaches& caches = Caches();
    if (caches.traceSettled == 0)
    {
        // The answer is stored before traceSettled is raised, so the flag vouches for a value that
        // is already there.
        caches.traceOn = OrvSystemTools::ClassIsTraced("AsmStructUtils") ? 1 : 0;
        caches.traceSettled = 1;
    }
    return caches.traceOn != 0;
}

TagMaps& Tags()
{
    // The links of the global master structure forget their tags here when
    // it is destroyed at exit, which may be after this file's statics: the
    // maps are never destroyed.
    static TagMaps* maps = new TagMaps();
    return *maps;
}

// The text after the last '.' of the external name.
std::string Suffix(const AsmNode* node)
{
    // A name without a dot gives an empty suffix, and so does one that ends in a dot. With several
    // dots the last one decides: "a.b.CATPart" gives "CATPart".
    const std::string name = node->GetExternalName();
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

// Shared by both tag tables; mapName serves the warning text alone. A fresh tag, or the same link
// recorded again, passes silently. Replacing a different link or clearing an existing entry prints
// a severe warning, and in the clearing case the address reads "NULL".
void SetLinkForTag(ORVNXTagTable<AsmLink>& map, int tag, AsmLink* link, const char* mapName)
{
    // Every placed link records its tags: one lookup puts the entry. No link
    // (a caller clearing the tag) leaves no entry, as the table holds none.
    AsmLink* const earlier = link != nullptr ? map.Put(tag, link) : map.Find(tag);
    // Clearing hands over the link just found along with the tag, and the entry has to go here
    // because Put is not called for a null link.
    if (link == nullptr && earlier != nullptr)
        map.EraseIf(tag, earlier);
    if (earlier == nullptr || earlier == link)
        return;
    const std::string instanceName = link == nullptr ? std::string() : link->GetInstanceName();
    const std::string address = link == nullptr ? std::string("NULL") : link->GetAddressText();
    OrvQuorel::PrintSevereWarning(std::string("Resetting ") + mapName + " for >" + std::to_string(tag) +
                                  "< and link [" + instanceName + "|" + address + "]");
}

// Reference types of multi-model links that belong together.
bool SameLinkContext(int wanted, int actual)
{
    // Type 8 pairs with itself alone, so it is settled before the looser group is tried. Types 4,
    // 32 and 100 stand for one another: wanted 4 with actual 100 matches, wanted 8 with actual 4
    // does not. Other values match nothing.
    if (wanted == 8 || actual == 8)
        return wanted == actual;
    auto interpartLike = [](int type) { return type == 4 || type == 32 || type == 100; };
    return interpartLike(wanted) && interpartLike(actual);
}

} // namespace

// Orders nodes by serial number rather than by address, which makes walks over sorted nodes repeat
// identically from run to run. Null sorts before any node and two nulls are equivalent, so the
// strict ordering that sorted containers and std::sort demand holds for null entries too.
bool AsmNodeSerialLess::operator()(const AsmNode* a, const AsmNode* b) const
{
    if (a == nullptr || b == nullptr)
        return a == nullptr && b != nullptr;
    return a->GetSerialNo() < b->GetSerialNo();
}

// Compares the kind with the node type text exactly, including case. Kinds 24 and 25 both accept
// "JT", so the text cannot tell them apart. A 0 is no final verdict: NodeIsA goes on to its suffix
// and class tests.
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

// A match on the node type text answers at once; otherwise the kind is tested by name suffix,
// class id or a combination of other kinds, which calls back into this function. Kind 1 accepts
// any node and kind 0 none. A null node gives 0 even for the negated kinds 17, 41 and 43, so those
// are not exact complements for null input.
int AsmStructUtils::NodeIsA(AsmNode* node, int nodeType)
{
    if (node == nullptr || nodeType == 0)
        return 0;
    if (nodeType == 1)
        return 1;
    // Asked for nearly every node and kind: the type is read, not copied.
    const std::string& nodeTypeText = node->GetPLMXMLNodeType();
    if (!nodeTypeText.empty() && CompareOrvNodeType(nodeType, nodeTypeText) != 0)
        return 1;
    // Builds a group kind from simpler ones and stops at the first that fits. Each member goes
    // through the whole of NodeIsA, so its node type text is considered too.
    auto any = [node](std::initializer_list<int> kinds)
    {
        for (int kind : kinds)
        {
            if (NodeIsA(node, kind) != 0)
                return 1;
        }
        return 0;
    };
    // The suffix only for the kinds that test it: the others ask nothing of the name.
    std::string suffixText;
    bool suffixRead = false;
    auto suffixIs = [&](const char* wanted)
    {
        if (!suffixRead)
        {
            suffixText = Suffix(node);
            suffixRead = true;
        }
        return suffixText == wanted;
    };
    // Group kinds refer to one another by number, so a change to a simple kind spreads. Kind 10,
    // for example, feeds 2, 3, 4, 6 and 15 directly, and through 6 also the negated kind 43.
    switch (nodeType)
    {
    case 2: return any({7, 10, 13, 16});
    case 3: return any({8, 10, 13, 16});
    case 4: return any({10, 13, 16});
    case 5: return suffixIs("model") ? 1 : 0;
    case 6: return any({7, 10, 12, 16});
    case 7: return suffixIs("CATProduct") ? 1 : 0;
    // Kinds 8 and 9 split the CATProduct suffix by whether the node is a component, while kind 7
    // takes both halves.
    case 8: return suffixIs("CATProduct") && node->IsComponent() == 0 ? 1 : 0;
    case 9: return suffixIs("CATProduct") && node->IsComponent() != 0 ? 1 : 0;
    case 10: return suffixIs("CATPart") ? 1 : 0;
    case 11: return any({12, 14});
    case 12: return suffixIs("CATDrawing") ? 1 : 0;
    // Kinds 13 and 14 divide files with the suffix "model" by the drawing test of the text
    // overload; kind 5 accepts both. The suffix is checked first, so the file entity attribute is
    // not asked for other files.
    case 13: return suffixIs("model") && NodeIsA(node, "V4model_drawing", false) == 0 ? 1 : 0;
    case 14: return suffixIs("model") && NodeIsA(node, "V4model_drawing", false) != 0 ? 1 : 0;
    case 15: return any({10, 13});
    case 16: return suffixIs("cgr") ? 1 : 0;
    case 17: return NodeIsA(node, 7) == 0 ? 1 : 0;
    case 18: return node->GetLU() != 0 ? 1 : 0;
    case 19: return any({21, 22, 24, 25, 23});
    case 20: return any({21, 22, 23});
    case 21: return node->HasClassId(ASMNODE_NXPROD);
    case 22: return node->HasClassId(ASMNODE_LEAF_NXPART);
    case 23: return node->HasClassId(ASMNODE_LEAF_NXDRW);
    case 24: return node->HasClassId(ASMNODE_LEAF_NX_JT);
    // Narrower than kind 24 on this path, as the QLN class must match as well. A node whose type
    // text is "JT" has already been accepted for either kind before the switch.
    case 25: return node->HasClassId(ASMNODE_LEAF_NX_JT) != 0 && node->GetQlnClass() == "j0JTAsm" ? 1 : 0;
    case 26: return any({22, 24, 25});
    case 27: return any({22, 21});
    case 28: return node->HasClassId(ASMNODE_LEAF_NX_KIN_ARC);
    case 29: return AsmStructUtils::IsXLSNode(node);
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
    // Kinds missing from the switch, such as 30 or 33, end here unless the node type text has
    // matched already. The return gives a defined answer should Abort come back.
    default: OrvQuorel::Abort("Internal error in AsmStructUtils::NodeIsA", 1); return 0;
    }
}

// Tests the end of the whole external name, not the part after the last dot, so "model" also fits
// a name that merely ends in those letters. An empty type name gives 0 instead of matching
// everything.
int AsmStructUtils::NodeIsA(AsmNode* node, const std::string& typeName, bool caseSensitive)
{
    if (node == nullptr || typeName.empty())
        return 0;
    const std::string name = node->GetExternalName();
    // "V4model_drawing" is a pseudo type rather than a real ending: the name has to end in "model"
    // and the QLN attribute then decides. For a name with another ending, control falls through to
    // the plain suffix comparison below.
    if (typeName == "V4model_drawing" && OrvStringTools::EndsWith(name, "model", caseSensitive))
    {
        return node->GetQlnFileEntityAttr("J0dataitemproctype") == "j0DRAW" ? 1 : 0;
    }
    return OrvStringTools::EndsWith(name, typeName, caseSensitive) ? 1 : 0;
}

// True as soon as one of the listed kinds fits. An empty list fits nothing, which matters to
// HasOnlyChildrenOfTypes: with no kinds given, any child at all makes its answer 0.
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

// Null entries of the structure drop out without a check of their own, because NodeIsA answers 0
// for them. The set is keyed by node, so a node occurs in it once.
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

// Gives the number of matching nodes, not a plain yes or no, and builds the full set to count it.
// A caller that needs the nodes as well saves a walk by using GetNodesOfType directly.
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

// A 0 for type, subType or refType switches that filter off. fromTo chooses the end to compare: 1
// the start, 2 the target, 0 both. The element is compared by address alone. With fromTo 0, a
// connector that starts and ends at the element is listed twice.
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
        // The reference type is compared by group instead of by value, so a search for 4 also
        // finds connectors of type 32 and 100.
        if (refType != 0 && !SameLinkContext(refType, connector->GetMMLType()))
            continue;
        if ((fromTo == 0 || fromTo == 1) && connector->GetFrom() == element)
            result.push_back(connector);
        if ((fromTo == 0 || fromTo == 2) && connector->GetTo() == element)
            result.push_back(connector);
    }
    return result;
}

// Takes the connectors that start at one element from the overload above and keeps those that end
// at the other. All filters are applied there, so both overloads read a 0 in the same way.
std::vector<AsmConnector*> AsmStructUtils::GetConnectors(AsmStruct* structure, const void* from, const void* to,
                                                         int type, int subType, int refType)
{
    std::vector<AsmConnector*> result;
    if (structure == nullptr || from == nullptr || to == nullptr)
        return result;
    for (AsmConnector* connector : GetConnectors(structure, from, 1, type, subType, refType))
    {
        // The target end is the node when the connector has one and the link otherwise. A
        // connector with neither yields null and cannot match, since a null target was turned away
        // at the start.
        const void* toEnd = connector->GetToNode() != nullptr ? static_cast<const void*>(connector->GetToNode())
                                                              : static_cast<const void*>(connector->GetToLink());
        if (toEnd == to)
            result.push_back(connector);
    }
    return result;
}

namespace
{

// Looks at the direct children first and goes deeper only when none of them fits, so a near match
// is found without opening subtrees. The set of open nodes holds the path from the start to this
// node and must be shared by the whole recursion, as it is what stops a cycle.
int HasChildWithNameIn(AsmNode& node, const std::string& name, int includeComponents, int recursive,
                       int stopAtClassified, bool traced, std::set<AsmNode*>& open)
{
    QueryCaches& caches = Caches();
    // Any difference in either epoch empties both caches, since a renamed node or a moved link can
    // change answers far above it. The epochs are noted right after clearing, so entries stored
    // from here on belong to the current graph.
    if (caches.nameEpoch != AsmNode::GetNameEpoch() || caches.linkEpoch != AsmNode::GetLinkEpoch())
    {
        caches.hasChildWithNameI.clear();
        caches.hasChildWithNameII.clear();
        caches.nameEpoch = AsmNode::GetNameEpoch();
        caches.linkEpoch = AsmNode::GetLinkEpoch();
    }
    // The serial number identifies the node. Flags are reduced to 0 or 1 so that a caller passing
    // 2 shares entries with one passing 1. stopAtClassified is not part of the key; it picks the
    // cache instead.
    const ChildNameKey key{node.GetSerialNo(), name, includeComponents != 0 ? 1 : 0, recursive != 0 ? 1 : 0};
    std::map<ChildNameKey, int>& cache = stopAtClassified != 0 ? caches.hasChildWithNameI : caches.hasChildWithNameII;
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
        // A component that bears the wanted name counts only when includeComponents is set. The
        // name is compared exactly, with case and suffix.
        if ((includeComponents != 0 || child->IsComponent() == 0) && child->GetExternalName() == name)
            answer = 1;
    }
    bool complete = true;
    if (answer == 0 && recursive != 0)
    {
        open.insert(&node);
        for (uint64_t index = 0; index < node.GetNumChildren() && answer == 0; ++index)
        {
            AsmNode* child = node.GetChildLink(index)->GetChild();
            if (child == nullptr)
                continue;
            // A classified child has already been compared by name in the loop above; the stop
            // merely keeps the search from entering it.
            if (stopAtClassified != 0 && child->IsClassified() != 0)
                continue;
            // A node on the open path is being searched already: a cycle adds nothing.
            if (open.count(child) != 0)
            {
                complete = false;
                continue;
            }
            answer = HasChildWithNameIn(*child, name, includeComponents, recursive, stopAtClassified, traced, open);
        }
        // The node leaves the path again, so that a sibling branch sharing it is not mistaken for
        // a cycle.
        open.erase(&node);
    }
    // An answer cut short by a cycle depends on the path and is not kept.
    if (complete || answer == 1)
        cache[key] = answer;
    if (traced)
        OrvQuorel::DebugOutput("AsmStructUtils::HasChildWithName", traceText + std::to_string(answer));
    return answer;
}

} // namespace

// Starts the recursion with an empty path and settles the trace question once for the whole
// search. Tracing can be turned on for the class or through a switch for this method alone.
int AsmStructUtils::HasChildWithName(AsmNode& node, const std::string& name, int includeComponents, int recursive,
                                     int stopAtClassified)
{
    const bool traced = ClassTraceOn() || OrvSystemTools::TestSwitchIsSetTo("HasChildWithName") != 0;
    std::set<AsmNode*> open;
    return HasChildWithNameIn(node, name, includeComponents, recursive, stopAtClassified, traced, open);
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

// Hands out the live map and not a copy. It holds the sizes measured with stopAtClassified set,
// and its entries vanish when SyncSizeCaches notices a changed structure, so an iterator into it
// must not be kept across a size query.
std::map<std::string, int64_t>& AsmStructUtils::NodeSizeCache()
{
    return Caches().nodeSizesI;
}

// A structure of exactly kMaxDepth levels still passes; one more level ends the run. The check
// belongs before anything is written, because the message promises that no part is changed.
void AsmStructUtils::EndRunWhenTooDeep(AsmStruct& structure, const std::string& inputFile)
{
    const int depth = GetDepth(structure);
    if (depth > kMaxDepth)
        OrvQuorel::AbortWithCode(299, "The structure read from >" + inputFile + "< has " + std::to_string(depth) +
                                          " levels, deeper than the " + std::to_string(kMaxDepth) +
                                          " levels this program handles, no part is changed");
}

// Counts levels with a leaf as level 1: for A above B above C, C gets 1, B 2 and A 3, so the depth
// is 3. The walk keeps its own stack in a vector, so even a structure too deep for recursion can
// be measured. An empty structure gives 0.
int AsmStructUtils::GetDepth(AsmStruct& structure)
{
    struct Frame
    {
        AsmNode* node;
        uint64_t next;
        int deepestChild;
    };
    std::unordered_map<const AsmNode*, int> levels;
    std::unordered_set<const AsmNode*> onPath;
    std::vector<Frame> path;
    int deepest = 0;
    for (int i = 0; i < structure.GetNumNodes(); ++i)
    {
        AsmNode* start = structure.GetNode(i);
        // Finished nodes keep their level in the map, so a subtree shared by many fathers, or one
        // already reached from an earlier start, is walked once.
        if (start == nullptr || levels.count(start) != 0)
            continue;
        path.push_back({start, 0, 0});
        onPath.insert(start);
        while (!path.empty())
        {
            Frame& frame = path.back();
            if (frame.next < frame.node->GetNumChildren())
            {
                // The position moves on before the child is pushed, so that the frame resumes with
                // its next link once the child is finished.
                AsmLink* link = frame.node->GetChildLink(frame.next++);
                AsmNode* child = link == nullptr ? nullptr : link->GetChild();
                if (child == nullptr)
                    continue;
                const auto known = levels.find(child);
                if (known != levels.end())
                    frame.deepestChild = std::max(frame.deepestChild, known->second);
                else if (onPath.count(child) != 0)
                    frame.deepestChild = std::max(frame.deepestChild, 1);
                else
                {
                    onPath.insert(child);
                    // The push may move the vector's storage and leave the frame reference
                    // dangling, so nothing may use the frame between this line and the next round
                    // of the loop.
                    path.push_back({child, 0, 0});
                }
                continue;
            }
            // All children are finished at this point. The level is copied out before the pop
            // removes the frame, and is then passed up to the father that now lies on top.
            const int level = frame.deepestChild + 1;
            levels[frame.node] = level;
            onPath.erase(frame.node);
            path.pop_back();
            deepest = std::max(deepest, level);
            if (!path.empty())
                path.back().deepestChild = std::max(path.back().deepestChild, level);
        }
    }
    return deepest;
}

// The text names the table in the warning that SetLinkForTag prints on replacement; it plays no
// part in the lookup. Passing a null link clears the tag.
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
    return Tags().occurrences.Find(tag);
}

AsmLink* AsmStructUtils::GetLinkFromLocalInstComponent(int tag)
{
    return Tags().instances.Find(tag);
}

// -1 marks a tag the link does not have and is skipped. The two tables are handled separately, so
// a link known under just one of them can still be forgotten.
void AsmStructUtils::ForgetLink(AsmLink* link, int occurrenceTag, int instanceTag)
{
    if (occurrenceTag != -1)
        Tags().occurrences.EraseIf(occurrenceTag, link);
    if (instanceTag != -1)
        Tags().instances.EraseIf(instanceTag, link);
}

// Expects full source paths as keys and bare file names as values, with workingDir as the common
// target folder; GetPlannedRenames delivers maps of this shape. An empty result means no
// collision, otherwise the text describes the first one in path order.
std::string AsmStructUtils::FindRenameCollision(const std::map<std::string, std::string>& renames,
                                                const std::string& workingDir)
{
    std::set<std::string> sources;
    // Sources are brought into the same normal form as the targets below, as otherwise two
    // spellings of one path would look like different files.
    for (const auto& entry : renames)
        sources.insert(OrvSystemTools::GetUniquePath(entry.first, 0));
    for (const auto& [source, target] : renames)
    {
        const std::string existing =
            OrvSystemTools::GetUniquePath(workingDir + OrvSystemTools::PathDelimStr() + target, 0);
        // An existing target is acceptable when it is itself a source, because it moves away. With
        // a to b and b to a both planned, neither is reported.
        if (OrvFileTools::FileExists(existing) && sources.count(existing) == 0)
            return "Cannot rename >" + OrvFileTools::GetFileName(source) + "< to >" + target + "<: the file >" +
                   existing + "< exists and is not renamed itself, it would be overwritten";
    }
    return std::string();
}

namespace
{
// The first rename of the set whose new name is a file or folder that no
// rename of the set takes away: it would be lost.
std::string RenameCollision(const std::vector<AsmStructUtils::FileRename>& renames)
{
    // The sources are complete before the first target is judged, so the order of the renames in
    // the list does not influence the verdict.
    std::set<std::string> sources;
    for (const AsmStructUtils::FileRename& rename : renames)
        sources.insert(OrvSystemTools::GetUniquePath(rename.from, 0));
    for (const AsmStructUtils::FileRename& rename : renames)
    {
        const std::string existing = OrvSystemTools::GetUniquePath(rename.to, 0);
        // A name that differs only in case names the file itself where the
        // folder folds case.
        if (OrvFileTools::FileExists(existing) == 0 || sources.count(existing) != 0 ||
            OrvFilePort::SameFile(rename.from, existing))
            continue;
        return "Cannot rename >" + OrvFileTools::GetFileName(rename.from) + "< to >" +
               OrvFileTools::GetFileName(rename.to) + "<: the file >" + existing +
               "< exists and is not renamed itself, it would be overwritten";
    }
    return std::string();
}

// Each file goes to its new place; its old file goes once every new file is in.
void AddRenames(OrvStagedPlacement& placement, const std::vector<AsmStructUtils::FileRename>& renames)
{
    for (const AsmStructUtils::FileRename& rename : renames)
    {
        // A rename that changes nothing but case must stay out: its old name is listed as obsolete
        // below, and that would be the very file just placed. PutRenamesInPlace handles these
        // afterwards.
        if (OrvFilePort::SameFile(rename.from, rename.to))
            continue;
        placement.Add(rename.from, rename.to, rename.from);
        placement.AddObsolete(rename.from);
    }
}

// False, with the run ended, when a new name is a file the renames leave alone.
bool FreeOfCollisions(const std::vector<AsmStructUtils::FileRename>& renames)
{
    const std::string collision = RenameCollision(renames);
    if (collision.empty())
        return true;
    OrvQuorel::Abort(collision, 1);
    return false;
}
} // namespace

// A rehearsal of PutRenamesInPlace: it fills the same kind of placement but asks for refusals
// instead of running it. Callers can so end the run while the folder is untouched. An empty list
// is accepted without any test.
void AsmStructUtils::CheckRenames(const std::vector<FileRename>& renames, const std::string& what)
{
    if (renames.empty() || !FreeOfCollisions(renames))
        return;
    OrvStagedPlacement placement(false);
    AddRenames(placement, renames);
    const std::vector<std::string> refusals = placement.Check();
    if (refusals.empty())
        return;
    // The first refusal is left out here because it forms the text of the abort below. The others
    // have to be printed before that, as the abort ends the run.
    for (std::size_t i = 1; i < refusals.size(); ++i)
        OrvQuorel::PrintSevereWarning(refusals[i]);
    OrvQuorel::AbortWithCode(240, refusals.front() + "; none of " + what + " is put in place", 1);
}

// Repeats the collision test itself, so it may be called without CheckRenames. What describes the
// files and goes into the messages of the placement.
void AsmStructUtils::PutRenamesInPlace(const std::vector<FileRename>& renames, const std::string& what)
{
    if (renames.empty() || !FreeOfCollisions(renames))
        return;
    {
        // The inner block ends the placement's life before the renames by case begin, so both
        // mechanisms never work on the folder at the same time.
        OrvStagedPlacement placement(false);
        AddRenames(placement, renames);
        placement.Run(what);
    }
    // Where the folder folds case, a name that differs only in case is the
    // file itself: only its directory entry changes.
    for (const FileRename& rename : renames)
        if (OrvFilePort::SameFile(rename.from, rename.to))
            OrvFileTools::RenameFile(OrvFileTools::GetDirPath(rename.from), OrvFileTools::GetFileName(rename.from),
                                     OrvFileTools::GetFileName(rename.to));
}

// Collects the renames still to be done on disk: nodes whose old and new names agree, kinematics
// archives and files that do not exist are left out. The result maps the full present path to a
// bare new name. When several nodes share a path, the last one in node order sets the name.
std::map<std::string, std::string> AsmStructUtils::GetPlannedRenames(AsmStruct& structure)
{
    std::map<std::string, std::string> renames;
    for (int i = 0; i < structure.GetNumNodes(); ++i)
    {
        AsmNode* node = structure.GetNode(i);
        if (node == nullptr || node->HasClassId(ASMNODE_LEAF_NX_KIN_ARC) != 0 ||
            node->GetExternalName() == node->GetExternalNameNew())
            continue;
        const std::string path = node->GetUniqueExternalFullPath();
        if (OrvFileTools::FileExists(path) != 0)
            renames[path] = node->GetExternalNameNew();
    }
    return renames;
}

// More than a query: under the RenameArtificially switch it gives nodes new names and fills the
// send-to registry. Otherwise it maps present paths of existing files to the new name or, without
// namesOnly, to the full new path. Node type 1 means every kind, so the kind test is skipped for
// it.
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
        std::string newName = node->GetExternalNameNew();
        // For "a.CATPart" this makes "orv_artificial_new_a.CATPart". The local newName is changed
        // along with the node, so the comparison below sees a real rename. Ambiguity is allowed
        // because several nodes may carry the same old name.
        if (node->IsArtificial() == 0 && OrvSystemTools::TestSwitchIsSetTo("RenameArtificially") != 0)
        {
            SetSendToRequired(1);
            newName = "orv_artificial_new_" + oldName;
            node->SetExternalNameNew(newName, 0);
            AddSendtoMapping(oldName, newName, 1);
        }
        if (oldName == newName)
            continue;
        std::string key = node->GetUniqueExternalFullPath();
        std::string physical;
        // The spelling found on disk replaces the one from the node before the key is stored, so
        // that later steps looking up the physical name find their entry. The Omit6830 switch
        // keeps the node's spelling.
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
        // Nodes that share one file write the same key, and the last one in node order stays.
        mapping[key] = namesOnly != 0 ? newName : node->GetUniqueExternalFullPathNew();
    }
    return mapping;
}

bool AsmStructUtils::IsTraced()
{
    return ClassTraceOn();
}

// Gives code outside the anonymous namespace the same live object that the functions here use. A
// change made through the reference takes effect in the next lookup. CachesOf and SendtoOf work
// alike.
AsmStructUtils::TagMaps& AsmStructUtils::TagsOf()
{
    return Tags();
}

AsmStructUtils::QueryCaches& AsmStructUtils::CachesOf()
{
    return Caches();
}

AsmStructUtils::SendtoMaps& AsmStructUtils::SendtoOf()
{
    return Sendto();
}

// ---------------------------------------------------------------------------
// Node kinds over names, children and structures

int AsmStructUtils::NodeIsA(const std::string& fileName, int nodeType)
{
    // A throwaway node carries the name, so a bare file name runs through the same tests as a real
    // node. Kinds that go by suffix are thus answered from the name alone.
    AsmNode temporary("dummy", "dummy");
    temporary.SetExternalName(fileName, 0);
    return NodeIsA(&temporary, nodeType);
}

namespace
{

// Children of the type counted once per link; with recursion the counts of
// the descendants are added, once per path, each node's own count worked
// out once.
int64_t CountChildrenOfType(AsmNode* node, const std::function<bool(AsmNode*)>& isOfType, int recursive,
                            std::map<AsmNode*, int64_t>& known)
{
    // With recursion, a child reached over several links counts for each of them. If A has two
    // links to B and B one link to a matching part, B yields 1 and A yields 2, although the part
    // exists once. The map makes sure that B is worked out a single time.
    auto found = known.find(node);
    if (found != known.end())
        return found->second;
    known[node] = 0; // a cycle adds nothing
    int64_t count = 0;
    for (uint64_t i = 0; i < node->GetNumChildren(); ++i)
    {
        AsmNode* child = node->GetChildLink(i)->GetChild();
        if (child == nullptr)
            continue;
        if (isOfType(child))
            ++count;
        if (recursive != 0)
            count += CountChildrenOfType(child, isOfType, recursive, known);
    }
    known[node] = count;
    return count;
}

// Counts of paths grow quickly in nested assemblies, hence the 64-bit sum. A result of
// 3,000,000,000 is handed out as 2,147,483,647 instead of wrapping into a negative number. Lower
// values pass unchanged.
int ClampToInt(int64_t value)
{
    return static_cast<int>(std::min<int64_t>(value, INT32_MAX));
}

} // namespace

// Returns a count in spite of its yes-or-no name. The type name is compared with the end of the
// child's name without regard to case. The map of known counts lives for this call only, so no
// later change to the structure can make it stale.
int AsmStructUtils::HasChildOfType(AsmNode* node, const std::string& typeName, int recursive)
{
    if (node == nullptr)
        return 0;
    std::map<AsmNode*, int64_t> known;
    return ClampToInt(CountChildrenOfType(
        node, [&typeName](AsmNode* child) { return NodeIsA(child, typeName, false) != 0; }, recursive, known));
}

int AsmStructUtils::HasChildOfType(AsmNode* node, int nodeType, int recursive)
{
    if (node == nullptr)
        return 0;
    std::map<AsmNode*, int64_t> known;
    return ClampToInt(CountChildrenOfType(
        node, [nodeType](AsmNode* child) { return NodeIsA(child, nodeType) != 0; }, recursive, known));
}

// A null node and a node without children both satisfy the condition. A link that leads to no
// child does not, since NodeIsA gives 0 for null.
int AsmStructUtils::HasOnlyChildrenOfTypes(AsmNode* node, const std::vector<int>& nodeTypes)
{
    if (node == nullptr)
        return 1;
    for (uint64_t i = 0; i < node->GetNumChildren(); ++i)
    {
        if (NodeIsA(node->GetChildLink(i)->GetChild(), nodeTypes) == 0)
            return 0;
    }
    return 1;
}

std::unordered_map<std::string, AsmNode*> AsmStructUtils::GetPhysicalNodesByExtName(const AsmStruct& structure,
                                                                                    int useNewName)
{
    std::unordered_map<std::string, AsmNode*> nodes;
    for (int i = 0; i < structure.GetNumNodes(); ++i)
    {
        AsmNode* node = structure.GetNode(i);
        // emplace leaves an existing entry alone, so among physical nodes of the same name the
        // first in node order is the one found.
        if (node != nullptr && node->IsComponent() == 0)
            nodes.emplace(useNewName != 0 ? node->GetExternalNameNew() : node->GetExternalName(), node);
    }
    return nodes;
}

std::vector<AsmNode*> AsmStructUtils::GetNodesOfTypeSorted(AsmStruct& structure, int nodeType)
{
    // The set already removes duplicates and comes in a repeatable order; the vector exists
    // because the final order by hash cannot be expressed by the set itself.
    const AsmNodeSet set = GetNodesOfType(structure, nodeType);
    std::vector<AsmNode*> sorted;
    for (const auto& entry : set)
        sorted.push_back(entry.first);
    // Descending hash; equal hashes keep the set's order, which goes by serial
    // number and so is the same in every run.
    std::stable_sort(sorted.begin(), sorted.end(), [](AsmNode* a, AsmNode* b) { return a->GetHash() > b->GetHash(); });
    if (sorted.size() != set.size())
        OrvQuorel::Abort("Internal error in GetNodesOfTypeSorted", 1);
    return sorted;
}

// Looks in the global master structure alone. With an empty master the result is an empty set
// whatever the type; once there are nodes, any type other than "j0PrtVer" ends the run.
AsmNodeSet AsmStructUtils::GetNodesByPrefixedQLNId(const std::string& prefixedId, const std::string& qlnType)
{
    AsmNodeSet nodes;
    if (g_MasterAsmStruct.GetNumNodes() == 0)
        return nodes;
    if (qlnType != "j0PrtVer")
    {
        OrvQuorel::AbortWithCode(299,
                                 OrvStringTools::InternalError("AsmStructUtils::GetNodesByPrefixedQLNId", __LINE__,
                                                               "AsmStructUtils", "qlnType is NYI: " + qlnType),
                                 1);
        return nodes;
    }
    for (AsmNode* node : g_MasterAsmStruct.FindNodesByQlnVersionId(prefixedId))
        nodes[node] = 1;
    return nodes;
}

// The walk does not stop at a match, so with several nodes for one NX part the last in node order
// is returned. No match gives null. A null part would match nodes that have no NX part.
AsmNode* AsmStructUtils::GetNodeByNXPart(ORVNXPart* part)
{
    AsmNode* last = nullptr;
    for (int i = 0; i < g_MasterAsmStruct.GetNumNodes(); ++i)
    {
        AsmNode* node = g_MasterAsmStruct.GetNode(i);
        if (node != nullptr && node->GetNXPart() == part)
            last = node;
    }
    return last;
}

// ---------------------------------------------------------------------------
// Occurrence counts

namespace
{

// Expects values that are not negative. The test happens before the addition because signed
// overflow is undefined and could not be detected afterwards.
int64_t SaturatingAdd(int64_t a, int64_t b)
{
    return a > INT64_MAX - b ? INT64_MAX : a + b;
}

// The division asks whether the product would fit without forming it, and the check for 0 keeps it
// from dividing by zero. For a = 2, any b above half of INT64_MAX gives INT64_MAX.
int64_t SaturatingMul(int64_t a, int64_t b)
{
    return a != 0 && b > INT64_MAX / a ? INT64_MAX : a * b;
}

// Each node's count is worked out once; a node met again on its own path
// (a cycle) counts as saturated.
int64_t LinkCountOf(AsmNode* node, std::map<AsmNode*, int64_t>& known, std::set<AsmNode*>& open)
{
    // Counts the links met when the subtree is unfolded into separate occurrences. If the root has
    // two links to B and B three to a leaf, B counts 3 and the root 2 + 2 * 3 = 8.
    auto found = known.find(node);
    if (found != known.end())
        return found->second;
    // The node is entered on the path before its children are visited. Finding it there already
    // means a cycle, whose unfolded count has no end, and the saturated value then carries up
    // through every node that reaches it.
    if (!open.insert(node).second)
        return INT64_MAX;
    // Children are multiplied by their number of links to count occurrences.
    std::map<AsmNode*, int64_t> links;
    for (uint64_t i = 0; i < node->GetNumChildren(); ++i)
    {
        AsmNode* child = node->GetChildLink(i)->GetChild();
        if (child != nullptr)
            ++links[child];
    }
    // The start value covers the direct links, including any without a child; the loop adds what
    // lies below each distinct child, multiplied by the links leading to it.
    int64_t count = static_cast<int64_t>(node->GetNumChildren());
    for (const auto& [child, number] : links)
        count = SaturatingAdd(count, SaturatingMul(number, LinkCountOf(child, known, open)));
    open.erase(node);
    known[node] = count;
    return count;
}

} // namespace

int64_t AsmStructUtils::GetLinkCount(AsmNode* node)
{
    if (node == nullptr)
        return 0;
    std::map<AsmNode*, int64_t> known;
    std::set<AsmNode*> open;
    return LinkCountOf(node, known, open);
}

// Adds up the counts of the root nodes. The map is shared by all roots, so a subassembly used
// under several of them is worked out once yet contributes to each. The sum stays at INT64_MAX
// once it is reached.
int64_t AsmStructUtils::GetLinkCount(AsmStruct* structure)
{
    if (structure == nullptr)
        return 0;
    std::vector<AsmNode*> roots;
    structure->GetRootNodes(roots);
    std::map<AsmNode*, int64_t> known;
    std::set<AsmNode*> open;
    int64_t count = 0;
    for (AsmNode* root : roots)
        count = SaturatingAdd(count, LinkCountOf(root, known, open));
    return count;
}

// ---------------------------------------------------------------------------
// File lists

namespace
{

// Yields one name per fitting node in node order, so a name borne by several nodes appears several
// times. oldNames selects old or new name and path together; wanted receives the chosen name.
std::list<std::string> AllFiles(AsmStruct& structure, const std::function<bool(AsmNode*, const std::string&)>& wanted,
                                int oldNames, int onlyExisting)
{
    std::list<std::string> files;
    for (int i = 0; i < structure.GetNumNodes(); ++i)
    {
        AsmNode* node = structure.GetNode(i);
        const std::string name = oldNames != 0 ? node->GetExternalName() : node->GetExternalNameNew();
        const std::string path = oldNames != 0 ? node->GetExternalFullPath() : node->GetExternalFullPathNew();
        // The cheaper test comes first, so that the disk is asked only about nodes that are wanted
        // at all.
        if (!wanted(node, name))
            continue;
        if (onlyExisting != 0 && OrvFileTools::FileExists(path) == 0)
            continue;
        files.push_back(name);
    }
    return files;
}

} // namespace

// An empty suffix takes every node; any other must match the end of the name including case. The
// suffix is applied to the name selected by oldNames, so a rename that changes the ending changes
// the result.
std::list<std::string> AsmStructUtils::GetAllFiles(AsmStruct& structure, const std::string& suffix, int oldNames,
                                                   int onlyExisting)
{
    return AllFiles(
        structure,
        [&suffix](AsmNode*, const std::string& name)
        { return suffix.empty() || OrvStringTools::EndsWith(name, suffix, true); },
        oldNames, onlyExisting);
}

std::list<std::string> AsmStructUtils::GetAllFiles(AsmStruct& structure, int nodeType, int oldNames, int onlyExisting)
{
    return AllFiles(
        structure, [nodeType](AsmNode* node, const std::string&) { return NodeIsA(node, nodeType) != 0; }, oldNames,
        onlyExisting);
}

// ---------------------------------------------------------------------------
// Send-to registry

void AsmStructUtils::AddSendtoMapping(const std::string& oldName, const std::string& newName, int allowAmbiguity)
{
    SendtoMaps& maps = Sendto();
    const std::string o = OrvFileTools::GetFileName(oldName);
    const std::string n = OrvFileTools::GetFileName(newName);
    auto known = maps.oldToNew.find(o);
    if (known != maps.oldToNew.end() && known->second != n && allowAmbiguity == 0)
    {
        OrvQuorel::AbortWithCode(300,
                                 "Ambiguous old->new filename mapping for OLD name >" + o +
                                     "< : it is impossible to rename ('split') this file to both >" + known->second +
                                     "< and >" + n + "<",
                                 1);
    }
    // With ambiguity allowed the latest pair wins. After a to x and then a to y, a leads to y,
    // while x and y both remain known as new names that lead back to a.
    maps.oldToNew[o] = n;
    // Upper-case copies are kept in separate sets so that a search that ignores case is a direct
    // lookup instead of a walk over the map.
    maps.oldUpper.insert(OrvStringTools::ToUpper(o));
    auto back = maps.newToOld.find(n);
    if (back != maps.newToOld.end() && back->second != o && allowAmbiguity == 0)
    {
        OrvQuorel::AbortWithCode(300,
                                 "Ambiguous old->new filename mapping for NEW name >" + n +
                                     "< : it is impossible to rename ('merge') this file from both >" + back->second +
                                     "< and >" + o + "<",
                                 1);
    }
    maps.newToOld[n] = o;
    maps.newUpper.insert(OrvStringTools::ToUpper(n));
}

namespace
{

bool ActivateSendTo()
{
    // The option is looked up before its value is read, so an option that is not registered counts
    // as switched off.
    return OrvOptionValue::Find(OrvOptId::QuorelActivateSendTo) != nullptr && OrvOpt::QuorelActivateSendTo();
}

} // namespace

// The registry's keys are bare file names, so oldName must come without a folder to be found. An
// unmapped name is returned unchanged, which lets callers use the result without a test; the note
// about it appears only while send-to is active.
std::string AsmStructUtils::GetNewSendtoName(const std::string& oldName)
{
    auto found = Sendto().oldToNew.find(oldName);
    if (found != Sendto().oldToNew.end())
        return found->second;
    if (ActivateSendTo())
    {
        OrvQuorel::Print("Old->new mapping for >" + oldName + "< is not defined, return the identical name", "",
                         ORV_OUT_INFO);
    }
    return oldName;
}

// The reverse of GetNewSendtoName, with the same fallback to the given name. A missing entry is
// reported here as a warning instead of a mere information.
std::string AsmStructUtils::GetOldSendtoName(const std::string& newName)
{
    auto found = Sendto().newToOld.find(newName);
    if (found != Sendto().newToOld.end())
        return found->second;
    if (ActivateSendTo())
    {
        OrvQuorel::Output("New->old mapping for >" + newName + "< is not defined, return the identical name", "",
                          ORV_OUT_WARNING);
    }
    return newName;
}

// With ignoreCase the name is raised to upper case in the same way as the stored entries; without
// it the spelling must match exactly.
int AsmStructUtils::IsOldSendtoName(const std::string& name, int ignoreCase)
{
    if (ignoreCase != 0)
        return Sendto().oldUpper.count(OrvStringTools::ToUpper(name)) != 0 ? 1 : 0;
    return Sendto().oldToNew.count(name) != 0 ? 1 : 0;
}

int AsmStructUtils::IsNewSendtoName(const std::string& name, int ignoreCase)
{
    if (ignoreCase != 0)
        return Sendto().newUpper.count(OrvStringTools::ToUpper(name)) != 0 ? 1 : 0;
    return Sendto().newToOld.count(name) != 0 ? 1 : 0;
}

// The result tells the role: 1 for an old name, 2 for a new one, 0 for neither. A name that is
// both is reported as old, because that test comes first. In reverse mode and during a patch
// import, any name counts as 1 without a look at the registry.
int AsmStructUtils::IsSendtoName(const std::string& name, int ignoreCase)
{
    if (OrvHooks::IsReverseActive())
        return 1;
    if (OrvQLNRunModes::GetQlnMode() == ORV_QLN_MODE_IMPORT_PATCH)
        return 1;
    if (IsOldSendtoName(name, ignoreCase) != 0)
        return 1;
    if (IsNewSendtoName(name, ignoreCase) != 0)
        return 2;
    return 0;
}

// A flag of its own, not derived from the maps: registering a pair does not raise it.
// GetNameMapping sets it together with the artificial names it registers.
void AsmStructUtils::SetSendToRequired(int required)
{
    Sendto().required = required;
}

int AsmStructUtils::IsSendToRequired()
{
    return Sendto().required;
}

// Translates a name through the nodes of the master structure, not through the send-to registry,
// and takes the first node that fits. If a folder was given, the answer carries the node's own old
// or new folder instead of the one passed in. An unknown name gives an empty string, not the name
// itself.
std::string AsmStructUtils::GetOtherName(const std::string& name, int toNew)
{
    const bool hasDirectory = !OrvFileTools::ExtractFileName(name).empty();
    const std::string file = OrvFileTools::GetFileName(name);
    for (int i = 0; i < g_MasterAsmStruct.GetNumNodes(); ++i)
    {
        AsmNode* node = g_MasterAsmStruct.GetNode(i);
        if (toNew != 0 && node->GetExternalName() == file)
        {
            return hasDirectory
                       ? node->GetExternalPathNew() + OrvSystemTools::PathDelimStr() + node->GetExternalNameNew()
                       : node->GetExternalNameNew();
        }
        if (toNew == 0 && node->GetExternalNameNew() == file)
            return hasDirectory ? node->GetExternalPath() + OrvSystemTools::PathDelimStr() + node->GetExternalName()
                                : node->GetExternalName();
    }
    return std::string();
}

int AsmStructUtils::IsOrigRoot(const std::string& name)
{
    // The folder is dropped before the search, so a full path works as well as a bare name. A name
    // that no physical node carries gives 0.
    AsmNode* node = g_MasterAsmStruct.FindPhysicalNodeByExtName(OrvFileTools::GetFileName(name), 0);
    return node == nullptr ? 0 : node->IsOrigRoot();
}

// ---------------------------------------------------------------------------
// Child comparison and leaf insertion

int AsmStructUtils::CompareChildren(AsmNode* first, AsmNode* second, std::string& reason)
{
    reason.clear();
    if (first == nullptr || second == nullptr)
    {
        OrvQuorel::Abort("Internal error in AsmStructUtils::CompareChildren", 1);
        return 1;
    }
    auto label = [](AsmNode* node)
    {
        return node->GetExternalName() +
               (node->IsComponent() != 0 ? " [COMP:" + node->GetProductIdentifier() + "]" : std::string());
    };
    const std::string one = label(first);
    const std::string two = label(second);
    // Differing counts settle the matter without comparing a single link, and the message can then
    // state both numbers.
    if (first->GetNumChildren() != second->GetNumChildren())
    {
        reason = "Nodes (" + one + ")|(" + two + ") have different child counts (" +
                 std::to_string(first->GetNumChildren()) + "|" + std::to_string(second->GetNumChildren()) + ")";
        return 1;
    }
    // The links of the second node grouped by child: each link of the first
    // node is compared with the links to the same child only.
    std::map<AsmNode*, std::vector<AsmLink*>> byChild;
    for (uint64_t i = 0; i < second->GetNumChildren(); ++i)
        byChild[second->GetChildLink(i)->GetChild()].push_back(second->GetChildLink(i));
    for (uint64_t i = 0; i < first->GetNumChildren(); ++i)
    {
        AsmLink* link = first->GetChildLink(i);
        auto found = byChild.find(link->GetChild());
        bool matched = false;
        if (found != byChild.end())
        {
            for (AsmLink* other : found->second)
            {
                if (link->Compare(*other, 1) == 0)
                {
                    matched = true;
                    break;
                }
            }
        }
        if (!matched)
        {
            // The wording separates two cases: the second node lacks the child altogether, or it
            // has the child but none of its links compares equal, in which case "transformation-"
            // is inserted.
            reason = "Child instance link >" + link->GetInstanceName() + "< of node >" + one + "< has no " +
                     (found != byChild.end() ? "transformation-" : "") + "matching equivalent in node >" + two +
                     "<\nIn other words: even though both components have the same child(ren), the component's "
                     "child trafos are different.";
            return 1;
        }
    }
    return 0;
}

// A product receives the leaf as its own child. Any other node is treated as a part, which cannot
// hold it, so the leaf becomes its sibling under each of its fathers. A part without fathers
// leaves the leaf unattached.
void AsmStructUtils::AddAsLeaf(AsmNode& leaf, AsmNode& node)
{
    const char* context = "AsmStructUtils::AddAsLeaf";
    const bool trace = ClassTraceOn();
    if (trace)
    {
        OrvQuorel::DebugOutput(context, "Entering for leaf = >" + leaf.GetExternalName() + "<, node = >" +
                                            node.GetExternalName() + "<");
    }
    auto makeLeafLink = [&leaf](AsmNode& father)
    {
        // Identity rotation and zero translation place the leaf at its father's origin. Both links
        // made by this method share the settings, which is why they come from one lambda.
        double rotation[3][3] = {{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}};
        double translation[3] = {0.0, 0.0, 0.0};
        auto* link = new AsmLink(&father, &leaf, rotation, translation, 1.0, 1);
        link->SetRelCount(1);
        link->SetInstanceName("dummy instname");
    };
    if (NodeIsA(&node, "CATProduct", true) != 0 || NodeIsA(&node, 21) != 0)
    {
        if (trace)
            OrvQuorel::DebugOutput(context, "node is a product");
        // Looks at the direct children only, components included, and compares by name. A second
        // call for the same leaf thus adds no second link.
        if (HasChildWithName(node, leaf.GetExternalName(), 1, 0, 0) == 0)
        {
            if (trace)
                OrvQuorel::DebugOutput(context, "leaf will be made a child of node");
            makeLeafLink(node);
        }
    }
    else
    {
        if (trace)
            OrvQuorel::DebugOutput(context, "node is a part");
        // A father that holds the part over several links is listed once per link. After the first
        // round the name test finds the leaf there and skips the rest. That depends on the link
        // epoch moving with the new link, as the cached 0 would otherwise be returned again.
        std::vector<AsmNode*> fathers;
        for (uint64_t i = 0; i < node.GetNumFathers(); ++i)
            fathers.push_back(node.GetFatherLink(i)->GetFather());
        for (AsmNode* father : fathers)
        {
            if (trace)
                OrvQuorel::DebugOutput(context, "processing father >" + father->GetExternalName() + "<");
            if (HasChildWithName(*father, leaf.GetExternalName(), 1, 0, 0) == 0)
            {
                if (trace)
                    OrvQuorel::DebugOutput(context, "leaf will be made a child of father node");
                makeLeafLink(*father);
            }
        }
    }
    if (trace)
        OrvQuorel::DebugOutput(context, "Exiting");
}

// ---------------------------------------------------------------------------
// Node removal

int AsmStructUtils::RemoveAllChildren(AsmStruct* structure, AsmNode* node, const std::string& label, AsmNode* keep)
{
    if (structure == nullptr || node == nullptr)
        return 0;
    int result = 0;
    // A removal shifts the positions in the child list, so after each one the scan starts again
    // from the first link. It ends with a pass that finds nothing but keep.
    for (bool again = true; again;)
    {
        again = false;
        for (uint64_t i = 0; i < node->GetNumChildren(); ++i)
        {
            AsmLink* link = node->GetChildLink(i);
            AsmNode* child = link->GetChild();
            if (child == keep)
                continue;
            result = 1;
            OrvQuorel::Print("The " + (label.empty() ? std::string() : label + " ") + "child " +
                                 OrvStringTools::FillUp(">" + child->GetExternalName() + "<", 27, false, ' ') + " of " +
                                 node->GetExternalName() + " will be removed",
                             "", ORV_OUT_INFO);
            // A child with this one father link is discarded from the structure as a whole. If it
            // has others, or the structure does not discard it, just the link is cut, at both
            // ends. A child linked twice to this node loses the first link that way, and the next
            // pass sees a single father.
            if (child->GetNumFathers() != 1 || !structure->DiscardNode(child))
            {
                child->RemoveFatherLink(link, 1);
                node->RemoveChildLink(link, 0);
            }
            again = true;
            break;
        }
    }
    return result;
}

namespace
{

// Walks down from the node with its own stack. A node marked already is not entered again, so
// shared subtrees are handled once and a cycle ends.
void MarkPrunedSection(AsmNode* node)
{
    std::set<AsmNode*> marked;
    std::vector<AsmNode*> pending{node};
    while (!pending.empty())
    {
        AsmNode* current = pending.back();
        pending.pop_back();
        if (current == nullptr || !marked.insert(current).second)
            continue;
        current->SetMarker("ASM-NODE-IS-IN-PRUNED-SECTION", "");
        for (uint64_t i = 0; i < current->GetNumChildren(); ++i)
            pending.push_back(current->GetChildLink(i)->GetChild());
    }
}

} // namespace

// Reduces the master structure to the node named by the option and everything below it. Without a
// value nothing happens; a name that is not found gives a warning and leaves the structure as it
// is.
void AsmStructUtils::PruneSubTree()
{
    const std::string value =
        OrvOptionValue::Find(OrvOptId::QuorelPruneSubTree) == nullptr ? std::string() : OrvOpt::QuorelPruneSubTree();
    if (value.empty())
        return;
    AsmNode* top = g_MasterAsmStruct.FindNodeByExtName(value, 0, 0);
    if (top == nullptr)
    {
        OrvQuorel::Output("Cannot prune Asm at non-existing >" + value + "< (check -PruneSubTree)", "",
                          ORV_OUT_WARNING);
        return;
    }
    MarkPrunedSection(top);
    std::vector<AsmNode*> outside;
    // The nodes to drop are gathered first, because discarding while walking by index would shift
    // the positions and skip nodes.
    for (int i = 0; i < g_MasterAsmStruct.GetNumNodes(); ++i)
    {
        if (g_MasterAsmStruct.GetNode(i)->HasMarker("ASM-NODE-IS-IN-PRUNED-SECTION") == 0)
            outside.push_back(g_MasterAsmStruct.GetNode(i));
    }
    // Removing an unmarked node never unmarks another: one walk in node order.
    for (AsmNode* node : outside)
        g_MasterAsmStruct.DiscardNode(node);
    OrvQuorel::Print("AsmStructUtils::PruneSubTree - Asm in the end", "", ORV_OUT_INFO);
    g_MasterAsmStruct.Dump(1);
}

void AsmStructUtils::DeleteMarkedNodes(AsmStruct* structure, const std::string& marker)
{
    if (structure == nullptr)
        return;
    std::vector<AsmNode*> marked;
    // As in PruneSubTree, the marked nodes are collected before the first is discarded, so the
    // index walk never runs over a list that is changing.
    for (int i = 0; i < structure->GetNumNodes(); ++i)
    {
        if (structure->GetNode(i)->HasMarker(marker) != 0)
            marked.push_back(structure->GetNode(i));
    }
    for (AsmNode* node : marked)
    {
        OrvQuorel::DebugOutput("", "Delete node >" + node->GetExternalName() + "< being marked as " + marker);
        structure->DiscardNode(node);
    }
}

// ---------------------------------------------------------------------------
// Assembly sizes

namespace
{

bool SizeTraceOn(const char* ownSwitch)
{
    return ClassTraceOn() || OrvSystemTools::TestSwitchIsSetTo(ownSwitch) != 0;
}

// Empties the size caches and the name index once names, links or the
// master node list changed since they were filled: a cached size never
// outlives the structure it was measured on.
void SyncSizeCaches()
{
    QueryCaches& caches = Caches();
    // The master version is compared as well as the two epochs, because the sizes depend on which
    // nodes the master list holds. One differing value is enough to empty everything filled under
    // the old state.
    if (caches.sizeNameEpoch == AsmNode::GetNameEpoch() && caches.sizeLinkEpoch == AsmNode::GetLinkEpoch() &&
        caches.sizeMasterVersion == g_MasterAsmStruct.GetVersion())
        return;
    caches.nodeSizesI.clear();
    caches.nodeSizesII.clear();
    caches.masterByExtName.clear();
    caches.sizeNameEpoch = AsmNode::GetNameEpoch();
    caches.sizeLinkEpoch = AsmNode::GetLinkEpoch();
    caches.sizeMasterVersion = g_MasterAsmStruct.GetVersion();
}

const std::unordered_map<std::string, std::vector<AsmNode*>>& MasterByExtName()
{
    QueryCaches& caches = Caches();
    // An empty index means it has not been built since the last clearing. The function does not
    // look at the epochs itself, so SyncSizeCaches has to run beforehand, as GetAssemblySize does.
    if (caches.masterByExtName.empty())
    {
        for (int i = 0; i < g_MasterAsmStruct.GetNumNodes(); ++i)
        {
            AsmNode* node = g_MasterAsmStruct.GetNode(i);
            if (node != nullptr)
                caches.masterByExtName[node->GetExternalName()].push_back(node);
        }
    }
    return caches.masterByExtName;
}

// External names of the non-component nodes below the node, each path
// walked once; classified children are matched but not entered when asked.
std::unordered_set<std::string> NamesBelow(AsmNode& top, int stopAtClassified)
{
    std::unordered_set<std::string> names;
    // The top node counts as visited from the start, so it is not expanded twice. Its own name
    // enters the result only if it, or another physical node with that name, is found as a child
    // further down.
    std::unordered_set<AsmNode*> visited{&top};
    std::vector<AsmNode*> pending{&top};
    while (!pending.empty())
    {
        AsmNode* node = pending.back();
        pending.pop_back();
        for (uint64_t i = 0; i < node->GetNumChildren(); ++i)
        {
            AsmNode* child = node->GetChildLink(i)->GetChild();
            if (child == nullptr)
                continue;
            // The name is recorded before the classified test, so a classified child appears in
            // the set while its descendants do not. Components contribute no name but are walked
            // through.
            if (child->IsComponent() == 0)
                names.insert(child->GetExternalName());
            if (stopAtClassified != 0 && child->IsClassified() != 0)
                continue;
            if (visited.insert(child).second)
                pending.push_back(child);
        }
    }
    return names;
}

} // namespace

// A node of another kind weighs 0 and its file is not asked for. This lets the callers add up
// whole structures without filtering nodes first.
int64_t AsmStructUtils::GetNodeSize(AsmNode& node, int current, int nodeType)
{
    const int64_t size = NodeIsA(&node, nodeType) != 0 ? node.GetFileSize(current, 0) : 0;
    if (SizeTraceOn("ASUGetNodeSize"))
        OrvQuorel::DebugOutput("AsmStructUtils::GetNodeSize", node.GetExternalName() + " -> " + std::to_string(size));
    return size;
}

// Adds the size of each node in the list once, no matter how many links lead to it. Unlike
// GetAssemblySize it follows no links and uses no cache.
int64_t AsmStructUtils::GetAsmSize(AsmStruct& structure, int current, int nodeType)
{
    const bool traced = SizeTraceOn("ASUGetAsmSize");
    const int count = structure.GetNumNodes();
    int64_t size = 0;
    for (int i = 0; i < count; ++i)
    {
        AsmNode* node = structure.GetNode(i);
        if (node != nullptr)
            size += GetNodeSize(*node, current, nodeType);
        if (traced)
        {
            OrvQuorel::DebugOutput("AsmStructUtils::GetAsmSize",
                                   OrvStringTools::CounterText(i, count) + " ret = " + std::to_string(size));
        }
    }
    return size;
}

// Starts with the node's own size, gathers the physical names below it and adds the size of each
// master node bearing one of them. Nodes are matched by name, not by link, and each counts once
// however often it is used. With stopAtClassified a classified node amounts to its own size.
int64_t AsmStructUtils::GetAssemblySize(AsmNode& node, int current, int nodeType, int stopAtClassified,
                                        const std::string& prefix)
{
    const bool traced = SizeTraceOn("ASUGetAssemblySize");
    const char* context = "AsmStructUtils::GetAssemblySize";
    if (traced)
        OrvQuorel::DebugOutput(context, prefix + "Entering for " + node.GetAddressText());
    // Must come before the lookup, since the caches do not notice by themselves that the structure
    // has changed.
    SyncSizeCaches();
    // Keyed by serial number, kind and file flag: addresses are reused and
    // the current and new files differ in size.
    const std::string key =
        std::to_string(node.GetSerialNo()) + "__" + std::to_string(nodeType) + "__" + (current != 0 ? "1" : "0");
    std::map<std::string, int64_t>& cache = stopAtClassified != 0 ? Caches().nodeSizesI : Caches().nodeSizesII;
    auto cached = cache.find(key);
    if (cached != cache.end())
        return cached->second;

    int64_t size = GetNodeSize(node, current, nodeType);
    // The traced branch visits the whole master list to report each candidate, while the other
    // goes straight to the matches through the index. Both must add up the same nodes, or
    // switching the trace on would change the result, which is cached either way.
    if (traced && (stopAtClassified == 0 || node.IsClassified() == 0))
    {
        // The trace names every node of the master structure as a potential
        // child; which of them count is the name test of the walk below.
        const std::unordered_set<std::string> names = NamesBelow(node, stopAtClassified);
        const int count = g_MasterAsmStruct.GetNumNodes();
        for (int i = 0; i < count; ++i)
        {
            AsmNode* candidate = g_MasterAsmStruct.GetNode(i);
            if (candidate == nullptr)
                continue;
            OrvQuorel::DebugOutput(context, prefix + "Intermediate " + node.GetAddressText() + " Potl.Child " +
                                                std::to_string(i) + " = " + candidate->GetAddressText() + " is " +
                                                (candidate->IsClassified() != 0 ? "" : "not ") + "classified ");
            if (names.count(candidate->GetExternalName()) == 0)
                continue;
            size += GetNodeSize(*candidate, current, nodeType);
            OrvQuorel::DebugOutput(context,
                                   prefix + "Intermediate " + node.GetAddressText() + " ret = " + std::to_string(size));
        }
    }
    else if (stopAtClassified == 0 || node.IsClassified() == 0)
    {
        const auto& byName = MasterByExtName();
        std::vector<AsmNode*> matches;
        // An unordered set delivers the names in no dependable order, and one name may stand for
        // several nodes. The matches are therefore collected first and sorted below.
        for (const std::string& name : NamesBelow(node, stopAtClassified))
        {
            auto found = byName.find(name);
            if (found != byName.end())
                matches.insert(matches.end(), found->second.begin(), found->second.end());
        }
        // Master node order, so that the node-size traces read the same in every run.
        std::sort(matches.begin(), matches.end(), AsmNodeSerialLess());
        for (AsmNode* match : matches)
            size += GetNodeSize(*match, current, nodeType);
    }
    cache[key] = size;
    if (traced)
    {
        OrvQuorel::DebugOutput(context,
                               prefix + "Exiting  for " + node.GetAddressText() + " ret = " + std::to_string(size));
    }
    return size;
}

// Finds the largest assembly this node is used in, measured at the nearest physical node above
// each father link. A node without fathers gives 0. Fathers that share a physical node repeat the
// query, which the size cache then answers.
int64_t AsmStructUtils::GetMaximumPhysicalFatherSubAssSize(AsmNode& node, int current, int nodeType,
                                                           int stopAtClassified)
{
    const bool traced = ClassTraceOn();
    const char* context = "AsmStructUtils::GetMaximumPhysicalFatherSubAssSize";
    if (traced)
        OrvQuorel::DebugOutput(context, "Entering for " + node.GetAddressText());
    int64_t maximum = 0;
    for (uint64_t i = 0; i < node.GetNumFathers(); ++i)
    {
        AsmNode* father = node.GetFatherLink(i)->GetFather();
        if (father == nullptr)
            continue;
        // No link is passed, so a father that is a component is climbed through its own first
        // father link.
        AsmNode* physical = GetFirstPhysicalFather(*father, nullptr);
        if (physical == nullptr)
            continue;
        const int64_t size = GetAssemblySize(*physical, current, nodeType, stopAtClassified, "");
        if (traced)
        {
            OrvQuorel::DebugOutput(context, "First physical father (idx=" + std::to_string(i) + ") " +
                                                father->GetAddressText() + " size = " + std::to_string(size));
        }
        maximum = std::max(maximum, size);
    }
    if (traced)
        OrvQuorel::DebugOutput(context, "Final ret " + std::to_string(maximum));
    return maximum;
}

int64_t AsmStructUtils::GetAverageChildSubAssSize(AsmNode& node, int current, int nodeType, int stopAtClassified)
{
    const bool traced = ClassTraceOn();
    const char* context = "AsmStructUtils::GetAverageChildSubAssSize";
    const int64_t links = static_cast<int64_t>(node.GetNumChildren());
    const int64_t sub = GetAssemblySize(node, current, nodeType, stopAtClassified, "");
    const int64_t own = GetNodeSize(node, current, nodeType);
    // What remains is the size of everything below the node. It is divided by the number of links,
    // not of distinct children: with 1000 in total, 100 of its own and 4 links the result is 900 /
    // 4 = 225, rounded down where needed. Without links the difference is returned undivided.
    int64_t result = sub - own;
    if (traced)
    {
        OrvQuorel::DebugOutput(context, "Entering for " + node.GetAddressText());
        OrvQuorel::DebugOutput(context, "subsize   = " + std::to_string(sub));
        OrvQuorel::DebugOutput(context, "mysize    = " + std::to_string(own));
        OrvQuorel::DebugOutput(context, "      ret = " + std::to_string(result));
    }
    if (links > 0)
        result /= links;
    if (traced)
        OrvQuorel::DebugOutput(context, "Final ret = " + std::to_string(result));
    return result;
}

// Climbs from component to component until a physical node is reached; a node that is already
// physical is returned itself. For a component inside another component below a product, the
// result is the product.
AsmNode* AsmStructUtils::GetFirstPhysicalFather(AsmNode& node, AsmLink* link)
{
    AsmNode* current = &node;
    std::unordered_set<AsmNode*> seen;
    while (current->IsComponent() != 0)
    {
        AsmNode* father = nullptr;
        if (link != nullptr)
            father = link->GetFather();
        else if (current->GetNumFathers() != 0)
            father = current->GetFatherLink(0)->GetFather();
        // The given link decides the first step only. Further up it would lead back to the same
        // father, so the first father link of each node takes over.
        link = nullptr;
        // A top component, or components that hold each other, have no physical father.
        if (father == nullptr || !seen.insert(current).second)
        {
            OrvQuorel::Abort("Internal error in AsmStructUtils::GetFirstPhysicalFather, top node is a component", 1);
            return current;
        }
        current = father;
    }
    return current;
}

// Adds to the set without emptying it, so the ancestors of several nodes can be gathered in one.
// The starting node is not entered by itself, but appears if a cycle makes it its own ancestor.
void AsmStructUtils::GetAllFathers(AsmNode* node, AsmNodeSet& fathers, const std::string& marker)
{
    if (node == nullptr)
        return;
    // Each ancestor is entered once: shared ancestors and cycles end the walk.
    std::unordered_set<AsmNode*> visited;
    std::vector<AsmNode*> pending{node};
    while (!pending.empty())
    {
        AsmNode* current = pending.back();
        pending.pop_back();
        for (uint64_t i = 0; i < current->GetNumFathers(); ++i)
        {
            AsmNode* father = current->GetFatherLink(i)->GetFather();
            if (father == nullptr)
                continue;
            // The marker filters what is recorded, not where the walk goes: an unmarked father is
            // left out, yet marked nodes above it are still found. An empty marker records every
            // ancestor.
            if (marker.empty() || father->HasMarker(marker) != 0)
                fathers[father] = 1;
            if (visited.insert(father).second)
                pending.push_back(father);
        }
    }
}

void AsmStructUtils::DumpLocalComponentTagMap()
{
    // Listed by tag.
    std::vector<std::pair<int, AsmLink*>> entries;
    // The entries are copied out because the order in which the table hands them over is not
    // relied upon. A tag is a key of the table and so occurs once, which makes it alone decide the
    // order.
    entries.reserve(Tags().occurrences.size());
    Tags().occurrences.ForEach([&entries](int tag, AsmLink* link) { entries.emplace_back(tag, link); });
    std::sort(entries.begin(), entries.end());
    for (const auto& [tag, link] : entries)
    {
        OrvQuorel::Print("TAGMAP[" + std::to_string(tag) + "] = [" + std::string(link->GetAssembledInstanceName(0, 0)) +
                             "]",
                         "", ORV_OUT_INFO);
    }
}

// ---------------------------------------------------------------------------
// Mixed V4 children

void AsmStructUtils::DeleteInhomV4Children(AsmStruct* structure)
{
    if (structure == nullptr)
        return;
    // Removing children may change the node list, so the search restarts after each treated
    // product. It comes to an end because a treated product has no child left that ends in "model"
    // and cannot be found mixed again.
    for (bool removed = true; removed;)
    {
        removed = false;
        for (int i = 0; i < structure->GetNumNodes() && !removed; ++i)
        {
            AsmNode* node = structure->GetNode(i);
            if (NodeIsA(node, "CATProduct", false) == 0)
                continue;
            bool v5 = false;
            bool v4 = false;
            // Stops as soon as both sorts have been seen. A product with only V4 or only V5
            // children is left as it is.
            for (uint64_t c = 0; c < node->GetNumChildren() && !(v4 && v5); ++c)
            {
                AsmNode* child = node->GetChildLink(c)->GetChild();
                if (NodeIsA(child, "CATPart", false) != 0)
                    v5 = true;
                else if (NodeIsA(child, "model", false) != 0)
                    v4 = true;
            }
            if (v4 && v5)
            {
                OrvQuorel::Output("Master structure for " + node->GetProductIdentifier() +
                                      " shows mixed V4/V5 model files,",
                                  "the V4 child(ren) will be removed", ORV_OUT_WARNING);
                DeleteInhomV4Children(structure, node);
                removed = true;
            }
        }
    }
}

// Removes every child whose name ends in "model" from this product, without asking whether V5
// children are present; the overload above has checked that. After each removal the scan starts
// over, as the positions have moved.
void AsmStructUtils::DeleteInhomV4Children(AsmStruct* structure, AsmNode* product)
{
    if (structure == nullptr || product == nullptr)
        return;
    for (bool removed = true; removed;)
    {
        removed = false;
        for (uint64_t c = 0; c < product->GetNumChildren() && !removed; ++c)
        {
            AsmLink* link = product->GetChildLink(c);
            AsmNode* child = link->GetChild();
            if (NodeIsA(child, "model", false) == 0)
                continue;
            OrvQuorel::Output("The V4 child  " + child->GetExternalName() + " of " + product->GetProductIdentifier() +
                                  " will be removed",
                              "", ORV_OUT_WARNING);
            // A child the structure does not hold loses this link only.
            if (child->GetNumFathers() == 1 && structure->DiscardNode(child))
            {
            }
            else
            {
                child->RemoveFatherLink(link, 1);
                product->RemoveChild(c, 0);
            }
            removed = true;
        }
    }
}

// ---------------------------------------------------------------------------
// File names

void AsmStructUtils::AdjustFileNames(AsmStruct* structure)
{
    if (structure == nullptr)
        return;
    for (int i = 0; i < structure->GetNumNodes(); ++i)
        structure->GetNode(i)->AdjustFileNames(0);
}

// ---------------------------------------------------------------------------
// Catalogs and V4 drawings after a QLN import

namespace
{

bool InputIsQln()
{
    return OrvRunInputs::InFileEndsWith("qln");
}

void ClassTraceWithDump(const char* context, const std::string& line)
{
    if (!ClassTraceOn())
        return;
    OrvQuorel::DebugOutput(context, line);
    // The search is limited to position 0, which makes it a prefix test. A trace line that begins
    // with "AsmStruct " therefore also dumps the master structure, so the wording used by the
    // callers decides whether a dump follows.
    if (line.rfind("AsmStruct ", 0) == 0)
        g_MasterAsmStruct.Dump(1);
}

} // namespace

void AsmStructUtils::ProcessVisuFiles(AsmStruct*) {}

// Copies the object handle of catalog parts from their QLN file entity into a general attribute of
// the node. It acts on QLN input only. Products and components are passed over, as is any node
// whose catalog attribute is not exactly "true".
void AsmStructUtils::ProcessCatalogs(AsmStruct* structure)
{
    if (structure == nullptr)
        return;
    const char* context = "AsmStructUtils::ProcessCatalogs";
    if (!InputIsQln())
    {
        OrvQuorel::DebugOutput(context, "Detection of catalogs is not done elsewhere...");
        return;
    }
    ClassTraceWithDump(context, "AsmStruct before ProcessCatalogs");
    // The text by which a missing attribute value is recognised. It begins with the product name,
    // so it is composed at run time and compared as a part of the handle.
    const std::string noValue = OrvProcessorInfo::GetInstance()->GetProductName(0) + ": unknown attrval";
    for (int i = 0; i < structure->GetNumNodes(); ++i)
    {
        AsmNode* node = structure->GetNode(i);
        ClassTraceWithDump(context, "Start    for " + node->GetExternalName());
        if (NodeIsA(node, 17) == 0 || node->IsComponent() != 0)
            continue;
        if (node->GetQlnFileEntityOptAttr("Is_catalogpart") != "true")
            continue;
        const std::string handle = node->GetQlnFileEntityAttr("J0objecthandle");
        // An empty handle and the placeholder for an unknown value both mean there is none, and
        // must not be stored as if they were real.
        if (handle.empty() || handle.find(noValue) != std::string::npos)
            continue;
        OrvQuorel::Print(">" + node->GetExternalName() + "< appears to be a catalog NX product",
                         "Prepare to add >" + handle + "< to the NX file", ORV_OUT_INFO);
        node->SetGenAttr("AsmNodeGenAttr_ObjectHandle", handle);
    }
    ClassTraceWithDump(context, "AsmStruct after  ProcessCatalogs");
}

// Takes V4 drawings out of the structure and renames their files where a new name is set. With
// input other than QLN the drawings are kept and a warning is printed.
void AsmStructUtils::ProcessV4Drawings(AsmStruct* structure)
{
    if (structure == nullptr)
        return;
    const char* context = "AsmStructUtils::ProcessV4Drawings";
    if (!InputIsQln())
    {
        OrvQuorel::Output("Detection of V4 drawings only works with qln import",
                          "All V4 drawing in the master structure will be kept", ORV_OUT_WARNING);
        return;
    }
    ClassTraceWithDump(context, "AsmStruct before ProcessV4Drawings");
    // The drawings are taken in node order; removing one never makes another.
    std::vector<AsmNode*> drawings;
    for (int i = 0; i < structure->GetNumNodes(); ++i)
        if (NodeIsA(structure->GetNode(i), "V4model_drawing", false) != 0)
            drawings.push_back(structure->GetNode(i));
    std::vector<FileRename> renames;
    std::vector<std::string> renamed;
    for (AsmNode* node : drawings)
    {
        const std::string name = node->GetExternalName();
        const std::string newName = node->GetExternalNameNew();
        OrvQuorel::Print("Node >" + name + "< is a V4 drawing, remove it from the master structure", "", ORV_OUT_INFO);
        structure->DiscardNode(node);
        const std::string source = node->GetExternalFullPath();
        if (OrvFileTools::FileExists(source) != 0 && name != newName)
        {
            // A new name from the input renames within its folder only.
            if (newName.empty() || newName.find('/') != std::string::npos || newName.find('\\') != std::string::npos ||
                newName == "." || newName == "..")
            {
                OrvQuorel::PrintSevereWarning("Refusing to rename >" + name + "< to >" + newName + "<",
                                              "The target is no file name of its own");
            }
            else
            {
                renames.push_back({source, node->GetExternalFullPathNew()});
                // The lines are held back until CheckRenames has passed, so the log does not
                // announce renames that a collision then prevents.
                renamed.push_back("'Manually' rename >" + name + "< to >" + newName + "<");
            }
        }
        ClassTraceWithDump(context, "AsmStruct after  removal of " + name);
    }
    // The drawings take their new names together: names that swap or chain
    // keep each drawing under its new name, and a new name that is another
    // file ends the run before anything is written.
    CheckRenames(renames, "the renamed V4 drawings");
    for (const std::string& line : renamed)
        OrvQuorel::Print(line, "", ORV_OUT_INFO);
    PutRenamesInPlace(renames, "the renamed V4 drawings");
    ClassTraceWithDump(context, "AsmStruct after  ProcessV4Drawings");
}

// ---------------------------------------------------------------------------
// Part-name shortening

void AsmStructUtils::ShrinkFileNames(AsmStruct& structure, int moveFiles)
{
    if (!OrvOpt::QuorelCutPartNameUnderscores())
        return;
    const char* context = "AsmStructUtils::ShrinkFileNames";
    OrvOption* patternOption = OrvOptionValue::Find(OrvOptId::QuorelKeepPartNameTokenPatterns);
    const std::string patterns = patternOption == nullptr ? std::string("(FP###)") : patternOption->GetValue();
    // Prints the shortened text beside the expected one for the reader to compare; nothing is
    // enforced. By the table the first and last token stay, and so do tokens that fit a pattern:
    // "A204_FP003_3_1" is expected to become "A204_FP003_1".
    if (OrvSystemTools::TestSwitchIsSetTo("Test::OrvStringTools::Shrink") != 0)
    {
        const char* const cases[][3] = {{"(FP###)", "A204", "A204"},
                                        {"(FP###)", "A204_1", "A204_1"},
                                        {"(FP###)", "A204__3_1", "A204_1"},
                                        {"(FP###)", "A204_XX_3_1", "A204_1"},
                                        {"(FP###)", "A204_FP003_3_1", "A204_FP003_1"},
                                        {"(FP###)", "FP001_FP003_3_1", "FP001_FP003_1"},
                                        {"(FP###)(A*)(H*)", "BZB_A204_3_1", "BZB_A204_1"},
                                        {"(FP###)(A*)(H*)", "BZB_H204_3_1", "BZB_H204_1"}};
        for (const auto& entry : cases)
        {
            OrvQuorel::DebugOutput(context, "[" + OrvStringTools::Shrink(entry[1], "_", 1, entry[0]) + "] =?= [" +
                                                entry[2] + "]");
        }
    }
    // Keyed by the new path with the old path as value, so a second file that shrinks to the same
    // name is noticed. For example, "A204_2_1" and "A204_3_1" would both aim at "A204_1".
    std::map<std::string, std::string> moved;
    std::map<std::string, std::string> revisions;
    std::map<std::string, std::string> labels;
    for (int i = 0; i < structure.GetNumNodes(); ++i)
    {
        AsmNode* node = structure.GetNode(i);
        if (NodeIsA(node, "CATPart", false) == 0 && NodeIsA(node, "model", false) == 0 &&
            NodeIsA(node, "cgr", false) == 0)
            continue;
        // The old path has to be read before the node is renamed, as the same call gives the
        // target path afterwards.
        const std::string source = node->GetExternalFullPath();
        const std::string oldName = node->GetExternalName();
        const std::string oldNameNew = node->GetExternalNameNew();
        node->SetExternalName(OrvStringTools::Shrink(oldName, "_", 1, patterns), 0);
        node->SetExternalNameNew(OrvStringTools::Shrink(oldNameNew, "_", 1, patterns), 0);
        const std::string target = node->GetExternalFullPath();
        // A node without a file keeps its shortened name but enters none of the maps, so it does
        // not hand its revision or label to others.
        if (moveFiles == 0 || OrvFileTools::FileExists(source) == 0)
            continue;
        const bool same = source == target || OrvFileTools::IsSameFile(source, target);
        auto earlier = moved.find(target);
        if (earlier == moved.end())
            OrvQuorel::DebugOutput(context, "Nothing was yet moved to >" + target + "<");
        else
            OrvQuorel::DebugOutput(context, "formerOldName = >" + earlier->second + "<");
        // Another file holds the short name: this file and its node keep
        // their names, so neither file is lost.
        if (!same && (earlier != moved.end() || OrvFileTools::FileExists(target) != 0))
        {
            OrvQuorel::Output(std::string(context) + ": Target file >" + target + "< already exists, >" + source +
                                  "< keeps its name",
                              "", ORV_OUT_WARNING);
            // Both names go back, old and new, so the node still refers to the file that stays
            // where it is.
            node->SetExternalName(oldName, 0);
            node->SetExternalNameNew(oldNameNew, 0);
            continue;
        }
        if (same)
        {
            // The name keeps its file: the lines tell so as for any move, and
            // nothing is moved over itself.
            OrvQuorel::Output(std::string(context) + ": Target file >" + target +
                                  "< already exists and will be overwritten",
                              "", ORV_OUT_WARNING);
            OrvQuorel::Print("Start    moving >" + source + "<", "             to >" + target + "<", ORV_OUT_INFO);
        }
        else
        {
            OrvQuorel::Print("Start    moving >" + source + "<", "             to >" + target + "<", ORV_OUT_INFO);
            OrvFileTools::OrvCopyFile(source, target, 1);
        }
        // Recorded under the shortened name after the collision test, so only nodes that really
        // took their new name are listed.
        revisions[node->GetExternalName()] = node->GetProductRevision();
        labels[node->GetExternalName()] = node->GetProductLabel();
        moved[target] = source;
    }
    OrvSTLTools::DumpMap(revisions, "[REV MAP]", false);
    OrvSTLTools::DumpMap(labels, "[NOM MAP]", false);
    // A second walk is needed because the maps are complete only now, and nodes of the same name
    // may stand anywhere in the list. Each of them ends up with the values of the node whose file
    // was handled.
    for (int i = 0; i < structure.GetNumNodes(); ++i)
    {
        AsmNode* node = structure.GetNode(i);
        auto revision = revisions.find(node->GetExternalName());
        if (revision == revisions.end())
            continue;
        // Both maps are filled together, so a key found in revisions is present in labels as well
        // and the index operator adds no empty entry.
        const std::string label = labels[node->GetExternalName()];
        OrvQuorel::DebugOutput(context, "Promoting rev/nom for  = >" + node->GetExternalName() + "<");
        OrvQuorel::DebugOutput(context, "Changing revision from = >" + node->GetProductRevision() + "< to >" +
                                            revision->second + "< (" + node->GetAddressText() + ")");
        OrvQuorel::DebugOutput(context, "Changing nomncltr from = >" + node->GetProductLabel() + "< to >" + label +
                                            "< (" + node->GetAddressText() + ")");
        node->SetProductRevision(revision->second);
        node->SetProductLabel(label);
    }
}

int AsmStructUtils::IsXLSNode(AsmNode* node)
{
    if (node == nullptr)
    {
        OrvHooks::Abort(OrvStringTools::InternalError("OrvFileTools::IsXLSNode", __LINE__, __FILE__, "NULL input"));
        return 0;
    }
    // A file entity settles the question by its class, whatever the file name says. The extension
    // is consulted only for nodes without such an entity, with a warning in customer mode 1.
    if (OrvQLNEntity* entity = node->GetQlnFileEntity())
        return entity->GetClass() == "j0NXDt" ? 1 : 0;
    if (OrvHooks::GetCustMode() == 1)
        OrvHooks::Output("OrvFileTools::IsXLSNode - node has no qln file entity, fall back to file extension check", "",
                         ORV_OUT_WARNING);
    return OrvFileTools::IsXLSFile(node->GetExternalName());
}

// Puts the folder of the master structure's root node in front of a relative path and normalises
// the result. With no root the path comes back unchanged after a warning, so callers still receive
// something usable.
std::string AsmStructUtils::AddRootPath(const std::string& path)
{
    AsmNode* root = g_MasterAsmStruct.GetRootNode();
    if (root == nullptr)
    {
        // Log readers know the warning by this text, wherever the function lives.
        OrvHooks::Output("No Asm Root in OrvFileTools::AddRootPath", "", ORV_OUT_WARNING);
        return path;
    }
    return OrvSystemTools::GetUniquePath(OrvSystemTools::GetUniquePath(root->GetExternalPath()) +
                                         OrvSystemTools::PathDelimStr() + path);
}
