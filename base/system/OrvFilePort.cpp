#include "base/system/OrvFilePort.h"
#include "base/strings/OrvStringTools.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <ostream>
#include <streambuf>
#include <vector>

namespace OrvFilePort
{
namespace
{
std::vector<std::string> SplitComponents(const std::string& path)
{
    std::vector<std::string> parts;
    std::string current;
    for (char c : path)
    {
        if (c == '/' || c == '\\')
        {
            if (!current.empty())
                parts.push_back(current);
            current.clear();
        }
        else
            current += c;
    }
    if (!current.empty())
        parts.push_back(current);
    return parts;
}

// The components of a path as it reads: ".." above the root is dropped, ".."
// above the start of a relative path stays (and only there).
std::vector<std::string> ResolvedComponents(const std::string& path, bool& absolute)
{
    absolute = !path.empty() && (path[0] == '/' || path[0] == '\\');
    std::vector<std::string> result;
    for (const std::string& part : SplitComponents(path))
    {
        if (part == ".")
            continue;
        if (part == "..")
        {
            if (!result.empty() && result.back() != "..")
                result.pop_back();
            else if (!absolute)
                result.push_back(part);
            continue;
        }
        result.push_back(part);
    }
    return result;
}

// An absolute, normalised component list of a path, against the current directory.
std::vector<std::string> AbsoluteComponents(const std::string& path)
{
    std::string full = path;
    if (full.empty() || (full[0] != '/' && full[0] != '\\'))
    {
        char* cwd = ::getcwd(nullptr, 0);
        full = std::string(cwd ? cwd : "") + "/" + full;
        std::free(cwd);
    }
    std::vector<std::string> result;
    for (const std::string& part : SplitComponents(full))
    {
        if (part == ".")
            continue;
        if (part == "..")
        {
            if (!result.empty())
                result.pop_back();
            continue;
        }
        result.push_back(part);
    }
    return result;
}

// A fresh file beside path that nobody else can have prepared.
int MakeSibling(const std::string& path, std::string& tmpPath)
{
    std::string dir = ".";
    std::string name = path;
    size_t slash = path.find_last_of('/');
    if (slash != std::string::npos)
    {
        dir = slash == 0 ? "/" : path.substr(0, slash);
        name = path.substr(slash + 1);
    }
    tmpPath = dir + "/." + name + ".orvtmp_XXXXXX";
    std::vector<char> buffer(tmpPath.begin(), tmpPath.end());
    buffer.push_back('\0');
    int fd = ::mkostemp(buffer.data(), O_CLOEXEC);
    tmpPath.assign(buffer.data());
    return fd;
}

mode_t NewFileMode(const std::string& path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        return st.st_mode & 07777;
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

bool WriteAll(int fd, const char* data, size_t size)
{
    while (size > 0)
    {
        ssize_t n = ::write(fd, data, size);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Hands the file blocks of a megabyte and keeps the error of the first
// write that fails; nothing is written after it.
class BlockWriter : public std::streambuf
{
public:
    explicit BlockWriter(int fd) : mFd(fd), mBlock(1 << 20) { setp(mBlock.data(), mBlock.data() + mBlock.size()); }
    // Writes what is gathered; false once any write failed.
    bool Flush()
    {
        if (mError == 0 && pptr() > pbase() && !WriteAll(mFd, pbase(), static_cast<size_t>(pptr() - pbase())))
            mError = errno != 0 ? errno : EIO;
        setp(mBlock.data(), mBlock.data() + mBlock.size());
        return mError == 0;
    }
    int Error() const { return mError; }

protected:
    int_type overflow(int_type c) override
    {
        if (!Flush())
            return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof()))
        {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    int sync() override { return Flush() ? 0 : -1; }

private:
    int mFd;
    std::vector<char> mBlock;
    int mError = 0;
};

// Puts the finished temporary file in place of target.
bool Commit(int fd, const std::string& tmpPath, const std::string& target, mode_t mode, bool sync, std::string& reason)
{
    // The permission bits are a courtesy: a file system without them still gets the data.
    static_cast<void>(::fchmod(fd, mode));
    bool ok = true;
    if (sync && ::fsync(fd) != 0)
    {
        reason = std::strerror(errno);
        ok = false;
    }
    if (::close(fd) != 0 && ok)
    {
        reason = std::strerror(errno);
        ok = false;
    }
    if (ok && ::rename(tmpPath.c_str(), target.c_str()) != 0)
    {
        reason = std::strerror(errno);
        ok = false;
    }
    if (!ok)
        ::unlink(tmpPath.c_str());
    return ok;
}
} // namespace

bool IsValidUTF8(const std::string& text)
{
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text.data());
    size_t n = text.size();
    size_t i = 0;
    while (i < n)
    {
        unsigned char c = s[i];
        if (c < 0x80)
        {
            ++i;
            continue;
        }
        size_t len;
        uint32_t cp;
        if ((c & 0xE0) == 0xC0)
        {
            len = 2;
            cp = c & 0x1F;
        }
        else if ((c & 0xF0) == 0xE0)
        {
            len = 3;
            cp = c & 0x0F;
        }
        else if ((c & 0xF8) == 0xF0)
        {
            len = 4;
            cp = c & 0x07;
        }
        else
            return false;
        if (i + len > n)
            return false;
        for (size_t k = 1; k < len; ++k)
        {
            if ((s[i + k] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

bool IsInside(const std::string& dir, const std::string& path)
{
    std::vector<std::string> d = AbsoluteComponents(dir);
    std::vector<std::string> p = AbsoluteComponents(path);
    if (p.size() < d.size())
        return false;
    for (size_t i = 0; i < d.size(); ++i)
        if (d[i] != p[i])
            return false;
    return true;
}

bool LiesIn(const std::string& dir, const std::string& path)
{
    bool dirAbsolute = false;
    bool pathAbsolute = false;
    const std::vector<std::string> d = ResolvedComponents(dir, dirAbsolute);
    const std::vector<std::string> p = ResolvedComponents(path, pathAbsolute);
    if (dirAbsolute != pathAbsolute || p.size() < d.size())
        return false;
    for (size_t i = 0; i < d.size(); ++i)
        if (d[i] != p[i])
            return false;
    // Resolved, ".." can only lead a relative path: beyond dir's own it climbs out.
    for (size_t i = d.size(); i < p.size(); ++i)
        if (p[i] == "..")
            return false;
    return true;
}

bool SameFile(const std::string& a, const std::string& b)
{
    struct stat sa, sb;
    if (a.empty() || b.empty() || ::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool IsSameOrAncestorDir(const std::string& ancestor, const std::string& dir)
{
    char* a = ::realpath(ancestor.c_str(), nullptr);
    char* d = ::realpath(dir.c_str(), nullptr);
    bool result = false;
    if (a != nullptr && d != nullptr)
    {
        std::string sa(a), sd(d);
        result = sd == sa ||
                 (sd.size() > sa.size() && sd.compare(0, sa.size(), sa) == 0 && (sa == "/" || sd[sa.size()] == '/'));
    }
    std::free(a);
    std::free(d);
    return result;
}

bool IsSymLink(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

void RemoveEmptyDirs(const std::string& dir)
{
    struct stat st;
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return;
    DIR* handle = ::opendir(dir.c_str());
    if (handle == nullptr)
        return;
    std::vector<std::string> subdirs;
    while (struct dirent* entry = ::readdir(handle))
    {
        std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        std::string child = dir + "/" + name;
        if (::lstat(child.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            subdirs.push_back(child);
    }
    ::closedir(handle);
    for (const std::string& child : subdirs)
        RemoveEmptyDirs(child);
    ::rmdir(dir.c_str());
}

bool CopyFileReplacing(const std::string& source, const std::string& target, bool sync, std::string& reason)
{
    struct stat st;
    if (::stat(source.c_str(), &st) != 0)
    {
        reason = "source does not exist";
        return false;
    }
    if (!S_ISREG(st.st_mode))
    {
        reason = "source is not a file";
        return false;
    }
    struct stat tst;
    if (::stat(target.c_str(), &tst) == 0 && S_ISDIR(tst.st_mode))
    {
        reason = "target is a directory";
        return false;
    }
    int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
    {
        reason = std::strerror(errno);
        return false;
    }
    std::string tmpPath;
    int out = MakeSibling(target, tmpPath);
    if (out < 0)
    {
        reason = std::strerror(errno);
        ::close(in);
        return false;
    }
    bool ok = true;
    uint64_t copied = 0;
    std::vector<char> buffer(1 << 17);
    for (;;)
    {
        ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n == 0)
            break;
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            reason = std::strerror(errno);
            ok = false;
            break;
        }
        if (!WriteAll(out, buffer.data(), static_cast<size_t>(n)))
        {
            reason = std::strerror(errno);
            ok = false;
            break;
        }
        copied += static_cast<uint64_t>(n);
    }
    ::close(in);
    if (ok && copied != static_cast<uint64_t>(st.st_size))
    {
        reason = "incomplete copy";
        ok = false;
    }
    if (!ok)
    {
        ::close(out);
        ::unlink(tmpPath.c_str());
        return false;
    }
    return Commit(out, tmpPath, target, st.st_mode & 07777, sync, reason);
}

bool WriteFileReplacing(const std::string& path, const std::string& content, std::string& reason)
{
    return WriteFileReplacing(
        path, [&content](std::ostream& out) { out.write(content.data(), content.size()); }, reason);
}

bool WriteFileReplacing(const std::string& path, const std::function<void(std::ostream&)>& produce, std::string& reason)
{
    mode_t mode = NewFileMode(path);
    std::string tmpPath;
    int fd = MakeSibling(path, tmpPath);
    if (fd < 0)
    {
        reason = std::strerror(errno);
        return false;
    }
    int error = 0;
    {
        BlockWriter writer(fd);
        std::ostream out(&writer);
        try
        {
            produce(out);
        }
        catch (...)
        {
            ::close(fd);
            ::unlink(tmpPath.c_str());
            throw;
        }
        if (!writer.Flush() || !out.good())
            error = writer.Error() != 0 ? writer.Error() : EIO;
    }
    if (error != 0)
    {
        reason = std::strerror(error);
        ::close(fd);
        ::unlink(tmpPath.c_str());
        return false;
    }
    return Commit(fd, tmpPath, path, mode, false, reason);
}

ReplacingFile::ReplacingFile() = default;

ReplacingFile::~ReplacingFile()
{
    Abandon();
}

bool ReplacingFile::Open(const std::string& path, std::string& reason)
{
    Abandon();
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
    {
        reason = "target is a directory";
        return false;
    }
    mMode = NewFileMode(path);
    mFd = MakeSibling(path, mTmpPath);
    if (mFd < 0)
    {
        reason = std::strerror(errno);
        return false;
    }
    mPath = path;
    mError = 0;
    mBlock.clear();
    mBlock.reserve(1 << 20);
    return true;
}

void ReplacingFile::Write(const char* data, size_t size)
{
    if (mFd < 0 || mError != 0)
        return;
    mBlock.append(data, size);
    if (mBlock.size() >= (1 << 20))
        Flush();
}

bool ReplacingFile::Flush()
{
    if (mFd < 0)
        return false;
    if (mError == 0 && !mBlock.empty() && !WriteAll(mFd, mBlock.data(), mBlock.size()))
        mError = errno != 0 ? errno : EIO;
    mBlock.clear();
    return mError == 0;
}

bool ReplacingFile::Commit(std::string& reason)
{
    if (mFd < 0)
    {
        reason = "file not open";
        return false;
    }
    if (!Flush())
    {
        reason = std::strerror(mError);
        Abandon();
        return false;
    }
    const int fd = mFd;
    mFd = -1;
    const bool ok = OrvFilePort::Commit(fd, mTmpPath, mPath, static_cast<mode_t>(mMode), false, reason);
    mTmpPath.clear();
    return ok;
}

void ReplacingFile::Abandon()
{
    if (mFd < 0)
        return;
    ::close(mFd);
    ::unlink(mTmpPath.c_str());
    mFd = -1;
    mTmpPath.clear();
    mBlock.clear();
}

std::string InternalError(const char* function, int line, const char* file, const std::string& reason)
{
    return OrvStringTools::InternalError(function, line, file, reason);
}
} // namespace OrvFilePort
