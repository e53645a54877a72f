/*
 * Finishes an imported product structure: a cyclic one ends the run, new names are prepared, and
 * then the value of GetCustMode picks either the postfixing of product names or the size checks,
 * the name mapping and the QLN entities. PostProcess drives this and calls the two other passes.
 * The save-as preparation checks its renames before it touches a file, and old files are only
 * registered as delete candidates. Some steps work on g_MasterAsmStruct and others on the
 * structure passed in, so a change has to mind which of the two it reads.
 */
#include "run/AsmStructPasses.h"

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "asm/AsmNode.h"
#include "asm/AsmQLNEntities.h"
#include "asm/AsmStruct.h"
#include "asm/AsmStructUtils.h"
#include "base/log/OrvLog.h"
#include "base/log/OrvQuorel.h"
#include "base/strings/OrvHooks.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvSystemTools.h"
#include "masterdata/OrvMDManager.h"
#include "options/OrvOpt.h"
#include "options/OrvOption.h"
#include "options/OrvOptionValue.h"
#include "options/OrvRunInputs.h"
#include "qln/OrvQLNRunModes.h"
#include "run/OrvRunState.h"

namespace
{

bool PostSwitch(std::string_view name)
{
    return OrvSystemTools::TestSwitchIsSetTo(name) != 0;
}

bool PostEndsWith(const std::string& text, const std::string& suffix)
{
    return OrvStringTools::EndsWith(text, suffix, true);
}

// A name from input data that becomes part of a file path: one leaf name.
bool PostIsLeafName(const std::string& name)
{
    // Both separators are refused on every platform, so >sub/a.CATDrawing< and >..< fail while
    // >a..b.CATDrawing< passes. PrepareForSaveAs hands the name to RenamePaths together with the
    // working directory, and a name with a path in it could lead out of that directory.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos;
}

} // namespace

// ---------------------------------------------------------------------------
// Post-processing after an import

void AsmStructPasses::PostProcess(AsmStruct& structure)
{
    const bool traced = PostSwitch("AsmStructPostProcess");
    const bool forward = OrvHooks::IsForwardActive() != 0;
    const bool reverse = OrvHooks::IsReverseActive();
    if (!forward && !reverse)
        return;
    auto dump = [&structure](const std::string& line)
    {
        *smpFileLog << OrvLogAlways << line << std::endl << std::endl;
        structure.Dump(1);
    };
    if (traced)
        dump("AsmStruct before PostProcess");
    // Every importer ends here, so none passes a cycle on to the walks that follow.
    if (structure.CheckForCycles(nullptr))
    {
        // The return after the abort keeps the walks below from running on a cycle should the call
        // come back.
        OrvQuorel::AbortWithCode(300, "Cyclic assembly structure", 1);
        return;
    }
    // Renaming by save-as and the unicode preparation exclude each other. Both take the master
    // structure, while the node loops below walk the structure passed in. In a reverse run
    // PrepareForSaveAs returns at once.
    if (OrvOpt::QuorelRenameBySaveAs())
        PrepareForSaveAs(g_MasterAsmStruct);
    else
        g_MasterAsmStruct.PrepareForModelsWithUnicodeConflict();

    const int custMode = OrvHooks::GetCustMode();
    if (custMode == 2)
    {
        // This return and the one for an empty postfix leave the whole method, so PruneSubTree and
        // the closing dump are not reached either.
        if (!forward)
            return;
        const std::string postfix = OrvOpt::QuorelProdNamePostfix();
        if (postfix.empty())
            return;
        for (int i = 0, count = structure.GetNumNodes(); i < count; ++i)
        {
            AsmNode* node = structure.GetNode(i);
            const std::string name = node->GetExternalName();
            // Only products whose file does not exist yet get the postfix; a product already on
            // disk keeps its file name and its identifier.
            if (!PostEndsWith(name, "CATProduct") || OrvFileTools::FileExists(node->GetExternalFullPath()) != 0)
                continue;
            OrvQuorel::Output("Postfixing product filename+partnum of " + name, "", ORV_OUT_WARNING);
            node->SetProductIdentifier(node->GetProductIdentifier() + postfix);
            node->SetExternalName(OrvFileTools::AddPostfix(name, postfix), 0);
            node->SetFilename(OrvFileTools::AddPostfix(node->GetFilename(), postfix));
        }
    }
    else if (custMode == 1)
    {
        const int64_t jt = AsmStructUtils::GetAsmSize(g_MasterAsmStruct, 1, 24);
        const int64_t geometry = AsmStructUtils::GetAsmSize(g_MasterAsmStruct, 1, 22) + jt;
        const int64_t all = AsmStructUtils::GetAsmSize(g_MasterAsmStruct, 1, 19);
        auto bytes = [](int64_t size)
        { return ">" + OrvStringTools::GroupDigits(std::to_string(size), ".", 3) + "< Bytes"; };
        const std::string label = std::string("NX geom parts") + (jt > 0 ? " (prt+jt)" : "");
        // Thresholds as the C library reads leading digits: garbage gives 0.
        const int64_t repair = std::atoi(OrvOpt::QuorelCritAssSizeRepair().c_str());
        const int64_t metaData = std::atoi(OrvOpt::QuorelCritAssSizeMDUpdate().c_str());
        const std::string critical = "To-be-processed      assembly has  a critical overall size of " + bytes(all);
        if (all > repair && repair > 0)
        {
            OrvQuorel::PrintMinorWarning(critical, "This may result in memory overflows during NX repair processing",
                                         ORV_OUT_MINOR_WARNING);
        }
        else
        {
            OrvQuorel::Print("To-be-processed      assembly has  an overall size of " + bytes(all), "", ORV_OUT_INFO);
        }
        if (geometry > metaData && metaData > 0)
        {
            OrvQuorel::PrintMinorWarning(label + " of the assembly have a critical overall size of " + bytes(geometry),
                                         "This may result in memory overflows during meta data processing",
                                         ORV_OUT_MINOR_WARNING);
        }
        else
        {
            OrvQuorel::Print(label + " of the assembly have an overall size of " + bytes(geometry), "", ORV_OUT_INFO);
        }
        // This limit is a quarter of the repair threshold: with 1000 the warning and the switch
        // come from 251 bytes on, while the repair warning above needs 1001.
        if (static_cast<double>(all) > static_cast<double>(repair) / 4.0)
        {
            OrvQuorel::PrintMinorWarning(critical, "switch off monitoring of multi-model-links", ORV_OUT_MINOR_WARNING);
            OrvOption* switches = OrvOptionValue::Find(OrvOptId::QuorelGenericTestSwitch);
            const std::string value = OrvOpt::QuorelGenericTestSwitch();
            // The Contains test keeps the name from being appended again when PostProcess runs a
            // second time. The value grows by an underscore and the name: >A< becomes
            // >A_OmitCheckForLinkStatus<. The cache is reset afterwards so that later switch tests
            // see the new value.
            if (switches != nullptr && !OrvStringTools::Contains(value, "OmitCheckForLinkStatus"))
            {
                OrvSystemTools::ResetTestSwitchCache();
                switches->SwitchValue(value + "_" + "OmitCheckForLinkStatus");
            }
            OrvSystemTools::ResetTestSwitchCache();
        }

        for (int i = 0, count = structure.GetNumNodes(); i < count; ++i)
        {
            AsmNode* node = structure.GetNode(i);
            const std::string name = node->GetExternalName();
            // One node is enough: a UUID prefix in its name, or a new unique path that differs
            // from the present one, makes the send-to step required, and the search ends.
            if (OrvStringTools::StartsWith(name, "GOOD_UUID_") || OrvStringTools::StartsWith(name, "BAD_UUID_") ||
                node->GetUniqueExternalFullPathNew() != node->GetUniqueExternalFullPath())
            {
                AsmStructUtils::SetSendToRequired(1);
                break;
            }
        }
        if (!reverse && !OrvOpt::QuorelRenameBySaveAs())
        {
            for (int i = 0, count = structure.GetNumNodes(); i < count; ++i)
            {
                AsmNode* node = structure.GetNode(i);
                const int lu = node->GetLU();
                if (node->IsComponent() != 0 || (lu != 0 && lu != 4 && lu != 5))
                    continue;
                // A node with LU 5 is mapped only when its name changes; for 0 and 4 the mapping
                // is added even when the old and the new name are equal.
                if (lu == 5 && node->GetExternalName() == node->GetExternalNameNew())
                    continue;
                if (node->HasMarker("ASM-NODE-CHANGED-FOR-JT-CLONE-WORKAROUND") != 0)
                    continue;
                AsmStructUtils::AddSendtoMapping(node->GetExternalName(), node->GetExternalNameNew(), 0);
            }
        }
        // A scan for disallowed parts only writes no QLN file: its nodes get
        // no entities.
        const bool scanOnly = OrvQLNRunModes::GetQlnSubMode() == 1;
        if (!scanOnly && OrvOpt::QuorelQlnExport() && OrvRunInputs::InFileEndsWith("qln"))
            OrvMDManager::CreateAllDefaultEntities();
        // A scan-only run is turned into mode 0, which has no case of its own, so it falls to the
        // default and creates nothing.
        switch (scanOnly ? 0 : OrvQLNRunModes::GetQlnMode())
        {
        case 2:
            OrvMDManager::CreateAllDefaultEntities();
            OrvMDManager::SynchAsm();
            break;
        case 3: OrvQuorel::Abort("Unexpected control flow for QLN Patch mode", 1); break;
        case 4: OrvMDManager::CreateAllDefaultEntities(); break;
        default: break;
        }
        // With 0, a file that a node still refers to is kept, and only files without a node become
        // delete candidates.
        if (!reverse)
            CheckPersistifiedFiles(structure, 0);
        structure.UnsetQlnMirrorAttributes();
        structure.CheckBlankOnlyPartNumbers();
        structure.CheckForIdenticalPartNumbers();
        AsmQLNEntities::AddAddtlEntities(g_MasterAsmStruct);
    }

    // This comes last, so the size, name and entity steps above have worked on the structure as it
    // was before this call.
    AsmStructUtils::PruneSubTree();
    if (traced)
        dump("AsmStruct after PostProcess");
}

// Nothing is deleted here. A listed file that exists is registered as a delete candidate: every
// one when all is not 0, otherwise only those that no node has as its unique path. A listed file
// that is missing draws a severe warning, except with process type 3.
void AsmStructPasses::CheckPersistifiedFiles(AsmStruct& structure, int all)
{
    for (const std::string& path : OrvRunState::GetPersistifiedFiles())
    {
        if (OrvFileTools::FileExists(path) != 0)
        {
            if (all != 0)
            {
                OrvRunState::AddDeleteCandidate(path, "DELETE_EVENTUALLY");
            }
            else if (structure.FindNodeByUniquePath(path) == nullptr)
            {
                OrvQuorel::Print("Did not find a master node for >" + OrvFileTools::GetFileName(path) +
                                     "<, add to delete candidates",
                                 "", ORV_OUT_INFO);
                OrvRunState::AddDeleteCandidate(path, "DELETE_EVENTUALLY");
            }
        }
        else if (OrvQLNRunModes::GetQlnProcessType() != 3)
        {
            OrvQuorel::PrintSevereWarning(path + " pretends to be dummy-retrieved, but does not exist", "");
        }
    }
}

// ---------------------------------------------------------------------------
// Save-as preparation

void AsmStructPasses::PrepareForSaveAs(AsmStruct& structure)
{
    if (OrvHooks::IsReverseActive())
        return;
    structure.CheckForRenameConflicts();
    // Collecting the nodes first lets the check loop and the move loop go over the same list. Only
    // models and cgr files are moved on disk here; drawings and the other types are dealt with in
    // the loop further down.
    std::vector<AsmNode*> moved;
    for (int i = 0, count = structure.GetNumNodes(); i < count; ++i)
    {
        AsmNode* node = structure.GetNode(i);
        if (node->GetExternalName() != node->GetExternalNameNew() &&
            (AsmStructUtils::NodeIsA(node, "model", false) != 0 || AsmStructUtils::NodeIsA(node, "cgr", false) != 0))
            moved.push_back(node);
    }
    // Every move is looked at before the first: a refused one leaves every file where it was.
    for (AsmNode* node : moved)
        AsmStruct::CheckMoveToNewName(node);
    for (AsmNode* node : moved)
        AsmStruct::MoveToNewName(node, "AsmStruct::PrepareForSaveAs");
    std::vector<AsmStructUtils::FileRename> drawings;
    std::vector<std::string> renamed;
    for (int i = 0, count = structure.GetNumNodes(); i < count; ++i)
    {
        AsmNode* node = structure.GetNode(i);
        const std::string name = node->GetExternalName();
        if (node->IsComponent() != 0 || name == node->GetExternalNameNew())
            continue;
        if (!PostEndsWith(name, "CATDrawing"))
        {
            // The file under the old name is not touched here, only listed for a later deletion.
            OrvRunState::AddDeleteCandidate(node->GetExternalFullPath(), "DELETE_EVENTUALLY");
        }
        else if (!structure.HoldsOnlyDrawings())
        {
            OrvQuorel::Output("Renaming a CATDrawing via SaveAs is not implemented",
                              name + " will not be renamed/rerouted !", ORV_OUT_WARNING);
            if (PostSwitch("EnforceDrawingRename"))
            {
                AsmStructUtils::FileRename rename;
                // A new name that is no leaf name, or for which RenamePaths reports failure, drops
                // out here. The two lists grow together, so each rename has exactly one log line.
                if (PostIsLeafName(node->GetExternalNameNew()) &&
                    OrvFileTools::RenamePaths(OrvHooks::GetWorkingDir(0), name, node->GetExternalNameNew(), rename.from,
                                              rename.to))
                {
                    drawings.push_back(rename);
                    renamed.push_back("Renaming >" + name + "< to >" + node->GetExternalNameNew() + "<");
                }
            }
            else
            {
                OrvQuorel::Output("You may programmatically rename the drawing via "
                                  "-QuorelGenericTestSwitch=EnforceDrawingRename , but the drawing links may be broken",
                                  "", ORV_OUT_WARNING);
            }
        }
    }
    // The drawings take their new names together: names that swap or chain
    // keep each drawing under its new name, and a new name that is another
    // file ends the run before anything is written.
    AsmStructUtils::CheckRenames(drawings, "the renamed drawings");
    // The lines are printed between the check and the move, so the log names only renames that
    // passed the check, and it has them even if the move itself fails.
    for (const std::string& line : renamed)
        OrvQuorel::Print(line, "", ORV_OUT_INFO);
    AsmStructUtils::PutRenamesInPlace(drawings, "the renamed drawings");
}
