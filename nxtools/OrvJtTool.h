#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "options/OrvOpt.h"

// What the JT tool classes share before they start their program: the
// options (with "<skip>" switching the tool off), the program and the input
// file, both normalised and checked.
class OrvJtTool
{
public:
    int IsActive() const { return mActive; }
    // "<skip>" switches the tool off; nothing switches it on again.
    void SetOptions(const std::string& options);
    // A missing program ends the run with 211.
    void SetExecutable(const std::string& path);
    // A missing input file ends the run.
    void SetInFile(const std::string& path);

protected:
    // The class name heads the messages; the test switch keeps long path
    // names as given.
    OrvJtTool(const char* className, const char* keepLongPathsSwitch);
    // Starts the program and waits for it, with the start and end lines;
    // false (after a warning, severe or not) when it failed.
    bool RunProgram(const std::vector<std::string>& argv, const std::string& command, OrvOptId timeoutOption,
                    bool severe) const;
    // The text of a message about a path that does not exist.
    std::string Missing(const std::string& method, const std::string& path) const;

    const char* mClassName;
    std::string mExecutable;
    std::string mOptions;
    std::string mInFile;
    int32_t mShortPath;
    int32_t mActive = 1;
};
