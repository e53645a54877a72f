#pragma once

#include "base/system/OrvClassTrace.h"
#include <functional>
#include <map>
#include <string>

// A temporary directory below a parent directory, removed with its tree when the
// object goes, unless the keep settings hold. Only a directory that this object
// created is ever removed.
class OrvTmpDir
{
public:
    OrvTmpDir(const std::string& name, const std::string& parentDir, int unique);
    virtual ~OrvTmpDir();
    OrvTmpDir(const OrvTmpDir&) = delete;
    OrvTmpDir& operator=(const OrvTmpDir&) = delete;

    // Outside the run's temporary folder the folder is registered and named
    // in the run's record before it is made (OrvRunTempFolder::BeforeMaking):
    // a signal, a kill or a failed removal leaves it to go with the run or
    // the next one.
    int Create();
    // The same; beforeMaking learns the path of the folder before it is made
    // (a record names it for the next run, should this one be killed).
    int Create(const std::function<void(const std::string&)>& beforeMaking);
    std::string GetPath() const;
    std::string GetName() const { return mName; }
    std::string GetParentDir() const { return mParentDir; }
    std::map<std::string, std::string> GetContents(const std::map<std::string, std::string>* exclude = nullptr,
                                                   int fullPaths = 1) const;
    void CopyContents(const std::string& targetDir, int move) const;
    // The directory stays on disk when the object goes (work that failed
    // half-way): neither a signal nor the next run takes it.
    void Keep();
    // True when Create made the directory, so it is this object's alone and
    // goes with it; false before, or for a directory kept from earlier.
    bool IsOwn() const { return mCreated; }

private:
    bool NameIsSafe() const;

    std::string mParentDir;
    std::string mName;
    bool mCreated = false;

public:
    // Process-wide state; a fresh one is the state at process start.
    struct Statics
    {
        int dirCounter = 0;
        OrvClassTrace trace{"OrvTmpDir"};
    };

private:
    friend class OrvSystemTestState;
    static Statics& State();
};
