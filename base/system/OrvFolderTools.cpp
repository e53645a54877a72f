#include "base/system/OrvFolderTools.h"
#include "base/system/OrvRunTempFolder.h"
#include "base/system/OrvStatCache.h"
#include "base/system/OrvSystemCall.h"

#include "base/strings/OrvBaseSettings.h"
#include "base/strings/OrvError.h"
#include "base/strings/OrvHooks.h"
#include "base/system/OrvConfig.h"
#include "base/system/OrvDeferredRelease.h"
#include "base/strings/OrvStrUtils.h"
#include "base/system/OrvSTLTools.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvFilePort.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvPlacementRecord.h"
#include "base/system/OrvSystemTools.h"
#include "base/system/OrvTime.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <vector>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <numeric>
#include <set>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/types.h>
#include <unistd.h>

namespace
{
bool KeepTmpDirs()
{
    return OrvBaseSettings::Current().keepTmpDirs;
}

OrvFolderTools::Statics gFolderToolsState;

bool PathEndsWith(const std::string& text, const std::string& suffix)
{
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool IsRealDir(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A listed name with its first eight bytes in byte order as one number:
// names that differ there compare without reading their texts.
struct ListedName
{
    uint64_t head;
    const std::pair<std::string, bool>* entry;
};

uint64_t LeadingBytes(const std::string& name)
{
    uint64_t head = 0;
    const size_t count = std::min<size_t>(name.size(), 8);
    for (size_t i = 0; i < 8; ++i)
        head = (head << 8) | (i < count ? static_cast<unsigned char>(name[i]) : 0U);
    return head;
}

// Byte order of the names (a name holds no zero byte, so a shorter head
// padded with zeros sorts before a longer one it starts), then files before
// directories of the same name.
bool ListedBefore(const ListedName& a, const ListedName& b)
{
    if (a.head != b.head)
        return a.head < b.head;
    return *a.entry < *b.entry;
}

std::vector<std::string> SplitNonEmpty(const std::string& text, char delim)
{
    std::vector<std::string> pieces;
    std::string current;
    for (char c : text)
    {
        if (c == delim)
        {
            if (!current.empty())
                pieces.push_back(current);
            current.clear();
        }
        else
            current += c;
    }
    if (!current.empty())
        pieces.push_back(current);
    return pieces;
}
} // namespace

OrvFolderTools::Statics& OrvFolderTools::State()
{
    return gFolderToolsState;
}

// ---------------------------------------------------------------------------
// File existence and directory tests

int OrvFolderTools::IsDir(const std::string& path)
{
    struct stat st;
    return IsDir(path, st);
}

int OrvFolderTools::IsDir(const std::string& path, struct stat& info)
{
    // A path that ends in no delimiter, as a file's does, is not copied.
    const bool delimited = !path.empty() && (path.back() == '/' || path.back() == '\\');
    std::string trimmedCopy;
    if (delimited)
    {
        trimmedCopy = path;
        while (!trimmedCopy.empty() && (trimmedCopy.back() == '/' || trimmedCopy.back() == '\\'))
            trimmedCopy.pop_back();
    }
    const std::string& trimmed = delimited ? trimmedCopy : path;
    if (trimmed.empty() || !OrvFilePort::IsValidUTF8(trimmed))
        return 0;
    return (OrvStatCache::Stat(trimmed, info) == 0 && S_ISDIR(info.st_mode)) ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Directory listing and sub-directories

namespace
{
// What one reading of a folder found: the names that pass the search, with
// whether each is a directory, in the order the system gave them.
struct FolderReading
{
    std::string dir;
    std::string suffix; // set: only full paths that end in it are listed
    bool suffixMode = false;
    std::vector<std::pair<std::string, bool>> entries;
};

FolderReading ReadFolder(const char* directory, const char* pattern, int kind)
{
    FolderReading reading;
    reading.dir = directory != nullptr ? directory : "";
    std::string search = pattern != nullptr ? pattern : "";
    reading.suffixMode = search.size() > 1 && search.back() == '$';
    if (reading.suffixMode)
    {
        search.pop_back();
        reading.suffix = search;
    }
    const std::string& dir = reading.dir;
    if (dir.size() > 220)
        OrvHooks::Output("Potential buffer overflow in OrvFolderTools::Win32ScanDir, len = " +
                             std::to_string(dir.size()),
                         "", ORV_OUT_WARNING);

    // An empty directory text lists the root, which is what its entry paths name.
    DIR* handle = ::opendir(dir.empty() ? "/" : dir.c_str());
    if (handle == nullptr)
        return reading;
    std::string name;
    while (struct dirent* entry = ::readdir(handle))
    {
        name.assign(entry->d_name);
        if (!OrvStringTools::MatchesWildcard(name, search))
            continue;
        bool isDir;
        if (entry->d_type == DT_DIR)
            isDir = true;
        else if (entry->d_type == DT_REG)
            isDir = false;
        else
        {
            // Links and unknown types: the type of what they name counts.
            struct stat st;
            std::string full = dir + OrvSystemTools::PathDelimStr() + name;
            isDir = ::stat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        }
        if (isDir)
        {
            if (name == "." || name == ".." || (kind != 0 && kind != 2))
                continue;
        }
        else if (kind == 2)
            continue;
        reading.entries.emplace_back(name, isDir);
    }
    ::closedir(handle);
    return reading;
}

// The full paths of a reading in the order of the listing.
std::list<std::string> ListedPaths(const FolderReading& reading)
{
    std::list<std::string> result;
    // A folder of thousands of parts is listed by every dump of the run: the
    // sort moves small keys and compares the names' first bytes as a number.
    std::vector<ListedName> order;
    order.reserve(reading.entries.size());
    for (const auto& entry : reading.entries)
        order.push_back({LeadingBytes(entry.first), &entry});
    std::sort(order.begin(), order.end(), ListedBefore);
    const std::string prefix = reading.dir + OrvSystemTools::PathDelimStr();
    std::string full;
    for (const ListedName& listed : order)
    {
        full.assign(prefix).append(listed.entry->first);
        if (reading.suffixMode && !PathEndsWith(full, reading.suffix))
            continue;
        result.push_back(full);
    }
    return result;
}
} // namespace

std::list<std::string> OrvFolderTools::Win32ScanDir(const char* directory, const char* pattern, int kind)
{
    return ListedPaths(ReadFolder(directory, pattern, kind));
}

bool OrvFolderTools::ListNames(const std::string& directory, std::vector<std::string>& names)
{
    names.clear();
    DIR* handle = ::opendir(directory.empty() ? "/" : directory.c_str());
    if (handle == nullptr)
        return false;
    // A read that fails part way leaves no list: a missing name must mean
    // that the folder does not hold it.
    bool complete = true;
    for (;;)
    {
        errno = 0;
        const struct dirent* entry = ::readdir(handle);
        if (entry == nullptr)
        {
            complete = errno == 0;
            break;
        }
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0)
            names.emplace_back(name);
    }
    ::closedir(handle);
    if (!complete)
        names.clear();
    return complete;
}

std::list<std::string> OrvFolderTools::ScanDir(const std::string& directory, const std::string& pattern, int kind,
                                               int namesOnly, std::list<std::string>* markers)
{
    bool suffixMode = !pattern.empty() && pattern.back() == '$';
    std::string suffix = suffixMode ? pattern.substr(0, pattern.size() - 1) : "";
    std::string search = suffixMode ? "*" + suffix : "*" + pattern + "*";
    std::list<std::string> entries = Win32ScanDir(directory.c_str(), search.c_str(), kind);
    if (suffixMode)
    {
        entries.remove_if([&](const std::string& entry) { return !PathEndsWith(entry, suffix); });
        if (markers != nullptr && !markers->empty())
        {
            entries.remove_if(
                [&](const std::string& entry)
                {
                    std::string name = OrvFileTools::GetFileName(entry);
                    for (const std::string& marker : *markers)
                        if (OrvHooks::FileNodeHasMarker(name, marker))
                        {
                            OrvHooks::DebugOutput("OrvFolderTools::ScanDir",
                                                  "Omitting >" + name + "< due to marker >" + marker + "<");
                            return true;
                        }
                    return false;
                });
        }
    }
    if (namesOnly)
        for (std::string& entry : entries)
            entry = OrvFileTools::GetFileName(entry);
    return entries;
}

uint64_t OrvFolderTools::GetTotalSize(const std::list<std::string>& files)
{
    uint64_t total = 0;
    for (const std::string& file : files)
        total += OrvFileTools::GetFileSize(file);
    return total;
}

namespace
{
// Depth first, every directory before its contents; a directory reached twice
// (through a link) is not entered again. Each level traces its own list.
std::list<std::string> CollectSubdirectories(const std::string& dir, std::set<std::pair<dev_t, ino_t>>& seen,
                                             bool trace)
{
    std::list<std::string> result;
    for (const std::string& sub : OrvFolderTools::ScanDir(dir, "*", 2, 0, nullptr))
    {
        result.push_back(sub);
        struct stat st;
        if (::stat(sub.c_str(), &st) != 0 || !seen.insert({st.st_dev, st.st_ino}).second)
            continue;
        std::list<std::string> below = CollectSubdirectories(sub, seen, trace);
        if (trace)
            OrvSTLTools::DumpList(below, "[SUBDIRS OF " + sub + "]");
        result.splice(result.end(), below);
    }
    return result;
}
} // namespace

std::list<std::string> OrvFolderTools::GetSubdirectories(const std::string& path, int recursive, int includeSelf,
                                                         std::vector<OrvMatchPattern>* filter)
{
    static const char kName[] = "OrvFolderTools::GetSubdirectories";
    bool trace = OrvSystemTools::TestSwitchIsSetTo(kName) != 0;
    std::list<std::string> result;
    if (!OrvFileTools::FileExists(path))
    {
        OrvHooks::PrintSevereWarning(std::string(kName) + " - wrong input " + path);
        return result;
    }
    std::string dir = OrvFileTools::IsDirectory(path) ? path : OrvFileTools::GetDirPath(path);
    // A bare file name lies in the current folder; an empty folder text
    // would otherwise be read from the root down.
    if (dir.empty())
        dir = GetCurrentDir();
    if (includeSelf)
        result.push_back(dir);
    if (recursive)
    {
        std::set<std::pair<dev_t, ino_t>> seen;
        struct stat st;
        if (::stat(dir.c_str(), &st) == 0)
            seen.insert({st.st_dev, st.st_ino});
        result.splice(result.end(), CollectSubdirectories(dir, seen, trace));
    }
    else
    {
        for (const std::string& sub : ScanDir(dir, "*", 2, 0, nullptr))
            result.push_back(sub);
    }
    if (filter != nullptr)
    {
        if (trace)
            OrvSTLTools::DumpList(result, "[SUBDIRS OF " + path + " before filtering]");
        result = OrvSTLTools::FilterList(result, *filter);
    }
    if (trace)
        OrvSTLTools::DumpList(result, "[SUBDIRS OF " + path + "]");
    return result;
}

// ---------------------------------------------------------------------------
// Creating and removing directory trees

void OrvFolderTools::PrintLastOSError()
{
    int code = errno;
    std::printf("Error message from OS:\n -> %s\n", std::strerror(code));
    std::fflush(stdout);
}

void OrvFolderTools::Win32RemoveDir(const char* directory, int keepDir)
{
    if (directory == nullptr || *directory == '\0')
        return;
    std::string dir = directory;
    if (dir.size() > 220)
        OrvHooks::Output("Potential buffer overflow in OrvFolderTools::Win32RemoveDir, len = " +
                             std::to_string(dir.size()),
                         "", ORV_OUT_WARNING);
    OrvStatCache::Forget();
    // A link in the place of the directory is removed itself: what it points to
    // lies outside the tree.
    if (OrvFilePort::IsSymLink(dir))
    {
        if (!keepDir && OrvSystemCall::Unlink(dir.c_str()) != 0)
            PrintLastOSError();
        return;
    }
    DIR* handle = ::opendir(dir.c_str());
    if (handle != nullptr)
    {
        std::vector<std::pair<std::string, bool>> entries;
        while (struct dirent* entry = ::readdir(handle))
        {
            std::string name = entry->d_name;
            if (name == "." || name == "..")
                continue;
            std::string full = dir + "/" + name;
            entries.emplace_back(full, IsRealDir(full));
        }
        ::closedir(handle);
        for (const auto& entry : entries)
        {
            if (entry.second)
                Win32RemoveDir(entry.first.c_str(), 0);
            else if (OrvSystemCall::Unlink(entry.first.c_str()) != 0)
                PrintLastOSError();
        }
    }
    if (!keepDir && OrvSystemCall::Rmdir(dir.c_str()) != 0)
        PrintLastOSError();
}

bool OrvFolderTools::RemovesDirs()
{
    return !KeepTmpDirs() && !OrvSystemTools::TestSwitchIsSetTo("KeepEverything");
}

int OrvFolderTools::RemoveDir(const std::string& directory, int keepDir)
{
    if (!RemovesDirs())
        return 0;
    if (!directory.empty() && (OrvFileTools::FileExists(directory) || OrvFilePort::IsSymLink(directory)))
        Win32RemoveDir(directory.c_str(), keepDir);
    return 0;
}

int OrvFolderTools::RemoveDirRec(const std::string& directory)
{
    if (!IsDir(directory))
    {
        OrvHooks::PrintSevereWarning("Called RemoveDirRec for non-directory >" + directory + "<");
        return 1;
    }
    // Only the link goes when the directory is reached through one.
    if (OrvFilePort::IsSymLink(OrvSystemTools::TrimPathDelim(directory)))
    {
        OrvFileTools::RemoveFile(OrvSystemTools::TrimPathDelim(directory));
        return 0;
    }
    for (const std::string& entry : ScanDir(directory, "*", 0, 0, nullptr))
    {
        if (IsRealDir(entry))
            continue;
        if (++gFolderToolsState.deletedFiles % 25 == 0)
            OrvHooks::PrintInfoForced(
                "Deleting file " +
                OrvStringTools::FillUp(">" + OrvFileTools::GetFileName(entry) + "<", 25, false, ' ') +
                " from temporary directory");
        OrvFileTools::RemoveFile(entry);
    }
    for (const std::string& entry : ScanDir(directory, "*", 2, 0, nullptr))
        if (IsRealDir(entry))
            RemoveDirRec(entry);
    RemoveDir(directory, 0);
    return 0;
}

int OrvFolderTools::CreateDir(const std::string& path)
{
    if (OrvFileTools::FileExists(path))
        return 1;
    size_t first = path.find(OrvSystemTools::PathDelimChar());
    if (first == std::string::npos)
        first = path.find(OrvFilePort::kAltDelim);
    if (first == std::string::npos)
        return 0;
    // Only the folders missing are made: each mkdir is one the run may be ended at.
    for (size_t i = first + 1; i <= path.size(); ++i)
    {
        if (i < path.size() && path[i] != '/' && path[i] != '\\')
            continue;
        const std::string folder = path.substr(0, i);
        struct stat st;
        if ((i < path.size() && path[i - 1] == path[i]) || ::lstat(folder.c_str(), &st) == 0)
            continue;
        if (OrvSystemCall::Mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST)
            return 0;
    }
    // A path given with a trailing delimiter is made by the loop already.
    return IsDir(path);
}

std::string OrvFolderTools::CreatePrivateDir(const std::string& parent, const std::string& prefix)
{
    std::string pattern = OrvSystemTools::TrimPathDelim(parent) + OrvSystemTools::PathDelimStr() + prefix + "_XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (OrvSystemCall::MakeTempFolder(buffer.data()) == nullptr)
        return std::string();
    return OrvSystemTools::GetUniquePath(buffer.data(), 0);
}

std::string OrvFolderTools::CreatePrivateDir(const std::string& parent, const std::string& prefix,
                                             const std::function<void(const std::string&)>& beforeMaking)
{
    const std::string stem = OrvSystemTools::TrimPathDelim(parent) + OrvSystemTools::PathDelimStr() + prefix + "_";
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        std::string path = stem;
        if (!OrvSystemTools::AppendRandomTail(path))
            return std::string();
        struct stat st;
        if (::lstat(path.c_str(), &st) == 0)
            continue;
        if (beforeMaking)
            beforeMaking(path);
        if (OrvSystemCall::Mkdir(path.c_str(), 0700, "mkdtemp") == 0)
            return OrvSystemTools::GetUniquePath(path, 0);
        // Not made: what has that name is not this run's.
        const int error = errno;
        OrvRunTempFolder::ForgetOwnFolder(path);
        if (error != EEXIST)
            return std::string();
    }
    return std::string();
}

int OrvFolderTools::SwapInDir(const std::string& fresh, const std::string& target, const std::string& keepPrefix,
                              std::string& kept)
{
    kept.clear();
    if (!IsDir(fresh))
        return 1;
    OrvStatCache::Forget();
    struct stat status
    {
    };
    if (::lstat(target.c_str(), &status) != 0)
        return OrvSystemCall::Rename(fresh.c_str(), target.c_str()) == 0 ? 0 : 1;
    if (!S_ISDIR(status.st_mode))
        return 1; // a file or a link in its place is someone else's: left alone
    const std::string trimmed = OrvSystemTools::TrimPathDelim(target);
    const size_t slash = trimmed.find_last_of('/');
    const std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : trimmed.substr(0, slash);
    const std::string aside = CreatePrivateDir(parent, keepPrefix);
    if (aside.empty())
        return 1;
    // The old directory aside first, then the new in. Never exchanged: for a
    // moment the old one would lie where the fresh one was, inside a folder
    // of the run's that a signal removes.
    if (OrvSystemCall::Rename(target.c_str(), aside.c_str()) != 0)
    {
        OrvSystemCall::Rmdir(aside.c_str());
        return 1;
    }
    kept = aside;
    if (OrvSystemCall::Rename(fresh.c_str(), target.c_str()) != 0)
    {
        OrvSystemCall::Rename(aside.c_str(), target.c_str());
        kept.clear();
        return 1;
    }
    return 0;
}

int OrvFolderTools::EnsureDir(const std::string& path, int removeFirst)
{
    if (removeFirst && OrvFileTools::FileExists(path))
        RemoveDir(path, 0);
    return (OrvFileTools::FileExists(path) || CreateDir(path)) ? 0 : 1;
}

std::string OrvFolderTools::GetCDALibDir()
{
    std::string login = OrvConfig::GetInstance().GetValue("LOGNAME");
    if (login.empty())
    {
        login = OrvConfig::GetInstance().GetValue("USERNAME");
        if (login.empty())
            login = "nobody";
        ::setenv("LOGNAME", login.c_str(), 1);
        OrvConfig::GetInstance().Add("LOGNAME", login);
    }
    std::string temp;
    OrvSystemTools::GetOSTempFolder(temp);
    ::setenv("TEMP", temp.c_str(), 1);
    std::string name = "cdalib_" + OrvSystemTools::GetLoginNameForFileName() + "_" +
                       std::to_string(OrvSystemTools::GetPID()) + "_" + OrvSystemTools::GetHostName();
    if (std::getenv("ORV_CDALIB_PATH_WITH_TIME") != nullptr)
    {
        char date[64] = {0};
        char time[64] = {0};
        OrvSystemTools::Datim(date, time, 0);
        name += std::string("_") + time;
    }
    ::setenv("ORV_CDA_LIB", name.c_str(), 1);
    return temp + OrvSystemTools::PathDelimStr() + name;
}

namespace
{
// The directory has a name others can foresee: use it only when it is a real
// directory of this user, never one that someone else prepared.
bool OwnedDirectory(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
}
} // namespace

void OrvFolderTools::RemoveCDALibDir()
{
    std::string dir = GetCDALibDir();
    if (OwnedDirectory(dir))
        RemoveDir(dir, 0);
}

void OrvFolderTools::CreateCDALibDir()
{
    std::string dir = GetCDALibDir();
    const std::string temp = OrvSystemTools::TrimPathDelim(OrvFileTools::GetDirPath(dir));
    bool failed = false;
    if (!temp.empty() && !CreateDir(temp))
    {
        OrvHooks::PrintSevereWarning("Cannot create directory " + temp);
        failed = true;
    }
    if (OrvSystemCall::Mkdir(dir.c_str(), 0700) != 0 && !(errno == EEXIST && OwnedDirectory(dir)))
    {
        OrvHooks::PrintSevereWarning("Cannot create directory " + dir);
        failed = true;
    }
    if (failed)
        throw OrvError("Could not create the CDA directory.");
}

// ---------------------------------------------------------------------------
// Path relations and working directories

int OrvFolderTools::IsSubPath(const std::string& directory, const std::string& path)
{
    if (directory.empty() || path.empty())
        return 0;
    // Fully resolved ("." and ".." anywhere) and by whole components only:
    // /a/bc does not lie below /a/b, nor does /a/b/../c.
    return OrvFilePort::LiesIn(directory, path) ? 1 : 0;
}

int OrvFolderTools::IsLocalPath(const std::string& path)
{
    // Local means not on a network file system; a path that does not exist yet
    // is judged by its nearest existing parent.
    std::string probe = path.empty() ? "." : path;
    struct statfs fs;
    while (::statfs(probe.c_str(), &fs) != 0)
    {
        size_t slash = probe.find_last_of("/\\");
        if (slash == std::string::npos)
            probe = ".";
        else if (slash == 0)
            probe = "/";
        else
            probe = probe.substr(0, slash);
        if (probe == "." || probe == "/")
        {
            if (::statfs(probe.c_str(), &fs) != 0)
                return 0;
            break;
        }
    }
    static const unsigned long kNetwork[] = {0x6969UL,     0x517BUL,     0xFF534D42UL, 0xFE534D42UL,
                                             0x5346414FUL, 0x73757245UL, 0x564CUL,     0x01021997UL};
    unsigned long type = static_cast<unsigned long>(fs.f_type) & 0xFFFFFFFFUL;
    for (unsigned long network : kNetwork)
        if (type == network)
            return 0;
    return 1;
}

std::string OrvFolderTools::StepUpPath(const std::string& path, int levels, const std::string& condition)
{
    if (levels == 0 || (!condition.empty() && path.find(condition) == std::string::npos))
        return path;
    std::vector<std::string> primary = SplitNonEmpty(path, OrvSystemTools::PathDelimChar());
    std::vector<std::string> secondary = SplitNonEmpty(path, OrvFilePort::kAltDelim);
    bool isPrimary = primary.size() >= 2;
    bool isSecondary = secondary.size() >= 2;
    if (isPrimary && isSecondary)
    {
        OrvHooks::Output("Path contains slashes and backslashes, cannot decompose it : ", path, ORV_OUT_WARNING);
        return "";
    }
    if (!isPrimary && !isSecondary)
    {
        OrvHooks::Output("Path contains no slashes and backslashes, cannot 'go up' : ", path, ORV_OUT_WARNING);
        return "";
    }
    char delim = isPrimary ? OrvSystemTools::PathDelimChar() : OrvFilePort::kAltDelim;
    std::vector<std::string> pieces = isPrimary ? primary : secondary;
    if (path.back() == delim || IsDir(path))
        pieces.emplace_back();
    // The path keeps its own leading form: an absolute path stays absolute (and
    // its root cannot be stepped over), a relative one stays relative and keeps
    // its first component as anchor.
    size_t lead = 0;
    while (lead < path.size() && path[lead] == delim)
        ++lead;
    int n = static_cast<int>(pieces.size());
    int limit = lead > 0 ? levels : levels + 1;
    if (n <= limit)
    {
        OrvHooks::Output("Cannot step up " + std::to_string(levels) + " levels in path >" + path + "<", "",
                         ORV_OUT_WARNING);
        return "";
    }
    std::string result = path.substr(0, lead);
    int keep = n - 1 - levels;
    for (int i = 0; i < keep; ++i)
        result += pieces[static_cast<size_t>(i)] + delim;
    result += pieces.back();
    return result;
}

std::string OrvFolderTools::FileDirOf(const std::string& value, bool directoryCounts)
{
    std::string result;
    if (directoryCounts && OrvFolderTools::IsDir(value))
        result = value + OrvSystemTools::PathDelimStr();
    else
    {
        size_t delim = value.find_last_of("/\\");
        if (delim != std::string::npos)
            result = value.substr(0, delim + 1);
        else
        {
            std::string cwd = OrvFolderTools::GetCurrentDir();
            if (cwd.empty())
                throw OrvError("Cannot obtain working directory.");
            result = cwd + OrvSystemTools::PathDelimStr();
        }
    }
    std::replace(result.begin(), result.end(), OrvFilePort::kAltDelim, OrvSystemTools::PathDelimChar());
    return result;
}

std::string OrvFolderTools::GetRelativePath(const std::string& target, const std::string& base)
{
    if (target.empty() || base.empty())
    {
        OrvHooks::DebugOutput("", "[DBGWARNING] Called GetRelativePath with empty input");
        return "";
    }
    std::string t = OrvSystemTools::GetUniquePath(target);
    std::string b = OrvSystemTools::GetUniquePath(base);
    const std::string delim = OrvSystemTools::PathDelimStr();
    if (t == b)
        return "." + delim;
    // One absolute and one relative path have no common root.
    bool tAbsolute = !t.empty() && t[0] == '/';
    bool bAbsolute = !b.empty() && b[0] == '/';
    if (tAbsolute != bAbsolute)
        return "";
    // The common part is counted in whole components.
    std::vector<std::string> tp = SplitNonEmpty(t, OrvSystemTools::PathDelimChar());
    std::vector<std::string> bp = SplitNonEmpty(b, OrvSystemTools::PathDelimChar());
    size_t common = 0;
    while (common < tp.size() && common < bp.size() && tp[common] == bp[common])
        ++common;
    std::string result;
    for (size_t i = common; i < bp.size(); ++i)
        result += ".." + delim;
    for (size_t i = common; i < tp.size(); ++i)
        result += tp[i] + delim;
    if (result.compare(0, 2, "." + delim) != 0 && result.compare(0, 2, "..") != 0)
        result = "." + delim + result;
    if (result.empty() || result.back() != OrvSystemTools::PathDelimChar())
        result += delim;
    return result;
}

std::string OrvFolderTools::GetDrive(const std::string& path)
{
    if (path.size() > 1 && path[1] == ':')
        return path.substr(0, 2);
    OrvHooks::DebugOutput("OrvFolderTools::GetDrive", "Wrong input >" + path + "<");
    return "<unknown drive>";
}

int OrvFolderTools::ChangeDir(const std::string& directory)
{
    if (!OrvFileTools::FileExists(directory))
    {
        OrvHooks::PrintSevereWarning("Cannot change to non-existing >" + directory + "<");
        return 1;
    }
    if (!IsDir(directory))
    {
        OrvHooks::PrintSevereWarning("Cannot change to non-directory path >" + directory + "<");
        return 1;
    }
    // Relative paths name other files from here on.
    OrvStatCache::Forget();
    if (::chdir(directory.c_str()) != 0)
    {
        OrvHooks::PrintSevereWarning("Cannot change to >" + directory + "<");
        return 1;
    }
    return 0;
}

std::string OrvFolderTools::GetCurrentDir()
{
    char* cwd = ::getcwd(nullptr, 0);
    std::string result = cwd != nullptr ? cwd : "";
    std::free(cwd);
    return result;
}

// ---------------------------------------------------------------------------
// Copying file lists into directories

std::list<std::string> OrvFolderTools::CopyToDirList(const std::string& sourceDir, const std::string& targetDir,
                                                     const std::string& label, int removeFirst,
                                                     const std::list<std::string>& files, int move, bool sourceDropped)
{
    static const char kName[] = "OrvFolderTools::CopyToDirList";
    if (gFolderToolsState.debugFlag < 0)
        gFolderToolsState.debugFlag =
            (OrvSystemTools::TestSwitchIsSetTo("OrvFolderTools") || OrvSystemTools::TestSwitchIsSetTo("ORVTOOLSDEBUG"))
                ? 1
                : 0;

    // Clearing the target first must not take the source with it.
    if (removeFirst && IsDir(targetDir) && IsDir(sourceDir) && OrvFilePort::IsSameOrAncestorDir(targetDir, sourceDir))
    {
        OrvHooks::PrintSevereWarning(std::string(kName) + " - >" + targetDir + "< holds the source >" + sourceDir +
                                     "<, it is not removed first");
        removeFirst = 0;
    }
    EnsureDir(targetDir, removeFirst);
    if (gFolderToolsState.debugFlag == 1)
    {
        OrvHooks::DebugOutput(kName, "Entering");
        OrvHooks::DebugOutput(kName, "Contents of source directory:");
        DumpDir(sourceDir, "*", 0, 1, 0, 0, 0);
        OrvHooks::DebugOutput(kName, "Contents of target directory before copy:");
        DumpDir(targetDir, "*", 0, 1, 0, 0, 0);
    }

    std::list<std::string> result;
    std::set<std::string> targetNames;
    // The files replaced by handed-over ones give their space back together.
    OrvDeferredRelease replaced(targetDir);
    const int total = static_cast<int>(files.size());
    int counter = 0;
    const std::string delim = OrvSystemTools::PathDelimStr();
    for (const std::string& entry : files)
    {
        ++counter;
        std::string name = OrvFileTools::GetFileName(entry);
        std::string source = entry == name ? sourceDir + delim + entry : entry;
        std::string target = targetDir + delim + name;
        if (!OrvFileTools::FileExists(source))
        {
            OrvHooks::Abort(std::string("Internal error in ") + kName + ", srcfile >" + source + "< does not exist");
            continue;
        }
        // Two files of one name would land on one target: the later would
        // silently replace the earlier, and a move would lose it.
        if (!targetNames.insert(name).second)
        {
            OrvHooks::PrintSevereWarning(std::string(kName) + " - >" + name + "< is listed twice for >" + targetDir +
                                         "<, >" + source + "< is left in place");
            continue;
        }
        PrintCopyLine(counter, total, label, source, move);

        // A move removes the source only after the copy was verified.
        bool sameFile = OrvFilePort::SameFile(source, target);
        if (move == 0 && sourceDropped)
            OrvFileTools::HandOverFile(source, target, &replaced);
        else
            OrvFileTools::OrvCopyFile(source, target, move);
        result.push_back(target);
        if (move && !sameFile && OrvFileTools::FileExists(source) &&
            !OrvSystemTools::TestSwitchIsSetTo("KeepEverything"))
            OrvHooks::Output("Source file exists after move : " + source, "", ORV_OUT_WARNING);
        if (!OrvFileTools::FileExists(target))
            OrvHooks::Abort("Target file does not exist after copy/move : " + target);
    }
    if (gFolderToolsState.debugFlag == 1)
    {
        OrvHooks::DebugOutput(kName, "Exiting");
        OrvHooks::DebugOutput(kName, "Contents of target directory after copy:");
        DumpDir(targetDir, "*", 0, 1, 0, 0, 0);
    }
    return result;
}

void OrvFolderTools::PrintCopyLine(int counter, int total, const std::string& label, const std::string& source,
                                   int move)
{
    std::string shown = OrvFileTools::GetFileName(source);
    if (PathEndsWith(source, ".log"))
        shown = "a logfile";
    else if (PathEndsWith(source, ".qln"))
        shown = "a qlnfile";
    else if (PathEndsWith(source, ".opt"))
        shown = "an optfile";
    if (!label.empty())
        shown = label + OrvSystemTools::PathDelimStr() + shown;
    std::string line = OrvStringTools::CounterText(counter, total) + " Start    to " + (move ? "move" : "copy") + " " +
                       OrvStringTools::FillUp(">" + shown + "<", 30, false, ' ');
    uint64_t size = OrvFileTools::GetFileSize(source);
    if (counter % 10 != 0 && size <= 10000000)
        OrvHooks::Print(line);
    else
        OrvHooks::PrintInfoForced(size > 10000000 ? line + "  " + OrvFileTools::GetFileSizeStr(source) + " bytes"
                                                  : line);
}

namespace
{
// The walk of CopyDirRec. It knows the target it started with, so that a target
// inside the source is not copied into itself again, and the directories it
// entered, so that a link back up the tree ends the walk.
std::list<std::string> CopyTree(const std::string& sourceRoot, const std::string& targetRoot, const std::string& subDir,
                                int removeFirst, const std::string& pattern, int move, int flat, bool sourceDropped,
                                const std::string& firstTarget, std::set<std::pair<dev_t, ino_t>>& entered)
{
    std::string subPath = subDir.empty() ? "" : OrvSystemTools::PathDelimStr() + subDir;
    std::string source = sourceRoot + subPath;
    std::string target = targetRoot + subPath;
    std::list<std::string> files = OrvFolderTools::ScanDir(source, pattern, 1, 0, nullptr);
    // A run's record names paths of the folder it lies in: a copy elsewhere
    // would steer the next run there.
    files.remove_if([](const std::string& file)
                    { return OrvPlacementRecord::IsRecordName(OrvFileTools::GetFileName(file)); });
    std::list<std::string> result =
        OrvFolderTools::CopyToDirList(source, target, subDir, removeFirst, files, move, sourceDropped);
    struct stat st;
    if (flat || ::stat(source.c_str(), &st) != 0 || !entered.insert({st.st_dev, st.st_ino}).second)
        return result;
    for (const std::string& entry : OrvFolderTools::ScanDir(source, pattern, 0, 0, nullptr))
    {
        if (!OrvFolderTools::IsDir(entry) || OrvFilePort::SameFile(entry, firstTarget))
            continue;
        // Moving through a link would empty a directory outside the tree.
        if (move && OrvFilePort::IsSymLink(entry))
        {
            OrvHooks::Output("Not moving the linked directory >" + entry + "<", "", ORV_OUT_WARNING);
            continue;
        }
        std::list<std::string> sub = CopyTree(source, target, OrvFileTools::GetLastPathComponent(entry), removeFirst,
                                              pattern, move, 0, sourceDropped, firstTarget, entered);
        result.splice(result.end(), sub);
    }
    return result;
}
} // namespace

std::list<std::string> OrvFolderTools::CopyDirRec(const std::string& sourceRoot, const std::string& targetRoot,
                                                  const std::string& subDir, int removeFirst,
                                                  const std::string& pattern, int move, int flat, bool sourceDropped)
{
    std::set<std::pair<dev_t, ino_t>> entered;
    std::string firstTarget = targetRoot + (subDir.empty() ? "" : OrvSystemTools::PathDelimStr() + subDir);
    return CopyTree(sourceRoot, targetRoot, subDir, removeFirst, pattern, move, flat, sourceDropped, firstTarget,
                    entered);
}

// ---------------------------------------------------------------------------
// Directory dump

namespace
{
struct DumpEntry
{
    std::string path;
    uint64_t size = 0;
    std::string timeText;
    int64_t mtimeNs = INT64_MIN; // full resolution, so same-second writes still order
    bool isDir = false;
};

std::string Grouped(uint64_t value)
{
    return OrvStringTools::GroupDigits(std::to_string(value), ".", 3);
}
} // namespace

std::string OrvFolderTools::DumpDir(const std::string& directory, const std::string& pattern, int fullPaths,
                                    int details, int byTime, int recursive, int indent)
{
    const std::string pad(static_cast<size_t>(std::max(indent, 0)), ' ');
    if (!recursive && OrvSystemTools::TestSwitchIsSetTo("EnforceRecursiveDirDump"))
        recursive = 1;
    std::string dir = IsDir(directory) ? directory : OrvFileTools::GetDirPath(directory);
    // A plain pattern lists what one reading of the folder finds, so a folder
    // too large to dump is counted from its names alone: its full paths are
    // neither made nor sorted. A suffix pattern is listed as ScanDir lists it.
    const bool plainPattern = pattern.empty() || pattern.back() != '$';
    FolderReading reading;
    std::list<std::string> listing;
    if (plainPattern)
        reading = ReadFolder(dir.c_str(), ("*" + pattern + "*").c_str(), 0);
    else
        listing = ScanDir(dir, pattern, 0, 0, nullptr);
    const size_t listed = plainPattern ? reading.entries.size() : listing.size();
    const size_t kLimit = 2500;
    if (listed > kLimit)
    {
        OrvHooks::Print(pad + dir + " contains more than " + std::to_string(kLimit) + " files (" +
                        std::to_string(listed) +
                        "), do not dump it unless test switch -quts=EnforceDirDump or envvar ORVEnforceDirDump is set");
        if (!OrvSystemTools::TestSwitchIsSetTo("EnforceDirDump") &&
            OrvSystemTools::GetEnvVar("ORVEnforceDirDump").empty())
            return "";
    }
    if (plainPattern)
        listing = ListedPaths(reading);

    // The entries are looked at relative to the open folder: the folder's
    // own path is walked once, not once for every file it holds.
    const std::string prefix = dir + OrvSystemTools::PathDelimStr();
    const int folderFd = ::open(dir.empty() ? "/" : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::vector<DumpEntry> entries;
    entries.reserve(listing.size());
    // Files copied or written together share their second: its text is made once.
    time_t shownTime = 0;
    std::string shownText;
    for (const std::string& path : listing)
    {
        // One look at the file gives what GetFileSize, GetModificationTimeStr
        // and IsDir would each ask for again: a run dumps its input folder,
        // which may hold thousands of parts. Inside a scope of kept answers
        // the look is kept for the steps after the dump.
        DumpEntry entry;
        entry.path = path;
        struct stat st;
        const bool inFolder = folderFd >= 0 && path.size() > prefix.size() &&
                              path.compare(0, prefix.size(), prefix) == 0 &&
                              path.find('/', prefix.size()) == std::string::npos;
        const char* name = inFolder ? path.c_str() + prefix.size() : path.c_str();
        bool found = (inFolder ? OrvStatCache::StatAt(folderFd, name, path, st) : OrvStatCache::Stat(path, st)) == 0;
        // A folder's time changes with every file made in it, temporary files
        // included, which pass by the kept answers unseen.
        if (found && S_ISDIR(st.st_mode))
            found = ::fstatat(inFolder ? folderFd : AT_FDCWD, name, &st, 0) == 0;
        const bool valid = OrvFilePort::IsValidUTF8(path);
        if (found && valid)
        {
            entry.size = static_cast<uint64_t>(st.st_size);
            if (shownText.empty() || st.st_mtime != shownTime)
            {
                shownTime = st.st_mtime;
                shownText = OrvTime(static_cast<int64_t>(st.st_mtime)).GetDateTimeString(true);
            }
            entry.timeText = shownText;
        }
        if (!path.empty() && (path.back() == '/' || path.back() == '\\'))
            entry.isDir = IsDir(path) != 0;
        else
            entry.isDir = found && valid && S_ISDIR(st.st_mode);
        if (found)
            entry.mtimeNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
        entries.push_back(std::move(entry));
    }
    if (folderFd >= 0)
        ::close(folderFd);

    std::string marker =
        (dir.find("subassy_") != std::string::npos || dir.find("tmp_") != std::string::npos) ? "[OMIT-IN-DIFF] " : "";
    std::string patternPart = pattern == "*" ? "" : "  [pattern = >" + pattern + "<]";
    OrvHooks::Print(pad + marker + "Start    dumping the contents of    >" + OrvSystemTools::GetUniquePath(dir) + "<" +
                    patternPart);

    // The order of the lines: oldest first (equal times: the later listed
    // first), or else the reverse of the listing order.
    std::vector<size_t> order(entries.size());
    std::iota(order.begin(), order.end(), 0);
    if (byTime)
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t a, size_t b)
                         {
                             if (entries[a].mtimeNs != entries[b].mtimeNs)
                                 return entries[a].mtimeNs < entries[b].mtimeNs;
                             return a > b;
                         });
    else
        std::reverse(order.begin(), order.end());

    struct ClassSum
    {
        const char* label;
        const char* filler;
        int count = 0;
        uint64_t bytes = 0;
    };
    ClassSum classes[] = {{" CATProduct", ""}, {" model", "     "}, {" cgr", "       "}, {" zip/KTVArc", ""},
                          {" prt", "       "}, {" _jt.prt", "   "}, {" JT", "        "}, {" dll", "       "}};
    auto classify = [](const std::string& path) -> int
    {
        if (PathEndsWith(path, "_jt.prt"))
            return 5;
        std::string ext = OrvFileTools::GetExtension(path);
        if (ext == "CATProduct")
            return 0;
        if (ext == "prt")
            return 4;
        if (ext == "model")
            return 1;
        if (ext == "cgr")
            return 2;
        if (ext == "jt")
            return 6;
        if (ext == "dll")
            return 7;
        if (ext == "KTVArchive" || ext == "zip")
            return 3;
        return -1;
    };

    uint64_t total = 0;
    std::string last;
    for (size_t index : order)
    {
        const DumpEntry& entry = entries[index];
        if (byTime && entry.timeText > "9999-99-99 99:99:99")
            continue;
        int cls = classify(entry.path);
        if (cls >= 0)
        {
            classes[cls].count++;
            classes[cls].bytes += entry.size;
        }
        total += entry.size;
        std::string name = fullPaths ? entry.path : OrvFileTools::ExtractFileName(entry.path);
        if (details && recursive && entry.isDir && !OrvFilePort::IsSymLink(entry.path))
            DumpDir(entry.path, pattern, fullPaths, details, byTime, recursive, indent + 22);
        std::string columns;
        if (details)
        {
            std::string sizeField = entry.isDir ? "<dir>" : Grouped(entry.size);
            columns = "[" + entry.timeText + "] [" + OrvStringTools::FillUp(sizeField + "] ", 13, true, ' ');
        }
        OrvHooks::Print(pad + columns + name);
        last = name;
    }

    for (const ClassSum& c : classes)
    {
        if (c.count <= 0)
            continue;
        std::string bytePart =
            details ? "  with [" + OrvStringTools::FillUp(Grouped(c.bytes), 11, true, ' ') + "] Bytes" : std::string();
        OrvHooks::Print(pad + OrvStringTools::FillUp(std::to_string(c.count), 3, true, ' ') + c.label +
                        (c.count > 1 ? "s" : " ") + c.filler + bytePart);
    }
    OrvHooks::Print(pad + (details ? std::string(22, ' ') + "[" +
                                         OrvStringTools::FillUp(Grouped(total), 11, true, ' ') + "] Bytes TOTAL"
                                   : std::string()));

    strucDiskSpaceInformation disk;
    if (OrvSystemTools::GetDiskSpace(disk, directory) == 0)
    {
        auto diskLine = [&](const std::string& value, const char* text)
        {
            OrvHooks::Print(pad + std::string(16, ' ') + "[" +
                            OrvStringTools::FillUp(OrvStringTools::GroupDigits(value, ".", 3), 17, true, ' ') + text);
        };
        diskLine(disk.totalBytesText, "] Bytes TOTAL on disk");
        diskLine(disk.totalFreeBytesText, "] Bytes FREE  on disk");
        if (disk.freeBytesAvailableText != disk.totalFreeBytesText)
            diskLine(disk.freeBytesAvailableText, "] Bytes FREE FOR USER");
    }
    return last;
}

std::string OrvFolderTools::DumpDirContents(const std::string& directory, const std::string& pattern)
{
    return DumpDir(directory, pattern.empty() ? "*" : pattern, 1, 0, 1, 0, 0);
}
