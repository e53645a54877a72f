// Reading back the instance records that sub-processes appended to the
// sub-process info file.

#include <map>
#include <string>
#include <vector>

#include "asm/AsmNode.h"
#include "asm/AsmStruct.h"
#include "base/log/OrvQuorel.h"
#include "base/log/OrvSubProcInfoFile.h"
#include "options/OrvOpt.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvSystemTools.h"
#include "masterdata/OrvMDManager.h"
#include "nxtools/OrvPDMTools.h"

namespace
{
const char* const kTag = "<INSTANCES INFO>";
const char* const kContext = "OrvPDMTools::GetInstancesFromFile";

bool Tracing()
{
    static const bool tracing = OrvSystemTools::ClassIsTraced("OrvPDMTools");
    return tracing;
}
} // namespace

// The tag and the number of fields are checked before anything is assigned, so the caller's
// strings keep their contents when 1 is returned.
int OrvPDMTools::ParseInstanceInfoLine(const std::string& line, std::string& father, std::string& kind,
                                       std::string& childType, std::string& instanceName, std::string& childPartNumber,
                                       std::string& extra)
{
    // Searching backwards from position 0 can match at the start of the line only, so a tag
    // further inside does not count.
    if (line.rfind(kTag, 0) != 0)
    {
        OrvQuorel::PrintSevereWarning("Invalid token line >" + line + "<");
        return 1;
    }
    const std::vector<std::string> fields = OrvSubProcInfoFile::SplitRecord(line);
    // Seven fields are the indexes 0 to 6, with the tag at 0. The eighth, extra, may be missing.
    if (fields.size() < 7)
    {
        OrvQuorel::PrintSevereWarning("Invalid too short token line >" + line + "<");
        return 1;
    }
    // The positions mirror the order in which FormatInstanceInfoLine writes. Index 6, the
    // placement, is required by the count but not handed out.
    father = fields[1];
    kind = fields[2];
    childType = fields[3];
    instanceName = fields[4];
    childPartNumber = fields[5];
    extra = fields.size() >= 8 ? fields[7] : std::string();
    return 0;
}

// The name serves as search key and as result. Nodes are tried in index order and the first match
// wins.
AsmNode* OrvPDMTools::FindNodeForFile(bool newNames, std::string& name)
{
    for (int i = 0; i < g_MasterAsmStruct.GetNumNodes(); ++i)
    {
        AsmNode* node = g_MasterAsmStruct.GetNode(i);
        const std::string external = newNames ? node->GetExternalNameNew() : node->GetExternalName();
        // Nodes named "/NULL" or without a name are passed over, even if the caller asks for
        // exactly that text.
        if (external.empty() || external == "/NULL" || external != name || node->IsComponent() != 0)
            continue;
        // With newNames false this replaces the old name by the new one; without a match the
        // caller's text stays unchanged.
        name = node->GetExternalNameNew();
        return node;
    }
    OrvQuorel::DebugOutput("OrvPDMTools::FindNodeForFile",
                           "[DBGWARNING] Cannot properly log instance(s) for file " + name,
                           "This is okay for black box sub nodes");
    return nullptr;
}

void OrvPDMTools::GetInstancesFromFile()
{
    const std::string path = OrvOpt::QuorelLogSubProcInfoFile();
    // A missing file is reported as a severe warning and the instance lists stay as they are; the
    // run goes on.
    if (OrvFileTools::FileExists(path) == 0)
    {
        OrvQuorel::PrintSevereWarning("Cannot properly pick up instance info, I lack " + path);
        return;
    }
    OrvQuorel::DebugOutput(kContext, "Picking up instance info from the file " + path + " with these inst contents:");
    OrvFileTools::AppendFileToLog(path, "[INFOFILE-INST]", nullptr, kTag, 0, 0);
    // Each distinct line once: a record that two sub-processes wrote counts once.
    for (const auto& [line, count] : OrvFileTools::ReadLinesToMap(path))
    {
        // Lines with another tag are skipped silently here, which spares them the invalid token
        // warning of ParseInstanceInfoLine.
        if (line.rfind(kTag, 0) != 0)
            continue;
        if (Tracing())
            OrvQuorel::DebugOutput(kContext, "current line  = >" + line + "<");
        std::string father, kind, childType, instanceName, childPartNumber, extra;
        // A bad record costs just itself: it is reported and the loop goes on with the next line.
        if (ParseInstanceInfoLine(line, father, kind, childType, instanceName, childPartNumber, extra) != 0)
        {
            OrvQuorel::PrintSevereWarning("Cannot parse V5 instance information from line", ">" + line + "<");
            continue;
        }
        if (Tracing())
            OrvQuorel::DebugOutput(kContext, "current pName   = " + father);
        // Passing true looks the father up by its new external name, so the nodes must have their
        // new names by the time the records are read.
        AsmNode* node = FindNodeForFile(true, father);
        if (node == nullptr)
        {
            // The structure is dumped for each record without a node, so the log shows which names
            // were there to match.
            g_MasterAsmStruct.Dump(1);
            OrvQuorel::PrintSevereWarning("Cannot get node matching >" + father +
                                          "<, instance list info may be incomplete");
            continue;
        }
        // Records of another kind are parsed and looked up but create nothing. For "pCP", a
        // childType "PRODUCT" is passed as 1 and any other text as 0; an absent extra field
        // likewise gives 0.
        if (kind == "pCP")
            OrvMDManager::CreateInstanceLists(node, childType == "PRODUCT" ? 1 : 0, extra == "KTV_TO_BB_ROOT" ? 1 : 0,
                                              instanceName, childPartNumber);
    }
}
