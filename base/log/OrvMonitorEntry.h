#pragma once

#include <string>

// Calls and accumulated milliseconds of one monitored function entry point.
struct OrvMonitorEntry
{
    std::string mSourceFile;
    std::string mFunctionName;
    int mLine = 0;
    int mCalls = 0;
    int mMilliseconds = 0;
};
