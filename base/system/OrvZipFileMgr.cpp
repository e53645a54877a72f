#include "base/system/OrvZipFileMgr.h"

#include <filesystem>

#include "base/strings/OrvHooks.h"
#include "base/system/OrvClassTrace.h"
#include "base/system/OrvSystemTools.h"
#include "base/system/OrvZipFile.h"

namespace
{
OrvZipFileMgr::Statics gZipFileMgrState;
} // namespace

OrvZipFileMgr* OrvZipFileMgr::GetInstance()
{
    if (!gZipFileMgrState.instance)
        gZipFileMgrState.instance = new OrvZipFileMgr();
    return gZipFileMgrState.instance;
}

OrvZipFileMgr::Statics& OrvZipFileMgr::State()
{
    return gZipFileMgrState;
}

OrvZipFileMgr::~OrvZipFileMgr()
{
    for (auto& [key, archive] : mArchives)
    {
        delete archive;
        archive = nullptr;
    }
}

OrvZipFile* OrvZipFileMgr::GetZipFile(const std::string& path)
{
    // Keyed by the full path: two archives of one name in different folders are
    // different archives. A bare name lies in the working directory.
    std::string key;
    if (path.find_first_of("/\\") == std::string::npos)
    {
        std::string dir = OrvSystemTools::TrimPathDelim(OrvHooks::GetWorkingDir());
        if (dir.empty())
            dir = OrvSystemTools::GetCurrentWorkingDir();
        key = OrvSystemTools::GetUniquePath(dir + OrvSystemTools::PathDelimStr() + path, 0);
    }
    else
    {
        key = OrvSystemTools::GetUniquePath(path, 0);
    }
    auto it = mArchives.find(key);
    if (it == mArchives.end())
    {
        OrvZipFile* archive = new OrvZipFile(key);
        mArchives[key] = archive;
        return archive;
    }
    // An archive asked for before it was written is listed once it exists.
    std::error_code ec;
    OrvZipFile* archive = it->second;
    if (archive->GetContents(3, 1, "").empty() && std::filesystem::exists(key, ec))
        archive->ReadContents();
    return archive;
}

void OrvZipFileMgr::Dump()
{
    if (gZipFileMgrState.trace.On())
        OrvHooks::Line(ORV_OUT_DEBUG, "Start    dumping ...");
}
