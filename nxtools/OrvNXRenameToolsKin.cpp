// Kinematics during a rename: rename schemes, the clones of the ".sim" files,
// stale results, the check of the renamed kinematics and its archive.
#include <memory>
#include <vector>

#include "run/OrvRunState.h"
#include "nxtools/AsmStructNXPasses.h"
#include "asm/AsmNode.h"
#include "asm/AsmStruct.h"
#include "asm/AsmStructUtils.h"
#include "asm/OrvNXKinematics.h"
#include "base/log/OrvMeasuredTask.h"
#include "base/log/OrvMeasuredTaskMgr.h"
#include "base/log/OrvQuorel.h"
#include "options/OrvOpt.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvFilePort.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvFolderTools.h"
#include "base/system/OrvSystemTools.h"
#include "base/system/OrvTmpDir.h"
#include "nxtools/OrvNXKinTools.h"
#include "nxtools/OrvNXRenameTools.h"
#include "nxtools/OrvNXRenameToolsState.h"
#include "base/system/OrvStagedPlacement.h"
#include "nxwrapper/ORVNXLoadOptions.h"
#include "nxwrapper/ORVNXSession.h"
#include "run/OrvSubAssManager.h"

namespace
{

// The caller passes its own __LINE__, because expanded in here it would name this line for every
// error. __FILE__ can stay inside, as the callers share this file.
std::string RenameKinInternalError(const std::string& function, int line, const std::string& detail)
{
    return OrvStringTools::InternalError(function, line, __FILE__, detail);
}

// A node of this type can still have no kinematics, so every loop over this list tests
// GetKinematics() for null before using it.
std::vector<AsmNode*> KinArchiveNodes(AsmStruct& structure)
{
    return AsmStructUtils::GetNodesOfTypeSorted(structure, 28);
}

// The plural follows the count: 1 gives "1 file", while 0 and 2 give "0 files" and "2 files".
std::string KinCopyCountText(size_t count)
{
    return "Finished to copy " + std::to_string(count) + " file" + (count == 1 ? "" : "s");
}

// Kinematics files of the run go at its end.
void DeleteKinFileEventually(const std::string& path)
{
    OrvRunState::AddDeleteCandidate(path, "DELETE_EVENTUALLY");
}

} // namespace

// Calls SetRenameScheme on the kinematics of each archive node. SingleKinClone and
// RemoveKinRemnants act only where HasRenameScheme() holds, so this pass belongs before both.
void OrvNXRenameTools::PrepareKins(AsmStruct& structure)
{
    static const std::string kMethod = "OrvNXRenameTools::PrepareKins";
    IsTraced();
    OrvQuorel::DebugOutput(kMethod, "Entering");
    for (AsmNode* node : KinArchiveNodes(structure))
    {
        OrvNXKinematics* kinematics = node->GetKinematics();
        if (kinematics != nullptr)
        {
            kinematics->SetRenameScheme(structure);
            continue;
        }
        std::string text = "Error preparing the NX kinematics clone process, pNode = >" + node->GetExternalName() + "<";
        // In this mode a node without kinematics goes to AbortWithCode; in the others it costs
        // only a warning and the loop goes on. The continue keeps the warning from being printed
        // as well, should the call return.
        if (OrvRunState::GetCustMode() == 1)
        {
            OrvQuorel::AbortWithCode(297, text, 1);
            continue;
        }
        if (!OrvFileTools::FileExists(node->GetExternalFullPath()))
            text += " (the zip is not present)";
        OrvQuorel::Print(text, "", ORV_OUT_WARNING);
    }
    OrvQuorel::DebugOutput(kMethod, "Exiting");
}

// Hands the kinematics of each archive node to SingleKinClone. cloneMap is only read, while kinMap
// collects the new names of the simulation files of all kinematics for the caller.
void OrvNXRenameTools::GlobalKinClone(AsmStruct& structure, const NameMap& cloneMap, NameMap& kinMap,
                                      OrvTmpDir* resultsDir)
{
    static const std::string kMethod = "OrvNXRenameTools::GlobalKinClone";
    IsTraced();
    OrvQuorel::DebugOutput(kMethod, "Entering");
    OrvNXKinTools::DumpAllKinematics(OrvRunState::GetWorkingDir(), 1, 0);
    const std::vector<AsmNode*> nodes = KinArchiveNodes(structure);
    // With no archive nodes no task is created, so the pointer can be null and is tested before
    // End.
    OrvMeasuredTask* task = nodes.empty() ? nullptr : OrvMeasuredTaskMgr::GetInstance()->GetOrCreateTask(kMethod, 1);
    for (AsmNode* node : nodes)
    {
        OrvNXKinematics* kinematics = node->GetKinematics();
        // One node without kinematics is reported and skipped, so that the others are still
        // cloned.
        if (kinematics == nullptr)
        {
            OrvQuorel::PrintSevereWarning(
                RenameKinInternalError(kMethod, __LINE__, "pKin == NULL on " + node->GetExternalName()));
            continue;
        }
        // An archive that only follows its node's new name moves with the
        // renames' other files (AddKinsToRenames).
        SingleKinClone(kinematics, cloneMap, kinMap, resultsDir);
    }
    if (task)
        task->End(1);
    OrvQuorel::DebugOutput(kMethod, "Exiting");
}

// Clones the simulation files of one kinematics one by one through SingleClone, then marks the
// kinematics as renamed and cloned. Those marks decide later how AddKinsToRenames and FinalizeKins
// treat its archive.
void OrvNXRenameTools::SingleKinClone(OrvNXKinematics* kinematics, const NameMap& cloneMap, NameMap& kinMap,
                                      OrvTmpDir* resultsDir)
{
    static const std::string kMethod = "OrvNXRenameTools::SingleKinClone";
    IsTraced();
    if (kinematics == nullptr)
    {
        OrvQuorel::PrintSevereWarning(RenameKinInternalError(kMethod, __LINE__, "NXKinematics == NULL"));
        return;
    }
    const std::string name = kinematics->GetKinDirName();
    OrvQuorel::Print(kMethod + " - Entering with kin = >" + name + "<");
    // Returning here leaves IsRenamed() as it was. While that is false, AddKinsToRenames takes the
    // archive for one that only follows its node's new name.
    if (!kinematics->HasRenameScheme())
    {
        OrvQuorel::Print("kinematics >" + name + "< does not need to be cloned (renamed)");
        return;
    }
    // A copy, because the loop below adds this kinematics' simulation files to it. The next
    // kinematics starts again from the plain cloneMap.
    NameMap localMap = cloneMap;
    // Set before the subtree load and the clones below. The setting lives outside this method,
    // which does not put it back.
    ORVNXLoadOptions::SetLoadFrom(static_cast<load_from_type>(2));
    // Both conditions must hold for the extra load. It comes before the loop, so the subtree is
    // already loaded when the first SingleClone runs.
    if (OrvSubAssManager::GetSubProcMode() == 6 &&
        OrvOpt::QuorelRenameMethod() == OrvOptEnum::QuorelRenameMethod::UF_Clone)
    {
        OrvQuorel::Print(
            "For kinematic clone in sub processes, we need to load all data 'beyond' the kinematic root >" +
                kinematics->GetRootPartFileName() + "<",
            "This may disrupt LDH handling", ORV_OUT_WARNING);
        AsmStructNXPasses::LoadSubTree(kinematics->GetRootPartFullName(), 1,
                                       OrvSystemTools::TestSwitchIsSetTo("LoadSubTreeWithJTs"));
        ORVNXSession::DumpLoadedParts(0);
    }
    for (int i = 0; i < kinematics->GetNumSimFiles(); ++i)
    {
        const std::string simFile = kinematics->GetSimFileFullName(i);
        const std::string newName = kinematics->GetKinFileNameNew(simFile, 0);
        // The map grows with the loop: with three simulation files, the third SingleClone gets
        // cloneMap plus three entries. A file that cloneMap already lists has its name replaced by
        // the one from the kinematics.
        localMap[simFile] = newName;
        kinMap[simFile] = newName;
        SingleClone(simFile, localMap, resultsDir, kinematics, 1);
        // Set inside the loop, so a kinematics without simulation files is marked neither renamed
        // nor cloned here.
        kinematics->SetRenamed();
        kinematics->SetCloned();
    }
    OrvQuorel::DebugOutput(kMethod, "Exiting  with kin = >" + name + "<");
}

// Checks only kinematics with a rename scheme; the others get no new folder name that could be
// taken already.
void OrvNXRenameTools::RemoveKinRemnants(AsmStruct& structure)
{
    IsTraced();
    for (AsmNode* node : KinArchiveNodes(structure))
    {
        OrvNXKinematics* kinematics = node->GetKinematics();
        if (kinematics != nullptr && kinematics->HasRenameScheme())
            RemoveKinRemnant(kinematics);
    }
}

// Deletes nothing. It makes sure that the new folder name is free, and calls AbortWithCode if
// another kinematics or part holds the name or if something already lies at that path.
void OrvNXRenameTools::RemoveKinRemnant(OrvNXKinematics* kinematics)
{
    if (kinematics == nullptr)
        return;
    // This method owns the created object, and the unique_ptr frees it on every return. It stands
    // for the same kinematics under its new name and supplies the name and path to be checked.
    std::unique_ptr<OrvNXKinematics> renamed(kinematics->CreateRenamedKinematics());
    const std::string head =
        "Cannot rename the kinematics >" + kinematics->GetKinDirName() + "< to >" + renamed->GetKinDirName() + "<: ";
    // The directory of another kinematics (or of a part that keeps the name)
    // is that kinematics' data.
    const std::string owner = OrvNXKinematics::FindDirHolder(kinematics, *renamed, g_MasterAsmStruct);
    // Asked before the look at the disk, so that a folder with a known holder is reported with
    // that holder and not merely as existing.
    if (!owner.empty())
    {
        OrvQuorel::AbortWithCode(297, head + "the name belongs to " + owner, 1);
        return;
    }
    // No earlier folder of the new name may mix with the new results, and
    // nothing the run did not make is emptied: such a folder was refused
    // before the first save, so one found now came after, and stays.
    const std::string directory = renamed->GetKinDirFullName();
    // A link whose target is gone looks absent to an existence check that follows links, so the
    // link itself is tested too.
    if (OrvFileTools::FileExists(directory) != 0 || OrvFilePort::IsSymLink(directory))
    {
        OrvQuorel::AbortWithCode(297, head + ">" + directory + "< exists and is not this run's, it is left as it is",
                                 1);
        return;
    }
    OrvQuorel::DebugOutput("OrvNXRenameTools::RemoveKinRemnant",
                           "No remnants of the target kinematics >" + renamed->GetKinDirName() + "<");
}

// Reports every refusal, although only the first one stops the run. FindRenameRefusals does the
// judging; an empty list lets the rename go on.
void OrvNXRenameTools::RefuseKinRenamesThatLoseFiles(AsmStruct& structure)
{
    const std::vector<OrvNXKinematics::RenameRefusal> refusals = OrvNXKinematics::FindRenameRefusals(structure);
    if (refusals.empty())
        return;
    // Starts at 1 because entry 0 is kept for the abort. With three refusals, entries 1 and 2 are
    // printed as warnings first, since nothing may be printed after the abort.
    for (std::size_t i = 1; i < refusals.size(); ++i)
        OrvQuorel::PrintSevereWarning(refusals[i].text);
    if (refusals.front().code == 210)
        OrvQuorel::Abort(refusals.front().text, 1);
    else
        OrvQuorel::AbortWithCode(refusals.front().code, refusals.front().text, 1);
}

// Enters the archives in the placement without moving anything itself. A kinematics not yet
// renamed has its archive renamed, one renamed but not unzipped has its old files made obsolete,
// and one renamed and unzipped is checked and packed from resultsDir. archives keeps the packed
// objects alive beyond this call, because the placement is given only their paths.
void OrvNXRenameTools::AddKinsToRenames(AsmStruct& structure, OrvTmpDir* resultsDir, OrvStagedPlacement& placement,
                                        std::vector<std::unique_ptr<OrvZipTools::PackedArchive>>& archives,
                                        std::set<std::string>& packedDirs)
{
    OrvNXRenameToolsState& state = OrvNXRenameToolsState::Get();
    for (AsmNode* node : KinArchiveNodes(structure))
    {
        OrvNXKinematics* kinematics = node->GetKinematics();
        if (kinematics == nullptr)
            continue;
        if (!kinematics->IsRenamed())
        {
            kinematics->AddZipRename(node->GetUniqueExternalFullPathNew(), placement);
            continue;
        }
        if (!kinematics->IsUnzipped())
        {
            // A kinematics folder the clone results bring under its new name:
            // the old folder's files, then the folder, go at the end of the run.
            for (const auto& entry : kinematics->GetFiles(true))
                placement.AddObsolete(entry.first, true);
            if (kinematics->KinDirExists() != 0)
                placement.AddObsolete(kinematics->GetKinDirFullName(), true);
            continue;
        }
        // Without a results folder nothing is packed here. The kinematics then stays out of
        // packedKinematics, and FinalizeKins checks and zips it instead.
        if (resultsDir == nullptr)
            continue;
        // Checked and packed from the gathered results, before anything of
        // the renames goes in: the archive goes in with the parts, or
        // nothing does. Its folder is no file of the working directory.
        std::unique_ptr<OrvNXKinematics> renamed(kinematics->CreateRenamedKinematics());
        const std::string name = renamed->GetKinDirName();
        // Built on a path inside the results folder, so that the check and the packing read the
        // gathered files and not the working directory. For a results folder "res" and the name
        // "arm" the path is "res/arm.prt".
        OrvNXKinematics result(resultsDir->GetPath() + OrvSystemTools::PathDelimStr() + name + ".prt",
                               renamed->GetKind());
        CheckResultKinematics(kinematics, result);
        // Packed straight for the archive node's new place, with the mode and
        // group of the archive it follows. No other archive is moved there:
        // one that happens to hold a folder of the new name is not this
        // kinematics'.
        const std::string source = kinematics->GetZipFullName();
        std::string target = node->GetUniqueExternalFullPathNew();
        // A node without a new path falls back to the archive path of the renamed kinematics.
        // FinalizeKins uses the same fallback, so both ways lead to the same place.
        if (target.empty())
            target = renamed->GetZipFullName();
        std::unique_ptr<OrvZipTools::PackedArchive> packed = result.Pack(target);
        // Skipping leaves the kinematics out of packedKinematics, so FinalizeKins still takes it
        // up.
        if (packed == nullptr)
            continue;
        placement.Add(packed->Path(), target, source);
        // An archive that keeps its name holds the new kinematics now.
        if (OrvSystemTools::GetUniquePath(source, 0) != OrvSystemTools::GetUniquePath(target, 0))
            placement.AddObsolete(source, true);
        // Must come after placement.Add has read the path, because packed is null once it has been
        // moved.
        archives.push_back(std::move(packed));
        packedDirs.insert(name);
        // Keyed by the object's address: FinalizeKins has to meet the same kinematics object to
        // know that its archive is done.
        state.packedKinematics.insert(kinematics);
    }
}

// Completes each kinematics after the renames: checks the result, packs it unless AddKinsToRenames
// did so, registers the old archive for deletion and cleans up the unzipped files. It reads
// packedKinematics and so has to run after AddKinsToRenames.
void OrvNXRenameTools::FinalizeKins(AsmStruct& structure)
{
    static const std::string kMethod = "OrvNXRenameTools::FinalizeKins";
    IsTraced();
    OrvQuorel::DebugOutput(kMethod, "Entering");
    OrvNXKinTools::DumpAllKinematics(OrvRunState::GetWorkingDir(), 1, 0);
    OrvNXRenameToolsState& state = OrvNXRenameToolsState::Get();
    for (AsmNode* node : KinArchiveNodes(structure))
    {
        OrvNXKinematics* kinematics = node->GetKinematics();
        if (kinematics == nullptr)
        {
            OrvQuorel::PrintSevereWarning(
                RenameKinInternalError(kMethod, __LINE__, "pKin == NULL on " + node->GetExternalName()));
            continue;
        }
        // erase returns 1 if the entry was there and 0 if not, so one call both asks and clears.
        // The entry counts for this pass only.
        const bool packed = state.packedKinematics.erase(kinematics) != 0;
        if (!packed)
            CheckResultKinematics(kinematics);
        if (kinematics->IsRenamed())
        {
            const std::string source = kinematics->GetZipFullName();
            // If this is empty, only the zip branch below fills it in. For an archive packed
            // earlier it stays empty and the deletion further down is skipped; AddKinsToRenames
            // has already compared the two paths itself.
            std::string target = node->GetUniqueExternalFullPathNew();
            if (kinematics->IsUnzipped() && !packed)
            {
                std::unique_ptr<OrvNXKinematics> renamed(kinematics->CreateRenamedKinematics());
                // Packed straight into the archive node's new place, the way a
                // save puts a part, with the mode and group of the archive it
                // follows.
                if (target.empty())
                    target = renamed->GetZipFullName();
                renamed->Zip(target, source);
                // Has to follow Zip, which needs the files of the renamed folder.
                renamed->Cleanup(0, DeleteKinFileEventually);
            }
            // An archive that keeps its name holds the new kinematics now.
            if (kinematics->IsUnzipped() && !target.empty() &&
                OrvSystemTools::GetUniquePath(source, 0) != OrvSystemTools::GetUniquePath(target, 0))
                OrvRunState::AddDeleteCandidate(source, "DELETE_EVENTUALLY");
            OrvNXKinTools::DeactivateContainedFiles(node);
        }
        // A kinematics that was neither unzipped nor renamed is left untouched.
        if (kinematics->IsUnzipped() || kinematics->IsRenamed())
            kinematics->Cleanup(0, DeleteKinFileEventually);
    }
    OrvQuorel::DebugOutput(kMethod, "Exiting");
}

// Checks the result where the renamed kinematics itself says it lies. The other overload takes a
// result from elsewhere, such as the results folder in AddKinsToRenames.
void OrvNXRenameTools::CheckResultKinematics(OrvNXKinematics* source)
{
    if (source == nullptr)
        return;
    std::unique_ptr<OrvNXKinematics> result(source->CreateRenamedKinematics());
    CheckResultKinematics(source, *result);
}

// An invalid result or a differing number of simulation files leads to AbortWithCode, while a
// differing total number of files is only a warning. Each failure dumps the result first, because
// the abort may not return.
void OrvNXRenameTools::CheckResultKinematics(OrvNXKinematics* source, OrvNXKinematics& result)
{
    if (source == nullptr)
        return;
    const std::string name = result.GetKinDirName();
    if (result.IsValid())
        OrvQuorel::Print("Result kinematics >" + name + "< validates");
    else
    {
        result.Dump(0);
        OrvQuorel::AbortWithCode(297, "Result kinematics >" + name + "< does not validate", 1);
    }
    const int sourceSims = source->GetNumSimFiles();
    const int resultSims = result.GetNumSimFiles();
    // The message gives the source count first: "(2|1)" means that the source has two simulation
    // files and the result one.
    if (sourceSims != resultSims)
    {
        result.Dump(0);
        OrvQuorel::AbortWithCode(297,
                                 "Result kinematics >" + name + "< does not have the correct number of sim files (" +
                                     std::to_string(sourceSims) + "|" + std::to_string(resultSims) + ")",
                                 1);
    }
    const int sourceFiles = source->GetNumFiles();
    const int resultFiles = result.GetNumFiles();
    if (sourceFiles != resultFiles)
    {
        result.Dump(0);
        OrvQuorel::PrintSevereWarning("Result kinematics >" + name + "< does not have the same number of files (" +
                                      std::to_string(sourceFiles) + "|" + std::to_string(resultFiles) + ")");
    }
}

// Zips every unzipped kinematics again under its present name and then cleans up. There is no
// renaming and no result check, and any sub-process mode other than 7 is refused.
void OrvNXRenameTools::FinalizeKinsTrsfcn(AsmStruct& structure)
{
    static const std::string kMethod = "OrvNXRenameTools::FinalizeKinsTrsfcn";
    IsTraced();
    OrvQuorel::DebugOutput(kMethod, "Entering");
    if (OrvSubAssManager::GetSubProcMode() != 7)
    {
        OrvQuorel::Abort(RenameKinInternalError(kMethod, __LINE__, "Unexpected flow"), 1);
        return;
    }
    OrvNXKinTools::DumpAllKinematics(OrvRunState::GetWorkingDir(), 1, 0);
    for (AsmNode* node : KinArchiveNodes(structure))
    {
        OrvNXKinematics* kinematics = node->GetKinematics();
        if (kinematics == nullptr || !kinematics->IsUnzipped())
            continue;
        // The order matters: the archive is written from the unzipped files before Cleanup deals
        // with them.
        kinematics->Zip();
        kinematics->Cleanup(1, {});
    }
    OrvQuorel::DebugOutput(kMethod, "Exiting");
}

// Moves the cloned files into the kinematics folder if the clone did not create that folder
// itself. Every path returns 0, so the result tells the caller nothing; failures are reported
// through the abort calls.
int OrvNXRenameTools::ManuallyCopyToKinSubdir(OrvTmpDir* cloneDir, OrvNXKinematics* kinematics,
                                              const std::string& cloneLogName)
{
    static const std::string kMethod = "OrvNXRenameTools::ManuallyCopyToKinSubdir";
    IsTraced();
    OrvQuorel::DebugOutput(kMethod, "Entering");
    if (cloneDir == nullptr || kinematics == nullptr)
    {
        OrvQuorel::Abort("Internal error in " + kMethod, 1);
        return 0;
    }
    const std::string newName = kinematics->GetKinDirName(1);
    const std::string subDir =
        OrvSystemTools::GetUniquePath(cloneDir->GetPath() + OrvSystemTools::PathDelimStr() + newName, 0);
    // An existing folder ends the method before anything is touched, and the clone log stays where
    // it is too.
    if (OrvFolderTools::IsDir(subDir))
    {
        OrvQuorel::DebugOutput(kMethod, "Kinematics sub-directory >" + newName + "< does exist after UF_clone");
        return 0;
    }
    OrvQuorel::PrintSevereWarning("Kinematics directory >" + newName + "< does NOT exist within",
                                  "[OMIT-IN-DIFF] >" + cloneDir->GetPath() + "< (after UF_clone)");
    OrvQuorel::PrintSevereWarning("It will be created/filled 'manually', but it not guaranteed that the kinematics "
                                  "still works afterwards!");
    OrvQuorel::PrintSevereWarning(
        "(please check whether the original simulation can be loaded without broken link errors)");
    OrvFolderTools::CreateDir(subDir);
    // The clone log is the run's, no file of the kinematics: one that cannot
    // be removed stays at the top with the other clone logs, never in the
    // kinematics' archive.
    const std::string delim = OrvSystemTools::PathDelimStr();
    if (!cloneLogName.empty())
        OrvFileTools::RemoveFile(cloneDir->GetPath() + delim + cloneLogName);
    OrvQuorel::Print("Start    to copy ALL (single-)cloned files to " + subDir);
    // Each file goes by one rename: a copy whose original could not be
    // removed would stay at the top and go in among the user's files.
    std::list<std::string> names = OrvFolderTools::ScanDir(cloneDir->GetPath(), "*", 1, 1, nullptr);
    // Takes out a log that RemoveFile could not delete, so that it is not moved along with the
    // files.
    names.remove(cloneLogName);
    int moved = 0;
    for (const std::string& name : names)
    {
        const std::string source = cloneDir->GetPath() + delim + name;
        // The counter goes up before the move, so three files show as 1, 2 and 3. A failed move
        // returns before the closing line, whose count therefore covers only files that were
        // moved.
        OrvFolderTools::PrintCopyLine(++moved, static_cast<int>(names.size()), "", source, 1);
        if (!OrvFilePort::RenameRegularFile(source, subDir + delim + name))
        {
            OrvQuorel::AbortWithCode(297, "Cannot move >" + source + "< into the kinematics directory >" + subDir + "<",
                                     1);
            return 0;
        }
    }
    OrvQuorel::Print(KinCopyCountText(static_cast<std::size_t>(moved)));
    OrvQuorel::DebugOutput(kMethod, "Exiting");
    return 0;
}
