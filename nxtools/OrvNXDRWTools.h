#pragma once

#include <string>

class ORVNXPart;

// Drawings among the NX parts of a run.
class OrvNXDRWTools
{
public:
    OrvNXDRWTools() = delete;

    // Records the validity of a drawing part's views under the check label and
    // reports invalid drawings and what got better or worse since the last check.
    static void CheckDrwLinkStatus(ORVNXPart* part, const std::string& label);
    // The trace is decided again on the next call (tests).
    static void ResetTrace();
};
