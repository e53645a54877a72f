#pragma once

#include <cstdint>

enum ORV_JT_CLONE_WORKAROUND_METHOD : int32_t
{
    ORV_JT_CLONE_WORKAROUND_METHOD_SIMPLE_RENAME = 0,
    ORV_JT_CLONE_WORKAROUND_METHOD_STABLE_IDS = 1,
    ORV_JT_CLONE_WORKAROUND_METHOD_NX_EDIT = 2
};

// Decides how JT files get their new names when NX clones their assemblies,
// and whether transientification needs a sub-process of its own. One
// instance per process, made on first use, after the structure exists.
class OrvJtCloneMgr
{
public:
    static OrvJtCloneMgr& GetInstance();
    // Forgets the instance (tests).
    static void Reset();

    int GetWorkaroundMethod() const { return m_workaroundMethod; }
    // Also shows the method in option QuorelJTRenameWorkaround (main process only).
    void SetWorkaroundMethod(int method);
    int TrsfcnSubprocIsNeeded() const;
    void SetTrsfcnSubprocIsNeeded(int needed);
    // Falls back to the simple rename before a run is split into sub-processes.
    void SwitchBackToSimpleRename();

    OrvJtCloneMgr(const OrvJtCloneMgr&) = delete;
    OrvJtCloneMgr& operator=(const OrvJtCloneMgr&) = delete;

private:
    OrvJtCloneMgr();

    int32_t m_workaroundMethod = ORV_JT_CLONE_WORKAROUND_METHOD_SIMPLE_RENAME;
    int32_t m_trsfcnSubprocIsNeeded = 0;
    int32_t m_trace = 0;
};
