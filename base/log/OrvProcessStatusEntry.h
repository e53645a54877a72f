#pragma once

// One row of the process status table.
struct OrvProcessStatusEntry
{
    int mId;
    int mExitCode;
    int mWeight;     // a raise is accepted only when not lighter than the current status
    int mEscalateTo; // status raised when this one was raised more often than the threshold; 0 none
    int mThreshold;
    int mCount; // accepted raises so far
    char mText[64];
};
