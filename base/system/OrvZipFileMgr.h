#pragma once

#include "base/system/OrvClassTrace.h"
#include <map>
#include <string>

class OrvZipFile;

// Keeps one archive object per archive, so that the listing runs once.
class OrvZipFileMgr
{
public:
    static OrvZipFileMgr* GetInstance();

    virtual ~OrvZipFileMgr();
    OrvZipFileMgr(const OrvZipFileMgr&) = delete;
    OrvZipFileMgr& operator=(const OrvZipFileMgr&) = delete;

    OrvZipFile* GetZipFile(const std::string& path);
    void Dump();

private:
    OrvZipFileMgr() = default;
    std::map<std::string, OrvZipFile*> mArchives;

public:
    // Process-wide state; a fresh one is the state at process start.
    struct Statics
    {
        OrvZipFileMgr* instance = nullptr;
        OrvClassTrace trace{"OrvZipFileMgr"};
    };

private:
    friend class OrvSystemTestState;
    static Statics& State();
};
