/*
 * Keeps the table of contents of one archive in a map and answers queries from it without reading
 * the file again. The map is filled in two ways: ReadContents loads the entries of an existing
 * archive, and AddFile enters paths on disk that Zip then hands over for packing. With
 * underAssembly set, an existing archive is not read, so the map starts empty and holds only what
 * is added.
 */
#include "base/system/OrvZipFile.h"

#include <filesystem>

#include "base/strings/OrvHooks.h"
#include "base/system/OrvSystemTools.h"
#include "base/system/OrvZipTools.h"

namespace fs = std::filesystem;

namespace
{
// Marks a file added for packing; nothing reads it.
const char* const kAddedMarker = "<to be zipped>";

std::string WorkingDirOrCurrent()
{
    const std::string dir = OrvSystemTools::TrimPathDelim(OrvHooks::GetWorkingDir());
    return dir.empty() ? OrvSystemTools::GetCurrentWorkingDir() : dir;
}

bool EndsWith(const std::string& text, const std::string& suffix)
{
    // The length test comes first, because the subtraction would wrap around for a text shorter
    // than the suffix.
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}
} // namespace

OrvZipFile::OrvZipFile(const std::string& path, bool underAssembly)
{
    // Either kind of slash counts. A path with a separator is kept as given, while a bare name
    // such as "out.zip" is placed in the working directory.
    const auto pos = path.find_last_of("/\\");
    mName = pos == std::string::npos ? path : path.substr(pos + 1);
    if (pos != std::string::npos)
        mPath = path;
    else
        mPath = OrvSystemTools::GetUniquePath(WorkingDirOrCurrent() + OrvSystemTools::PathDelimStr() + mName, 0);
    std::error_code ec;
    if (fs::exists(mPath, ec))
    {
        mContents.clear();
        if (!underAssembly)
            ReadContents();
    }
    else
    {
        OrvHooks::DebugOutput("OrvZipFile::OrvZipFile", ">" + mPath + "< does not exist");
    }
}

OrvZipFile::~OrvZipFile() = default;

int OrvZipFile::ReadContents()
{
    // Drops everything held so far, including files entered through AddFile.
    mContents.clear();
    return OrvZipTools::Read(mPath, mContents);
}

// Kind 1 selects files, 2 directories and 3 both; other values give an empty map. The suffix
// filter applies to files only. With entryNames set, the keys are the names in the archive,
// otherwise paths below the working directory.
OrvZipFile::ContentsMap OrvZipFile::GetContents(int kind, int entryNames, const std::string& suffixFilter) const
{
    ContentsMap result;
    for (const auto& [entry, size] : mContents)
    {
        bool isDir = false;
        if (size == "0")
        {
            // A directory needs both the size "0" and a trailing slash; an empty file such as
            // "a.txt" is traced but still treated as a file.
            if (EndsWith(entry, "/"))
                isDir = true;
            else
                OrvHooks::DebugOutput("OrvZipFile::GetContents", "Suspicious '0' entry >" + entry + "<");
        }
        std::string name = entry;
        // Trailing separators go before the path is built and the suffix compared: "docs/" is
        // returned as "docs".
        if (EndsWith(name, "/"))
            name.pop_back();
        if (EndsWith(name, "\\"))
            name.pop_back();
        if (!entryNames)
            name = OrvSystemTools::GetUniquePath(WorkingDirOrCurrent() + OrvSystemTools::PathDelimStr() + name, 0);
        if (isDir)
        {
            if (kind == 2 || kind == 3)
                result[name] = size;
        }
        else if ((kind == 1 || kind == 3) && (suffixFilter.empty() || EndsWith(name, suffixFilter)))
        {
            result[name] = size;
        }
    }
    return result;
}

OrvZipFile::ContentsMap OrvZipFile::GetFiles(int entryNames, const std::string& suffixFilter) const
{
    return GetContents(1, entryNames, suffixFilter);
}

OrvZipFile::ContentsMap OrvZipFile::GetDirectories(int entryNames) const
{
    return GetContents(2, entryNames, "");
}

std::string OrvZipFile::GetRootDir(int entryNames) const
{
    const ContentsMap dirs = GetDirectories(entryNames);
    // Gives a name only if exactly one directory is listed; "docs/" together with "docs/img/"
    // yields an empty string.
    return dirs.size() == 1 ? dirs.begin()->first : std::string();
}

int OrvZipFile::Contains(const std::string& entry) const
{
    // Looks for the key exactly as stored: a directory read from an archive needs its trailing
    // slash, an added file the form that AddFile gave it.
    return mContents.count(entry) ? 1 : 0;
}

int OrvZipFile::AddFile(const std::string& path)
{
    const std::string key = OrvSystemTools::GetUniquePath(path, 0);
    std::error_code ec;
    if (!key.empty() && fs::exists(key, ec))
    {
        // The path is the key, so adding the same file twice leaves one entry.
        mContents[key] = kAddedMarker;
        return 0;
    }
    OrvHooks::Line(ORV_OUT_SEVERE_WARNING, "Cannot add >" + key + "< to zip");
    return 1;
}

int OrvZipFile::Zip()
{
    return OrvZipTools::Zip(mPath, mContents);
}
