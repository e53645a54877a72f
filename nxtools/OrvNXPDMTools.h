#pragma once

#include <iosfwd>
#include <list>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "asm/OrvMetaAttribute.h"
#include "base/system/OrvClassTrace.h"
#include "nxwrapper/ORVNXObjectEnums.h"
#include "nxwrapper/ORVNXPartClassificator.h"
#include "nxwrapper/ORVNXPartDependencies.h"

class AsmNode;
class AsmStruct;
class ORVNXTransform;
class ORVNXComponent;
class ORVNXObject;
class ORVNXPart;
class ORVNXTransform;

// How one attribute is to be written: locked afterwards, passed on with the
// occurrence option (the two component attributes TZR_INSTANCENAME and
// EFFECTIVE_PART_NUMBER), and under which category.
struct OrvPropertyLockInfo
{
    int lock = 0;
    int isInherited = 0;
    std::string category;
};

// The NX-side PDM tools: load options, attribute getters with their
// placeholders and alternates, openability and part type tests, failure
// tolerations, and diagnostics for the run's log. Static functions; the only
// state is a few process-wide caches.
class OrvNXPDMTools
{
public:
    // ---- load options and save file names
    // All NX load settings of the run, from the QLN mode and submode; any
    // other QLN mode is an internal error.
    static void SetLoadOptions(int qlnMode, int qlnSubMode);
    // The input file's directory and all its sub-directories become NX's
    // search directories.
    static void SetSearchDirs();
    // Warns about part and JT file names found in more than one directory.
    static void CheckFilesInMultipleDirs(const std::vector<std::string>& directories);
    static std::string GetSaveFileName(ORVNXPart* part);

    // ---- attribute getters: a placeholder instead of a failure, so that
    // the result can go straight into log lines. The master attributes can
    // replace an empty value by the alternate of QuorelMetaDataEmptyExit;
    // label receives the source of a part number.
    static std::string GetPartNumber(ORVNXPart* part, int useAlternate, std::string& label);
    static std::string GetNomenclature(ORVNXPart* part, int useAlternate);
    static std::string GetRevision(ORVNXPart* part, int useAlternate);
    static std::string GetNomenclatureEn(ORVNXPart* part);
    static std::string GetTorque(ORVNXPart* part);
    static std::string GetMirrorSource(ORVNXPart* part);
    static std::string GetPartNumberISO8859(ORVNXPart* part, int useAlternate, std::string& label);
    static std::string GetNomenclatureISO8859(ORVNXPart* part, int useAlternate);
    static std::string GetRevisionISO8859(ORVNXPart* part, int useAlternate);
    static std::string GetNomenclatureEnISO8859(ORVNXPart* part);
    static std::string GetTorqueISO8859(ORVNXPart* part);
    static std::string GetMirrorSourceISO8859(ORVNXPart* part);
    static std::string GetUID(ORVNXPart* part);
    static std::string GetPartType(ORVNXPart* part);

    // Component getters; instance name and effective part number are asked
    // of the instance of an occurrence.
    static std::string GetCompInstanceName(ORVNXComponent* component);
    // The same, viewed where the instance keeps it when it fits the readers'
    // buffer (nearly always); otherwise made in `made`, which the view then shows.
    static std::string_view GetCompInstanceNameView(ORVNXComponent* component, std::string& made);
    static std::string GetCompInstanceNameISO8859(ORVNXComponent* component);
    static std::string GetCompEffectivePartNumber(ORVNXComponent* component);
    static std::string GetCompEffectivePartNumberISO8859(ORVNXComponent* component);
    static std::string GetCompPartNumber(ORVNXComponent* component, int useAlternate);
    static std::string GetBrokenLinkFileName(ORVNXComponent* component);
    static std::string GetContext(ORVNXComponent* component);

    // Part type word of a part file for reports.
    static std::string GetBestType(const std::string& path);
    // The same with the file's node already looked up (null: none).
    static std::string GetBestType(const std::string& path, AsmNode* node);
    static orv_attr_type GetNXAttrType(const ORV_VALUE_TYPE& type);
    static void GetAttrLockInfo(OrvPropertyLockInfo& info, const std::string& name);
    // One INFO line for a component of a tag dump; 1, a hit.
    static int PrintComponentTagLine(ORVNXComponent* component, int level);

    // The alternate value of an empty master attribute; label receives its
    // source.
    static std::string GetEmptyExitValue(ORVNXPart* part, const std::string& attribute, std::string& label);
    // The first non-empty value of the attribute on the components that use
    // the part; empty when none has one.
    static std::string GetComponentAttribute(ORVNXPart* part, const std::string& attribute);

    // ---- openability and part type
    // AsmNode::CanBeOpened: 1 when the file name has an openable extension
    // ("prt", "jt", "sim") and, if asked, the file exists; a bare name lies
    // in the working directory.
    static int CanBeOpened(const std::string& path, int checkExists);
    // Why NX gave no part for the file, in words ("it is a folder", "it is
    // empty", "this user may not read it", what NX said of it); empty when
    // nothing tells.
    static std::string WhyNotOpened(const std::string& path);
    // 1 when the file's best part type is the given type; the file is
    // opened once and its type kept for the process.
    static int IsTypeOf(const std::string& path, ORV_NXPART_TYPE type);
    static void PostProcessAsmStruct(AsmStruct* structure);

    // Path of NX's system log, asked once and kept; empty while NX's UF
    // interface is not up (asked again later then).
    static std::string GetNXSysLogName();

    // Brings NX's system log into the log: a small log embedded line by line,
    // a large one copied beside the run as "nxsys.log".
    static void HandleNXSysLog();

    // Reports each exception line of NX's system log as a severe warning,
    // with the line that follows it as detail.
    static void EchoNXSysLog();
    static void EchoNXSysLogFile(const std::string& path);

    // Session state, product structure and tags of a part (null: the root
    // part) in one block.
    static void DumpMagicInfo(ORVNXPart* part);
    // Points the NX system log and the magic dump of OrvHooks at this class,
    // so that an abort, the final message and the after-line dump reach them.
    static void InstallHooks();
    static void DumpMagicInfoAll();

    // The product loaded in NX as the wrapper sees it; a null part is a fault
    // of the caller.
    static void ProductDump(ORVNXPart* part, int depth, const std::string& prefix);
    static void DumpTagInfo(ORVNXPart* part);
    static void DumpTagInfoAll();

    // Path and file name of a part, with a placeholder for a null part so
    // that the result can go straight into log lines.
    static std::string GetFullPath(ORVNXPart* part);
    static std::string GetFileName(ORVNXPart* part);

    // Name of the part's best part type ("PART", "PRODUCT", "DRAWING", ...).
    static std::string GetBestTypeAsString(ORVNXPart* part);

    // Some customer files cannot be saved or loaded, and the run must not
    // stop for them. QuorelSaveFailureToleration names part types or file
    // name patterns whose save failure is tolerated; the managed parts that
    // fall under it are marked before the parts are written.
    static void SetSaveFailureTolerations();
    static void SetSaveFailureToleration(ORVNXPart* part);

    // 1 when a load failure of the file is tolerated by a file name pattern
    // of QuorelLoadFailureToleration. A tolerated file forces renaming
    // through the reference editor and marks its node for the final report.
    static int CheckLoadFailureToleration(const std::string& path);
    static int CheckLoadFailureToleration(ORVNXPart* part);

    // ---- dependent parts and the consistency check
    // The files the part depends on: with component or any references the
    // part itself first, then the dependencies in path order; full paths or
    // file names.
    static std::list<std::string> GetDependentPrts(const std::string& path, int onlyReferencedByRoot, int fullPaths,
                                                   int includeMissingFiles, int includeRemoteFiles,
                                                   ORV_NXPART_TYPE partType, ORV_NXPART_REF_TYPE refType, int dumpList);
    static std::map<std::string, std::string> GetDependentPrtsAsMap(const std::string& path, int onlyReferencedByRoot,
                                                                    int fullPaths, int includeMissingFiles,
                                                                    int includeRemoteFiles, ORV_NXPART_TYPE partType,
                                                                    ORV_NXPART_REF_TYPE refType, int dumpList);
    // Logs the documents of the structure (null: the master) that NX does not
    // know as dependencies of the root; changes nothing.
    static void CheckDependentPrts(const std::string& path, AsmStruct* structure);
    static void CheckDependentPrtsOfRoots(AsmStruct* structure);

    // ---- roots and the artificial NX father
    // The one candidate that holds all others; empty when none or several do.
    static std::string CheckForRoot(const std::list<std::string>& candidates);
    // Creates and saves an assembly with one component per child, in the
    // folder of the first child; its path, or empty for no children.
    static std::string CreateArtificialNXFather(const std::list<std::string>& children,
                                                const std::string& baseName = "ARR00000000");
    // Rebuilds the artificial father in the working directory.
    static void RerouteArtificialRoot();
    static bool IsLoadedInSession(const std::string& name);
    // 0 when a type was set (0: the best type), 1 when none was known.
    static int AddTZRType(ORVNXPart* part, ORV_NXPART_TYPE type);
    static std::string JtToWrapperName(const std::string& name);
    static std::string WrapperToJtName(const std::string& name);
    static bool IsJtOnlyAssembly(AsmNode* node);
    static bool HasOnlyDirectJtAsmChildren(AsmNode* node);
    // Mirrored instances need nothing of their part here.
    static int PrepareMirrorPart(const std::string& path, const ORVNXTransform& transform, const std::string& refset);

    // ---- writing attributes: each setter returns 1 when it wrote (or tried
    // and failed: then -1), 0 when nothing was due. Encoding 1: Latin-1
    // texts, 2: UTF-8.
    static int SetMetaAttribute(ORVNXObject* object, const std::string& name, const std::string& value,
                                const std::string& category, int encoding, ORV_VALUE_TYPE valueType);
    static int SetPartNumber(ORVNXPart* part, const std::string& value, int encoding);
    static int SetNomenclature(ORVNXPart* part, const std::string& value, int encoding);
    static int SetNomenclatureEn(ORVNXPart* part, const std::string& value, int encoding);
    static int SetRevision(ORVNXPart* part, const std::string& value, int encoding);
    static int SetTorque(ORVNXPart* part, const std::string& value, int encoding);
    static int SetCompPartNumber(ORVNXComponent* component, const std::string& value, int encoding);
    static int SetCompNomenclature(ORVNXComponent* component, const std::string& value, int encoding);
    static int SetCompRevision(ORVNXComponent* component, const std::string& value, int encoding);
    static int SetCompInstanceName(ORVNXComponent* component, const std::string& value, int encoding);
    static int SetCompEffectivePartNumber(ORVNXComponent* component, const std::string& value, int encoding);
    static int SetCompTransient(ORVNXComponent* component, const std::string& value, int encoding);
    static int SetMirrorSource(ORVNXPart* part, const std::string& value, int unused);
    static int SetCatalogAttributes(ORVNXPart* part, AsmNode* node);
    static int SetMetaAttributes(ORVNXPart* part, AsmNode* node);

    // ---- instance records
    // Writes an "<INSTANCES INFO>" record per instance below the root and
    // fills the instance lists of the product nodes, as the options ask.
    static void LogInstancesRH(ORVNXPart* root);
    static int DoLogInstances(int& records, int& lists);
    static void LogInstances(ORVNXPart* part, const std::string& fileName, std::ofstream* stream,
                             std::map<std::string, int>& visited);
    static int SkipInstance(ORVNXComponent* child, int trace);
    // After the pieces of a run (top level only): appends to the record file
    // of one process the distinct records the pieces left in the info file,
    // and those of the artificial father this process made, in the order a
    // walk of the whole product tree writes them; then copies the file into
    // the log as one process does.
    static void LogInstancesOfPieces();

    // The class trace (AllOrvNXPDMTools, ORVQUORDEBUG), decided on first use.
    static bool IsTracing();

    // The class's process-wide state: the trace decision, the kept
    // system-log path and the caches.
    struct Statics
    {
        static constexpr const char* kUndefinedCache = "<undefined>";
        OrvClassTrace trace{"AllOrvNXPDMTools"};
        std::string storedSysLogName;
        // Best part type per path text as the caller gave it; filled only
        // after a successful open.
        std::map<std::string, ORV_NXPART_TYPE> partTypeCache;
        std::string lockingCache = kUndefinedCache;
        std::string categoryCache = kUndefinedCache;
        // Whether lockingCache asks to lock a name, for the first few names
        // asked (the attributes written for every part and component).
        std::vector<std::pair<std::string, int>> lockByName;
    };

private:
    friend class OrvNXToolsTestState;
    static Statics& State();
};
