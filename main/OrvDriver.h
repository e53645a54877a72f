#pragma once

#include <map>
#include <set>
#include <string>

class AsmStruct;

// The driver: evaluates the options into the run's state once per process,
// knows the program's and the working base folder, and runs the main run's
// steps (pre-processing, QLN writing and patching, the final deletion, the
// reverse post-processing). Reporting is OrvQuorel's (base/log), the state
// the lower layers read is OrvRunState's (run/).
class OrvDriver
{
public:
    // ---- Options and folders -----------------------------------------------
    // Once per process: direction, cheat sheet, directories, customer mode
    // and run-specific defaults, NX session, callbacks of the wrapper.
    static void EvaluateOptions();
    static void ReadCheatSheet();
    static void SetProgramPath(const std::string& word);
    static std::string GetProgramPath();
    static std::string GetProgramDir();
    // The run's working folder from the option InFile.
    static void SetWorkingDir();
    // From the option QuorelWorkingBaseDir, else the working directory; kept
    // in OrvRunInputs.
    static void SetWorkingBaseDir();
    // The option that a key of a QLN file's option note stands for; empty
    // for a key outside the map, since input files must not name options
    // freely.
    static std::string GetMappedOptName(const std::string& key);

    // ---- Main run: pre-processing, QLN writing, deletion -------------------
    // Decides the QLN mode before the input is read.
    static void PreProcess();
    static void ProcessWriteQLNFile(int copy);
    static void PatchQLNFile();
    static void PostProcessReverse();
    // After the exporter's own post-processing: the product info hooks on the
    // root node of the master structure.
    static void PostProcess();
    // The final deletion also takes the products this run created (an
    // export collection of single files asks for it).
    static void SetCPDeletion();
    static bool CPDeletionIsActive();
    // Deletes the registered files (then directories) that lie in the
    // working directory or a temporary directory of this run; returns how
    // many were really removed.
    static int DeleteOldFiles();
    static void DeleteArtificialRootFile();
    // A temporary directory this run made: its registered content may go.
    static void AddRunTempDir(const std::string& directory);
    static void AddNewlyCreatedFileToBeDeletedWhenSuppChildrenAreThere(const std::string& path);
    static int IsNewlyCreatedFileToBeDeleted(const std::string& path);

    // ---- Run-state accessors -----------------------------------------------
    static void SetQlnExportForSubProc(int flag);
    static int GetQlnExportForSubProc();
    static int IsSendToPerformed();
    static std::string GetUUIDPrefix(bool good);
    static void AddIdMapping(const std::string& supplierNumber, const std::string& partNumber);
    static std::string GetIdMapKey(const std::string& partNumber);
    // Hands the structure passes the services of the driver, master data
    // and sub-assembly processing, and the QLN file the option map and the
    // output encoding; the driver calls it at its start.
    static void InstallStructureServices();

private:
    friend class OrvMainTestState;
    OrvDriver() = default;
    static OrvDriver& Instance();

    bool mOptionsEvaluated = false;
    std::string mProgramPath;
    std::string mProgramDir;
    int mSendToPerformed = 0;
    int mCPDeletion = 0;
    int mQlnExportForSubProc = 0;
    std::map<std::string, std::string> mIdMap;
    std::map<std::string, std::string> mIdMapReverse;
    std::set<std::string> mRunTempDirs;
};
