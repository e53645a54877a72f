#pragma once

#include <string>

// Puts one part of the wrapper library back to its state at load, so that
// tests do not depend on their order. ORVNXTesting_ResetAll puts back all.

class ORVNXTestState
{
public:
    static void ResetObject();
    // Also deletes the part wrappers retired by Close.
    static void ResetPart();
    // Lists a file as one a save of this process wrote.
    static void RecordSavedFile(const std::string& path, bool created);
    // Lists a file as one whose save failed.
    static void RecordUnsavedFile(const std::string& path);
    static void ResetPartClassificator();
    static void ResetPartDependencies();
    static void ResetSetup();
    static void ResetSession();
    static void ResetLoadOptions();
    // Empties the library's copy of the program's options.
    static void ResetOptions();
    // Closes the library's log file first.
    static void ResetLog();
    static void ResetFiles();
    static void ResetEnv();
};
