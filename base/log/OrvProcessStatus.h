#pragma once

#include <vector>

#include "base/log/OrvProcessStatusEntry.h"

class OrvLog;

// Registry of numbered process states with weights and escalation.
class OrvProcessStatus
{
public:
    static OrvProcessStatus* GetInstance();

    void Raise(int id);
    int GetExitCode() const;
    int GetCurrent() const { return mCurrent; }
    void Print(OrvLog* log) const;
    // The escalations of statuses 5 and 6 then need 101 accepted raises.
    void RaiseEscalationThresholds();
    OrvProcessStatusEntry* FindEntry(int id);
    const OrvProcessStatusEntry* FindEntry(int id) const;

    // Back to the state at creation (tests).
    void Reset();

private:
    OrvProcessStatus();

    int mCurrent = 0;
    std::vector<OrvProcessStatusEntry> mTable;
};
