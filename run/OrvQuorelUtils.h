#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

class AsmNode;
class AsmStruct;
class OrvQLNEntity;
class ORVNXPart;

// Tool-level utility functions of the driver.
class OrvQuorelUtils
{
public:
    OrvQuorelUtils() = delete;

    // True only in the makers' development environment; this build has none.
    static bool IsAtHome();

    // One "name = >value< " line; returns the value, "<ORV_UNSET_STRING>"
    // when the variable is not set.
    static std::string DumpEnvVar(std::string& out, const std::string& name, const std::string& description,
                                  int printMode);
    // The same line with the value the NX session gives for the variable.
    static void DumpSessionVar(const std::string& name, const std::string& description, int printMode);
    static std::string GetNXSystemLogfileLabel(std::string& out, const std::string& tag);
    // The block of the build-time defines this program was compiled with,
    // one "#define >NAME<  is set" line each, whatever the verbosity.
    static void DumpCompilerDefines();
    static void DumpCompilerDefine(const std::string& name);

    // ---- Missing product files
    // The whole work of the product-creation sub-process: every name of the
    // list file, in ascending order, becomes a product file in the working
    // directory.
    static void CreateMissingProductFiles(const std::string& listFile);
    // The NX product files of the structure that do not exist yet.
    static void CreateMissingProductFiles(AsmStruct& structure);
    // The CATProduct files of the structure's non-component nodes that do
    // not exist yet, each made as a missing product file is; their file
    // names in node order. None in a sub-process, a metadata-only run or
    // drop mode.
    static std::vector<std::string> CreateMissingProductFilesNonVLM(AsmStruct& structure);
    // Creates one product file from the assembly template (a dummy product
    // for a QLN export); with permission 0 the artificial root file is left
    // out. Aborts with 211 when no file could be made.
    static void CreateMissingProductFile(const std::string& path, int artificialRootPermission);
    // Product files the scanned QLN entities need before the structure is
    // built: the work files of entities marked as invalid dummies and, unless
    // QuorelQlnExport is set, "<part number>.prt" of every version without an
    // NX assembly. Writes their names to "QuorelCreateProducts.txt" in the
    // working directory and runs the product-creation sub-process on it;
    // returns the names. The import starts before any NX part is open, hence
    // the sub-process.
    static std::set<std::string> CreateMissingProductFiles(const std::vector<OrvQLNEntity*>& entities);
    // The artificial root file "ARR00000000.prt" in the working directory,
    // when the master structure has more than one real root.
    static void CreateArtificialRootFile();

    // ---- UUID repair of the all-in-one mode
    // Runs one repair sub-process when the working directory holds files
    // with the good-UUID prefix; a failed one ends the run with 212. 0.
    static int RepairUUIDsInSubProc();
    // In the main process: both files of the node's pair must be there (233).
    static void CheckUUIDRepairFiles(AsmNode* node);

    // ---- Product info files
    // Under QuorelElectricTypes: "<node id>|<type>" for every entry whose
    // name names a node of the master structure (any case), in name order.
    static void WriteElecProductInfo(const std::map<std::string, std::string>& types);
    static void WriteSimpleProductInfo(const std::map<std::string, std::string>& types);
    // The driver's post-processing calls these with the root node; no product
    // kind needs work there.
    static void PostProcessHookA(AsmNode* root, int, int);
    static void PostProcessHookB(AsmNode* root, int, std::map<std::string, std::string>& texts);
    static void PostProcessHookC(AsmNode* root, int, std::map<std::string, std::string>& texts);

    // A product label may carry option settings behind the label proper, as
    // words "-Quorel<Name>=<value>". Applies them and returns the first word;
    // an empty text when the label carries no "-Quorel".
    static std::string OptionHook(const std::string& text);

    // The call stack of the calling thread into the log, unless the test
    // switch "DumpStackTrace" is set.
    static void DumpStackTrace();

    // Under the test switch "DoTaskLogging": the running processes into the
    // log, all of them unless ownOnly is set, then those of this program.
    static void LogTaskList(int ownOnly);

    // A file entity marked as a parked incoming file belongs to the version of
    // its part number (its working name without extension): adds the
    // version-to-file relation as an internal entity, appended to the QLN
    // file's entities after the scan.
    static void AddParkedProductRelations(const std::vector<OrvQLNEntity*>& entities);
    // When NX recorded the file as unloadable: why, as a severe warning, and
    // the size and first bytes of a small file that is no part file.
    static void DumpUnloadableFileInfo(const std::string& path);
    // Always the empty text: the instance-name cache keeps its own name.
    static std::string GetFallbackInstName(std::string& out, const void* object);
    // The first file entity of the read QLN file whose "Relativepath" (flag
    // set) or "J0originalfilename" equals the text; null when none does or
    // the QLN file has not been read.
    static OrvQLNEntity* GetFileEntity(const std::string& file, int byRelativePath);
    // A child file that exists on disk only in another letter case: ends the
    // run with 251 under "Strict", a warning under "Informational".
    static void VerifyLowerCasing(const std::string& child, const std::string& father);
};
