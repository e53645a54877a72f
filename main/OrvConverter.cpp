/*
 * Drives the current exporter through the assembly by mutual recursion: ConvertNode guards and
 * marks a node, and ConvertAssemblyNodeChildren walks its links and calls ConvertNode for the
 * children. The visited flag lives on the node itself, so a node that is already marked when Run
 * starts is passed over. An error leaves the walk through the same recursion, level by level.
 */
#include "main/OrvConverter.h"

#include "run/OrvRunState.h"
#include "asm/AsmLink.h"
#include "asm/AsmNode.h"
#include "asm/AsmStruct.h"
#include "asm/AsmStructUtils.h"
#include "base/strings/OrvError.h"
#include "base/log/OrvMessageCatalogue.h"
#include "base/log/OrvProcessorInfo.h"
#include "base/log/OrvQuorel.h"
#include "options/OrvOpt.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvStatCache.h"
#include "base/system/OrvSystemTools.h"
#include "main/OrvExportRegistry.h"
#include "main/OrvImportRegistry.h"
#include "asm/OrvSpecExport.h"

OrvConverter::OrvConverter(const std::string& outFormat, OrvInputFile* input) : mOutFormat(outFormat), mInput(input) {}

void OrvConverter::Run()
{
    std::string fileName = OrvOpt::OutFile();
    AsmNode* root = g_MasterAsmStruct.GetFirstRootNode();
    if (root == nullptr)
        return;
    // In an active run the root's own file name replaces the name from the option.
    if (OrvRunState::IsActive() != 0)
        fileName = root->GetFilename();
    OrvSpecExport* exporter = OrvExportRegistry::GetCurrentExport();
    if (exporter == nullptr)
        return;
    // The walk asks again about the part files that opening the tree asked
    // about; it changes parts in memory only, nothing is saved before it ends.
    OrvStatCache::Scope walk;
    if (exporter->OutOpen(root, fileName) == 0)
    {
        OrvQuorel::Output("OutOpen fails, fileName = " + fileName, "", ORV_OUT_WARNING);
        OrvMessageCatalogue::Report(4, fileName.c_str());
        return;
    }
    ConvertNode(root);
}

void OrvConverter::ConvertNode(AsmNode* node)
{
    if (node == nullptr || node->IsVisited() != 0 || AsmStructUtils::NodeIsA(node, "CATDrawing", false) != 0)
        return;
    // Marked before the children are walked, so a link that leads back to this node ends the
    // recursion instead of repeating it.
    node->SetVisited(1);
    SetCreateFileFlag(node);
    ConvertAssemblyNodeChildren(node);
    node->SetConverted(1);
}

void OrvConverter::ConvertAssemblyNodeChildren(AsmNode* node)
{
    const bool geometry = AsmStructUtils::NodeIsA(node, "CATPart", false) != 0 ||
                          AsmStructUtils::NodeIsA(node, "model", false) != 0 ||
                          AsmStructUtils::NodeIsA(node, "cgr", false) != 0;
    // Geometry nodes end here without OutChildrenEnd; mode 7 walks their links like those of an
    // assembly.
    if (geometry && OrvRunState::GetCustMode() != 7)
    {
        OrvQuorel::DebugOutput("OrvConverter::ConvertAssemblyNodeChildren",
                               "Exiting for geo node " + node->GetExternalName());
        return;
    }
    // The range is fixed before the first link: links added by the hooks are not walked.
    const int count = static_cast<int>(node->GetNumChildren());
    const bool reverse = OrvSystemTools::TestSwitchIsSetTo("ReverseLinkTraversal") != 0;
    for (int step = 0; step < count; ++step)
    {
        // With three links the reverse order visits 2, 1, 0. The next check covers links a hook
        // removed meanwhile.
        const int index = reverse ? count - 1 - step : step;
        if (static_cast<uint64_t>(index) >= node->GetNumChildren())
            continue;
        AsmLink* link = node->GetChildLink(static_cast<uint64_t>(index));
        if (link == nullptr || link->GetChild() == nullptr)
            continue;
        try
        {
            OrvSpecExport* exporter = OrvExportRegistry::GetCurrentExport();
            exporter->OutAddRefBegin(link);
            ConvertNode(link->GetChild());
            exporter->OutAddRefEnd(link);
        }
        catch (const OrvError& error)
        {
            // The new error is caught again one level up, so a failure three links deep is
            // reported three times, the outer two with the interruption text.
            OrvMessageCatalogue::Report(21, error.GetMessage().c_str());
            const std::string product = OrvProcessorInfo::GetInstance()->GetProductName(0);
            throw OrvError("    INTERRUPTION  OF  " + OrvStringTools::ToUpper(product) + "  DUE  TO  SEVERE  ERROR !");
        }
    }
    if (OrvSpecExport* exporter = OrvExportRegistry::GetCurrentExport())
        exporter->OutChildrenEnd(node);
}

void OrvConverter::SetCreateFileFlag(AsmNode* node)
{
    // Here -1 means undecided; a flag that was set before stays.
    if (node->GetCreateFile() != -1)
        return;
    if (OrvGetCurrentImportType() == 4 && OrvOpt::OutFormat() == OrvOptEnum::OutFormat::STEP_AP214)
        node->SetCreateFile(0);
    else if (node->IsExternal() == 0)
        node->SetCreateFile(0);
    else if (node->IsCGR() != 0)
        node->SetCreateFile(1);
    else if (node->IsV4Document() != 0)
        node->SetCreateFile(0);
    else
        node->SetCreateFile(1);
}
