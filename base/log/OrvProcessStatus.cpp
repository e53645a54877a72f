/*
 * Keeps the heaviest status raised so far and turns it into the process exit code. Each raise is
 * looked up in a per-instance copy of a constant table, weighed against the current status,
 * counted, and passed on to another status once its threshold is exceeded. Counts and thresholds
 * change in that copy, so Reset can restore both from the constant rows.
 */
#include "base/log/OrvProcessStatus.h"

namespace
{
const OrvProcessStatusEntry kTable[] = {
    {0, 0, 0, 0, 0, 0, "Success"},
    {3, 10, 91, 0, 0, 0, "CATIA session creation failed"},
    {4, 4, 1, 0, 0, 0, "No geometry processed"},
    {5, 6, 21, 7, 5, 0, "Failed to process some geometry elements"},
    {6, 5, 20, 8, 5, 0, "Failed to process some PMI elements"},
    {7, 12, 23, 0, 0, 0, "Failed to process more than RtcGeoLimit geometry elements"},
    {8, 11, 22, 0, 0, 0, "Failed to process more than RtcPmiLimit PMI elements"},
    {1, 8, 100, 0, 0, 0, "Fatal error during processing"},
    {9, 7, 30, 0, 0, 0, "V4 to V5 migration error"},
    {10, 2, 2, 0, 0, 0, "Unspecific error during processing"},
    {11, 3, 3, 0, 0, 0, "Failed to process all assembly elements"},
};
} // namespace

OrvProcessStatus::OrvProcessStatus()
{
    Reset();
}

OrvProcessStatus* OrvProcessStatus::GetInstance()
{
    static OrvProcessStatus instance;
    return &instance;
}

void OrvProcessStatus::Reset()
{
    mCurrent = 0;
    mTable.assign(std::begin(kTable), std::end(kTable));
}

OrvProcessStatusEntry* OrvProcessStatus::FindEntry(int id)
{
    for (OrvProcessStatusEntry& entry : mTable)
        if (entry.mId == id)
            return &entry;
    return nullptr;
}

const OrvProcessStatusEntry* OrvProcessStatus::FindEntry(int id) const
{
    for (const OrvProcessStatusEntry& entry : mTable)
        if (entry.mId == id)
            return &entry;
    return nullptr;
}

// With the initial table, five raises of 5 leave it current with exit code 6; the sixth makes the
// count 6 > 5 and goes on to 7, weight 23, exit code 12. After that a raise of 5, weight 21, is
// refused and no longer counted. Unknown ids change nothing.
void OrvProcessStatus::Raise(int id)
{
    // An escalation chain ends after as many steps as the table has rows.
    for (std::size_t step = 0; step <= mTable.size(); ++step)
    {
        OrvProcessStatusEntry* next = FindEntry(id);
        const OrvProcessStatusEntry* current = FindEntry(mCurrent);
        if (next == nullptr)
            return;
        // Equal weight passes, so repeated raises of the current status still reach the counter.
        if (current != nullptr && next->mWeight < current->mWeight)
            return;
        mCurrent = id;
        if (next->mEscalateTo == 0)
            return;
        ++next->mCount;
        if (next->mCount <= next->mThreshold)
            return;
        id = next->mEscalateTo;
    }
}

int OrvProcessStatus::GetExitCode() const
{
    const OrvProcessStatusEntry* entry = FindEntry(mCurrent);
    return entry != nullptr ? entry->mExitCode : 0;
}

// The status shows only in the exit code; it has no text of its own.
void OrvProcessStatus::Print(OrvLog*) const {}

// Only the limits move; counts already collected stay, and Reset brings back the limit of 5.
void OrvProcessStatus::RaiseEscalationThresholds()
{
    if (OrvProcessStatusEntry* entry = FindEntry(5))
        entry->mThreshold = 100;
    if (OrvProcessStatusEntry* entry = FindEntry(6))
        entry->mThreshold = 100;
}
