#pragma once

#include <functional>
#include <string>

class AsmStruct;

// What the NX scan needs of the layers above it: the sub-process mode, the
// file statistics and the steps after a scan. The driver fills them at
// start-up; an empty hook is a step this build does not have.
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
    std::function<void(AsmStruct&)> synchInventoryData;
    std::function<void()> checkDisallowedParts;

    static OrvNXScanServices& Get();
    // Back to the empty hooks (tests).
    static void Reset();

    static int SubProcMode();
    static void AddStats(const std::string& path, int value, const std::string* detail = nullptr);
};
