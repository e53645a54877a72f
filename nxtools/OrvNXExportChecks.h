#pragma once

#include <string>

class ORVNXPart;

// Checks of NX parts during the NX export.
class OrvNXExportChecks
{
public:
    OrvNXExportChecks() = delete;

    // Constraint status of every loaded part under the label, with progress lines.
    static void CheckLinkStatus(const std::string& label);
    // The same for one part, in customer mode 1 or under "EnforceCheckForLinkStatus".
    static void CheckLinkStatusOfPart(ORVNXPart* part, const std::string& label);
};
