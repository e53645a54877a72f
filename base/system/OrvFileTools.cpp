#include "base/system/OrvFileTools.h"

#include "base/strings/OrvBaseSettings.h"
#include "base/strings/OrvHooks.h"
#include "base/strings/OrvStrUtils.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvBinaryString.h"
#include "base/system/OrvDeferredRelease.h"
#include "base/system/OrvFilePort.h"
#include "base/system/OrvStatCache.h"
#include "base/system/OrvSystemCall.h"
#include "base/system/OrvFolderTools.h"
#include "base/system/OrvSystemTools.h"
#include "base/system/OrvTime.h"
#include "base/system/OrvTmpDir.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace
{
const char kNullLine[] = "ORV_NULL_LINE";

OrvFileTools::Statics gFileToolsState;

size_t LastDelim(const std::string& path)
{
    return path.find_last_of("/\\");
}

// Makes an empty file of an unpredictable name beside the path, exclusively;
// an empty string where none could be made.
std::string MakeEmptyBeside(const std::string& path)
{
    const size_t delim = LastDelim(path);
    const std::string dir = delim == std::string::npos ? std::string() : path.substr(0, delim + 1);
    std::string made = dir + "." + path.substr(dir.size()) + ".orvtmp_XXXXXX";
    const int fd = OrvSystemCall::MakeTempFile(made.data(), O_CLOEXEC);
    if (fd < 0)
        return std::string();
    ::close(fd);
    return made;
}

// The file log exists only once the driver has opened it.
void WriteToFileLog(const std::string& text)
{
    OrvHooks::FileLogText(text);
}

std::string Join(const std::string& dir, const std::string& name)
{
    return dir + OrvSystemTools::PathDelimStr() + name;
}

std::string MoveWord(int mode)
{
    return mode ? "move" : "copy";
}

bool IsPlainName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos;
}

void StripCR(std::string& line)
{
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
}
} // namespace

OrvFileTools::Statics& OrvFileTools::State()
{
    return gFileToolsState;
}

// ---------------------------------------------------------------------------
// File existence and directory tests

int OrvFileTools::FileExists(const std::string& path)
{
    // Nearly every path asked about ends in no delimiter: it is not copied.
    const bool delimited = !path.empty() && (path.back() == '/' || path.back() == '\\');
    const std::string trimmedCopy = delimited ? OrvSystemTools::TrimPathDelim(path) : std::string();
    const std::string& trimmed = delimited ? trimmedCopy : path;
    if (trimmed.empty() || !OrvFilePort::IsValidUTF8(trimmed))
        return 0;
    struct stat st;
    return OrvStatCache::Stat(trimmed, st) == 0 ? 1 : 0;
}

int OrvFileTools::IsExistingDir(const std::string& path)
{
    return (FileExists(path) && OrvFolderTools::IsDir(path)) ? 1 : 0;
}

int OrvFileTools::IsDirectory(const std::string& path)
{
    return OrvFolderTools::IsDir(path);
}

std::string OrvFileTools::GetProgramPath()
{
    // The link target can be longer than any fixed buffer: grow until it fits.
    std::string buffer(256, '\0');
    for (;;)
    {
        ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n <= 0)
            return "";
        if (static_cast<size_t>(n) < buffer.size())
            return buffer.substr(0, static_cast<size_t>(n));
        buffer.resize(buffer.size() * 2);
    }
}

bool OrvFileTools::IsSameFile(const std::string& a, const std::string& b)
{
    return OrvSystemTools::GetUniquePath(a) == OrvSystemTools::GetUniquePath(b) || OrvFilePort::SameFile(a, b);
}

bool OrvFileTools::CanCreateFile(const std::string& path)
{
    if (path.empty())
        return false;
    // An existing file is opened for appending only: never truncated, never removed.
    int fd = OrvSystemCall::Open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd >= 0)
    {
        ::close(fd);
        return true;
    }
    if (errno != ENOENT)
        return false;
    // The folder is probed with an unnamed file where the file system has
    // them: a run killed during the probe leaves no empty file of that name
    // behind. Elsewhere the file is created and removed again.
    const size_t slash = path.rfind('/');
    const std::string leaf = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    if (leaf.empty())
        return false;
    fd = OrvSystemCall::Open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0)
    {
        ::close(fd);
        return leaf.size() <= NAME_MAX;
    }
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
        return false;
    fd = OrvSystemCall::Open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    ::close(fd);
    OrvSystemCall::Unlink(path.c_str());
    return true;
}

int OrvFileTools::FileExistsInDir(const std::string& path, const std::string& directory)
{
    std::string name = GetFileName(path);
    std::string dir = directory.empty() ? OrvHooks::GetWorkingDir() : directory;
    return FileExists(OrvSystemTools::GetUniquePath(Join(dir, name)));
}

// ---------------------------------------------------------------------------
// Path-name parts. Each keeps its own rule on which delimiter counts and what a
// delimiter in the first position means: callers depend on the differences.

std::string OrvFileTools::StripPath(const std::string& path)
{
    size_t p = LastDelim(path);
    return p == std::string::npos ? path : path.substr(p + 1);
}

std::string OrvFileTools::ExtractFileName(const std::string& path)
{
    std::string result;
    size_t a = path.rfind(OrvSystemTools::PathDelimChar());
    if (a != std::string::npos && a != 0)
        result = path.substr(a + 1);
    if (result.empty())
    {
        size_t b = path.rfind(OrvFilePort::kAltDelim);
        if (b != std::string::npos && b != 0)
            result = path.substr(b + 1);
    }
    return result;
}

std::string OrvFileTools::GetFileName(const std::string& path)
{
    std::string name = ExtractFileName(path);
    return name.empty() ? path : name;
}

std::string OrvFileTools::GetBaseName(const std::string& path)
{
    std::string name = GetFileName(path);
    return RemoveExtension(name);
}

namespace
{
// The folder part of a path that names no folder, taken from its text.
std::string FolderPartOf(const std::string& path)
{
    std::string result;
    for (char delim : {OrvSystemTools::PathDelimChar(), OrvFilePort::kAltDelim})
    {
        size_t a = path.rfind(delim);
        if (a != std::string::npos && a != 0)
        {
            result = path.substr(0, a + 1);
            if (path[a - 1] == delim)
                result = path.substr(0, a);
            break;
        }
    }
    return result;
}
} // namespace

std::string OrvFileTools::GetDirPath(const std::string& path)
{
    if (OrvFolderTools::IsDir(path))
    {
        if (!path.empty() && path.back() == OrvSystemTools::PathDelimChar())
            return path;
        return path + OrvSystemTools::PathDelimStr();
    }
    return FolderPartOf(path);
}

std::string OrvFileTools::GetDirectory(const std::string& path)
{
    return GetDirPath(path);
}

std::string OrvFileTools::GetLastPathComponent(const std::string& path)
{
    std::string copy = path;
    if (!copy.empty() && copy.back() == OrvSystemTools::PathDelimChar())
        copy.pop_back();
    std::string result;
    size_t b = copy.rfind(OrvSystemTools::PathDelimChar());
    if (b != std::string::npos && b != 0)
        result = copy.substr(b + 1);
    return result.empty() ? path : result;
}

int OrvFileTools::ComparePaths(const std::string& a, const std::string& b)
{
    int result = 0;
    if (ExtractFileName(a) != ExtractFileName(b))
        result += 1;
    if (GetDirPath(a) != GetDirPath(b))
        result += 2;
    return result;
}

// ---------------------------------------------------------------------------
// Extensions. A dot counts only inside the last path component (either
// delimiter), so a dot in a directory name is never taken for an extension.

std::string OrvFileTools::RemoveExtension(std::string& path)
{
    size_t dot = path.rfind('.');
    size_t delim = LastDelim(path);
    if (dot != std::string::npos && dot != 0 && (delim == std::string::npos || dot > delim))
        path.erase(dot);
    return path;
}

std::string OrvFileTools::GetExtension(const std::string& path)
{
    size_t dot = path.rfind('.');
    size_t delim = LastDelim(path);
    if (dot == std::string::npos || (delim != std::string::npos && dot < delim))
        return "";
    return path.substr(dot + 1);
}

std::string OrvFileTools::AddPostfix(const std::string& path, const std::string& postfix)
{
    std::string extension = GetExtension(path);
    if (extension.empty())
        return path + postfix;
    std::string copy = path;
    RemoveExtension(copy);
    return copy + postfix + "." + extension;
}

std::string OrvFileTools::ReplaceExtension(const std::string& path, const std::string& extension)
{
    std::string dotted = (!extension.empty() && extension[0] == '.') ? extension : "." + extension;
    std::string copy = path;
    RemoveExtension(copy);
    return copy + dotted;
}

int OrvFileTools::HasExtension(const std::string& path, const std::string& extension)
{
    return OrvStringTools::ToLower(GetExtension(path)) == OrvStringTools::ToLower(extension) ? 1 : 0;
}

int OrvFileTools::IsXLSFile(const std::string& path)
{
    static const char* const kSheets[] = {"xls", "xlsx", "xlsm", "csv", "csvx", "sol"};
    std::string extension = OrvStringTools::ToLower(GetExtension(path));
    for (const char* sheet : kSheets)
        if (extension == sheet)
            return 1;
    return 0;
}

void OrvFileTools::RemoveDocSuffix(std::string& path)
{
    OrvHooks::PrintSevereWarning("OrvFileTools::RemoveDocSuffix does not make sense!");
    size_t dot = path.rfind('.');
    if (dot == std::string::npos)
        return;
    std::string suffix = path.substr(dot + 1);
    if (suffix == "CATProduct" || suffix == "CATPart")
        path.erase(dot);
}

// ---------------------------------------------------------------------------
// Output, prefixed and rooted file names

std::string OrvFileTools::GetStepFileName(const std::string& name)
{
    std::string copy = name;
    return RemoveExtension(copy) + ".stp";
}

std::string OrvFileTools::GetJtFileName(const std::string& name)
{
    std::string copy = name;
    return RemoveExtension(copy) + ".jt";
}

std::string OrvFileTools::GetOutFileName(const std::string& path, const std::string& format)
{
    std::string name = StripPath(path);
    if (OrvStrMatchNoCase(format, "STEP-AP214") || OrvStrMatchNoCase(format, "STEP-AP203"))
        return GetStepFileName(name);
    if (OrvStrMatchNoCase(format, "JT"))
        return GetJtFileName(name);
    return RemoveExtension(name);
}

std::string OrvFileTools::GetAsmMapOutFileName(const std::string& path, const std::string& asmMap,
                                               const std::string& format)
{
    const std::string& outFile = OrvBaseSettings::Current().outFile;
    if (!OrvStrMatchNoCase(asmMap, "cc6"))
        return outFile;
    std::string name = OrvFolderTools::FileDirOf(outFile, false) + StripPath(path);
    RemoveExtension(name);
    // Each format on its own: the last that matches gives the extension.
    static const char* const kExtensions[][2] = {{"STEP-AP214", "stp"}, {"STEP-AP203", "stp"},  {"CATIA", "CATProduct"},
                                                 {"VDAFS", "vda"},      {"OpenInventor", "iv"}, {"BIF", "bif"},
                                                 {"JT", "jt"},          {"VRML", "wrl"}};
    std::string extension;
    for (const auto& entry : kExtensions)
        if (OrvStrMatchNoCase(format, entry[0]))
            extension = entry[1];
    return name + "." + extension;
}

std::string OrvFileTools::AddOutFilePrefix(const std::string& name)
{
    std::string base = StripPath(OrvBaseSettings::Current().outFile);
    RemoveExtension(base);
    if (name.compare(0, base.size(), base) == 0)
        return name;
    return base + "_" + name;
}

std::string OrvFileTools::AddPrefixToFileName(const std::string& path, const std::string& prefix)
{
    std::string name = ExtractFileName(path);
    if (name.empty())
        return prefix + path;
    return OrvSystemTools::GetUniquePath(GetDirPath(path) + OrvSystemTools::PathDelimStr() + prefix + name);
}

std::string OrvFileTools::InsertSubDir(const std::string& path, const std::string& directory)
{
    if (directory.empty())
        return OrvSystemTools::GetUniquePath(path);
    std::string delim = OrvSystemTools::PathDelimStr();
    if (OrvFolderTools::IsDir(path))
        return OrvSystemTools::GetUniquePath(path) + delim + directory;
    // Every path that is not a directory gets the name in front of its file
    // name, wherever its last delimiter stands.
    size_t a = path.rfind(OrvSystemTools::PathDelimChar());
    if (a == std::string::npos)
        return directory + delim + path;
    return path.substr(0, a) + delim + directory + delim + path.substr(a + 1);
}

std::string OrvFileTools::GetPhysicalFileName(const std::string& path)
{
    std::string result = path;
    std::string dir = GetDirPath(path);
    std::string name = ExtractFileName(path);
    if (name.empty())
        return result;
    // The file system is case-sensitive: a name that differs only in case is
    // looked for in the listing, whether or not the given spelling exists.
    if (FileExists(path) && OrvFolderTools::IsDir(path))
        return result;
    std::list<std::string> entries = OrvFolderTools::ScanDir(dir, "*", 1, 0, nullptr);
    for (const std::string& entry : entries)
        if (GetFileName(entry) == name)
            return result;
    for (const std::string& entry : entries)
    {
        std::string entryName = GetFileName(entry);
        if (OrvStringTools::EqualsIgnoreCase(entryName, name) && entryName != name)
            return OrvSystemTools::GetUniquePath(entry);
    }
    return result;
}

void OrvFileTools::ReplaceDotsInFileName(std::string& path)
{
    size_t delim = path.rfind(OrvSystemTools::PathDelimChar());
    if (delim == std::string::npos)
        return;
    for (size_t i = delim + 1; i < path.size(); ++i)
        if (path[i] == '.')
            path[i] = '_';
}

// ---------------------------------------------------------------------------
// File properties

uint64_t OrvFileTools::GetFileSize(const std::string& path)
{
    if (!OrvFilePort::IsValidUTF8(path))
        return 0;
    struct stat st;
    if (OrvStatCache::Stat(path, st) != 0)
        return 0;
    return static_cast<uint64_t>(st.st_size);
}

std::string OrvFileTools::GetFileSizeStr(const std::string& path)
{
    return "[" + OrvStringTools::GroupDigits(std::to_string(GetFileSize(path)), ".", 3) + "]";
}

std::string OrvFileTools::GetModificationTimeStr(const std::string& path)
{
    int64_t seconds = 0;
    if (!GetModificationTime(path, seconds))
        return "";
    return OrvTime(seconds).GetDateTimeString(true);
}

bool OrvFileTools::GetModificationTime(const std::string& path, int64_t& seconds)
{
    if (!OrvFilePort::IsValidUTF8(path))
        return false;
    struct stat st;
    if (OrvStatCache::Stat(path, st) != 0)
        return false;
    seconds = static_cast<int64_t>(st.st_mtime);
    return true;
}

int OrvFileTools::IsReadOnly(const std::string& path)
{
    if (!FileExists(path))
    {
        OrvHooks::Output("OrvFileTools::IsReadOnly - >" + path + "< does not exist", "", ORV_OUT_WARNING);
        return 0;
    }
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
    {
        OrvHooks::Output("OrvFileTools::IsReadOnly - GetFileAttributes(" + path + ") failed", "", ORV_OUT_WARNING);
        return 0;
    }
    return (st.st_mode & S_IWUSR) ? 0 : 1;
}

void OrvFileTools::UnsetReadOnly(const std::string& path)
{
    if (!IsReadOnly(path))
        return;
    struct stat st;
    OrvStatCache::Forget();
    // Only the owner's write bit is read-only here; every other bit stays.
    if (::stat(path.c_str(), &st) != 0 || OrvSystemCall::Chmod(path.c_str(), (st.st_mode & 07777) | S_IWUSR) != 0)
        OrvHooks::PrintSevereWarning("Failed to unset Read-Only flag on >" + path + "< (I)");
    if (IsReadOnly(path))
        OrvHooks::PrintSevereWarning("Failed to unset Read-Only flag on >" + path + "< (II)");
    else
        OrvHooks::DebugOutput("", "Successfully unset Read-Only flag on >" + GetFileName(path) + "<");
}

std::ofstream* OrvFileTools::OpenForAppend(const std::string& path)
{
    auto* stream = new std::ofstream();
    OrvFilePort::OpenNoFollow(*stream, path, std::ios::app);
    return stream;
}

struct OrvFileHandleRec
{
    int fd;
};

OrvFileHandle OrvFileTools::OpenFileHandle(const char* path, int mode)
{
    if (path == nullptr)
        return nullptr;
    // Byte-range locks are exclusive, so every handle is opened for reading and
    // writing where the file allows it; read modes fall back to read-only.
    int flags = 0;
    switch (mode)
    {
    case 0:
    case 1: flags = O_RDWR | O_CREAT | O_TRUNC; break;
    case 2:
    case 3:
    case 4: flags = O_RDWR; break;
    default: return nullptr;
    }
    OrvStatCache::Forget();
    int fd = OrvSystemCall::Open(path, flags | O_CLOEXEC, 0666);
    if (fd < 0 && (mode == 2 || mode == 4))
        fd = OrvSystemCall::Open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    OrvStatCache::KeepsGrowing(fd);
    return new OrvFileHandleRec{fd};
}

namespace
{
int SetRangeLock(OrvFileHandle handle, uint32_t offset, uint32_t count, short type)
{
    if (handle == nullptr)
        return -1;
    struct flock lock;
    std::memset(&lock, 0, sizeof lock);
    lock.l_type = type;
    if (type == F_WRLCK && (::fcntl(handle->fd, F_GETFL) & O_ACCMODE) == O_RDONLY)
        lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = static_cast<off_t>(offset);
    lock.l_len = static_cast<off_t>(count);
    return ::fcntl(handle->fd, F_OFD_SETLK, &lock);
}
} // namespace

int OrvFileTools::LockFileRegion(OrvFileHandle handle, uint32_t offset, uint32_t count)
{
    return SetRangeLock(handle, offset, count, F_WRLCK) == 0 ? 0 : 3;
}

int OrvFileTools::UnlockFileRegion(OrvFileHandle handle, uint32_t offset, uint32_t count)
{
    return SetRangeLock(handle, offset, count, F_UNLCK) == 0 ? 0 : 2;
}

int OrvFileTools::CloseFileHandle(OrvFileHandle handle)
{
    if (handle == nullptr)
        return 0;
    int rc = OrvSystemCall::Close(handle->fd);
    delete handle;
    return rc == 0 ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Removing, copying and moving files

void OrvFileTools::RemoveFile(const std::string& path)
{
    if (OrvSystemTools::TestSwitchIsSetTo("KeepEverything"))
        return;
    struct stat lst;
    bool isLink = ::lstat(path.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode);
    if (!isLink && !FileExists(path))
        return;
    if (gFileToolsState.traceFlag < 0)
        gFileToolsState.traceFlag =
            (OrvSystemTools::TestSwitchIsSetTo("OrvFileTools") || OrvSystemTools::TestSwitchIsSetTo("ORVTOOLSDEBUG"))
                ? 1
                : 0;
    if (gFileToolsState.traceFlag == 1)
        OrvHooks::DebugOutput("OrvFileTools::RemoveFile", "Deleting " + path);
    // A symbolic link is removed itself; its target is never touched.
    if (!isLink)
        UnsetReadOnly(path);
    int unlinkError = 0;
    if (OrvSystemCall::Unlink(path.c_str()) != 0)
        unlinkError = errno;
    OrvStatCache::Forget();
    if (::lstat(path.c_str(), &lst) == 0 && path.find("TaskList") == std::string::npos)
        OrvHooks::Output("File could not be removed: >" + path + "<",
                         unlinkError != 0 ? std::string(std::strerror(unlinkError)) : std::string(), ORV_OUT_WARNING);
}

void OrvFileTools::OrvCopyFile(const std::string& source, const std::string& target, int mode)
{
    std::string src = OrvSystemTools::GetUniquePath(source);
    std::string tgt = OrvSystemTools::GetUniquePath(target);
    if (src == tgt)
        return;
    if (OrvSystemTools::TestSwitchIsSetTo("OrvCopyFile"))
        OrvHooks::Print(std::string(mode ? "Moving " : "Copying") + " >" + src + "<", "     to >" + tgt + "<");

    // One file under two spellings: copying it onto itself would truncate it,
    // and a move would then remove the only copy. Nothing to do.
    if (OrvFilePort::SameFile(src, tgt))
        return;

    // The copy lands in a new file beside the target that replaces the target
    // only once complete, so a failing copy never costs the old target.
    std::string reason;
    bool copied = OrvFilePort::CopyFileReplacing(src, tgt, mode != 0, reason);
    if (copied && mode && FileExists(source) && FileExists(target))
        RemoveFile(source);

    if (!FileExists(target))
        OrvHooks::PrintSevereWarning(">" + target + "< does not exist after " + MoveWord(mode) + " of >" + source + "<",
                                     copied ? std::string() : reason);
    else if (!copied)
        OrvHooks::PrintSevereWarning("Cannot " + MoveWord(mode) + " >" + source + "< to >" + target + "<" +
                                     (reason.empty() ? "" : " (" + reason + ")") + ", target left unchanged");
}

void OrvFileTools::HandOverFile(const std::string& source, const std::string& target, OrvDeferredRelease* holder)
{
    const std::string src = OrvSystemTools::GetUniquePath(source);
    const std::string tgt = OrvSystemTools::GetUniquePath(target);
    if (holder != nullptr && src != tgt && !OrvFilePort::SameFile(src, tgt))
        holder->Hold(tgt);
    if (src != tgt && OrvFilePort::RenameRegularFile(src, tgt))
    {
        if (OrvSystemTools::TestSwitchIsSetTo("OrvCopyFile"))
            OrvHooks::Print("Copying >" + src + "<", "     to >" + tgt + "<");
        return;
    }
    OrvCopyFile(source, target, 0);
}

void OrvFileTools::CopyFileInWorkDir(const std::string& sourceName, const std::string& targetName, int mode)
{
    std::string workDir = OrvHooks::GetWorkingDir();
    std::string source = OrvSystemTools::GetUniquePath(Join(workDir, sourceName));
    std::string target = OrvSystemTools::GetUniquePath(Join(workDir, targetName));
    // Names come from input data: they must not lead out of the working directory.
    if (!OrvFilePort::IsInside(workDir, source) || !OrvFilePort::IsInside(workDir, target))
    {
        OrvHooks::PrintSevereWarning("OrvFileTools::CopyFileInWorkDir - refused to " + MoveWord(mode) + " >" +
                                     sourceName + "< to >" + targetName +
                                     "<, a path leads out of the working directory");
        return;
    }
    OrvCopyFile(source, target, mode);
}

void OrvFileTools::CopyToOutDir(std::string source)
{
    const std::string name = StripPath(source);
    // Only a file name goes into the output folder, never a path out of it.
    if (!IsPlainName(name))
    {
        OrvHooks::PrintSevereWarning("OrvFileTools::CopyToOutDir - refused to copy >" + source + "<, it names no file");
        return;
    }
    const std::string& outFile = OrvBaseSettings::Current().outFile;
    const size_t delim = LastDelim(outFile);
    const std::string dir = delim == std::string::npos ? "." : outFile.substr(0, delim);
    OrvCopyFile(source, Join(dir, name), 0);
}

void OrvFileTools::CopyFiles(const std::map<std::string, std::string>& files, int mode)
{
    // Every entry is checked before the first file moves: a refused map must not
    // leave files behind in a temporary directory that is removed on the way out.
    std::string commonDir;
    for (const auto& entry : files)
    {
        std::string dir = GetDirectory(entry.first);
        if (commonDir.empty())
            commonDir = dir;
        if (dir.empty())
            OrvHooks::Abort(OrvStringTools::InternalError("OrvFileTools::CopyFiles", __LINE__, __FILE__,
                                                          "Short tgt names are not allowed"));
        else if (dir != commonDir)
            OrvHooks::Abort(OrvStringTools::InternalError("OrvFileTools::CopyFiles", __LINE__, __FILE__,
                                                          "different src dirs are not supported"));
    }

    OrvTmpDir tmp("copy-files", OrvHooks::GetWorkingDir(), 1);
    if (tmp.Create() != 0)
    {
        OrvHooks::AbortWithCode(216,
                                OrvStringTools::InternalError("OrvFileTools::CopyFiles", __LINE__, __FILE__,
                                                              "Cannot create >" + tmp.GetPath() + "< for file copy"));
        return;
    }
    for (const auto& entry : files)
    {
        if (!FileExists(entry.first))
            continue;
        OrvHooks::DebugOutput("OrvFileTools::CopyFiles", std::string(mode ? "Moving >" : "Copying >") +
                                                             ExtractFileName(entry.first) + "< to >" +
                                                             ExtractFileName(entry.second) + "<");
        OrvCopyFile(entry.first, OrvSystemTools::GetUniquePath(Join(tmp.GetPath(), GetFileName(entry.second))), mode);
    }
    if (!commonDir.empty())
        tmp.CopyContents(commonDir, 1);
}

std::string OrvFileTools::FreeNameBeside(const std::string& path)
{
    const std::string pattern = MakeEmptyBeside(path);
    if (pattern.empty())
        return pattern;
    OrvSystemCall::Unlink(pattern.c_str());
    OrvStatCache::Forget();
    return pattern;
}

std::string OrvFileTools::MoveAside(const std::string& path)
{
    std::string aside = MakeEmptyBeside(path);
    if (aside.empty())
        return aside;
    // The rename replaces the empty file this call just made, nothing else.
    if (!OrvFilePort::RenameRegularFile(path, aside))
    {
        OrvSystemCall::Unlink(aside.c_str());
        aside.clear();
    }
    OrvStatCache::Forget();
    return aside;
}

// ---------------------------------------------------------------------------
// Renaming, file-name case and locating files

bool OrvFileTools::RenamePaths(const std::string& directory, const std::string& oldName, const std::string& newName,
                               std::string& source, std::string& target)
{
    source = OrvSystemTools::GetUniquePath(Join(directory, oldName));
    target = OrvSystemTools::GetUniquePath(Join(directory, newName));
    if (source == target)
        return false;
    if (!FileExists(source))
    {
        OrvHooks::Output(source + " does not exist", "", ORV_OUT_WARNING);
        return false;
    }
    if (newName.empty())
    {
        OrvHooks::PrintSevereWarning("OrvFileTools::RenameFile - target name is empty");
        return false;
    }
    // Names come from the product structure: a name holding a path would move
    // files out of the directory.
    if (!IsPlainName(oldName) || !IsPlainName(newName))
    {
        OrvHooks::PrintSevereWarning("OrvFileTools::RenameFile - refused to rename >" + oldName + "< to >" + newName +
                                     "<, a name must not hold a path");
        return false;
    }
    return true;
}

namespace
{
// A name beside source that nobody can have taken or guessed, held by an
// empty file of this process: a move onto it replaces nothing of anyone's.
std::string OwnNameBeside(const std::string& source)
{
    std::string pattern = source + "_tmp_rename_postfix_XXXXXX";
    const int fd = OrvSystemCall::MakeTempFile(pattern.data(), O_CLOEXEC);
    if (fd < 0)
        return std::string();
    ::close(fd);
    OrvStatCache::Forget();
    return pattern;
}

// A file whose new name differs only in case: on a folder that folds case
// both names are one file, which a move cannot put onto itself, so it passes
// through a name of its own. A plain file moves by renames, which keep its
// content, mode and group whole whenever the run ends.
void MoveThroughOwnName(const std::string& source, const std::string& target)
{
    const std::string between = OwnNameBeside(source);
    if (between.empty())
    {
        OrvHooks::PrintSevereWarning("OrvFileTools::RenameFile - no name of its own to move >" + source +
                                     "< through, not renamed to >" + target + "<");
        return;
    }
    struct stat st;
    if (::lstat(source.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    {
        OrvFileTools::OrvCopyFile(source, between, 1);
        OrvFileTools::OrvCopyFile(between, target, 1);
        return;
    }
    errno = 0;
    if (!OrvFilePort::RenameRegularFile(source, between))
    {
        const int error = errno != 0 ? errno : EIO;
        OrvSystemCall::Unlink(between.c_str());
        OrvStatCache::Forget();
        OrvHooks::PrintSevereWarning("Cannot move >" + source + "< to >" + target + "<, it keeps its name",
                                     std::strerror(error));
        return;
    }
    errno = 0;
    if (!OrvFilePort::RenameRegularFile(between, target))
    {
        const int error = errno != 0 ? errno : EIO;
        const bool back = OrvFilePort::RenameRegularFile(between, source);
        OrvHooks::PrintSevereWarning("Cannot move >" + source + "< to >" + target + "<, " +
                                         (back ? std::string("it keeps its name") : "it is kept as >" + between + "<"),
                                     std::strerror(error));
    }
}
} // namespace

void OrvFileTools::RenameFile(const std::string& directory, const std::string& oldName, const std::string& newName)
{
    std::string source;
    std::string target;
    if (!RenamePaths(directory, oldName, newName, source, target))
        return;
    bool caseOnly = OrvStringTools::EqualsIgnoreCase(oldName, newName);

    if (IsDirectory(source))
    {
        // Moving into an existing directory would first empty it: refuse.
        if (FileExists(target) && !OrvFilePort::SameFile(source, target))
        {
            OrvHooks::PrintSevereWarning("OrvFileTools::RenameFile - target >" + target + "< exists already, >" +
                                         source + "< not renamed");
            return;
        }
        if (caseOnly)
        {
            std::string parent = OrvHooks::GetWorkingDir();
            if (!OrvFolderTools::IsDir(parent))
                parent = directory;
            {
                // The files pass through the directory Create made, which under
                // a shared parent or a taken name is not the predictable one:
                // a directory of that name may be another user's.
                OrvTmpDir tmp("RenameTmpDir", parent, 1);
                if (tmp.Create() != 0 || !tmp.IsOwn())
                {
                    OrvHooks::PrintSevereWarning("OrvFileTools::RenameFile - no directory of its own to move >" +
                                                 source + "< through, not renamed to >" + newName + "<");
                    return;
                }
                const std::string between = tmp.GetPath();
                OrvFolderTools::CopyDirRec(source, between, "", 1, "*", 1, 0);
                OrvFolderTools::CopyDirRec(between, target, "", 1, "*", 1, 0);
            }
            // On a case-sensitive file system the emptied source is a directory
            // of its own; only empty directories are taken away.
            if (OrvFolderTools::IsDir(source) && !OrvFilePort::SameFile(source, target))
                OrvFilePort::RemoveEmptyDirs(source);
        }
        else
        {
            OrvFolderTools::CopyDirRec(source, target, "", 1, "*", 1, 0);
        }
        return;
    }

    OrvHooks::Print("Renaming >" + oldName + "< to >" + newName + "<");
    if (caseOnly)
        MoveThroughOwnName(source, target);
    else
        OrvCopyFile(source, target, 1);
}

namespace
{
// True when the folder tells names apart by case: on such a folder a name
// that exists is its own directory entry. Folders that fold case (a casefold
// ext4 folder, FAT, exFAT, NTFS, SMB shares) and any folder not known here
// answer false.
bool FolderIsCaseSensitive(const std::string& folder)
{
    struct statfs fs;
    if (::statfs(folder.c_str(), &fs) != 0)
        return false;
    switch (static_cast<unsigned long>(fs.f_type))
    {
    case 0xEF53UL:     // ext2/3/4
    case 0x58465342UL: // xfs
    case 0x9123683EUL: // btrfs
    case 0x01021994UL: // tmpfs
    case 0x794C7630UL: // overlayfs
        break;
    default: return false;
    }
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    const bool folds = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_CASEFOLD_FL) != 0;
    ::close(fd);
    return !folds;
}

// The same answer, asked of the system once per folder: a large assembly
// asks it for every file of one folder. Setting the casefold flag changes
// the folder's change time, and so does every file made or removed in it,
// so a folder that changed is asked again.
bool FolderIsCaseSensitive(const std::string& folder, const struct stat& info)
{
    const int64_t changeNs = static_cast<int64_t>(info.st_ctim.tv_sec) * 1000000000LL + info.st_ctim.tv_nsec;
    auto& known = gFileToolsState.folderCase[{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)}];
    if (known.changeNs != changeNs || changeNs == 0)
    {
        known.caseSensitive = FolderIsCaseSensitive(folder);
        known.changeNs = changeNs;
    }
    return known.caseSensitive;
}
// Whether the folder holds an entry of exactly this name, a link that leads
// nowhere included. Where the name is the path's last part, a path that stat
// resolves has that entry, and its answer is at hand.
bool ExactNameExists(const std::string& path, const std::string& dirPart, const std::string& scanDir,
                     const std::string& name)
{
    struct stat info;
    if (path.size() == dirPart.size() + name.size() && path.compare(0, dirPart.size(), dirPart) == 0 &&
        path.compare(dirPart.size(), std::string::npos, name) == 0 && OrvStatCache::Stat(path, info) == 0)
        return true;
    return ::lstat((scanDir + "/" + name).c_str(), &info) == 0;
}
} // namespace

int OrvFileTools::FileHasCaseConflict(const std::string& path, std::string& physicalPath)
{
    physicalPath = path;
    // The path's own answer, asked to tell a folder from a file, also says
    // whether its exact spelling exists.
    OrvStatCache::Scope asked;
    std::string name = GetFileName(path);
    // A plain file that a reading of its folder lists is no folder, and its
    // exact spelling exists: the path needs no look of its own.
    const size_t delim = path.rfind(OrvSystemTools::PathDelimChar());
    const bool lastPart = delim != std::string::npos && delim != 0 && delim + 1 + name.size() == path.size();
    std::string dirPart = lastPart ? FolderPartOf(path) : std::string();
    const bool listed = lastPart && !name.empty() && OrvStatCache::ListsPlainFile(dirPart, name);
    if (!listed)
        dirPart = GetDirPath(path);
    std::string scanDir = dirPart.empty() ? "." : dirPart;
    // The names on disk are compared, not the existence of the given spelling:
    // on a case-sensitive file system the wrongly cased path does not exist.
    struct stat folder;
    if (!OrvFolderTools::IsDir(scanDir, folder))
        return 0;
    // Listing the folder for every file of a large assembly costs time
    // squared in the number of files; where the exact spelling exists on a
    // folder that tells case apart, there is nothing to find.
    if (!name.empty() && (listed || ExactNameExists(path, dirPart, scanDir, name)) &&
        FolderIsCaseSensitive(scanDir, folder))
    {
        physicalPath =
            dirPart.empty() ? name : OrvSystemTools::GetUniquePath(dirPart + OrvSystemTools::PathDelimStr() + name);
        return 0;
    }
    std::string upperName = OrvStringTools::ToUpper(name);
    std::list<std::string> entries = OrvFolderTools::ScanDir(scanDir, "*", 1, 1, nullptr);
    for (const std::string& entry : entries)
        if (entry == name)
        {
            physicalPath = dirPart.empty()
                               ? entry
                               : OrvSystemTools::GetUniquePath(dirPart + OrvSystemTools::PathDelimStr() + entry);
            return 0;
        }
    for (const std::string& entry : entries)
    {
        if (OrvStringTools::ToUpper(entry) != upperName)
            continue;
        physicalPath =
            dirPart.empty() ? entry : OrvSystemTools::GetUniquePath(dirPart + OrvSystemTools::PathDelimStr() + entry);
        OrvHooks::Output("Filename casing conflict: >" + entry + "< is present on the file system, but I expected >" +
                             name + "<",
                         "", ORV_OUT_WARNING);
        return 1;
    }
    return 0;
}

std::string OrvFileTools::GetPhysicalFileNameFull(const std::string& path)
{
    std::string physical;
    return FileHasCaseConflict(path, physical) == 1 ? physical : path;
}

std::string OrvFileTools::GetPhysicalFileNamePart(const std::string& path)
{
    return ExtractFileName(GetPhysicalFileNameFull(path));
}

void OrvFileTools::LocateMissingFile(std::string& path, std::string referencePath)
{
    if (FileExists(path))
        return;
    size_t delim = LastDelim(path);
    if (delim == std::string::npos)
        return;
    std::string name = path.substr(delim + 1);
    std::string replacement;
    if (FileExists(name))
        replacement = name;
    else
    {
        size_t refDelim = LastDelim(referencePath);
        if (refDelim == std::string::npos)
            return;
        replacement = referencePath.substr(0, refDelim + 1) + name;
    }
    // A same-named file elsewhere may be a different document: say so, when
    // it is another file than the one asked for.
    if (OrvSystemTools::GetUniquePath(replacement) != OrvSystemTools::GetUniquePath(path))
        OrvHooks::Output("File >" + path + "< does not exist, using >" + replacement + "< instead", "",
                         ORV_OUT_WARNING);
    path = replacement;
}

// ---------------------------------------------------------------------------
// Writing lines and replacing text in files

int OrvFileTools::OrvAppendLine(const std::string& file, const std::string& line)
{
    int fd = OrvFilePort::OpenNoFollow(file, std::ios::app);
    FILE* stream = fd < 0 ? nullptr : ::fdopen(fd, "a");
    if (stream == nullptr && fd >= 0)
        ::close(fd);
    if (stream == nullptr)
    {
        OrvHooks::Output("Cannot open >" + file + "< to append a line", "", ORV_OUT_WARNING);
        return 1;
    }
    if (line != kNullLine)
    {
        std::fwrite(line.data(), 1, line.size(), stream);
        std::fputc('\n', stream);
    }
    if (OrvSystemCall::CloseStream(stream) != 0)
    {
        OrvHooks::DebugOutput("OrvFileTools::OrvAppendLine", "Cannot close >" + file + "<");
        return 1;
    }
    return 0;
}

void OrvFileTools::WriteLinesToFile(const std::list<std::string>& lines, const std::string& file)
{
    if (FileExists(file))
        OrvHooks::Output(">" + file + "< exists, deleting", "", ORV_OUT_WARNING);
    std::string content;
    for (const std::string& line : lines)
    {
        if (line == kNullLine)
            continue;
        // A line break inside a line would hand whoever reads the file two lines.
        if (line.find_first_of("\r\n") != std::string::npos)
        {
            OrvHooks::PrintSevereWarning(">" + OrvStringTools::ShowControlChars(line) +
                                         "< holds a line break and is left out of >" + file + "<");
            continue;
        }
        content += line + "\n";
    }
    // The old file is replaced only by a complete new one.
    std::string reason;
    const bool written = OrvFilePort::WriteFileReplacing(file, content, reason);
    if (!written && FileExists(file))
        OrvHooks::PrintSevereWarning(">" + file + "< could not be rewritten (" + reason + "), old content kept");
    if (!FileExists(file))
        OrvHooks::PrintSevereWarning(">" + file + "< could not be written", written ? std::string() : reason);
}

void OrvFileTools::WriteLinesToFile(const std::map<std::string, std::string>& lines, const std::string& file)
{
    std::list<std::string> keys;
    for (const auto& entry : lines)
        keys.push_back(entry.first);
    WriteLinesToFile(keys, file);
}

void OrvFileTools::ReplaceInFile(const std::string& file, const std::string& find, const std::string& replacement)
{
    static const char kName[] = "OrvFileTools::ReplaceInFile";
    if (find.empty() || find == replacement)
        return;
    if (!FileExists(file))
    {
        OrvHooks::Abort(OrvStringTools::InternalError(kName, __LINE__, __FILE__, ">" + file + "< does not exist"));
        return;
    }
    std::ifstream in(file, std::ios::in | std::ios::binary);
    if (!in.is_open())
    {
        OrvHooks::Abort(OrvStringTools::InternalError(kName, __LINE__, __FILE__, "Cannot open >" + file + "<"));
        return;
    }
    // Lines of any length are read whole; the rewritten file is written beside
    // the old one and replaces it only when it is complete.
    std::string content;
    std::string line;
    while (std::getline(in, line))
    {
        StripCR(line);
        content += OrvStringTools::ReplaceSubString(line, find, replacement);
        content += '\n';
    }
    if (in.bad())
    {
        OrvHooks::Abort(OrvStringTools::InternalError(kName, __LINE__, __FILE__, "Cannot read >" + file + "<"));
        return;
    }
    in.close();
    std::string reason;
    if (!OrvFilePort::WriteFileReplacing(file, content, reason))
    {
        OrvHooks::Abort(
            OrvStringTools::InternalError(kName, __LINE__, __FILE__, "Cannot rewrite >" + file + "< (" + reason + ")"));
        return;
    }
    if (!FileExists(file))
        OrvHooks::Abort(
            OrvStringTools::InternalError(kName, __LINE__, __FILE__, ">" + file + "< does not exist after move"));
}

void OrvFileTools::AppendFile(const std::string& target, const std::string& source)
{
    int fd = OrvFilePort::OpenNoFollow(target, std::ios::app);
    FILE* out = fd < 0 ? nullptr : ::fdopen(fd, "ab");
    if (out == nullptr && fd >= 0)
        ::close(fd);
    FILE* in = OrvSystemCall::OpenStream(source.c_str(), "rb");
    if (out != nullptr && in != nullptr)
    {
        std::vector<char> buffer(131072);
        size_t n;
        while ((n = std::fread(buffer.data(), 1, buffer.size(), in)) > 0)
            std::fwrite(buffer.data(), 1, n, out);
    }
    else
    {
        OrvHooks::Output("Cannot append >" + source + "< to >" + target + "<", "", ORV_OUT_WARNING);
    }
    if (in != nullptr)
        std::fclose(in);
    if (out != nullptr)
        OrvSystemCall::CloseStream(out);
}

// ---------------------------------------------------------------------------
// Reading text files

namespace
{
// Reads every line whole, without its line end and one trailing CR.
template <typename Sink> bool ReadAllLines(const std::string& file, Sink sink)
{
    std::ifstream in(file, std::ios::in | std::ios::binary);
    if (!in.is_open())
        return false;
    std::string line;
    while (std::getline(in, line))
    {
        StripCR(line);
        sink(line);
    }
    // A read that fails (a folder opens, but cannot be read) is no empty file.
    return !in.bad();
}
} // namespace

int64_t OrvFileTools::AppendFileToLog(const std::string& file, const std::string& prefix, int* lastLength,
                                      const std::string& filter, int numbering, int taskList,
                                      const std::string& without)
{
    if (!FileExists(file))
    {
        OrvHooks::Output("File >" + file + "< does not exist, cannot append to log", "", ORV_OUT_WARNING);
        return 0;
    }
    std::ifstream in(file, std::ios::in | std::ios::binary);
    if (!in.is_open())
    {
        OrvHooks::Output("Input file " + file + " cannot be opened", "", ORV_OUT_WARNING);
        return 0;
    }
    const std::string ownPid = std::to_string(OrvSystemTools::GetPID());
    int64_t counter = 0;
    int64_t sum = 0;
    int64_t lastMemory = -1;
    std::string pending;
    std::string line;
    bool first = true;
    while (std::getline(in, line))
    {
        StripCR(line);
        if (first && line.compare(0, 3, "\xEF\xBB\xBF") == 0)
            line.erase(0, 3);
        first = false;
        // Left out as if the file did not hold it, also from the numbering.
        if (!without.empty() && line.find(without) != std::string::npos)
            continue;
        ++counter;
        if (!filter.empty() && line.find(filter) == std::string::npos)
            continue;
        std::string number = numbering ? OrvStringTools::FillUp(std::to_string(counter) + " ", 3, true, ' ') : "";
        std::string output = prefix + " " + number + line;
        std::string pidField = "0";
        if (taskList && line.size() >= 2 && line.compare(line.size() - 2, 2, " K") == 0)
        {
            std::vector<std::string> words = OrvStringTools::TokenizeToVector(line, " ", 1);
            std::string memory = "0";
            if (words.size() >= 6)
            {
                pidField = words[words.size() - 5];
                memory = words[words.size() - 2];
            }
            memory.erase(std::remove_if(memory.begin(), memory.end(), [](char c) { return c == '.' || c == ','; }),
                         memory.end());
            int64_t value = 0;
            for (char c : memory)
            {
                if (c < '0' || c > '9')
                    break;
                value = value * 10 + (c - '0');
            }
            sum += value;
            lastMemory = value;
        }
        if (pidField == ownPid)
        {
            pending += output + " <--- this is me\n";
            OrvHooks::SetMaxMemoryUsage(lastMemory);
        }
        else
        {
            pending += output + "\n";
        }
        if (counter % 50 == 0)
        {
            WriteToFileLog(pending);
            pending.clear();
        }
        if (lastLength != nullptr)
            *lastLength = static_cast<int>(output.size());
    }
    if (!pending.empty())
        WriteToFileLog(pending);
    return sum;
}

std::map<std::string, int> OrvFileTools::ReadLinesToMap(const std::string& file)
{
    std::map<std::string, int> lines;
    if (!ReadAllLines(file, [&](const std::string& line) { lines[line] = 1; }))
        OrvHooks::PrintSevereWarning("Input file " + file + " cannot be opened");
    return lines;
}

std::list<std::string> OrvFileTools::ReadLines(const std::string& file)
{
    std::list<std::string> lines;
    if (!ReadAllLines(file, [&](const std::string& line) { lines.push_back(line); }))
        OrvHooks::PrintSevereWarning("Input file " + file + " cannot be opened");
    return lines;
}

int OrvFileTools::CountMatchingLines(const std::string& file, const std::string& text, int prefix)
{
    int count = 0;
    for (const auto& entry : ReadLinesToMap(file))
        if (entry.first == text || (prefix && entry.first.compare(0, text.size(), text) == 0))
            ++count;
    return count;
}

std::string OrvFileTools::ReadFileToString(const std::string& file)
{
    std::string result;
    if (!ReadAllLines(file,
                      [&](const std::string& line)
                      {
                          if (result.empty())
                              result = line;
                          else
                              result += "\n" + line;
                      }))
        OrvHooks::PrintSevereWarning("Input file " + file + " cannot be opened");
    if (!result.empty())
        result += "\n";
    return result;
}

// ---------------------------------------------------------------------------
// Whole-file byte reading

OrvBinaryString OrvFileTools::ReadBinaryFile(std::string path)
{
    OrvBinaryString result;
    std::ifstream in(path, std::ios::in | std::ios::binary | std::ios::ate);
    if (!in.is_open())
    {
        OrvHooks::PrintSevereWarning("OrvFileTools::ReadBinaryFile - Failed to open >" + path + "<");
        return result;
    }
    std::streamoff size = in.tellg();
    if (size < 0 || !OrvBinaryString::Holds(static_cast<uint64_t>(size)))
    {
        OrvHooks::PrintSevereWarning("OrvFileTools::ReadBinaryFile - File too large >" + path + "<");
        return result;
    }
    std::vector<char> bytes(static_cast<size_t>(size));
    in.seekg(0);
    if (size > 0 && !in.read(bytes.data(), size))
    {
        OrvHooks::PrintSevereWarning("OrvFileTools::ReadBinaryFile - Failed to read >" + path + "<");
        return result;
    }
    result.Set(bytes.data(), static_cast<uint32_t>(size));
    return result;
}

OrvBinaryString* OrvFileTools::NewBinaryStringFromFile(std::string path)
{
    OrvBinaryString read = ReadBinaryFile(path);
    return new OrvBinaryString(read);
}

// ---------------------------------------------------------------------------
// Link-name correction

std::string OrvFileTools::SmarTeamCorrection(std::string name)
{
    if (name.compare(0, 9, "SMARTEAM:") != 0)
        return name;
    std::string text = OrvStringTools::TrimFromChar(name, '%', 2, 2, 0);
    if (text.size() == name.size())
    {
        OrvHooks::Output("Unexpected filename of SMARTEAM based link:", ">" + name + "<", ORV_OUT_WARNING);
        return name;
    }
    size_t length = text.size();
    text = OrvStringTools::TrimFromChar(text, OrvSystemTools::PathDelimChar(), 2, 1, 0);
    if (text.size() == length)
        text = OrvStringTools::TrimFromChar(text, OrvFilePort::kAltDelim, 2, 1, 0);
    if (text.size() == length)
    {
        OrvHooks::Output("Unexpected filename of SMARTEAM based link (II):", ">" + name + "<", ORV_OUT_WARNING);
        return name;
    }
    std::string result = OrvHooks::GetWorkingDir() + OrvSystemTools::PathDelimStr() + text;
    OrvHooks::DebugOutput("OrvFileTools::SmarTeamCorrection", "Mapping >" + name + "< to >" + result + "<");
    if (OrvSystemTools::TestSwitchIsSetTo("TestTrimFromChar"))
    {
        struct Case
        {
            const char* input;
            int which;
            int side;
            int include;
            const char* expected;
        };
        static const Case kCases[] = {{"123|456|789", 1, 1, 0, "456|789"},
                                      {"123|456|789", 1, 1, 1, "|456|789"},
                                      {"123|456|789", 2, 2, 0, "123|456"},
                                      {"123|456|789", 2, 2, 1, "123|456|"},
                                      {"|456|789", 1, 1, 0, "456|789"},
                                      {"|456|789", 1, 1, 1, "|456|789"},
                                      {"|456|789", 2, 2, 0, "|456"},
                                      {"|456|789", 2, 2, 1, "|456|"},
                                      {"123|456|", 1, 1, 0, "456|"},
                                      {"123|456|", 1, 1, 1, "|456|"},
                                      {"123|456|", 2, 2, 0, "123|456"},
                                      {"123|456|", 2, 2, 1, "123|456|"},
                                      {"abc", 1, 1, 1, "abc"},
                                      {"", 1, 1, 1, ""}};
        for (const Case& c : kCases)
            OrvHooks::Print("TrimFromChar result = >" +
                                OrvStringTools::TrimFromChar(c.input, '|', c.which, c.side, c.include) + "<",
                            "expected              >" + std::string(c.expected) + "<");
    }
    return result;
}
