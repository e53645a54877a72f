#pragma once

#include <string>

class OrvQLNEntity;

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

    // In the repair modes: the description and creator texts of an entity
    // the program makes itself (an artificial NX assembly, a JT wrapper part,
    // a mirrored JT).
    static void SetArtificialAttributes(OrvQLNEntity* entity, const std::string& partNumber,
                                        const std::string& fileName);
    static std::string GetArtificialAssemblyText(const std::string& partNumber);
};
