#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/log/OrvSevereWarning.h"
#include "base/strings/OrvHooks.h"

class AsmLink;
class AsmNode;
class AsmStruct;
class ORVNXPart;

// The driver object: the one process-wide object that holds the state of a
// run. Every operation works on the one global instance, so callers write
// OrvQuorel::Print(...) without holding the object.
//
// This header carries both halves of the class. The reporting half (typed
// lines, abort, run status, return code, severe warnings, error files) is
// defined in base/log/; the driver half (option evaluation, run modes,
// directories, deletion, QLN processing) declares its members in the
// section marked for it below, each defined in the lowest layer that has
// what it needs: those that read the assembly structure in asm/, those of
// the run's flow in main/.
class OrvQuorel
{
public:
    virtual ~OrvQuorel();
    OrvQuorel(const OrvQuorel&) = delete;
    OrvQuorel& operator=(const OrvQuorel&) = delete;

    // ---- Reporting half: typed lines --------------------------------------
    static void ConsoleOutput(const std::string& text, const std::string& detail = "", int type = ORV_OUT_INFO,
                              int target = 1, int frame = 0, int force = 0, int stamp = 0);
    static void Output(const std::string& text, const std::string& detail = "", int type = ORV_OUT_INFO, int target = 1,
                       int frame = 0, int force = 0, int stamp = 0);
    static void Print(const std::string& text, const std::string& detail = "", int type = ORV_OUT_INFO, int target = 1,
                      int frame = 0, int force = 0, int stamp = 0);
    static void PrintSevereWarning(const std::string& text, const std::string& detail = "", int type = 0,
                                   int target = 1, int frame = 0, int force = 0, int stamp = 0);
    static void PrintMinorWarning(const std::string& text, const std::string& detail = "", int type = 0, int target = 1,
                                  int frame = 0, int force = 0, int stamp = 0);
    static void PrintError(const std::string& text, const std::string& detail = "", int type = 0, int target = 1,
                           int frame = 0, int force = 0, int stamp = 0);
    static void PrintInfoForced(const std::string& text, const std::string& detail = "");
    static void DebugOutput(const std::string& context, const std::string& text, const std::string& detail = "",
                            int type = 0, int target = 1, int frame = 0, int force = 0, int stamp = 0);
    // Whether a debug line of that target reaches any log. A caller whose text
    // is costly builds it only then; DebugOutput counts the line either way.
    static bool DebugLineIsWritten(int target = 1, int force = 0);

    static void PrintSeparatorForced();
    static void PrintSeparator();
    static void PrintDebugSeparator();
    static void PrintWarningSeparator();
    static void PrintSevereWarningSeparator();

    static void IncreaseIndent();
    static void DecreaseIndent();
    static void ResetOutputSettings();
    // Time of day between vertical bars in front of every line of every log.
    static void SetAddTimeStamps(bool on);
    // Number of the line being written, shared with the wrapper library.
    static int GetCurrentLineNumber();

    // ---- Reporting half: severe warnings and errors ------------------------
    static void AddSevereWarning(const std::string& text, const std::string& detail);
    static bool IsSevereWarningKnown(const std::string& text, const std::string& detail);
    static void AddSevereWarningRecord(const OrvSevereWarning& record);
    static const std::map<std::string, OrvSevereWarning>& GetSevereWarnings();
    static const std::vector<std::string>& GetErrorList();

    static void Abort(const std::string& reason, int flag = 1);
    static void AbortWithCode(int code, const std::string& reason, int flag = 1);
    // Registers the detailed code unless one is registered already.
    static void SetErrorCodeIfUnset(int code);
    static void WriteErrorFile(const std::string& path, const std::string& content);
    static void PrintErrorSummary(const std::string& path);
    // Where the error file of this run goes (option QuorelErrorFile).
    static std::string GetErrorFilePath();
    static int GetErrorCode();

    // ---- Reporting half: run status and return code ------------------------
    static void SetStatus(int type);
    static int GetStatus();
    static int GetReturnCode();

    // ---- Reporting half: sub-process error records, final message ----------
    static void WriteErrorInfoToFile(const OrvSevereWarning& record);
    static void GetErrorInfoFromFile();
    static int ParseErrorInfoLine(const std::string& line, OrvSevereWarning& record);
    static void PrintFinalMessage();
    static void PrintSevereWarningSummary();
    static void ProcessAfterLineDump(int lineNumber);

    // ---- Driver state read by the reporting side ---------------------------
    // Set by the driver's option evaluation; plain state until then.
    static std::string GetWorkingDir(int trailingDelimiter = 0);
    static void SetWorkingDir(const std::string& dir);
    static int GetCustMode();
    // A set mode replaced by a different one is a severe warning.
    static void SetCustMode(int mode);
    static std::string GetCustModeName(int mode);
    static std::string GetCurrentCustModeName();
    static bool IsForwardActive();
    static bool IsReverseActive();
    static void SetDirections(bool forward, bool reverse);
    static int64_t GetMaxMemoryUsage();
    static void SetMaxMemoryUsage(int64_t value);
    // The highest memory usage the sub-processes reported; -1 while none did.
    static int64_t GetCumulatedMemoryUsage();

    static int GetQLNVersion();

    // ---- Driver half (defined in main/) ------------------------------------
    // The forward direction; its first query evaluates the options.
    static int IsActive();
    // Once per process: direction, cheat sheet, directories, customer mode
    // and run-specific defaults, NX session, callbacks of the wrapper.
    static void EvaluateOptions();
    static void ReadCheatSheet();
    static void SetProgramPath(const std::string& word);
    static std::string GetProgramPath();
    static std::string GetProgramDir();
    // From the option InFile.
    static void SetWorkingDir();
    // From the option QuorelWorkingBaseDir, else the working directory.
    static void SetWorkingBaseDir();
    static std::string GetWorkingBaseDir();
    static bool IsInWorkingDir(const std::string& path);
    static bool IsInWorkingBaseDir(const std::string& path);
    static bool IsInWorkingSubDir(const std::string& path);
    static bool IsInWorkingDirOrSubDir(const std::string& path);
    static int GetQLNOutEncoding();
    // The option that a key of a QLN file's option note stands for; empty
    // for a key outside the map, since input files must not name options
    // freely.
    static std::string GetMappedOptName(const std::string& key);
    static std::string AssembleInstanceName(int isProduct, AsmNode* node, AsmLink* link, const std::string& prefix,
                                            int variant);
    // Part numbers of a node, and of every master-structure node with the
    // external name: sorted, without repeats.
    static std::vector<std::string> GetSNRList(AsmNode* node);
    static std::vector<std::string> GetSNRListOfFile(const std::string& fileName);
    // Files to delete at the end of the run, with their marker; a path
    // without a file name is refused.
    static void AddDeleteCandidate(const std::string& path, const std::string& marker);
    static std::map<std::string, std::string> GetDeleteCandidates();
    static void RemoveDeleteCandidate(const std::string& path);
    // File names whose send-to must go through a temporary name.
    static void AddConflictCandidate(const std::string& name);
    static std::set<std::string> GetConflictCandidates();
    // Files must really be renamed in this run (send-to with renames).
    static void SetSendToRequired(int required);
    static int IsSendToRequired();
    // Of two nodes with one external name, the one parked as a product goes.
    static void ResolveIdenticalFiles(AsmStruct& structure);
    // Relation count from an NX instance name (customer mode 1 only).
    static void SetRelCountFromInstanceName(AsmLink* link);
    // The digits after one "_" or after blanks at the end of the text, else "-1".
    static std::string ParseRelCountSuffix(const std::string& text);

    // ---- Main run: pre-processing, QLN writing, deletion -------------------
    // Decides the QLN mode before the input is read.
    static void PreProcess();
    static void ProcessWriteQLNFile(int copy);
    static void PatchQLNFile();
    static void PostProcessReverse();
    // After the exporter's own post-processing: the product info hooks on the
    // root node of the master structure.
    static void PostProcess();
    static void SetCPDeletion();
    // Deletes the registered files (then directories) that lie in the
    // working directory or a temporary directory of this run; returns how
    // many were really removed.
    static int DeleteOldFiles();
    static void DeleteArtificialRootFile();
    // A temporary directory this run made: its registered content may go.
    static void AddRunTempDir(const std::string& directory);
    static void AddNewlyCreatedFileToBeDeletedWhenSuppChildrenAreThere(const std::string& path);
    static int IsNewlyCreatedFileToBeDeleted(const std::string& path);
    static void AddPersistifiedFile(const std::string& path);
    static void RemovePersistifiedFile(const std::string& path);
    static int IsPersistifiedFile(const std::string& path);
    static std::map<std::string, std::string> GetPersistifiedFiles();

    // ---- Run-state accessors -----------------------------------------------
    static void SetRootPart(ORVNXPart* part);
    static ORVNXPart* GetRootPart();
    static void SetQLNProcessType(int type);
    static int GetQLNProcessType();
    static void SetQLNVersion(const std::string& text);
    static void SetQLNOutEncoding(int encoding);
    static void SetQlnExportForSubProc(int flag);
    static int GetQlnExportForSubProc();
    static int IsSendToPerformed();
    static std::string GetUUIDPrefix(bool good);
    static void AddIdMapping(const std::string& supplierNumber, const std::string& partNumber);
    static std::string GetIdMapKey(const std::string& partNumber);
    static int64_t GetMaxSubProcMemoryUsage();
    static void SetMaxSubProcMemoryUsage(int64_t value);
    // Hands the structure passes the services of the driver, master data
    // and sub-assembly processing, and the QLN file the option map and the
    // output encoding; the driver calls it at its start.
    static void InstallStructureServices();

    // ---- Hooks ------------------------------------------------------------
    // Points the printer, abort and run-state entries of OrvHooks at this
    // class, so that the lower layers report through the driver.
    static void InstallHooks();

    // ---- Tests ------------------------------------------------------------
    // Back to the state after construction, with every cache and list of
    // the line writer emptied.
    static void Reset();

private:
    OrvQuorel();
    static OrvQuorel& Instance();

    // Members in the order of the driver's data model.
    bool mTrace = false;
    bool mOptionsEvaluated = false;
    bool mForwardActive = true;
    bool mReverseActive = false;
    int mCustMode = 0;
    std::string mProgramPath;
    std::string mProgramDir;
    std::string mWorkingDir;
    std::string mWorkingBaseDir;
    int mQLNVersion = 480;
    int mStatus = 3;
    int mErrorCode = 0;
    int mSendToRequired = 0;
    int mSendToPerformed = 0;
    int mQLNProcessType = 0;
    int mCPDeletion = 0;
    std::map<std::string, std::string> mDeleteCandidates;
    std::set<std::string> mConflictCandidates;
    std::map<std::string, std::string> mPersistifiedFiles;
    int mQlnExportForSubProc = 0;
    ORVNXPart* mRootPart = nullptr;
    std::map<std::string, std::string> mIdMap;
    std::map<std::string, std::string> mIdMapReverse;
    int mQLNOutEncoding = 0;
    std::map<std::string, OrvSevereWarning> mSevereWarnings;
    int mNumSevereWarnings = 0;
    // Text and detail of every record, so that the duplicate test does not
    // walk the whole list for each new warning.
    std::set<std::pair<std::string, std::string>> mSevereWarningKeys;
    int64_t mMaxMemoryUsage = -1;
    int64_t mMaxSubProcMemoryUsage = -1;
    std::set<std::string> mRunTempDirs;
};
