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
#include "nxtools/OrvNXScanServices.h"
#include "nxwrapper/ORVNXPart.h"
#include "options/OrvOptionValue.h"
#include "run/QuorStatsType.h"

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
    static const bool trace = OrvSystemTools::ClassIsTraced("OrvNXDTTools");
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
    std::vector<std::string> documents;
    std::vector<std::string> aliases;
    std::vector<int> activations;
    if (!OrvNXDTTools::GetDesignTables(node, useNewNames, documents, aliases, activations))
        return;
    for (size_t i = 0; i < documents.size(); ++i)
        node->AddDTDoc(documents[i], activations[i]);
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

bool OrvNXDTTools::GetDesignTables(AsmNode* node, int useNewNames, std::vector<std::string>& documents,
                                   std::vector<std::string>& aliases, std::vector<int>& activations)
{
    documents.clear();
    aliases.clear();
    activations.clear();
    const std::string name = useNewNames != 0 ? node->GetExternalNameNew() : node->GetExternalName();
    ORVNXPart* part = node->GetNXPart();
    if (part == nullptr)
    {
        if (node->HasMarker("ASM-NODE-CANNOT-BE-LOADED-AND-IS-TOLERATED") == 0)
            OrvQuorel::PrintSevereWarning("OrvNXDTTools::GetDesignTables - No NX part for node >" + name + "<");
        return false;
    }
    std::map<std::string, std::string> active;
    std::map<std::string, std::string> inactive;
    const std::string variable = OrvOptionValue::Text("QuorelVlmDesignTableDir");
    if (part->GetRefdExprDocInfo(variable.c_str(), 1, active, inactive) != 0)
    {
        OrvQuorel::PrintSevereWarning("Could not completely read design table info for                 >" + name + "<");
        return false;
    }
    for (const auto* group : {&active, &inactive})
        for (const auto& [document, alias] : *group)
        {
            documents.push_back(document);
            aliases.push_back(alias);
            activations.push_back(group == &active ? 1 : 0);
        }
    return true;
}

std::string OrvNXDTTools::ProcessDTFileRename(const std::string& fileName)
{
    const char* context = "OrvNXDTTools::ProcessDTFileRename";
    OrvQuorel::DebugOutput(context, "Processing DT >" + fileName + "<");
    const std::string workDir = OrvQuorel::GetWorkingDir(0);
    const std::string oldPath = OrvSystemTools::GetUniquePath(workDir + "/" + fileName, 0);
    if (OrvFileTools::FileExists(oldPath) == 0)
    {
        OrvQuorel::DebugOutput(context, "DT >" + fileName + "< does NOT exist in the working dir");
        return "";
    }
    OrvQuorel::DebugOutput(context, "DT >" + fileName + "< exists in working dir");
    const std::string newName = AsmStructUtils::GetNewSendtoName(fileName);
    if (newName == fileName)
        return "";
    const std::string newPath = OrvSystemTools::GetUniquePath(workDir + "/" + newName, 0);
    OrvQuorel::Print("Rename DT doc >" + fileName + "< to >" + newName + "<");
    OrvQuorel::DebugOutput(context, oldPath);
    OrvQuorel::DebugOutput(context, newPath);
    OrvFileTools::OrvCopyFile(oldPath, newPath, 0);
    if (AsmStructServices::Get().addDeleteCandidate)
        AsmStructServices::Get().addDeleteCandidate(oldPath, "DELETE_DEFINTIVELY");
    return newName;
}

void OrvNXDTTools::ProcessDTRepair(AsmNode* node)
{
    const char* context = "OrvNXDTTools::ProcessDTRepair";
    if (node == nullptr)
        return;
    const std::string name = node->GetExternalName();
    const std::string label = "processing design table validation/reroute on >" + name + "<";
    OrvQuorel::Print("Start    " + label);
    ORVNXPart* part = node->GetNXPart();
    if (part == nullptr)
    {
        if (OrvFileTools::FileExists(node->GetExternalFullPath()) != 0)
            OrvQuorel::Print(std::string(context) + " - node = >" + name + "< does not have an attached NX part", "",
                             ORV_OUT_WARNING);
        return;
    }
    std::vector<std::string> documents;
    std::vector<std::string> aliases;
    std::vector<int> activations;
    GetDesignTables(node, 0, documents, aliases, activations);
    // Copies under the new names come first, so they exist even when the
    // check below ends the run.
    std::map<std::string, std::string> renamed;
    for (const std::string& document : documents)
    {
        // The document may come as "<variable's folder>/name" with the variable unset.
        const std::string file = document.substr(document.find_last_of("/\\") + 1);
        const std::string newName = ProcessDTFileRename(file);
        if (!newName.empty())
            renamed[file] = newName;
    }
    if (!documents.empty())
    {
        if (OrvSystemTools::TestSwitchIsSetTo("OmitCanInternalizeExpressions") == 0 &&
            part->CanInternalizeExpressions() == 0)
            OrvQuorel::AbortWithCode(293, std::string(context) + " - Cannot adapt at least one expression of >" + name +
                                              "<.");
        const int result = part->InternalizeExpressions(OrvOptionValue::Text("QuorelVlmDesignTableDir").c_str());
        if (result == -1)
        {
            OrvQuorel::Print("At least one expression within >" + name + "< was changed");
            OrvNXScanServices::AddStats(node->GetExternalFullPath(), QUOR_STATS_ASSOC_CHANGED);
        }
        else if (result == 0)
            OrvQuorel::DebugOutput(context, "No expression internalization change on >" + name + "<");
        else if (result == 4711)
            OrvQuorel::PrintSevereWarning(std::string(context) +
                                          " - Could not properly modify at least one expression of >" + name + "<");
    }
    for (const auto& [oldName, newName] : renamed)
    {
        const int result = part->RerouteExpressions(oldName.c_str(), newName.c_str());
        if (result == -1)
            OrvNXScanServices::AddStats(node->GetExternalFullPath(), QUOR_STATS_ASSOC_CHANGED);
        else if (result == 0)
            OrvQuorel::DebugOutput(context, "No expression reroute on >" + name + "<");
        else if (result == 4711)
            OrvQuorel::PrintSevereWarning(std::string(context) +
                                          " - Could not properly reroute at least one expression of >" + name + "<");
    }
    OrvQuorel::PrintInfoForced("Finished " + label);
}
