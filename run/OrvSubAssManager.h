#pragma once

#include <cstdint>
#include <fstream>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "options/OrvOpt.h"

class AsmLink;
class AsmNode;
class AsmStruct;
class OrvBatchJob;
class OrvDeferredRelease;
class OrvStagedPlacement;
class OrvSpecExport;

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
    // A structure piece, the roof or the rename pass: the process works on
    // copies in a work folder of its parent, and none of its saves is a
    // change of the user's files until the parent puts the results in place.
    static bool WorksOnCopies();

    // A product file for the node at its file path (after its postfix),
    // copied from the product template (QuorelCPTemplate) when nothing is
    // there; marks the node as a new file and returns the path.
    static std::string RetrieveDummyProduct(AsmNode* node);
    // The product template -QuorelCPTemplate names. A value beginning with
    // "." is taken from the program's folder, but never from below the
    // temporary folder, where others may write: then the result is empty and
    // refusal says why. An empty value stays empty (a missing template).
    static std::string GetProductTemplate(std::string& refusal);
    // A component becomes a physical product file named after its part
    // number, which must make a plain file name; its component children take
    // the new names. Always 0.
    static int MakePhysical(AsmNode* node);

    // ---- Splitting a job ------------------------------------------------------
    // 1 when the run is to be split into sub-processes; sets the sub-assembly
    // mode, the planned number of pieces and the info file for the driver.
    // Asked once per process: it scales the critical sizes.
    static int SubAssHandlingIsNeeded();
    // 1 when an original root node of the master structure is a component
    // (with children, when asked); one warning per such root.
    static int HasComponentRootNode(int needChildren);
    // Runs the pieces of the current sub-assembly mode one after the other;
    // `proceedMainProc` tells the caller whether its own processing goes on.
    static int Process(int* proceedMainProc, int resetCounters);
    // One ASM-MD piece per node, while the previous one returned 0.
    static int ProcessSubAssyList(const std::vector<AsmNode*>& nodes, const std::string& resultDir);
    // The roof piece (RFC) above the classified sub-assemblies.
    static int ProcessRoof(const std::string& resultDir);
    // The send-to pass (FN) over the complete assembly.
    static int ProcessFullAssy();
    // One piece as a child process of the program: its input, data, options,
    // run, log, verdict, results and clean-up. Every failure ends the run.
    static int ProcessSubAssy(AsmNode* node, int mode, const std::string& resultDir);
    // "<directory>/<prefix>_<short text>_l<level+1>_c<run counter>_p<suffix>".
    static std::string GetSubProcPath(int mode, const std::string& directory, const std::string& prefix,
                                      const std::string& suffix);
    // Pieces started since the driver last reset the counters, in all and
    // while this process is the main process.
    static int GetRunCounter();
    static int GetMainProcCounter();
    static int GetNumSubProcs();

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

    // ---- Internal assembly files and the vertical dump -----------------------
    // Writes the structure below the node as a QLN file through the QLN
    // exporter, for the sub-process of the mode; writeMode 1 is the classic
    // file, 2 the internal structure file "quorel_internal_asm." + name beside
    // the path. Anything else, or a file that is not there afterwards, ends the run.
    static int WriteAsmFile(AsmNode* node, const std::string& path, int subProcMode, int writeMode);
    // The structure below the node as an indented tree in the log, one line
    // per node with its two sizes and classification.
    static void VerticalAsmDump(AsmNode* node, int level, int stopAtClassifieds);
    // The input file of a piece at the target path: a copy of InFile when
    // the piece is the whole job, else the piece written as an internal
    // structure file, which carries the structure. The file the child is to
    // read goes to childInput when one is given.
    static int CreateQLNForSubassembly(int subProcMode, AsmNode* node, const std::string& target,
                                       std::string* childInput = nullptr);

    // ---- Data of a piece ------------------------------------------------------
    // Copies the files of the node and of the nodes below it from one flat
    // folder into another, as the mode asks; every node is visited once per
    // top-level call. Names that are no plain file names are refused.
    static int CopyData(int mode, bool topLevel, bool copyOtherDtFiles, AsmNode* node, const std::string& sourceDir,
                        const std::string& targetDir, bool useOldNames, int classifiedDepth,
                        bool skipClassifiedChildren);
    static int CopyDataInternal(int mode, AsmNode* node, const std::string& sourcePath, const std::string& targetPath,
                                bool useOldNames);
    static int CopyAnalysisFiles(int mode, const std::string& sourceDir, const std::string& targetDir);
    // Set while the files are copied out of a folder that is removed right
    // after: they are handed over (renamed) instead of written again.
    static void SetCopySourceDropped(bool dropped);
    // Set while the copies are to be held (null: none): a piece's copies,
    // replaced by its child, give their space back together afterwards.
    static void SetCopyHolder(OrvDeferredRelease* holder);
    // Set while the files go to the user's folder (null: none): they are
    // gathered to go in together, the way a save puts a part in place,
    // instead of copied one by one.
    static void SetCopyPlacement(OrvStagedPlacement* placement);
    static int CopyAllFilesOfKind(int mode, const std::string& extension, const std::string& purpose,
                                  const std::string& sourceDir, const std::string& targetDir);

    // ---- Classified root nodes ---------------------------------------------------
    // Finds the roots of the pieces in the master structure and marks the
    // roof; 0 on success, 1 when an error was reported.
    static int InitClassifiedRootNodes();
    // The walk below one node: -1 a node was newly classified, 0 nothing new, 1 error.
    static int InitClassifiedRootNodes(AsmNode* node, AsmLink* link, const std::string& path);
    // The classification the node would get (asmnode_classification); the node is not changed.
    static int IsClassifiedRootNode(AsmNode* node, AsmLink* link);
    static int VisitMaxUnclassifiedChild(AsmNode* node, const std::string& path);
    static void MarkRoofNodes(AsmNode* node);
    static bool HasClassifiedRootNodes();
    static int GetNumClassifiedRootNodes();
    // In order of classification.
    static std::vector<AsmNode*>& GetClassifiedRootNodes();
    static void DumpClassifiedRootNodes();
    // Size in bytes of the node's sub-assembly as the classification sees it:
    // the NX documents below it, each once, not below classified nodes.
    static int64_t GetSubAssSize(AsmNode* node);
    // A size threshold option as a 64-bit number; text that is no number
    // counts as 0 with a warning.
    static int64_t GetSizeThreshold(OrvOptId id);

    // ---- Roof assembly ------------------------------------------------------------
    // The artificial father product above several roots (1), or nothing for
    // one root (0). The user's files stay where they are: the roots are
    // loaded without their components while the father is made.
    static int CreateArtificialRoof(const std::string& fatherName, int drawingsToTop, int useCurrentNames);
    static int CreateArtificialRoof(const std::string& fatherName, const std::list<std::string>& rootPaths,
                                    int useCurrentNames);
    // Prunes the copy of the master below its classified nodes, keeping roof
    // nodes; 1 when the master has not exactly one root.
    static int CreatePrunedRoofAsm(AsmStruct* structure);
    // A copy of the product template at the path when nothing is there.
    static int RetrieveDummyProductInt(const std::string& path);

    // Calls into the layers above, installed at start-up: the exporter of an
    // output format, the driver's flag for QLN files of sub-processes, the
    // program's folder, the NX tools that make the artificial father from
    // the root files (its path; empty when nothing was made), and the
    // driver's steps at the end of a split run.
    struct Hooks
    {
        std::function<OrvSpecExport*(const std::string&)> getExporter;
        std::function<void(int)> setQlnExportForSubProc;
        std::function<std::string()> getProgramDir;
        std::function<std::string(const std::list<std::string>&, const std::string&)> createArtificialNXFather;
        std::function<void()> rerouteArtificialRoot;
        // The instance records the pieces wrote, where one process writes them.
        std::function<void()> logInstancesOfPieces;
        std::function<void()> deleteArtificialRootFile;
        std::function<void(int)> writeQlnFile;
        std::function<void()> deleteOldFiles;
    };
    static Hooks& GetHooks();

    // The class's trace switch, kept on once found; while off, read again
    // only after an option or test switch changed.
    static bool IsTracing();

private:
    static void ResetCounters();
    // The info file is set up once per run: a second set-up would remove
    // the records children have written.
    static bool InfoFileIsSetUp();
    static void MarkInfoFileSetUp();
    static void CountPiece(bool mainProcess);
    // The decision sets any mode; from outside only the special ones.
    static void SetSubAssModeInternal(int mode);

public:
    // Process-wide state, in four parts: a fresh one is the state at process
    // start. One set per process; the later stages of sub-assembly processing
    // read and write it directly.
    struct Statics
    {
        int subAssMode = SUBASS_MODE_NONE;
        int mdProcessingGivenExternally = 0;
        int metaDataProcessingGivenExternally = 0;
        int numSubProcs = 1;
        int runCounter = 0;
        int mainProcCounter = 0;
        bool infoFileSetUp = false;
        bool trace = false;
        // The option generation a "no" for tracing was read at (0: never).
        unsigned traceGeneration = 0;
        std::string runFolder;
        // The old files of the send-to renames: the rename pass's placement
        // names them, and they go at the end of the run.
        std::vector<std::string> renamedOldFiles;
    };
    // The classification's, defined with its code; dropped, the next use
    // makes a fresh one.
    struct ClassifyStatics;
    // The copy of the sub-assemblies'.
    struct CopyStatics
    {
        // Source path -> target path of every file copied since the top-level call.
        std::map<std::string, std::string> copied;
        int counter = 0;
        // Nodes already walked since the top-level call, with the classified
        // depth (0, 1, 2 or more) they were walked at: what is copied below a
        // node depends on nothing else.
        std::set<std::pair<AsmNode*, int>> walked;
        // The source folder goes after the copy: files are renamed into place.
        bool sourceDropped = false;
        // Holds every copy made, when set.
        OrvDeferredRelease* holder = nullptr;
        // Gathers the files instead of copying them, when set.
        OrvStagedPlacement* placement = nullptr;
    };
    // The roof's.
    struct RoofStatics
    {
        // Address texts of the classified nodes already pruned.
        std::set<std::string> pruned;
    };

private:
    friend class OrvRunTestState;
    static Statics& State();
    static std::unique_ptr<ClassifyStatics, void (*)(ClassifyStatics*)>& ClassifyHolder();
    static CopyStatics& CopyStateOf();
    static RoofStatics& RoofStateOf();
};
