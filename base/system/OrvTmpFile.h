#pragma once

#include <string>

// A temporary text file in the run's working directory, deleted when the object
// goes unless it is kept.
class OrvTmpFile
{
public:
    OrvTmpFile(const std::string& name, int keep);
    virtual ~OrvTmpFile();
    OrvTmpFile(const OrvTmpFile&) = delete;
    OrvTmpFile& operator=(const OrvTmpFile&) = delete;

    std::string GetPath() const { return mPath; }
    int AppendLine(const std::string& line);
    // Whether name is one the program gives its temporary files: what a run
    // that was killed left in the folder the next run holds.
    static bool IsLeftOverName(const std::string& name);

private:
    void Own();

    std::string mName;
    std::string mPath;
    int mKeep = 0;

public:
    // Process-wide state; a fresh one is the state at process start.
    struct Statics
    {
        int fileCounter = 1;
    };

private:
    friend class OrvSystemTestState;
    static Statics& State();
};
