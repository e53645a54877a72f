#pragma once

#include <string>

#include "base/strings/OrvHooks.h"

// Stands in for the run's state (kept in run/) in the tests and benchmarks
// of the layers below it: the working folder, the customer mode and the
// directions those layers read through OrvHooks. Each setter points the
// hooks at these values; like the run's state, the customer mode reads 0
// while no direction is active and both directions at once abort.
namespace TestRunState
{
struct Values
{
    std::string workingDir;
    int custMode = 0;
    bool forward = true;
    bool reverse = false;
};

inline Values& Current()
{
    static Values values;
    return values;
}

inline void Install()
{
    OrvHooks::Table& table = OrvHooks::Installed();
    table.workingDir = [] { return Current().workingDir; };
    table.custMode = [] { return (Current().forward || Current().reverse) ? Current().custMode : 0; };
    table.forwardActive = [] { return Current().forward; };
    table.reverseActive = []
    {
        if (Current().forward && Current().reverse)
            OrvHooks::Abort("(Quorel facility active in both directions!)", 1);
        return Current().reverse;
    };
}

inline void SetWorkingDir(const std::string& dir)
{
    Current().workingDir = dir;
    Install();
}

inline void SetCustMode(int mode)
{
    Current().custMode = mode;
    Install();
}

inline void SetDirections(bool forward, bool reverse)
{
    Current().forward = forward;
    Current().reverse = reverse;
    Install();
}

inline void Reset()
{
    Current() = Values();
}
} // namespace TestRunState
