#pragma once
// Puts the process-wide state of one class of run back to its state at
// program start, so that tests do not depend on their order. Only tests,
// benchmarks and fuzz targets link it; the program never goes back.

#include <string>
#include <vector>

class OrvRunTestState
{
public:
    // Forward, no folder, mode 0, nothing registered; the hooks stay.
    static void ResetRunState();
    // The modes, counters and flags, and the state of the classification,
    // the copy and the roof.
    static void ResetSubAssManager();
    // The old files of the send-to renames, as the driver hands them to the
    // rename pass.
    static void SetRenamedOldFiles(const std::vector<std::string>& paths);
    // The statistics back to the state after construction; the hooks stay.
    static void ResetStats();
    // The statistics' hooks back to their defaults.
    static void ResetStatsHooks();
    // The counters of the structure passes.
    static void ResetStructPasses();
};
