// Files that follow renamed parts outside the clone: design tables and
// kinematics archives; and the casing of files that keep their names.
#include <cstdio>
#include <utility>
#include <vector>

#include "run/OrvRunState.h"
#include "asm/AsmNode.h"
#include "asm/AsmStruct.h"
#include "asm/AsmStructUtils.h"
#include "asm/OrvNXKinematics.h"
#include "base/log/OrvQuorel.h"
#include "base/system/OrvSTLTools.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvStagedPlacement.h"
#include "base/system/OrvStatCache.h"
#include "base/system/OrvSystemCall.h"
#include "base/system/OrvSystemTools.h"
#include "base/system/OrvTmpDir.h"
#include "nxtools/OrvNXRenameTools.h"

OrvNXRenameTools::NameMap OrvNXRenameTools::RenameDTs(AsmStruct& structure)
{
    // Each table is copied to its new name beside the old one, which stays.
    // They go in the way a save puts a part, all copies whole before the
    // first replaces anything, so tables that exchange names each hold the
    // other's former contents or, on a failure, their own; a new table takes
    // the mode and group of the one it comes from.
    OrvStagedPlacement placement(false);
    const NameMap map = AddRenamedDTs(structure, placement);
    if (!map.empty())
        placement.Run("the renamed design tables");
    return map;
}

OrvNXRenameTools::NameMap OrvNXRenameTools::AddRenamedDTs(AsmStruct& structure, OrvStagedPlacement& placement)
{
    static const std::string kMethod = "OrvNXRenameTools::RenameDTs";
    IsTraced();
    OrvQuorel::DebugOutput(kMethod, "Entering");
    const NameMap map = AsmStructUtils::GetNameMapping(structure, 0, 1, 29);
    if (!map.empty())
    {
        for (const auto& [oldPath, newPath] : map)
        {
            const std::string place = OrvFileTools::GetDirPath(oldPath) + OrvFileTools::GetFileName(newPath);
            OrvQuorel::DebugOutput(kMethod, "Copying >" + OrvFileTools::ExtractFileName(oldPath) + "< to >" +
                                                OrvFileTools::ExtractFileName(newPath) + "<");
            placement.AddCopy(oldPath, place, oldPath);
        }
    }
    else
        OrvQuorel::DebugOutput(kMethod, "...is unemployed (empty src/tgt map)");
    OrvQuorel::DebugOutput(kMethod, "Exiting");
    return map;
}

void OrvNXRenameTools::AdjustCasing()
{
    if (OrvSystemTools::TestSwitchIsSetTo("DontAdjustCasing"))
        return;
    // Every file of a folder asks about that folder, and nearly every node's
    // file is one of them: one reading of the folder answers for its files.
    OrvStatCache::Scope folders(true);
    for (int i = 0; i < g_MasterAsmStruct.GetNumNodes(); ++i)
    {
        AsmNode* node = g_MasterAsmStruct.GetNode(i);
        const std::string expected = node->GetUniqueExternalFullPath();
        if (expected.empty() || expected != node->GetUniqueExternalFullPathNew())
            continue;
        std::string physical;
        if (OrvFileTools::FileHasCaseConflict(expected, physical) == 0)
            continue;
        const std::string from = OrvFileTools::ExtractFileName(physical);
        const std::string to = OrvFileTools::ExtractFileName(expected);
        OrvQuorel::Print("'Case-renaming' the physical file >" + from + "< to >" + to + "<");
        const bool renamed = OrvSystemCall::Rename(physical.c_str(), expected.c_str()) == 0;
        OrvStatCache::Forget();
        if (!renamed)
            OrvQuorel::PrintSevereWarning("Error doing StdIO rename from >" + from + "< to >" + to + "<");
    }
}

void OrvNXRenameTools::RenameKinZips(AsmStruct& structure)
{
    IsTraced();
    NameMap renames;
    for (AsmNode* node : AsmStructUtils::GetNodesOfTypeSorted(structure, 28))
    {
        OrvNXKinematics* kinematics = node->GetKinematics();
        if (kinematics != nullptr && !kinematics->IsRenamed())
            renames[node->GetExternalName()] = node->GetExternalNameNew();
    }
    // Archives that exchange names (A to B and B to A) would overwrite each
    // other in any order: they go through a temporary folder.
    std::vector<AsmNode*> cycle;
    for (const auto& entry : renames)
    {
        std::string name = entry.second;
        for (size_t steps = 0; steps < renames.size() && name != entry.first && renames.count(name) != 0; ++steps)
            name = renames.at(name);
        if (name == entry.first)
            cycle.push_back(structure.FindNodeByExtName(entry.first, 0, 1));
    }
    if (!cycle.empty())
    {
        OrvTmpDir parking("tmp_kin_zip_cycle", OrvRunState::GetWorkingDir(), 1);
        if (parking.Create() != 0)
        {
            OrvQuorel::Abort("Cannot create temporary directory >" + parking.GetPath() + "<", 1);
            return;
        }
        std::vector<std::pair<std::string, AsmNode*>> parked;
        for (AsmNode* node : cycle)
        {
            OrvNXKinematics* kinematics = node != nullptr ? node->GetKinematics() : nullptr;
            if (kinematics == nullptr || !OrvFileTools::FileExists(kinematics->GetZipFullName()))
                continue;
            const std::string place =
                parking.GetPath() + OrvSystemTools::PathDelimStr() + std::to_string(parked.size()) + ".zip";
            OrvFileTools::OrvCopyFile(kinematics->GetZipFullName(), place, 1);
            parked.emplace_back(place, node);
        }
        for (const auto& [place, node] : parked)
        {
            OrvFileTools::OrvCopyFile(place, node->GetUniqueExternalFullPathNew(), 1);
            node->GetKinematics()->SetRenamed();
        }
    }
    // In a chain A to B, B to C the archive B must reach C before A takes its name.
    for (const auto& [oldName, newName] : renames)
    {
        if (renames.count(newName) == 0)
            continue;
        AsmNode* next = structure.FindNodeByExtName(newName, 0, 1);
        OrvNXKinematics* kinematics = next != nullptr ? next->GetKinematics() : nullptr;
        if (kinematics == nullptr || kinematics->IsRenamed())
            continue;
        OrvQuorel::Print("Found a rename 'carrousel', first rename >" + newName + "< to >" +
                             next->GetExternalNameNew() + "<",
                         "", ORV_OUT_WARNING);
        kinematics->RenameZip(next->GetUniqueExternalFullPathNew());
        kinematics->SetRenamed();
    }
    for (AsmNode* node : AsmStructUtils::GetNodesOfTypeSorted(structure, 28))
    {
        OrvNXKinematics* kinematics = node->GetKinematics();
        if (kinematics != nullptr && !kinematics->IsRenamed())
        {
            kinematics->RenameZip(node->GetUniqueExternalFullPathNew());
            kinematics->SetRenamed();
        }
    }
}

void OrvNXRenameTools::RenameZippies(AsmStruct&)
{
    OrvQuorel::Abort(
        OrvStringTools::InternalError("OrvNXRenameTools::RenameZippies", __LINE__, __FILE__, "No longer use me!"), 1);
}
