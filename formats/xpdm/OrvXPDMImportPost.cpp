// The checks and post-processing after the structure is built, and the info
// file of the products that are new to the PDM side.
#include <list>
#include <string>
#include <unordered_map>

#include "asm/AsmNode.h"
#include "asm/AsmStruct.h"
#include "asm/AsmStructUtils.h"
#include "base/log/OrvQuorel.h"
#include "options/OrvOpt.h"
#include "base/system/OrvSTLTools.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvSystemTools.h"
#include "formats/xpdm/OrvXPDMImport.h"
#include "run/AsmStructPasses.h"
#include "run/OrvQuorelUtils.h"

namespace
{
bool TestSwitch(const char* name)
{
    return OrvSystemTools::TestSwitchIsSetTo(name) != 0;
}

void DumpStructure(const std::string& heading)
{
    OrvQuorel::Print(heading);
    g_MasterAsmStruct.Dump(1);
}

// Ids and names come from the input: a "|" or a line break in them must not
// cut or add fields and lines of a file that the PDM side reads. Everything
// else stands as it is.
std::string EscapeField(const std::string& text)
{
    std::string result;
    result.reserve(text.size());
    for (char c : text)
    {
        switch (c)
        {
        case '|': result += "%7C"; break;
        case '\n': result += "%0A"; break;
        case '\r': result += "%0D"; break;
        default: result += c;
        }
    }
    return result;
}
} // namespace

void OrvXPDMImport::PostProcess()
{
    const bool fullDumps = TestSwitch("ReadFileDumpAsmFull");
    using Verbosity = OrvOptEnum::QuorelVerbosity;
    const Verbosity verbosity = OrvOpt::QuorelVerbosity();
    const bool finalDump = verbosity == Verbosity::Trace || verbosity == Verbosity::Info;
    if (TestSwitch("AsmAfterCreateAsmStruct") || fullDumps)
        DumpStructure("AsmStruct after OrvXPDMImport::CreateAsmStruct()");
    if (g_MasterAsmStruct.GetFirstRootNode() == nullptr)
    {
        OrvQuorel::Abort("No root product", 1);
        return;
    }
    if (g_MasterAsmStruct.CheckForCycles(nullptr))
    {
        OrvQuorel::Abort("Cyclic assembly structure", 1);
        return;
    }
    OrvQuorel::PrintInfoForced("Start    post-processing the master structure");
    const bool stepLines = TestSwitch("DumpPostProcessProcess");
    g_MasterAsmStruct.MarkOrigRoots();
    AsmStructPasses::CreateArtificialRoot(g_MasterAsmStruct);
    if (TestSwitch("AsmBeforeScanForQuorelNodes") || fullDumps)
        DumpStructure("AsmStruct before ScanForQuorelNodes");
    if (stepLines)
        OrvQuorel::PrintInfoForced("Finished post-processing the master structure (step [1|3])");
    if (fullDumps)
        DumpStructure("AsmStruct before ScanForQuorelNodes");
    AsmStructPasses::ScanForQuorelNodes(g_MasterAsmStruct, 0);
    if (fullDumps)
        DumpStructure("AsmStruct before ScanForQuorelInstances");
    if (stepLines)
        OrvQuorel::PrintInfoForced("Finished post-processing the master structure (step [2|3])");
    g_MasterAsmStruct.ScanForQuorelInstances(1);
    if (fullDumps)
        DumpStructure("AsmStruct after ScanForQuorelInstances");
    AsmStructUtils::DeleteMarkedNodes(&g_MasterAsmStruct, "ASM_NODE_DUMMY_XPDM_PARTNODE");
    AsmStructUtils::DeleteMarkedNodes(&g_MasterAsmStruct, "ASM_NODE_DUMMY_XPDM_PRODUCTNODE");
    AsmStructPasses::HandleStandaloneModels(&g_MasterAsmStruct);
    AsmStructPasses::PostProcess(g_MasterAsmStruct);
    if (fullDumps)
        DumpStructure("AsmStruct after PostProcess");
    if (stepLines)
        OrvQuorel::PrintInfoForced("Finished post-processing the master structure (step [3|3])");
    if (finalDump)
        DumpStructure("AsmStruct after all PostProcessing");
    // New product files are the first files the run writes: a structure the
    // later walks refuse ends the run before them.
    AsmStructUtils::EndRunWhenTooDeep(g_MasterAsmStruct, mInputFile);
    HandleNewFiles();
    OrvQuorel::PrintInfoForced("Finished post-processing the master structure");
}

void OrvXPDMImport::HandleNewFiles()
{
    std::list<std::string> names;
    for (const std::string& name : OrvQuorelUtils::CreateMissingProductFilesNonVLM(g_MasterAsmStruct))
        names.push_back(name);
    for (int i = 0; i < g_MasterAsmStruct.GetNumNodes(); ++i)
    {
        AsmNode* node = g_MasterAsmStruct.GetNode(i);
        if (node != nullptr && node->HasMarker("ORV_XPDM_EXISTING_PRODUCT_WITHOUT_FILE") != 0)
            names.push_back(node->GetExternalName());
    }
    WriteNewFileInfo(names);
}

void OrvXPDMImport::WriteNewFileInfo(const std::list<std::string>& fileNames)
{
    const std::string infoFile = OrvOpt::QuorelNewFiles();
    if (infoFile.empty())
        return;
    OrvQuorel::Print("Start    writing the info file for newly created files");
    // The first node of each external name, letter case ignored, as the
    // structure's own search finds it, but without a walk per name.
    std::unordered_map<std::string, AsmNode*> byName;
    for (int i = 0; i < g_MasterAsmStruct.GetNumNodes(); ++i)
        if (AsmNode* node = g_MasterAsmStruct.GetNode(i))
            byName.emplace(OrvStringTools::ToLower(node->GetExternalName()), node);
    std::list<std::string> lines;
    for (const std::string& name : fileNames)
    {
        if (name == "ARR00000000.prt")
            continue;
        const auto found = byName.find(OrvStringTools::ToLower(name));
        AsmNode* node = found == byName.end() ? nullptr : found->second;
        if (node == nullptr)
        {
            OrvQuorel::PrintSevereWarning(">" + name +
                                          "< pretends to be a new file, but it is not part of the master struct");
            continue;
        }
        lines.push_back(EscapeField(node->GetId()) + "|" + EscapeField(name));
    }
    OrvSTLTools::DumpList(lines, "[NEW PRODUCTS]");
    OrvFileTools::WriteLinesToFile(lines, infoFile);
    OrvQuorel::Print("Finished writing the info file for newly created files");
}
