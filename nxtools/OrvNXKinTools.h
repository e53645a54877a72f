#pragma once

#include <map>
#include <string>

#include "options/OrvOpt.h"

class AsmNode;
class AsmStruct;
class OrvNXKinematics;

// Finding NX kinematics on disk and making them visible in the product
// structure: a root part "<name>.prt" with its simulation data in the
// sub-directory "<name>" beside it, or in a zip archive of that directory.
class OrvNXKinTools
{
public:
    // The kinematics at the path (a directory, or the directory of a file):
    // kinds 0 unzipped only, 1 zipped only (as far as QuorelKinScanMode
    // allows), 2 both; onlyValid 0 also returns those that fail the checks.
    // The objects are new and belong to the caller.
    static std::map<OrvNXKinematics*, int> FindAllKinematics(const std::string& path, int onlyValid, int kinds);
    static std::map<OrvNXKinematics*, int> FindAllKinematicsSub(const std::string& path, int onlyValid, int kind);
    // Of two kinematics of one root part file name the one of the smaller kind
    // goes (a zipped one gives way to the unzipped one).
    static std::map<OrvNXKinematics*, int> FilterDups(const std::map<OrvNXKinematics*, int>& kinematics);

    // A new kinematics archive node below the root node (or its fathers).
    static AsmNode* AddKinAsmNode(AsmStruct& structure, AsmNode& root, int useNewNames, OrvNXKinematics* kinematics);
    // The node of the kinematics' root part; the run aborts when there is none.
    static AsmNode* GetKinAsmRootNode(OrvNXKinematics* kinematics, AsmStruct& structure);

    // Dumps the folder of every kinematics found at the path into the log.
    // Once a dump has found nothing, later calls do nothing; nothing either
    // for JT wrapper-only runs.
    static void DumpAllKinematics(const std::string& path, int onlyValid, int kinds);
    // The file list of the node's QLN file entity no longer goes out: the
    // renamed archive holds other names.
    static void DeactivateContainedFiles(AsmNode* node);

    static int GetScanModeFromOption(OrvOptEnum::QuorelKinScanMode value);
    static std::string GetScanModeAsString(int mode);
    static std::string ValidityAsString(int validity);

    // The class's process-wide state.
    struct Statics
    {
        // The number of kinematics the last scan with a key (path,
        // onlyValid, kind) returned.
        std::map<std::string, int> scanMemo;
        // -1 before the first dump, then the number the last dump found.
        int lastDumpCount = -1;
        // -1 undecided, then 0 or 1 for the rest of the run.
        int nodeTrace = -1;
    };

private:
    friend class OrvNXToolsTestState;
    static Statics& State();
};
