/*
 * Wraps the file system calls so that OrvSystemFault is asked before each one and told after it.
 * Most go through one template, which returns the call's failure value when the seam fails it and
 * otherwise hands back the system's own result. The two close functions do this by hand, because
 * they must release their resource even when made to fail.
 */
#include "base/system/OrvSystemCall.h"

#include "base/system/OrvSystemFault.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Makes the call unless the seam fails it (then failed is returned, errno
// set); the seam learns when it has done its work.
template <typename Result, typename Make> Result Through(const char* call, Result failed, Make make)
{
    // A call failed here is never made, so files stay untouched and Done is not reached. Done does
    // follow a call that the system itself refused.
    if (OrvSystemFault::Fails(call))
        return failed;
    const Result result = make();
    OrvSystemFault::Done();
    return result;
}
const char* OpenCall(int flags, const char* call)
{
    if (call != nullptr)
        return call;
    // O_TMPFILE holds O_DIRECTORY: only the whole of it makes a file.
    return (flags & (O_CREAT | O_TRUNC)) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? "create" : "open";
}
} // namespace

// The mode matters only when the flags can make a file, as with O_CREAT or O_TMPFILE.
int OrvSystemCall::Open(const char* path, int flags, mode_t mode, const char* call)
{
    return Through(OpenCall(flags, call), -1, [&] { return ::open(path, flags, mode); });
}

int OrvSystemCall::OpenAt(int folder, const char* name, int flags, mode_t mode, const char* call)
{
    return Through(OpenCall(flags, call), -1, [&] { return ::openat(folder, name, flags, mode); });
}

// Counted as "open" for every mode, "w" included.
FILE* OrvSystemCall::OpenStream(const char* path, const char* mode)
{
    return Through("open", static_cast<FILE*>(nullptr), [&] { return std::fopen(path, mode); });
}

// On success the stream owns the descriptor and CloseStream closes both. On failure, a forced one
// too, the descriptor is still open and the caller's to close.
FILE* OrvSystemCall::OpenStream(int fd, const char* mode)
{
    return Through("open", static_cast<FILE*>(nullptr), [&] { return ::fdopen(fd, mode); });
}

int OrvSystemCall::Close(int fd)
{
    // A close that is made to fail still gives the descriptor back, as one
    // that fails on its own does.
    if (OrvSystemFault::Fails("close"))
    {
        // The real close may overwrite errno, so the seam's value is saved and put back for the
        // caller.
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    const int result = ::close(fd);
    OrvSystemFault::Done();
    return result;
}

int OrvSystemCall::CloseStream(FILE* stream)
{
    if (OrvSystemFault::Fails("close"))
    {
        const int error = errno;
        // fclose also writes out buffered data, so that data may reach the file although EOF is
        // returned. The stream must not be used again either way.
        std::fclose(stream);
        errno = error;
        return EOF;
    }
    const int result = std::fclose(stream);
    OrvSystemFault::Done();
    return result;
}

// As with write itself, the result may be less than size; writing the rest is up to the caller.
ssize_t OrvSystemCall::Write(int fd, const void* data, size_t size)
{
    return Through("write", static_cast<ssize_t>(-1), [&] { return ::write(fd, data, size); });
}

int OrvSystemCall::Fsync(int fd)
{
    return Through("fsync", -1, [&] { return ::fsync(fd); });
}

int OrvSystemCall::Rename(const char* from, const char* to, const char* call)
{
    return Through(call, -1, [&] { return ::rename(from, to); });
}

// Both entries must exist. It shares the name "rename" with Rename's default, so a test choosing
// that name meets both.
int OrvSystemCall::Exchange(const char* a, const char* b)
{
    return Through("rename", -1, [&] { return ::renameat2(AT_FDCWD, a, AT_FDCWD, b, RENAME_EXCHANGE); });
}

int OrvSystemCall::Unlink(const char* path, const char* call)
{
    return Through(call, -1, [&] { return ::unlink(path); });
}

int OrvSystemCall::UnlinkAt(int folder, const char* name, int flags, const char* call)
{
    // Without a name from the caller, the flag that decides what the system removes also decides
    // the name.
    if (call == nullptr)
        call = (flags & AT_REMOVEDIR) != 0 ? "rmdir" : "unlink";
    return Through(call, -1, [&] { return ::unlinkat(folder, name, flags); });
}

int OrvSystemCall::Mkdir(const char* path, mode_t mode, const char* call)
{
    return Through(call, -1, [&] { return ::mkdir(path, mode); });
}

int OrvSystemCall::Rmdir(const char* path)
{
    return Through("rmdir", -1, [&] { return ::rmdir(path); });
}

// mkdtemp writes the chosen name into pattern, so it must be a writable buffer; the returned
// pointer is that same buffer.
char* OrvSystemCall::MakeTempFolder(char* pattern, const char* call)
{
    return Through(call, static_cast<char*>(nullptr), [&] { return ::mkdtemp(pattern); });
}

int OrvSystemCall::MakeTempFile(char* pattern, int flags, const char* call)
{
    return Through(call, -1, [&] { return ::mkostemp(pattern, flags); });
}

int OrvSystemCall::MakeTempFile(char* pattern, int flags, int suffixLength, const char* call)
{
    // mkostemps takes the suffix length before the flags, the reverse of this function, and as
    // both are int a swap would compile. For "partXXXXXX.tmp" the length is 4.
    return Through(call, -1, [&] { return ::mkostemps(pattern, suffixLength, flags); });
}

// An existing target is not replaced: linkat then fails with EEXIST.
int OrvSystemCall::LinkAt(int fromFolder, const char* from, int toFolder, const char* to, int flags)
{
    return Through("link", -1, [&] { return ::linkat(fromFolder, from, toFolder, to, flags); });
}

int OrvSystemCall::Chmod(const char* path, mode_t mode)
{
    return Through("chmod", -1, [&] { return ::chmod(path, mode); });
}

int OrvSystemCall::Fchmod(int fd, mode_t mode)
{
    return Through("chmod", -1, [&] { return ::fchmod(fd, mode); });
}

// Follows a symbolic link to its target. An owner or group of -1 leaves that one unchanged, here
// and in Fchown.
int OrvSystemCall::Chown(const char* path, uid_t owner, gid_t group)
{
    return Through("chown", -1, [&] { return ::chown(path, owner, group); });
}

int OrvSystemCall::Fchown(int fd, uid_t owner, gid_t group)
{
    return Through("chown", -1, [&] { return ::fchown(fd, owner, group); });
}
