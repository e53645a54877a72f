#pragma once

#include <map>
#include <string>
#include <vector>

#include "asm/OrvMetaAttribute.h"
#include "nxwrapper/ORVNXObjectEnums.h"
#include "nxwrapper/ORVNXPartClassificator.h"

class AsmNode;
class AsmStruct;
class ORVNXTransform;
class ORVNXComponent;
class ORVNXPart;

// How one attribute is to be written: locked afterwards, passed on with the
// occurrence option (the two component attributes TZR_INSTANCENAME and
// EFFECTIVE_PART_NUMBER), and under which category.
struct OrvPropertyLockInfo
{
    int lock = 0;
    int special = 0;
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
    static std::string GetCompInstanceNameISO8859(ORVNXComponent* component);
    static std::string GetCompEffectivePartNumber(ORVNXComponent* component);
    static std::string GetCompEffectivePartNumberISO8859(ORVNXComponent* component);
    static std::string GetCompPartNumber(ORVNXComponent* component, int useAlternate);
    static std::string GetBrokenLinkFileName(ORVNXComponent* component);
    static std::string GetContext(ORVNXComponent* component);

    // Part type word of a part file for reports.
    static std::string GetBestType(const std::string& path);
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
    // 1 when the file name has an openable extension ("prt", "jt", "sim")
    // and, if asked, the file exists; a bare name lies in the working
    // directory.
    static int CanBeOpened(const std::string& path, int checkExists);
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
    // Mirrored components are placed with the transform alone: nothing to prepare.
    static int PrepareMirrorPart(const std::string& path, ORVNXTransform& transform, const std::string& refset);
    // An NX assembly below the roots whose direct children are all JT
    // documents, assemblies, spreadsheets or other documents.
    static bool IsJtOnlyAssembly(AsmNode* node);

    // Forgets the kept system-log path and the caches (tests).
    static void ResetForTests();
};
