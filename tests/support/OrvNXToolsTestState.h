#pragma once
// Puts the process-wide state of one class of the NX tools back to its state
// at program start, so that tests do not depend on their order. Only tests
// and benchmarks link it; the program never goes back.

class OrvNXToolsTestState
{
public:
    // The trace decision and the cloned-name sets of the renaming.
    static void ResetRenameTools();
    static void ResetTraverser();
    // Whether this session can set stable IDs is asked again.
    static void ResetDTTools();
    // Also forgets the objects whose user properties were read.
    static void ResetScannerPDM();
    // Drops the kinematics the manager made so far.
    static void ResetKinMgr();
    static void ResetDRWTools();
    // The trace, the kept system-log path and the caches.
    static void ResetPDMTools();
    static void ResetKinTools();
    // The NX export's trace; its record of replaced Teamcenter links apart.
    static void ResetNXExportTrace();
    static void ResetNXExportTCLinks();
    static void ResetNXDRWTools();
    static void ResetNXCSTTools();
    static void ResetMMLTools();
    static void ResetNXMMLTools();
    // Back to the empty hooks.
    static void ResetScanServices();
    // Deletes the instance, then the session object of its own.
    static void ResetSingleton();
    static void ResetJtCloneMgr();
    // Forgets the rules read from a template rule file.
    static void ResetTemplateRules();
    // The settled transientification and kinematics answers and the loading walks.
    static void ResetStructNXPasses();
};
