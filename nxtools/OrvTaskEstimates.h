#pragma once

// The time estimates of the measured tasks that count the master assembly
// structure; the run's QLN mode decides which tasks are set up.
class OrvTaskEstimates
{
public:
    OrvTaskEstimates() = delete;

    // With the run's QLN mode (OrvMDManager).
    static void SetupForFiles();
    static void SetupForAsm();
    static void SetupForAsm(int qlnMode);
};
