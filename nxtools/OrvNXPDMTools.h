#pragma once

#include <string>

class ORVNXPart;

// NX-side diagnostics for the run's log: NX's own system log, and dumps of
// the session and the product loaded in NX. Static functions without state
// beyond the system log's path, which NX gives once per process.
class OrvNXPDMTools
{
public:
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

    // Forgets the kept system-log path (tests).
    static void ResetForTests();
};
