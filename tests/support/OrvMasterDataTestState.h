#pragma once
// Puts the process-wide state of one class of masterdata back to its state
// at program start, so that tests do not depend on their order. Only tests,
// benchmarks and fuzz targets link it; the program never goes back.

class OrvMasterDataTestState
{
public:
    // The attribute lists and switches, with the QLN run modes and the
    // master-data utilities.
    static void ResetMDManager();
    static void ResetMDUtils();
};
