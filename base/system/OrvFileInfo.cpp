/*
 * Answers questions about one stored path, either from its text or by asking the file system. The
 * constructor trims trailing separators once, and the other methods rely on that. No status is
 * kept: each call looks again, so two answers can differ if the file changes in between.
 */
#include "base/system/OrvFileInfo.h"

#include "base/system/OrvFileTools.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace
{
// Follows symbolic links, so the answers describe the link's target; a dangling link counts as a
// failure.
bool Status(const std::string& path, struct stat& st)
{
    return ::stat(path.c_str(), &st) == 0;
}
} // namespace

OrvFileInfo::OrvFileInfo(const std::string& path) : mPath(path)
{
    while (!mPath.empty() && mPath.back() == '\\')
        mPath.pop_back();
    while (!mPath.empty() && mPath.back() == '/')
        mPath.pop_back();
}

std::string OrvFileInfo::FileName() const
{
    return OrvFileTools::StripPath(mPath);
}

std::string OrvFileInfo::FileExtension() const
{
    std::string name = OrvFileTools::StripPath(mPath);
    size_t dot = name.rfind('.');
    // Text after the last dot counts: a.tar.gz gives gz, while a name without a dot or ending in
    // one gives an empty string.
    if (dot == std::string::npos || dot + 1 == name.size())
        return "";
    return name.substr(dot + 1);
}

std::string OrvFileInfo::DirPath() const
{
    std::string dir = OrvFileTools::GetDirPath(mPath);
    // The last character is cut off below, so a result shorter than two characters would leave
    // nothing.
    if (dir.size() < 2)
        return "";
    return dir.substr(0, dir.size() - 1);
}

std::string OrvFileInfo::BaseName() const
{
    std::string name = OrvFileTools::StripPath(mPath);
    return OrvFileTools::RemoveExtension(name);
}

bool OrvFileInfo::Exists() const
{
    return OrvFileTools::FileExists(mPath) == 1;
}

bool OrvFileInfo::IsWriteable() const
{
    struct stat st;
    // The owner's bit decides, whichever user runs the process; IsReadable and IsExecutable work
    // the same way.
    return Status(mPath, st) && (st.st_mode & S_IWUSR);
}

bool OrvFileInfo::IsReadable() const
{
    struct stat st;
    return Status(mPath, st) && (st.st_mode & S_IRUSR);
}

bool OrvFileInfo::IsExecutable() const
{
    struct stat st;
    return Status(mPath, st) && (st.st_mode & S_IXUSR);
}

bool OrvFileInfo::IsDir() const
{
    struct stat st;
    return Status(mPath, st) && S_ISDIR(st.st_mode);
}

bool OrvFileInfo::IsFile() const
{
    struct stat st;
    return Status(mPath, st) && S_ISREG(st.st_mode);
}

uint64_t OrvFileInfo::Size() const
{
    return OrvFileTools::GetFileSize(mPath);
}

OrvTime OrvFileInfo::LastModified() const
{
    struct stat st;
    // Time 0 stands for a path whose status cannot be read, here and in LastAccess.
    return OrvTime(Status(mPath, st) ? static_cast<int64_t>(st.st_mtime) : 0);
}

OrvTime OrvFileInfo::LastAccess() const
{
    struct stat st;
    return OrvTime(Status(mPath, st) ? static_cast<int64_t>(st.st_atime) : 0);
}

OrvTime OrvFileInfo::Created() const
{
    // The birth time where the file system keeps one, else the status change time.
    struct statx sx;
    if (::statx(AT_FDCWD, mPath.c_str(), 0, STATX_BTIME | STATX_CTIME, &sx) != 0)
        return OrvTime(int64_t{0});
    // The call can succeed without a birth time; the returned mask tells whether that field was
    // filled.
    if (sx.stx_mask & STATX_BTIME)
        return OrvTime(static_cast<int64_t>(sx.stx_btime.tv_sec));
    return OrvTime(static_cast<int64_t>(sx.stx_ctime.tv_sec));
}
