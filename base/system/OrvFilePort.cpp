/*
 * Compares paths and reads, writes, copies, renames and removes what they name. Some path
 * questions are settled from the text alone, others ask the file system, so they can differ where
 * links are involved. Reading and copying share ReadAll, while whole-file writes go through
 * OrvReplacingFile and reach Commit after the content has been produced. OpenNoFollow,
 * RemoveEmptyDirs and RenameRegularFile drop cached file status before they change anything.
 * Failures come back as a return value, in the reading and replacing functions with a reason text.
 */
#include "base/system/OrvFilePort.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvReplacingFile.h"
#include "base/system/OrvStatCache.h"
#include "base/system/OrvSystemCall.h"
#include "base/system/OrvSystemFault.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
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
// Splits at both kinds of slash and drops empty parts, so a//b\c/ gives a, b, c. Whether the path
// was absolute is lost here; callers must find that out themselves.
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
            // An ordinary name is cancelled by the ".." after it; a leading ".." is not, or two
            // steps up would cancel out. The relative a/../../b becomes ../b, while /a/../../b
            // becomes /b.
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
        // Given a null buffer, getcwd allocates one of fitting size, which must be freed here.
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
            // At the root there is nothing left to remove, so a further ".." has no effect.
            if (!result.empty())
                result.pop_back();
            continue;
        }
        result.push_back(part);
    }
    return result;
}

} // namespace

// Accepts well-formed UTF-8, including empty text. It refuses cut-off sequences, overlong forms,
// surrogates and values above 0x10FFFF.
bool IsValidUTF8(std::string_view text)
{
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text.data());
    size_t n = text.size();
    size_t i = 0;
    while (i < n)
    {
        // Paths are nearly always plain ASCII: eight bytes are passed at once.
        if (i + 8 <= n)
        {
            // memcpy reads the word without needing alignment, and the length test above keeps it
            // inside the text. If any byte has its top bit set, the checks below take one
            // character, then the fast path is tried again. Thirteen ASCII bytes take one block of
            // eight and five single steps.
            uint64_t word;
            std::memcpy(&word, s + i, 8);
            if ((word & 0x8080808080808080ULL) == 0)
            {
                i += 8;
                continue;
            }
        }
        unsigned char c = s[i];
        if (c < 0x80)
        {
            ++i;
            continue;
        }
        size_t len;
        uint32_t cp;
        // The lead byte gives the sequence length and the top bits of the code point. For E2 82 AC
        // the length is 3 and cp starts at 2; the next two bytes make it 0x82 and then 0x20AC.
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
        // Must come before the loop, which would otherwise read past the end of a sequence that is
        // cut off.
        if (i + len > n)
            return false;
        for (size_t k = 1; k < len; ++k)
        {
            if ((s[i + k] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        // A value that fits a shorter sequence is refused, so each character has one encoding: C0
        // 80 has length 2 but decodes to 0. The surrogate range D800 to DFFF is no character
        // either.
        if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

// Works on the text and knows forward slashes: a/b gives a, /b gives the root, and a plain b gives
// the current folder.
std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Makes both paths absolute against the current directory, then compares whole components, so
// /a/bc is not inside /a/b. A directory counts as inside itself. Links are not resolved.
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

// Unlike IsInside, never asks for the current directory; a relative and an absolute path therefore
// never match. A path equal to dir counts as lying in it.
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
    // Links are followed, and both paths must exist. An inode number is unique just within its
    // device, so both values are compared.
    if (a.empty() || b.empty() || ::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Compares the real paths with links resolved; if either path cannot be resolved, the answer is
// false.
bool IsSameOrAncestorDir(const std::string& ancestor, const std::string& dir)
{
    char* a = ::realpath(ancestor.c_str(), nullptr);
    char* d = ::realpath(dir.c_str(), nullptr);
    bool result = false;
    if (a != nullptr && d != nullptr)
    {
        std::string sa(a), sd(d);
        // The prefix must end at a component boundary: /a/b is an ancestor of /a/b/c but not of
        // /a/bc. The root already ends in a slash, so it needs its own case.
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

bool MayWriteInPlace(const std::string& path)
{
    // The effective ids decide, as they do for the open itself; access(2) would ask with the real ones.
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

// Removes dir and the folders below it from the deepest up, so a folder holding nothing but empty
// folders goes too.
void RemoveEmptyDirs(const std::string& dir)
{
    struct stat st;
    // lstat does not follow links, so a link to a folder is neither entered nor removed.
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return;
    DIR* handle = ::opendir(dir.c_str());
    if (handle == nullptr)
        return;
    // The subfolders are collected first and the handle closed before descending, so open
    // descriptors do not pile up with the depth.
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
    OrvStatCache::Forget();
    // Rmdir refuses a folder that still has entries; that failure is what keeps folders with files
    // in them, so its result is not checked.
    OrvSystemCall::Rmdir(dir.c_str());
}

int OpenNoFollow(const std::string& path, std::ios::openmode mode)
{
    // O_NOFOLLOW makes the open fail when the last component is a link; links in the folders
    // before it are still followed.
    int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC;
    // Append wins over truncate. With neither, old content stays and is overwritten from the
    // start.
    flags |= (mode & std::ios::app) ? O_APPEND : ((mode & std::ios::trunc) ? O_TRUNC : 0);
    // Truncated now, or grown by what is written through it.
    OrvStatCache::Forget();
    int fd = OrvSystemCall::Open(path.c_str(), flags, 0666);
    if (fd < 0)
        return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode))
    {
        ::close(fd);
        return -1;
    }
    OrvStatCache::KeepsGrowing(fd);
    return fd;
}

// A failed open sets failbit, so callers may test either the stream or the result. Without app the
// stream opens with out, which empties the file even if mode lacks trunc.
bool OpenNoFollow(std::ofstream& stream, const std::string& path, std::ios::openmode mode)
{
    int fd = OpenNoFollow(path, mode);
    if (fd < 0)
    {
        stream.setstate(std::ios::failbit);
        return false;
    }
    // The stream opens the file this descriptor holds, not whatever the name
    // may point to by now.
    stream.open("/proc/self/fd/" + std::to_string(fd), (mode & std::ios::app) ? std::ios::app : std::ios::out);
    ::close(fd);
    return stream.is_open();
}

namespace
{
// Reads fd to its end in blocks of blockSize, each handed to take; false,
// with the reason, when a read fails.
bool ReadAll(int fd, size_t blockSize, const std::function<void(const char*, size_t)>& take, std::string& reason)
{
    std::vector<char> buffer(blockSize);
    for (;;)
    {
        // A read may return less than a full block; just 0 means the end, so the loop goes on
        // after short reads.
        const ssize_t n = OrvSystemFault::Fails("read") ? -1 : ::read(fd, buffer.data(), buffer.size());
        if (n == 0)
            return true;
        if (n < 0)
        {
            // A signal interrupted the read before any data came, so it is simply tried again.
            if (errno == EINTR)
                continue;
            reason = std::strerror(errno);
            return false;
        }
        take(buffer.data(), static_cast<size_t>(n));
    }
}
} // namespace

bool ReadRegularFile(const std::string& path, std::string& content, std::string& reason)
{
    content.clear();
    // O_NONBLOCK keeps the open from waiting on a named pipe without a writer; the type check
    // below then refuses the pipe.
    const int fd = OrvSystemCall::Open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
    {
        reason = errno == ENOENT ? "it does not exist" : std::strerror(errno);
        return false;
    }
    // Zeroed so that after a failed fstat the mode matches no type and the folder test below reads
    // a defined value.
    struct stat st = {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    {
        reason = S_ISDIR(st.st_mode) ? "it is a folder" : "it is no regular file";
        ::close(fd);
        return false;
    }
    const bool ok = ReadAll(
        fd, 1 << 16, [&content](const char* data, size_t n) { content.append(data, n); }, reason);
    ::close(fd);
    // Blocks read before the failure are dropped, so a caller never gets part of a file.
    if (!ok)
        content.clear();
    return ok;
}

// Writes the source into out without committing, so the caller decides whether the new content
// takes effect. After a failure out may already hold part of the data.
bool CopyInto(const std::string& source, OrvReplacingFile& out, std::string& reason, unsigned* sourceMode)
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
    int in = OrvSystemCall::Open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
    {
        reason = std::strerror(errno);
        return false;
    }
    uint64_t copied = 0;
    bool ok = ReadAll(
        in, 1 << 17,
        [&out, &copied](const char* data, size_t n)
        {
            out.write(data, static_cast<std::streamsize>(n));
            copied += n;
        },
        reason);
    ::close(in);
    // The size was taken before reading, so a source that grew or shrank meanwhile is reported as
    // incomplete.
    if (ok && copied != static_cast<uint64_t>(st.st_size))
    {
        reason = "incomplete copy";
        ok = false;
    }
    // Permission bits plus set-id and sticky bits, without the file type; set on success only.
    if (ok && sourceMode != nullptr)
        *sourceMode = st.st_mode & 07777;
    return ok;
}

bool CopyFileReplacing(const std::string& source, const std::string& target, bool sync, std::string& reason)
{
    OrvReplacingFile out(target);
    if (!out.IsOpen())
    {
        reason = out.Reason();
        return false;
    }
    unsigned mode = 0;
    // Returns before Commit on failure; the reason was already filled in by CopyInto.
    if (!CopyInto(source, out, reason, &mode))
        return false;
    // A copy takes the mode of its source.
    out.SetMode(mode);
    if (!out.Commit(sync))
    {
        reason = out.Reason();
        return false;
    }
    return true;
}

bool RenameRegularFile(const std::string& source, const std::string& target)
{
    struct stat st;
    // Two hard links to one file are refused: rename would report success and leave both names in
    // place. A target that does not exist passes this test.
    if (::lstat(source.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || SameFile(source, target))
        return false;
    OrvStatCache::Forget();
    return OrvSystemCall::Rename(source.c_str(), target.c_str()) == 0;
}

bool WriteFileReplacing(const std::string& path, const std::string& content, std::string& reason)
{
    return WriteFileReplacing(
        path, [&content](std::ostream& out) { out.write(content.data(), content.size()); }, reason);
}

bool WriteFileReplacing(const std::string& path, const std::function<void(std::ostream&)>& produce, std::string& reason)
{
    OrvReplacingFile out(path);
    if (!out.IsOpen())
    {
        reason = out.Reason();
        return false;
    }
    // The producer returns nothing; Commit is where a failure is noticed and its reason fetched.
    produce(out);
    if (!out.Commit())
    {
        reason = out.Reason();
        return false;
    }
    return true;
}

} // namespace OrvFilePort
