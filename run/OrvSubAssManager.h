#pragma once

#include <fstream>
#include <memory>
#include <string>

class AsmNode;
class OrvBatchJob;

// How the running process splits its own job into pieces, each run by a
// sub-process of the program.
enum OrvSubAssMode
{
    SUBASS_MODE_NONE = 0,
    SUBASS_MODE_PER_ROOT = 1,
    SUBASS_MODE_PER_CLASSIFIED_ROOTS = 2,
    SUBASS_MODE_NO_PART_META = 3,
    SUBASS_MODE_ONLY_PART_META = 4,
    SUBASS_MODE_PART_META_HALVES = 5,
    SUBASS_MODE_MML_ANALYSIS = 6,
    SUBASS_MODE_MML_ANALYSIS_AFC = 7,
    SUBASS_MODE_DRW_ASSOC_PER_ROOT = 8,
    SUBASS_MODE_DRW_FILE_RENAME = 9,
    SUBASS_MODE_TRANSIENTIFICATION = 10,
    SUBASS_MODE_UUID_REPAIR = 11,
    SUBASS_MODE_PRODUCT_CREATION = 12,
    SUBASS_MODE_WORK_LOCALLY = 13
};

// What the running process itself is: the main process or a sub-process
// started for one kind of piece (value of the option QuorelSubProcMode).
enum OrvSubProcMode
{
    SUBPROC_MODE_MAIN = 1,
    SUBPROC_MODE_ONLY_PART_MD = 2,
    SUBPROC_MODE_ONLY_PART_MD_ODD = 3,
    SUBPROC_MODE_ONLY_PART_MD_EVEN = 4,
    SUBPROC_MODE_ASM_MD = 5,
    SUBPROC_MODE_FN = 6,
    SUBPROC_MODE_TRSFCN = 7,
    SUBPROC_MODE_RFC = 8,
    SUBPROC_MODE_MML_A = 9,
    SUBPROC_MODE_MML_A_AFC = 10,
    SUBPROC_MODE_DRW_A = 11,
    SUBPROC_MODE_DRW_FN = 12,
    SUBPROC_MODE_UUID = 13,
    SUBPROC_MODE_PRD_CRTN = 14,
    SUBPROC_MODE_W_LOC = 15
};

// Sub-assembly processing: the modes of the running process and, around
// them, the splitting of a job into sub-processes of the program. All
// functions are static; the state is one set per process.
class OrvSubAssManager
{
public:
    // Resets the sub-assembly mode and the flags of externally given
    // options; no object of the class is ever needed.
    OrvSubAssManager();
    ~OrvSubAssManager();

    // ---- Modes ---------------------------------------------------------------
    // Only the special modes 6 to 13 may be set from outside; any other value
    // aborts the run (stored all the same should the abort return).
    static void SetSubAssMode(int mode);
    static int GetSubAssMode();
    static void SetNumSubProcs(int count);

    // The value of QuorelSubProcMode; 1 (main process) when it was not given.
    // Not checked: an odd value only fails when it is described.
    static int GetSubProcMode();

    // A product file for the node at its new external full path, copied from
    // the product template (QuorelCPTemplate) when the file is missing and
    // the path lies in the working directory; marks the node as a new file
    // and returns the path.
    static std::string RetrieveDummyProduct(AsmNode* node);
    // A component becomes a physical product file named after its part
    // number; its component children take the new names.
    static int MakePhysical(AsmNode* node);

    // ---- Splitting a job ------------------------------------------------------
    // 1 when the run is to be split into sub-processes. "No" and "Never"
    // disallow it; the piecewise processing itself is not part of this
    // program, so any other handling is reported and the run proceeds in one
    // process (0).
    static int SubAssHandlingIsNeeded();
    // Runs the pieces of the current sub-assembly mode. Without piecewise
    // processing the calling process keeps the work: the flag becomes 1 and
    // the result is 0.
    static int Process(int* proceedMainProc, int resetCounters);

    // 1 when the current sub-process mode requires the kind of work:
    // 0 opening the assembly, 1 structure work, 2 dependent-part checks,
    // 3 saving, 4 unused.
    static int CurrentModeRequires(int kind);

    // Long and short text of a sub-process mode; an unknown mode aborts.
    static void GetModeDescs(int mode, std::string& longDesc, std::string& shortDesc);
    static std::string GetModeLongDesc(int mode);
    static std::string GetModeShortDesc(int mode);

    // Name of a node's sub-assembly classification.
    static std::string ClassificationAsStr(int classification);

    // Whether QuorelMDProcessing and QuorelMetaDataProcessing were given
    // when the decision ran: a part-only child then keeps their values.
    static void SetMDOptionsGivenExternally(int mdProcessing, int metaDataProcessing);
    static int GetMDProcessingGivenExternally();
    static int GetMetaDataProcessingGivenExternally();

    // A folder of this run that only its owner can read and write, for the
    // info file, the option files and logs of its children: where others
    // can write, they could forge a child's success line or its records.
    // Made at the first call; empty when it cannot be made.
    static std::string GetRunFolder();
    // Removes the run's folder with what is in it, unless the keep settings hold.
    static void RemoveRunFolder();

    // The sub-process info file: QuorelLogSubProcInfoFile, given a path in the
    // run's folder when it has none; a path ending in "txt" ends the run with 211. A file left
    // there by an earlier run is removed.
    static void SetupSubProcInfoFile();

    // In a sub-process: the info file opened for appending the records of
    // `name` (for messages), its path in `path`; null in the main process or
    // when it cannot be opened. The caller closes the stream.
    static std::unique_ptr<std::ofstream> OpenSubProcInfoFile(const std::string& name, std::string& path);

    // ---- One child -------------------------------------------------------------
    // The child's option set for a piece in the sub-process mode: the parent's
    // set options (less those the mode must not inherit), its input, log and
    // option file, its level, id, console prefix, and what the mode forces.
    static void SetSubProcOptions(OrvBatchJob& job, int mode, const std::string& label, const std::string& workDir,
                                  const std::string& basePath, const std::string& logFile,
                                  const std::string& optionFile, const std::string& subProcId, int mainProcCounter);
    // Runs the child, copies its log into the parent's log behind the short
    // text, takes its error records over and judges it: a child that was not
    // started, was killed, died, ended with a rejected code or without its
    // success line ends the run with 212.
    static void RunChild(OrvBatchJob& job, const std::string& shortText, const std::string& rootName);
    // 1 when the child's log closes with its success line. Carries its severe
    // warnings, its NX system log, its error records and its memory figure
    // over into this process.
    static int CheckSuccess(OrvBatchJob& job);

    // The class's trace switch, kept on once found.
    static bool IsTracing();

    // Back to the state at process start (tests).
    static void Reset();
};
