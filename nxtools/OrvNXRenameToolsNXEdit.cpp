// Renaming by copying the files under their new names and letting NX's part
// file reference editor rewrite the references inside the copies.
#include <list>

#include "asm/OrvNXKinematics.h"
#include "base/log/OrvQuorel.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvFolderTools.h"
#include "base/system/OrvSystemTools.h"
#include "base/system/OrvTmpDir.h"
#include "base/system/OrvVacuumCleaner.h"
#include "nxtools/OrvNXEditRefs.h"
#include "nxtools/OrvNXRenameTools.h"

// sources and targets are parallel arrays that end at the first null entry in either; a null array
// counts as empty. All files are copied to targetDir first, then the editor rewrites the
// references in the parts and, for a ".sim" root, in the simulation files.
void OrvNXRenameTools::RenameByNXEdit(const std::string& rootPath, char** sources, char** targets,
                                      const std::string& targetDir, OrvNXKinematics* kinematics)
{
    static const std::string kMethod = "OrvNXRenameTools::RenameByNXEdit";
    IsTraced();
    NameMap renameMap;
    for (size_t i = 0; sources != nullptr && targets != nullptr && sources[i] != nullptr && targets[i] != nullptr; ++i)
    {
        // The whole list is checked before the first copy, so a refused name leaves targetDir
        // untouched. A name with a directory in it could lead the copy out of targetDir.
        if (!IsLeafName(targets[i]))
        {
            OrvQuorel::Abort("Refusing the new name >" + std::string(targets[i]) + "< of >" + sources[i] +
                                 "<: a new name is a file name without directory",
                             1);
            return;
        }
        // Keyed by the unique path, because the scanned files below are looked up in the same
        // form. If a source is listed twice, the later name wins.
        renameMap[OrvSystemTools::GetUniquePath(sources[i], 0)] = targets[i];
    }
    const bool kinRoot = OrvStringTools::EndsWith(rootPath, ".sim");
    std::string sourceDir = OrvFileTools::GetDirPath(rootPath);
    // The parts lie one level above the folder of the simulation file: for "/w/arm/arm.sim" the
    // directory to copy is "/w". The trailing delimiter goes first, so that the step up drops
    // "arm" and not just an empty last piece.
    if (kinRoot)
        sourceDir = OrvFolderTools::StepUpPath(OrvStringTools::RemoveTrailingDelimiter(sourceDir), 1, "");

    // Every part and JT file of the directory is copied, renamed or not: the
    // editor works on the copies only.
    std::list<std::string> files = OrvFolderTools::ScanDir(sourceDir, "prt$", 1, 0, nullptr);
    files.splice(files.end(), OrvFolderTools::ScanDir(sourceDir, "jt$", 1, 0, nullptr));
    bool first = true;
    for (const std::string& file : files)
    {
        const std::string unique = OrvSystemTools::GetUniquePath(file, 0);
        const auto mapped = renameMap.find(unique);
        // With only a.prt mapped to b.prt, a.prt is copied as b.prt, and c.prt beside it keeps its
        // name.
        const std::string target = mapped != renameMap.end() ? mapped->second : OrvFileTools::GetFileName(file);
        OrvQuorel::DebugOutput(kMethod,
                               "Renaming/moving " +
                                   OrvStringTools::FillUp(OrvFileTools::GetFileName(file), 25, false, ' ') + " := >" +
                                   target + "<",
                               first ? "[OMIT-IN-DIFF] Into " + targetDir : "");
        first = false;
        OrvFileTools::OrvCopyFile(
            file, OrvSystemTools::GetUniquePath(targetDir + OrvSystemTools::PathDelimStr() + target, 0), 0);
    }

    // Stays empty unless the root is a simulation file with kinematics, and an empty value skips
    // the last pass below.
    std::string newKinDir;
    if (kinRoot)
    {
        if (kinematics == nullptr)
            OrvQuorel::Abort(OrvStringTools::InternalError(kMethod, __LINE__, __FILE__, "pKin == NULL"), 1);
        else
        {
            newKinDir = OrvSystemTools::GetUniquePath(
                targetDir + OrvSystemTools::PathDelimStr() + kinematics->GetKinDirName(1), 0);
            OrvFolderTools::CreateDir(newKinDir);
            // The output directory itself receives the copies: a plain path, so
            // that nothing could ever take it for a temporary directory to remove.
            std::map<std::string, std::string> unused;
            kinematics->ManualCopy(OrvStringTools::RemoveTrailingDelimiter(targetDir), unused, 1);
        }
    }

    OrvNXEditRefs editor;
    editor.SetKinematics(kinematics);
    for (size_t i = 0; sources != nullptr && targets != nullptr && sources[i] != nullptr && targets[i] != nullptr; ++i)
    {
        // Without a ".sim" root no simulation files are copied here, so their names need no
        // mapping.
        if (!kinRoot && OrvStringTools::EndsWith(sources[i], ".sim"))
            continue;
        editor.AddFileRefMapping(OrvFileTools::GetFileName(sources[i]), OrvFileTools::GetFileName(targets[i]));
    }
    {
        OrvVacuumCleaner cleaner(targetDir);
        std::list<std::string> markers = {"ASM-NODE-CANNOT-BE-LOADED-AND-IS-TOLERATED"};
        const std::list<std::string> parts = OrvFolderTools::ScanDir(targetDir, "prt$", 1, 0, &markers);
        // With three parts the switch leads to three separate Process calls instead of one call
        // for the whole list.
        if (OrvSystemTools::TestSwitchIsSetTo("ProcessSingleNXEdits"))
            for (const std::string& part : parts)
                editor.Process(part);
        else
            editor.Process(parts);
    }
    // Stands between the two passes, so that the simulation files do not start in the mode the
    // parts left behind.
    editor.ResetProcessMode();
    if (!newKinDir.empty())
    {
        OrvVacuumCleaner cleaner(newKinDir);
        for (const std::string& sim : OrvFolderTools::ScanDir(newKinDir, "sim$", 1, 0, nullptr))
            editor.Process(sim);
    }
}
