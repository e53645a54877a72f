#include "nxtools/OrvNXDTTools.h"

#include <map>
#include <set>
#include <string>

#include "asm/AsmLink.h"
#include "asm/AsmNode.h"
#include "asm/AsmStruct.h"
#include "asm/AsmStructUtils.h"
#include "base/log/OrvQuorel.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvSystemTools.h"
#include "nxwrapper/ORVNXPart.h"
#include "options/OrvOptionValue.h"

namespace
{
const char* const kContext = "OrvNXDTTools::AddDesignTablesToGlobalAsm";

std::set<std::string>& Visited()
{
    static std::set<std::string> visited;
    return visited;
}

bool Trace()
{
    static const bool trace = OrvSystemTools::TestSwitchIsSetTo("OrvNXDTTools") != 0 ||
                              OrvSystemTools::TestSwitchIsSetTo("ORVQUORDEBUG") != 0;
    return trace;
}

void AddToNode(AsmNode* node, int useNewNames)
{
    const std::string name = useNewNames != 0 ? node->GetExternalNameNew() : node->GetExternalName();
    const std::string path = useNewNames != 0 ? node->GetExternalFullPathNew() : node->GetExternalFullPath();
    if (OrvFileTools::FileExists(path) == 0)
        return;
    const std::string label = "read design table info for                 >" + name + "<";
    OrvQuorel::Print("Start    to " + label);
    ORVNXPart* part = node->GetNXPart();
    if (part == nullptr)
    {
        if (node->HasMarker("ASM-NODE-CANNOT-BE-LOADED-AND-IS-TOLERATED") == 0)
            OrvQuorel::PrintSevereWarning("OrvNXDTTools::GetDesignTables - No NX part for node >" + name + "<");
        return;
    }
    std::map<std::string, std::string> active;
    std::map<std::string, std::string> inactive;
    const std::string variable = OrvOptionValue::Text("QuorelVlmDesignTableDir");
    if (part->GetRefdExprDocInfo(variable.c_str(), 1, active, inactive) != 0)
    {
        OrvQuorel::PrintSevereWarning("Could not completely " + label);
        return;
    }
    for (const auto& [document, alias] : active)
        node->AddDTDoc(document, 1);
    for (const auto& [document, alias] : inactive)
        node->AddDTDoc(document, 0);
    OrvQuorel::Print("Finished to " + label);
}

// Children first; NX drawings reference no design tables.
void AddToSubTree(AsmNode* node, int useNewNames)
{
    if (node == nullptr || !Visited().insert(node->GetAddressText()).second)
        return;
    for (uint64_t i = 0; i < node->GetNumChildren(); ++i)
        AddToSubTree(node->GetChildLink(i)->GetChild(), useNewNames);
    if (AsmStructUtils::NodeIsA(node, std::vector<int>{21, 22}) != 0)
        AddToNode(node, useNewNames);
}
} // namespace

void OrvNXDTTools::AddDesignTablesToGlobalAsm(AsmStruct* asmStruct, int useNewNames, int addOnlyDeps)
{
    if (Trace())
        OrvQuorel::DebugOutput(kContext, "Entering with useNewNames = " + std::to_string(useNewNames));
    const std::string processing = OrvOptionValue::Text("QuorelDTProcessing");
    if (asmStruct == nullptr || processing == "None" || processing == "OnlyNXRepair" ||
        OrvOptionValue::Text("QuorelScanDisallowed") == "Only")
        return;
    if (OrvOptionValue::Bool("QuorelQlnExport") ||
        OrvOptionValue::Text("QuorelMMLAnalysis").find("Only") != std::string::npos ||
        OrvSystemTools::TestSwitchIsSetTo("OmitAddDesignTables") != 0)
    {
        OrvQuorel::DebugOutput(kContext, "Omit checking for attached design tables");
        return;
    }
    OrvQuorel::PrintInfoForced("Start    checking for design table associations");
    if (Trace())
        OrvQuorel::DebugOutput(kContext,
                               std::string("(add only dependencies = ") + (addOnlyDeps != 0 ? "yes" : "no") + ")");
    std::vector<AsmNode*> roots;
    for (AsmNode* root : asmStruct->GetRootNodes(roots))
        AddToSubTree(root, useNewNames);
    OrvQuorel::Print("Finished checking for design table associations");
    if (Trace())
        OrvQuorel::DebugOutput(kContext, "Exiting");
}

void OrvNXDTTools::ResetForTests()
{
    Visited().clear();
}
