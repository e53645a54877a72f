#pragma once
// The finders' indexes, the process-wide state of AsmStruct's passes and the
// helpers over nodes and links, shared by the class's source files only.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "asm/AsmLink.h"
#include "asm/AsmNode.h"
#include "asm/AsmStruct.h"
#include "base/log/OrvLog.h"
#include "base/log/OrvQuorel.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvSystemTools.h"

// The answers of the linear finders, rebuilt whenever a node name, id or
// link changed anywhere or the node list of the structure changed.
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

namespace AsmStructInternal
{

const char* const kArtificialBase = AsmStruct::kArtificialRootBase;
const char* const kTitleBlockFileClass = "j0TBPar";

extern AsmStruct::Statics gAsmStructStatics;
// Nodes whose sub-tree the component worker has handled without a merge in
// this run of the pass: a shared sub-assembly is not handled once per path.
extern std::unordered_set<AsmNode*> s_ComponentsSettled;
// Nodes whose sub-tree the component worker is handling: a cycle ends at them.
extern std::unordered_set<AsmNode*> s_Open;

inline std::string WithoutBlanks(const std::string& text)
{
    return OrvStringTools::ReplaceSubString(text, " ", "");
}

inline bool AsmStructSwitch(std::string_view name)
{
    return OrvSystemTools::TestSwitchIsSetTo(name) != 0;
}

inline std::string Itoa(int64_t value)
{
    return std::to_string(value);
}

inline void LogAlways(const std::string& line)
{
    *smpFileLog << OrvLogAlways << line << std::endl;
}

inline std::string AsmStructError(const std::string& function, const std::string& detail)
{
    return "Internal error in " + function + " --- " + detail;
}

inline void IdentityPlacement(double rotation[3][3], double translation[3])
{
    for (int r = 0; r < 3; ++r)
    {
        translation[r] = 0.0;
        for (int c = 0; c < 3; ++c)
            rotation[r][c] = r == c ? 1.0 : 0.0;
    }
}

inline AsmLink* NewIdentityLink(AsmNode* father, AsmNode* child)
{
    double rotation[3][3];
    double translation[3];
    IdentityPlacement(rotation, translation);
    return new AsmLink(father, child, rotation, translation, 1.0, 1);
}

// Takes a link out of both nodes and deletes it once.
inline void DetachAndDelete(AsmLink* link)
{
    AsmNode* father = link->GetFather();
    AsmNode* child = link->GetChild();
    if (child != nullptr)
        child->RemoveFatherLink(link, 1);
    if (father != nullptr)
        father->RemoveChildLink(link, 1);
    delete link;
}

inline std::string SuffixOf(const AsmNode* node)
{
    return OrvFileTools::GetExtension(node->GetExternalName());
}

// The file kinds the update processes; nodes of any other suffix leave the
// processing list.
inline bool SupportedSuffix(std::string_view suffix)
{
    return suffix.empty() || suffix == "zip" || suffix == "prt" || suffix == "jt";
}

// SupportedSuffix(SuffixOf(node)) without making the suffix: every link of
// the structure is looked at this way.
inline bool HasSupportedSuffix(const AsmNode* node)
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
inline std::vector<AsmNode*> DistinctChildren(const AsmNode* node)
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

inline void DumpTraced(AsmStruct& structure, bool trace, const char* context, const std::string& label)
{
    if (!trace)
        return;
    OrvQuorel::DebugOutput(context, label);
    structure.Dump(1);
}

// A name from input data that becomes part of a file path: one leaf name.
inline bool IsLeafName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos;
}

} // namespace AsmStructInternal
