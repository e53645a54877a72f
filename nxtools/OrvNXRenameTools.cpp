// Renaming by NX's assembly clone: the global rename of the structure, the
// single clones, their temporary directories and the clone map.
#include "nxtools/OrvNXRenameTools.h"

#include <cstring>
#include <optional>
#include <set>
#include <vector>

#include "run/OrvRunState.h"
#include "asm/AsmNode.h"
#include "asm/AsmStruct.h"
#include "asm/AsmStructUtils.h"
#include "base/log/OrvMeasuredTask.h"
#include "base/log/OrvMeasuredTaskMgr.h"
#include "base/log/OrvQuorel.h"
#include "options/OrvOpt.h"
#include "base/system/OrvSTLTools.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvFolderTools.h"
#include "base/system/OrvSystemTools.h"
#include "base/system/OrvRunTempFolder.h"
#include "base/system/OrvStagedPlacement.h"
#include "base/system/OrvTmpDir.h"
#include "base/system/OrvZipTools.h"
#include "nxtools/OrvJtCloneMgr.h"
#include "nxtools/OrvNXDTTools.h"
#include "nxtools/OrvNXRenameToolsState.h"
#include "nxwrapper/ORVNXAssemblyClone.h"
#include "nxwrapper/ORVNXPart.h"
#include "nxwrapper/ORVNXUtils.h"
#include "run/OrvQuorelStats.h"

namespace
{

const char* const kDeleteEventually = "DELETE_EVENTUALLY";

std::string RenameInternalError(const std::string& function, int line, const std::string& detail)
{
    return OrvStringTools::InternalError(function, line, __FILE__, detail);
}

std::string RenameCopyCountText(size_t count)
{
    return "Finished to copy " + std::to_string(count) + " file" + (count == 1 ? "" : "s");
}

std::string WorkFile(const std::string& name)
{
    return OrvSystemTools::GetUniquePath(OrvRunState::GetWorkingDir() + OrvSystemTools::PathDelimStr() + name, 0);
}

// The part beside a JT file that wraps it ("a_jt.prt" for "a.jt").
std::string JtWrapperOf(const std::string& jtPath)
{
    return jtPath.substr(0, jtPath.size() - 3) + "_jt.prt";
}

std::string DirectoryOf(const std::string& path)
{
    return OrvSystemTools::GetUniquePath(OrvFileTools::GetDirectory(path), 0);
}

// Owned copies of the map's texts, handed to NX as two null-terminated arrays.
class NameArrays
{
public:
    explicit NameArrays(const OrvNXRenameTools::NameMap& map)
    {
        for (const auto& [source, target] : map)
        {
            mSources.push_back(Copy(source));
            mTargets.push_back(Copy(target));
        }
        mSources.push_back(nullptr);
        mTargets.push_back(nullptr);
    }
    ~NameArrays()
    {
        for (char* text : mSources)
            delete[] text;
        for (char* text : mTargets)
            delete[] text;
    }
    NameArrays(const NameArrays&) = delete;
    NameArrays& operator=(const NameArrays&) = delete;
    char** Sources() { return mSources.data(); }
    char** Targets() { return mTargets.data(); }

private:
    static char* Copy(const std::string& text)
    {
        char* copy = new char[text.size() + 1];
        std::memcpy(copy, text.c_str(), text.size() + 1);
        return copy;
    }
    std::vector<char*> mSources;
    std::vector<char*> mTargets;
};

// Nothing in a clone directory is ever the only copy of anything: the
// renamed files are either not in place yet, their old files untouched, or
// kept beside their places. A run ended by a signal takes a clone directory
// along, as an abort does; a created one is registered for that.
void DropCloneDir(OrvTmpDir* dir)
{
    // The directory leaves the run's own folders once it is gone.
    delete dir;
}

// Deletes a clone directory object that its finalisation did not take over,
// because the run ends in an abort: the directory goes with it (unless kept
// on request).
class AbandonedDirGuard
{
public:
    explicit AbandonedDirGuard(OrvTmpDir*& dir) : mDir(dir) {}
    ~AbandonedDirGuard()
    {
        DropCloneDir(mDir);
        mDir = nullptr;
    }
    AbandonedDirGuard(const AbandonedDirGuard&) = delete;
    AbandonedDirGuard& operator=(const AbandonedDirGuard&) = delete;

private:
    OrvTmpDir*& mDir;
};

} // namespace

// ---------------------------------------------------------------------------
// Shared helpers

OrvNXRenameToolsState& OrvNXRenameToolsState::Get()
{
    static OrvNXRenameToolsState state;
    return state;
}

bool OrvNXRenameTools::IsTraced()
{
    std::optional<bool>& traced = OrvNXRenameToolsState::Get().traced;
    if (!traced)
        traced = OrvSystemTools::ClassIsTraced("OrvNXRenameTools");
    return *traced;
}

std::string OrvNXRenameTools::RootLabel(const std::string& path)
{
    const std::string directory = OrvFileTools::GetDirPath(path);
    if (OrvStringTools::Contains(directory, "subassy_") || OrvStringTools::Contains(directory, "tmp_"))
        return "<subdir>/" + OrvFileTools::GetFileName(path);
    return path;
}

bool OrvNXRenameTools::IsLeafName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos;
}

void OrvNXRenameToolsState::AddDeleteCandidate(const std::string& path)
{
    OrvRunState::AddDeleteCandidate(path, kDeleteEventually);
}

// ---------------------------------------------------------------------------
// Global clone

void OrvNXRenameTools::GlobalClone(AsmStruct& structure)
{
    static const std::string kMethod = "OrvNXRenameTools::GlobalClone";
    IsTraced();
    OrvQuorel::DebugOutput(kMethod, "Entering");
    if (structure.GetNumRootNodes() != 1)
    {
        OrvQuorel::AbortWithCode(261, kMethod + " is NYI for multiple root nodes", 1);
        return;
    }
    AsmNode* root = structure.GetRootNode();
    if (root == nullptr)
    {
        OrvQuorel::Abort(kMethod + " , no unique root node found", 1);
        return;
    }
    const std::string rootPath = root->GetUniqueExternalFullPath();
    OrvTmpDir* resultsDir = new OrvTmpDir("tmp_clone_dir_global_results", OrvRunState::GetWorkingDir(), 1);
    AbandonedDirGuard resultsGuard(resultsDir);
    if (PrepareGlobalClone(resultsDir) != 0)
        OrvQuorel::Abort("Error preparing the global NX clone process", 1);
    OrvMeasuredTask* task = OrvMeasuredTaskMgr::GetInstance()->GetOrCreateTask(kMethod, 1);

    PrepareKins(structure);
    NameMap cloneMap = AsmStructUtils::GetNameMapping(structure, 1, 1, 1);
    const NameMap fullMap = AsmStructUtils::GetNameMapping(structure, 1, 0, 1);
    if (fullMap.empty())
    {
        OrvQuorel::DebugOutput(kMethod, "...is unemployed (empty src/tgt map)");
        DropCloneDir(resultsDir);
        resultsDir = nullptr;
        if (task)
            task->End(1);
        return;
    }
    // Decided before anything is copied, so that a refusal loses nothing.
    const std::string collision = AsmStructUtils::FindRenameCollision(cloneMap, OrvRunState::GetWorkingDir());
    if (!collision.empty())
    {
        OrvQuorel::Abort(collision, 1);
        DropCloneDir(resultsDir);
        resultsDir = nullptr;
        if (task)
            task->End(1);
        return;
    }

    SingleClone(rootPath, cloneMap, resultsDir, nullptr, 1);
    if (task)
        task->End(0);
    NameMap kinMap;
    GlobalKinClone(structure, cloneMap, kinMap, resultsDir);
    RemoveKinRemnants(structure);
    if (task)
        task->Start();
    NameMap dtMap;
    if (PlaceGlobalCloneResults(structure, resultsDir, dtMap) != 0)
        OrvQuorel::Abort("Error finalizing the global NX clone process", 1);
    if (task)
        task->End(1);
    FinalizeKins(structure);
    OrvSTLTools::MergeMap(cloneMap, kinMap);
    OrvSTLTools::MergeMap(cloneMap, dtMap);
    OrvQuorelStats::DumpRenamedFiles(rootPath, cloneMap, "", "");
    OrvQuorel::DebugOutput(kMethod, "Exiting");
}

int OrvNXRenameTools::PlaceGlobalCloneResults(AsmStruct& structure, OrvTmpDir*& resultsDir, NameMap& dtMap)
{
    if (resultsDir == nullptr)
    {
        OrvQuorel::Abort("Internal error in OrvNXRenameTools::FinalizeGlobalClone", 1);
        return 0;
    }
    // The renames are one whole: the clones, the archives of renamed
    // kinematics, the design tables and the renamed JT files are all staged
    // beside their places and recorded before the first goes in, so that a
    // run cut short anywhere in between leaves the next run every file it
    // needs to finish them (and nothing it would have to guess).
    OrvStagedPlacement whole(OrvFolderTools::RemovesDirs());
    std::vector<std::unique_ptr<OrvZipTools::PackedArchive>> archives;
    std::set<std::string> packedDirs;
    AddKinsToRenames(structure, resultsDir, whole, archives, packedDirs);
    std::vector<std::string> oldFiles;
    if (AddGlobalCloneResults(resultsDir, whole, packedDirs, oldFiles) != 0)
        return 1;
    dtMap = AddRenamedDTs(structure, whole);
    OrvNXDTTools::AddTableRenamesTo(whole);
    OrvJtCloneMgr::AddJTRenamesTo(whole);
    const std::size_t placed = whole.Run("the renamed files");
    OrvQuorel::Print(RenameCopyCountText(placed));
    ReleaseGlobalCloneResults(resultsDir, oldFiles);
    return 0;
}

int OrvNXRenameTools::PrepareGlobalClone(OrvTmpDir* resultsDir)
{
    static const std::string kMethod = "OrvNXRenameTools::PrepareGlobalClone";
    IsTraced();
    OrvQuorel::DebugOutput(kMethod, "Entering");
    if (resultsDir == nullptr)
    {
        OrvQuorel::Abort("Internal error in " + kMethod, 1);
        return 0;
    }
    if (resultsDir->Create() != 0)
        OrvQuorel::Abort("Cannot create temporary directory >" + resultsDir->GetPath() + "<", 1);
    OrvRunTempFolder::AddOwnFolder(resultsDir->GetPath());
    if (IsTraced())
        OrvQuorel::DebugOutput(kMethod, "Successfully created >" + resultsDir->GetName() + "<");
    OrvNXRenameToolsState::Get().clonedSources.clear();
    OrvNXRenameToolsState::Get().clonedTargets.clear();
    OrvNXRenameToolsState::Get().renamedFrom.clear();
    OrvNXRenameToolsState::Get().cloneLogs.clear();
    OrvQuorel::DebugOutput(kMethod, "Exiting");
    return 0;
}

int OrvNXRenameTools::FinalizeGlobalClone(OrvTmpDir*& resultsDir)
{
    static const std::string kMethod = "OrvNXRenameTools::FinalizeGlobalClone";
    IsTraced();
    OrvQuorel::DebugOutput(kMethod, "Entering");
    if (resultsDir == nullptr)
    {
        OrvQuorel::Abort("Internal error in " + kMethod, 1);
        return 0;
    }
    OrvStagedPlacement placement(OrvFolderTools::RemovesDirs());
    std::vector<std::string> oldFiles;
    if (AddGlobalCloneResults(resultsDir, placement, {}, oldFiles) != 0)
        return 1;
    const std::size_t placed = placement.Run("the renamed files");
    OrvQuorel::Print(RenameCopyCountText(placed));
    ReleaseGlobalCloneResults(resultsDir, oldFiles);
    OrvQuorel::DebugOutput(kMethod, "Exiting");
    return 0;
}

int OrvNXRenameTools::AddGlobalCloneResults(OrvTmpDir* resultsDir, OrvStagedPlacement& placement,
                                            const std::set<std::string>& leftOut, std::vector<std::string>& oldFiles)
{
    static const std::string kMethod = "OrvNXRenameTools::FinalizeGlobalClone";
    OrvNXRenameToolsState& state = OrvNXRenameToolsState::Get();
    const std::string workingDir = OrvRunState::GetWorkingDir();

    // A result under a new name must not replace a file of the working
    // directory that this rename leaves alone (the kinematics clones add
    // results after the check of the entry point).
    std::set<std::string> renamedInWork;
    for (const auto& [name, path] : state.clonedSources)
        if (DirectoryOf(path) == OrvSystemTools::GetUniquePath(workingDir, 0))
            renamedInWork.insert(name);
    for (const std::string& file : OrvFolderTools::ScanDir(resultsDir->GetPath(), "*", 1, 1, nullptr))
    {
        if (state.clonedTargets.count(file) == 0 || renamedInWork.count(file) != 0)
            continue;
        if (OrvFileTools::FileExists(WorkFile(file)))
        {
            OrvQuorel::Abort(
                "Cannot copy the renamed file >" + file + "< into >" + workingDir +
                    "<: a file of that name exists there and is not renamed itself; the results stay in >" +
                    resultsDir->GetPath() + "<",
                1);
            return 1;
        }
    }

    // NX's clone writes the part that wraps a JT file under the JT file's
    // name, without its geometry. A JT file keeps its content: one that gets
    // a new name takes the bytes of its old file, one that keeps its name is
    // left as it is. The wrapper part this run saved for a renamed JT follows
    // its JT, as the JT's other files do: the clone's copy of it, which wraps
    // the JT under its new name, takes the new JT's wrapper name, and the old
    // wrapper goes with the old JT; no wrapper is left naming a deleted file
    // or another JT's data.
    std::set<std::string> newWrappers;
    std::vector<std::string> oldWrappers;
    for (const std::string& file : OrvFolderTools::ScanDir(resultsDir->GetPath(), "*", 1, 1, nullptr))
    {
        if (!OrvStringTools::EndsWith(file, ".jt", false))
            continue;
        const std::string result = resultsDir->GetPath() + OrvSystemTools::PathDelimStr() + file;
        const auto from = state.renamedFrom.find(file);
        if (from == state.renamedFrom.end() || !OrvStringTools::EndsWith(from->second, ".jt", false) ||
            !OrvFileTools::FileExists(from->second))
        {
            OrvFileTools::RemoveFile(result);
            continue;
        }
        const std::string oldWrapper = JtWrapperOf(from->second);
        if (ORVNXPart::IsSavedFile(oldWrapper))
        {
            const std::string wrapper = OrvFileTools::GetFileName(JtWrapperOf(file));
            OrvFileTools::OrvCopyFile(result, resultsDir->GetPath() + OrvSystemTools::PathDelimStr() + wrapper, 1);
            state.renamedFrom[wrapper] = oldWrapper;
            newWrappers.insert(WorkFile(wrapper));
            oldWrappers.push_back(OrvSystemTools::GetUniquePath(oldWrapper, 0));
        }
        OrvFileTools::OrvCopyFile(from->second, result, 0);
    }

    // Only the old file that was really renamed is deleted, and only inside
    // the working directory: a source elsewhere keeps its file, and a file
    // of the working directory that merely shares its name is no old file.
    oldFiles.clear();
    for (const auto& [name, path] : state.clonedSources)
    {
        if (state.clonedTargets.count(name) != 0)
            continue;
        const std::string oldFile = WorkFile(name);
        if (OrvSystemTools::GetUniquePath(path, 0) == oldFile)
            oldFiles.push_back(oldFile);
        else
            OrvQuorel::DebugOutput(kMethod, "Keeping >" + path + "<, it does not lie in the working directory");
    }
    for (const std::string& oldWrapper : oldWrappers)
        if (newWrappers.count(oldWrapper) == 0 &&
            DirectoryOf(oldWrapper) == OrvSystemTools::GetUniquePath(workingDir, 0))
            oldFiles.push_back(oldWrapper);
    // The old files go at the end of the run: a later step of the run may
    // still fail and need them. A run cut short before they go leaves them
    // to the next run in the folder, which the record tells. The switches
    // that keep obsolete files keep them there too.
    const bool oldFilesGo = OrvSystemTools::TestSwitchIsSetTo("OmitDeleteObsoleteFiles") == 0 &&
                            OrvSystemTools::TestSwitchIsSetTo("KeepEverything") == 0 &&
                            !OrvOpt::QuorelActivateMetaDataOnly();

    OrvQuorel::Print("Start    to copy ALL (globally-)cloned files to " + workingDir);
    // The clones go in the way a save puts a part in place, all of them
    // complete before the first replaces anything; the results folder is
    // removed right after, so its files are taken over, not copied.
    placement.AddTree(resultsDir->GetPath(), workingDir, state.renamedFrom, state.cloneLogs, true, leftOut);
    if (oldFilesGo)
        for (const std::string& oldFile : oldFiles)
            placement.AddObsolete(oldFile, true);
    return 0;
}

void OrvNXRenameTools::ReleaseGlobalCloneResults(OrvTmpDir*& resultsDir, const std::vector<std::string>& oldFiles)
{
    OrvNXRenameToolsState& state = OrvNXRenameToolsState::Get();
    DropCloneDir(resultsDir);
    resultsDir = nullptr;
    for (const std::string& oldFile : oldFiles)
        state.AddDeleteCandidate(oldFile);
    // A JT file under a new name holds another one's content now: the
    // deletion of the JT files that wrapper parts replace must not take it.
    for (const std::string& name : state.clonedTargets)
        if (OrvStringTools::EndsWith(name, ".jt", false))
            OrvRunState::RemoveDeleteCandidate(WorkFile(name));
    state.clonedSources.clear();
    state.clonedTargets.clear();
    state.renamedFrom.clear();
    state.cloneLogs.clear();
}

// ---------------------------------------------------------------------------
// Single clone

void OrvNXRenameTools::SingleClone(const std::string& rootPath, const NameMap& cloneMap, OrvTmpDir* targetDir,
                                   OrvNXKinematics* kinematics, int ownCloneDir)
{
    static const std::string kMethod = "OrvNXRenameTools::SingleClone";
    IsTraced();
    OrvQuorel::DebugOutput(kMethod, "Entering with root = >" + RootLabel(rootPath) + "<");
    if (IsTraced())
        OrvSTLTools::DumpMap(cloneMap, "[CLONEMAP]", true, "");
    if (cloneMap.empty())
    {
        OrvQuorel::Print(kMethod + " - Empty rename map, nothing to do");
        return;
    }
    for (const auto& [source, target] : cloneMap)
    {
        if (!IsLeafName(target))
        {
            OrvQuorel::Abort("Refusing the new name >" + target + "< of >" + source +
                                 "<: a new name is a file name without directory",
                             1);
            return;
        }
    }
    NameArrays arrays(cloneMap);
    OrvNXRenameToolsState& state = OrvNXRenameToolsState::Get();
    for (const auto& [source, target] : cloneMap)
    {
        state.clonedSources[OrvFileTools::GetFileName(source)] = source;
        state.clonedTargets.insert(OrvFileTools::GetFileName(target));
        state.renamedFrom[OrvFileTools::GetFileName(target)] = source;
    }
    SingleClone(rootPath, arrays.Sources(), arrays.Targets(), targetDir, kinematics, ownCloneDir);
    OrvSystemTools::TrackMemoryUsage("After clone of >" + OrvFileTools::ExtractFileName(rootPath) + "<");
    CheckResultFiles(cloneMap, targetDir, kinematics);
    OrvQuorel::DebugOutput(kMethod, "Exiting");
}

void OrvNXRenameTools::SingleClone(const std::string& rootPath, char** sources, char** targets, OrvTmpDir* targetDir,
                                   OrvNXKinematics* kinematics, int ownCloneDir)
{
    static const std::string kMethod = "OrvNXRenameTools::SingleClone";
    IsTraced();
    OrvQuorel::DebugOutput(kMethod, "Entering with root = >" + RootLabel(rootPath) + "<");
    if (IsTraced())
        OrvSTLTools::DumpMap(sources, targets, "[CLONEMAP-C]", true);
    if (sources == nullptr || targets == nullptr || targetDir == nullptr)
    {
        OrvQuorel::Abort("Internal error in " + kMethod, 1);
        return;
    }
    if (!OrvFileTools::FileExists(rootPath))
    {
        OrvQuorel::Abort("Internal error (II) in " + kMethod + ", file does not exist : >" + rootPath + "<", 1);
        return;
    }
    AsmStructUtils::SetSendToRequired(1);

    OrvTmpDir* ownDir = nullptr;
    AbandonedDirGuard ownGuard(ownDir);
    OrvTmpDir* cloneDir = targetDir;
    if (ownCloneDir)
    {
        ownDir = new OrvTmpDir("tmp_clone_dir_", OrvRunState::GetWorkingDir(), 1);
        cloneDir = ownDir;
        if (PrepareSingleClone(cloneDir) != 0)
            OrvQuorel::Abort("Error preparing the single NX clone process", 1);
    }
    const OrvOptEnum::QuorelRenameMethod method = OrvOpt::QuorelRenameMethod();
    if (method == OrvOptEnum::QuorelRenameMethod::UF_Clone)
        RenameByClone(rootPath, sources, targets, cloneDir->GetPath());
    else if (method == OrvOptEnum::QuorelRenameMethod::NXEdit)
        RenameByNXEdit(rootPath, sources, targets, cloneDir->GetPath(), kinematics);
    else
    {
        DropCloneDir(ownDir);
        ownDir = nullptr;
        OrvQuorel::Abort(RenameInternalError(kMethod, __LINE__,
                                             "Path is NYI, RenameMethod=" + OrvOpt::Text(OrvOptId::QuorelRenameMethod)),
                         1);
        return;
    }
    if (IsTraced())
    {
        OrvQuorel::DebugOutput(kMethod, "Loaded parts after rename():");
        ORVNXUtils::ListLoadedParts(static_cast<ORV_NXPART_TYPE>(127));
        OrvQuorel::DebugOutput(kMethod, "Target dir after rename():");
        OrvFolderTools::DumpDir(cloneDir->GetPath(), "*", 0, 1, 0, 0, 0);
    }
    if (ownDir != nullptr)
    {
        // The finalisation takes the directory object over.
        OrvTmpDir* finalized = ownDir;
        const int result = FinalizeSingleClone(finalized, targetDir, kinematics);
        ownDir = nullptr;
        if (result != 0)
            OrvQuorel::Abort("Error finalizing the single NX clone process", 1);
    }
    OrvQuorel::DebugOutput(kMethod, "Exiting");
}

int OrvNXRenameTools::PrepareSingleClone(OrvTmpDir* cloneDir)
{
    static const std::string kMethod = "OrvNXRenameTools::PrepareSingleClone";
    IsTraced();
    OrvQuorel::DebugOutput(kMethod, "Entering");
    if (cloneDir == nullptr)
    {
        OrvQuorel::Abort("Internal error in " + kMethod, 1);
        return 0;
    }
    if (cloneDir->Create() != 0)
        OrvQuorel::Abort("Cannot create temporary directory >" + cloneDir->GetPath() + "<", 1);
    OrvRunTempFolder::AddOwnFolder(cloneDir->GetPath());
    if (IsTraced())
        OrvQuorel::DebugOutput(kMethod, "Successfully created >" + cloneDir->GetName() + "<");
    OrvQuorel::DebugOutput(kMethod, "Exiting");
    return 0;
}

int OrvNXRenameTools::FinalizeSingleClone(OrvTmpDir* cloneDir, OrvTmpDir* targetDir, OrvNXKinematics* kinematics)
{
    static const std::string kMethod = "OrvNXRenameTools::FinalizeSingleClone";
    IsTraced();
    OrvQuorel::DebugOutput(kMethod, "Entering");
    if (cloneDir == nullptr || targetDir == nullptr)
    {
        OrvQuorel::Abort("Internal error in " + kMethod, 1);
        return 0;
    }
    const std::string cloneLog = AppendCloneLog(cloneDir);
    if (!cloneLog.empty())
    {
        OrvNXRenameToolsState::Get().AddDeleteCandidate(WorkFile(cloneLog));
        OrvNXRenameToolsState::Get().cloneLogs.insert(cloneLog);
    }
    if (kinematics != nullptr)
        ManuallyCopyToKinSubdir(cloneDir, kinematics, cloneLog);
    OrvQuorel::Print("Start    to copy ALL (single-)cloned files to " + targetDir->GetPath());
    const std::list<std::string> copied =
        OrvFolderTools::CopyDirRec(cloneDir->GetPath(), targetDir->GetPath(), "", 0, "*", 0, 0);
    OrvQuorel::Print(RenameCopyCountText(copied.size()));
    DropCloneDir(cloneDir);
    OrvQuorel::DebugOutput(kMethod, "Exiting");
    return 0;
}

void OrvNXRenameTools::RenameByClone(const std::string& rootPath, char** sources, char** targets,
                                     const std::string& directory)
{
    static const std::string kMethod = "OrvNXRenameTools::RenameByClone";
    ORVNXAssemblyClone clone;
    clone.SetupRootC(rootPath.c_str());
    clone.SetupTargetDirC(directory.c_str());
    clone.SetupMap(sources, targets);
    if (IsTraced())
    {
        OrvQuorel::DebugOutput(kMethod, "Loaded parts before clone.run():");
        ORVNXUtils::ListLoadedParts(static_cast<ORV_NXPART_TYPE>(127));
        OrvQuorel::DebugOutput(kMethod, "Le clown:");
        clone.Dump(0);
    }
    clone.Run(false);
    if (IsTraced())
    {
        OrvQuorel::DebugOutput(kMethod, "Le clown:");
        clone.Dump(0);
    }
}
