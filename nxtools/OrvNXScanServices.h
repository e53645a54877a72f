#pragma once

#include <functional>
#include <string>

class AsmNode;
class AsmStruct;
class ORVNXPart;

// What the NX scan and the NX export need of the layers above them: the
// sub-process mode, the file statistics, the steps after a scan and the
// driver's steps after an update. The driver fills them at start-up; an
// empty hook is a step this build does not have.
struct OrvNXScanServices
{
    // The sub-process mode (1, the main process, while none is installed).
    std::function<int()> getSubProcMode;
    // Records a fact about a file (a QUOR_STATS_TYPE value).
    std::function<void(const std::string& path, int value, const std::string* detail)> addStats;
    // Post-scan steps, in the order the scan calls them.
    std::function<void(AsmStruct&)> addDrawings;
    std::function<void(AsmStruct&)> addDesignTables;
    std::function<void(const std::string& directory, AsmStruct&)> processKinematics;
    std::function<void(AsmStruct&)> readMasterData;
    std::function<void()> checkDisallowedParts;
    // Adds a child instance to a product node's instance lists for the QLN file.
    std::function<void(AsmNode* node, int childIsProduct, int childIsBoundingBox, const std::string& instanceName,
                       const std::string& childPartNumber)>
        createInstanceLists;
    // The driver's steps after the parts of an update are saved.
    std::function<void()> deleteArtificialRootFile;
    std::function<void(int copy)> processWriteQLNFile;
    std::function<int()> deleteOldFiles;
    // What the NX export needs of the managers that own these steps; an empty
    // hook leaves the step out.
    std::function<void(const std::string& path)> stripJtBrep;
    std::function<bool()> trsfcnSubprocIsNeeded;
    std::function<void(AsmStruct&)> loadKins;
    std::function<void(ORVNXPart*)> setOrUnsetMasterData;
    std::function<void(AsmNode*)> processDTRepair;
    std::function<void(ORVNXPart*, int mode, int messageType)> classifyOrValidate;
    std::function<void(ORVNXPart*, int type)> addTZRType;
    std::function<void(AsmStruct&)> addAllMMLConnectors;
    std::function<void(AsmStruct&)> addDesignTablesToGlobalAsm;
    std::function<void(ORVNXPart*)> logInstancesRH;
    std::function<void(AsmStruct&)> checkDependentPrtsOfRoots;
    std::function<void()> readInstancesFromFile;
    std::function<void(AsmStruct&)> globalClone;
    std::function<void()> adjustCasing;
    std::function<bool()> isArtRootInQln;
    std::function<void()> rerouteArtificialRoot;
    std::function<void(AsmStruct&)> finalizeKinsTrsfcn;
    // Runs the transientification sub-process; non-zero on failure.
    std::function<int()> runTrsfcnSubprocess;
    std::function<void()> postProcessJTRenames;

    static OrvNXScanServices& Get();
    // Back to the empty hooks (tests).
    static void Reset();

    static int SubProcMode();
    static void AddStats(const std::string& path, int value, const std::string* detail = nullptr);
    static void DeleteArtificialRootFile();
    static void ProcessWriteQLNFile(int copy);
    static int DeleteOldFiles();
    static void StripJtBrep(const std::string& path);
    static bool TrsfcnSubprocIsNeeded();
};
