#pragma once

#include <map>
#include <string>

class OrvZipFile;

// Keeps one archive object per archive, so that the listing runs once.
class OrvZipFileMgr
{
public:
    static OrvZipFileMgr* GetInstance();
    static void DeleteInstance(); // tests

    virtual ~OrvZipFileMgr();
    OrvZipFileMgr(const OrvZipFileMgr&) = delete;
    OrvZipFileMgr& operator=(const OrvZipFileMgr&) = delete;

    OrvZipFile* GetZipFile(const std::string& path);
    void Dump();

private:
    OrvZipFileMgr() = default;
    std::map<std::string, OrvZipFile*> mArchives;
};
