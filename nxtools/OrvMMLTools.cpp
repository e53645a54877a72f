// Multi-model link analysis: connectors between documents that link to each
// other.

#include "nxtools/OrvMMLTools.h"

#include <vector>

#include "asm/AsmConnector.h"
#include "asm/AsmNode.h"
#include "asm/AsmStruct.h"
#include "asm/AsmStructUtils.h"
#include "base/log/OrvQuorel.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvSystemTools.h"
#include "options/OrvOptionValue.h"
#include "run/OrvSubAssManager.h"

namespace
{
const char* const kContext = "OrvMMLTools";
// Connector type Ref-to-Ref and subtype MML.
const int kRefToRef = 4;
const int kSubTypeMML = 1;
// The stand-in reports no synchronisation state of a link.
const int kSynchStatusUnknown = 2;

bool Tracing()
{
    static const bool tracing = OrvSystemTools::ClassIsTraced("OrvMMLTools");
    return tracing;
}

void Trace(const std::string& text)
{
    if (Tracing())
        OrvQuorel::DebugOutput(kContext, text);
}

struct Link
{
    std::string from; // the document that holds the link
    std::string to;   // the document it points to
    int synchStatus;
};

// The links that the part at the path holds, of the link types; -1 when the
// part cannot be analysed.
int GetLinkedDocuments(const std::string& path, ORV_NXPART_REF_TYPE linkType, std::vector<Link>& links)
{
    ORVNXPartDependencies dependencies(path.c_str());
    if (dependencies.GetRootPart() == nullptr || dependencies.Retrieve(linkType) != 0)
        return -1;
    const std::string host = OrvFileTools::GetBaseName(path);
    for (const ORVNXPartDependencyElement_s* element : dependencies.GetElements())
    {
        if (element == nullptr || element->referencingPartName != host || (element->refType & linkType) == 0 ||
            element->refType == ORV_NXPART_REF_TYPE_DESIGN_TABLE)
            continue;
        std::string to = element->referencedPartNameFull;
        // An interpart expression names its source part in quotes ("c"::p7),
        // a part beside the one that holds it.
        const std::string& reference = element->referencedPartName;
        const size_t close = reference.find('"', 1);
        if (element->refType == ORV_NXPART_REF_TYPE_INTERPART && !reference.empty() && reference[0] == '"' &&
            close != std::string::npos && close > 1)
            to = OrvFileTools::GetDirPath(path) + reference.substr(1, close - 1) + ".prt";
        if (to.empty())
            to = "<unknown link source>";
        links.push_back({path, to, kSynchStatusUnknown});
    }
    return 0;
}
} // namespace

int OrvMMLTools::IsInterpartLinkType(int linkType)
{
    return linkType == ORV_NXPART_REF_TYPE_INTERPART || linkType == ORV_NXPART_REF_TYPE_WAVE_PID ||
                   linkType == ORV_NXPART_REF_TYPE_MML
               ? 1
               : 0;
}

int OrvMMLTools::IsWavePDLinkType(int linkType)
{
    return linkType == ORV_NXPART_REF_TYPE_WAVE_PD ? 1 : 0;
}

std::string OrvMMLTools::GetLinkTypeAsString(ORV_NXPART_REF_TYPE linkType)
{
    return ORVNXPartDependencies::RefTypeToString(linkType);
}

void OrvMMLTools::AddAllMMLConnectors(AsmStruct* structure, int useNewNames)
{
    Trace("Entering");
    if (structure == nullptr || OrvStringTools::Contains(OrvOptionValue::Text("QuorelMMLAnalysis"), "No") ||
        OrvOptionValue::Bool("QuorelRecoverUUIDImport"))
        return;
    // The records that sub-processes leave for the file-rename sub-process
    // are not written by this program: nothing to rebuild from.
    if (OrvSubAssManager::GetSubProcMode() == 6)
    {
        Trace("Exiting");
        return;
    }
    OrvQuorel::PrintInfoForced("Start    checking for MML relations");
    for (int i = 0; i < structure->GetNumNodes(); ++i)
    {
        AsmNode* node = structure->GetNode(i);
        if (AsmStructUtils::NodeIsA(node, 22) != 0)
            AddConnectorsOfType(structure, node, useNewNames, ORV_NXPART_REF_TYPE_MML);
    }
    if (Tracing())
    {
        Trace("AsmStruct after MML link analysis");
        structure->Dump(1);
        Trace("Exiting");
    }
    OrvQuorel::PrintInfoForced("Finished checking for MML relations");
}

void OrvMMLTools::AddConnectorsOfType(AsmStruct* structure, AsmNode* node, int useNewNames,
                                      ORV_NXPART_REF_TYPE linkType)
{
    const std::string typeText = GetLinkTypeAsString(linkType);
    Trace("Entering with " + typeText);
    const std::string hostName = useNewNames != 0 ? node->GetExternalNameNew() : node->GetExternalName();
    const std::string hostPath = useNewNames != 0 ? node->GetExternalFullPathNew() : node->GetExternalFullPath();
    if (OrvFileTools::FileExists(hostPath) == 0)
        return;
    OrvQuorel::PrintInfoForced("Start    checking for links of type " +
                               OrvStringTools::FillUp(typeText, 15, false, ' ') + " of >" + hostName + "<");
    std::vector<Link> links;
    if (GetLinkedDocuments(hostPath, linkType, links) == -1)
    {
        OrvQuorel::Output("Link analysis (" + typeText + ") failure for file " + hostName, "", ORV_OUT_WARNING);
        return;
    }
    const int level = OrvOptionValue::Int("QuorelSubProcLevel", 0);
    for (const Link& link : links)
    {
        const std::string fromName = OrvFileTools::GetFileName(link.from);
        const std::string toName = OrvFileTools::GetFileName(link.to);
        OrvQuorel::DebugOutput(kContext, "Processing FROM = >" + fromName + "<");
        OrvQuorel::DebugOutput(kContext, "Processing TO   = >" + toName + "<");
        if (link.from == link.to)
        {
            OrvQuorel::DebugOutput(kContext, "This is a document-internal link, do not add a connector");
            continue;
        }
        AsmNode* from = structure->FindPhysicalNodeByPath(link.from, useNewNames);
        AsmNode* to = structure->FindPhysicalNodeByPath(link.to, useNewNames);
        if (from != nullptr && to != nullptr)
        {
            OrvQuorel::DebugOutput(kContext, "Adding the appropriate connector (if not already present)");
            AddConnector(structure, from, to, linkType, link.synchStatus);
            continue;
        }
        const std::string text = "MML analysis: Did not find src/tgt nodes for connector creation between >" +
                                 fromName + "< and >" + toName + "<";
        if (level >= 1 && link.to != "<unknown link source>" && link.from != "<unknown link target>")
            OrvQuorel::Output(text, "This may be valid for subprocs where the Asm is not complete", ORV_OUT_INFO);
        else
            OrvQuorel::Output(text, "MML info may be incomplete", ORV_OUT_WARNING);
    }
    Trace("Exiting with " + typeText);
}

void OrvMMLTools::AddConnector(AsmStruct* structure, AsmNode* from, AsmNode* to, ORV_NXPART_REF_TYPE linkType,
                               int synchStatus)
{
    Trace("Entering");
    if (structure == nullptr || from == nullptr || to == nullptr)
    {
        OrvQuorel::Abort("Internal error in OrvMMLTools::AddConnector", 1);
        return;
    }
    const std::string typeText = GetLinkTypeAsString(linkType);
    if (!AsmStructUtils::GetConnectors(structure, from, to, kRefToRef, kSubTypeMML, linkType).empty())
    {
        OrvQuorel::DebugOutput(kContext,
                               "A connector of (contextuality-equivalent) type " + typeText + " already exists");
        Trace("Exiting");
        return;
    }
    OrvQuorel::DebugOutput(kContext, "Creating a new connector of type " + typeText);
    auto* connector = new AsmConnector(from, to);
    connector->SetSubType(kSubTypeMML);
    connector->SetMMLType(linkType);
    connector->SetSynchStatus(synchStatus);
    structure->AddConnector(connector);
    Trace("Exiting");
}
