#pragma once

#include <string>

class ORVNXPart;

// Tool-level utility functions of the driver.
class OrvQuorelUtils
{
public:
    OrvQuorelUtils() = delete;

    // True only in the makers' development environment; this build has none.
    static bool IsAtHome();

    // A product label may carry option settings behind the label proper, as
    // words "-Quorel<Name>=<value>". Applies them and returns the first word;
    // an empty text when the label carries no "-Quorel".
    static std::string OptionHook(const std::string& text);

    // The call stack of the calling thread into the log, unless the test
    // switch "DumpStackTrace" is set.
    static void DumpStackTrace();

    // Under the test switch "DoTaskLogging": the running processes into the
    // log, all of them unless ownOnly is set, then those of this program.
    static void LogTaskList(int ownOnly);

    // NX export checks; they need the NX tools, so they are defined with them.
    // Constraint status of every loaded part under the label, with progress lines.
    static void CheckLinkStatus(const std::string& label);
    // The same for one part, in customer mode 1 or under "EnforceCheckForLinkStatus".
    static void CheckLinkStatusOfPart(ORVNXPart* part, const std::string& label);
    // Whether the part is an NX template that must not be exported; reports,
    // tolerates or registers it for deletion as the options say.
    static void CheckForDisallowedNXPrt(ORVNXPart* part);
};
