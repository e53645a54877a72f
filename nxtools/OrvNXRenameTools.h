#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/system/OrvZipTools.h"

class AsmStruct;
class OrvNXKinematics;
class OrvStagedPlacement;
class OrvTmpDir;

// Gives NX part files new names after the NX export has saved them: through
// NX's assembly clone or by copying the files and letting the part file
// reference editor rewrite the references, with the kinematics, design tables
// and archives that belong to the renamed parts. The new files are gathered
// in temporary directories of the working directory and only then copied
// into it; the old files are deleted at the end of the run.
class OrvNXRenameTools
{
public:
    using NameMap = std::map<std::string, std::string>;

    // ---- Renaming by clone ---------------------------------------------------
    // Renames the whole structure in one go (one root node only).
    static void GlobalClone(AsmStruct& structure);
    static int PrepareGlobalClone(OrvTmpDir* resultsDir);
    // Copies the gathered results into the working directory, registers the
    // old files for deletion and deletes the results directory object.
    static int FinalizeGlobalClone(OrvTmpDir*& resultsDir);
    // The same for the whole of a global rename: the results, the archives
    // of the renamed kinematics, the renamed design tables (their map comes
    // back in dtMap) and the renamed JT files go in together.
    static int PlaceGlobalCloneResults(AsmStruct& structure, OrvTmpDir*& resultsDir, NameMap& dtMap);
    // Checks the gathered results and adds them to the placement, the
    // folders of leftOut not entered, with the old files that go at the end
    // of the run (which come back in oldFiles); 1 when they cannot go in.
    static int AddGlobalCloneResults(OrvTmpDir* resultsDir, OrvStagedPlacement& placement,
                                     const std::set<std::string>& leftOut, std::vector<std::string>& oldFiles);
    // Once they are in: the results folder goes, the old files are registered.
    static void ReleaseGlobalCloneResults(OrvTmpDir*& resultsDir, const std::vector<std::string>& oldFiles);
    // Renames the root part with everything it references; the map goes from
    // old full path to new file name.
    static void SingleClone(const std::string& rootPath, const NameMap& cloneMap, OrvTmpDir* targetDir,
                            OrvNXKinematics* kinematics, int ownCloneDir);
    static void SingleClone(const std::string& rootPath, char** sources, char** targets, OrvTmpDir* targetDir,
                            OrvNXKinematics* kinematics, int ownCloneDir);
    static int PrepareSingleClone(OrvTmpDir* cloneDir);
    // Copies the clone directory's files into the target directory and deletes
    // the clone directory object.
    static int FinalizeSingleClone(OrvTmpDir* cloneDir, OrvTmpDir* targetDir, OrvNXKinematics* kinematics);
    static void RenameByClone(const std::string& rootPath, char** sources, char** targets,
                              const std::string& directory);

    // ---- Renaming by reference editing ----------------------------------------
    static void RenameByNXEdit(const std::string& rootPath, char** sources, char** targets,
                               const std::string& targetDir, OrvNXKinematics* kinematics);

    // ---- Kinematics --------------------------------------------------------------
    static void PrepareKins(AsmStruct& structure);
    static void GlobalKinClone(AsmStruct& structure, const NameMap& cloneMap, NameMap& kinMap, OrvTmpDir* resultsDir);
    static void SingleKinClone(OrvNXKinematics* kinematics, const NameMap& cloneMap, NameMap& kinMap,
                               OrvTmpDir* resultsDir);
    static void RemoveKinRemnants(AsmStruct& structure);
    // Nothing is removed: a folder in the renamed kinematics' place ends the run.
    static void RemoveKinRemnant(OrvNXKinematics* kinematics);
    // Before the first save: ends the run when a rename of the structure's
    // kinematics or archives would replace or empty what the run leaves
    // alone, or swaps or chains their names (each refusal named).
    static void RefuseKinRenamesThatLoseFiles(AsmStruct& structure);
    // Adds to the renames' placement what the kinematics of the structure
    // bring: the archive of every renamed unpacked kinematics, checked and
    // packed from the gathered results (its folder there goes into the
    // archive, named in packedDirs, not into the working directory), and the
    // archives that only follow a new name.
    static void AddKinsToRenames(AsmStruct& structure, OrvTmpDir* resultsDir, OrvStagedPlacement& placement,
                                 std::vector<std::unique_ptr<OrvZipTools::PackedArchive>>& archives,
                                 std::set<std::string>& packedDirs);
    static void FinalizeKins(AsmStruct& structure);
    static void CheckResultKinematics(OrvNXKinematics* source);
    // Against a given result kinematics (one in the gathered results).
    static void CheckResultKinematics(OrvNXKinematics* source, OrvNXKinematics& result);
    static void FinalizeKinsTrsfcn(AsmStruct& structure);
    static int ManuallyCopyToKinSubdir(OrvTmpDir* cloneDir, OrvNXKinematics* kinematics,
                                       const std::string& cloneLogName);

    // ---- Design tables, archives, casing --------------------------------------
    // Old to new full path of every design table that was copied to its new name.
    static NameMap RenameDTs(AsmStruct& structure);
    // The same copies, added to a placement of the run's renames.
    static NameMap AddRenamedDTs(AsmStruct& structure, OrvStagedPlacement& placement);
    static void AdjustCasing();
    static void RenameKinZips(AsmStruct& structure);
    static void RenameZippies(AsmStruct& structure);

    // ---- Clone log and result check ---------------------------------------------
    // The name of NX's clone log in the directory, or empty.
    static std::string AppendCloneLog(OrvTmpDir* cloneDir);
    static void CheckResultFiles(const NameMap& cloneMap, OrvTmpDir* targetDir, OrvNXKinematics* kinematics);

    // ---- Helpers shared by the sources of the class --------------------------------
    // Whether the class traces; decided once, on the first call.
    static bool IsTraced();
    // "<subdir>/" and the file name for a path in a sub-process or temporary
    // directory, else the path.
    static std::string RootLabel(const std::string& path);
    // A new name taken from input must be a plain file name: no directory, no "..".
    static bool IsLeafName(const std::string& name);
};
