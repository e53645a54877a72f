#pragma once

#include <cstdio>
#include <sys/types.h>

// The file and folder calls of the run, each made through OrvSystemFault:
// counted, and ended or failed there when a test chooses it. They return what
// the system call returns (errno set on failure). call names the call among
// the others of its kind; where a step of a larger whole is the call, the
// caller names the step instead ("place-move").
// Not for a signal handler: the seam is not safe there.
class OrvSystemCall
{
public:
    // Counted as "create" when the open may make or empty a file, else as "open".
    static int Open(const char* path, int flags, mode_t mode = 0, const char* call = nullptr);
    static int OpenAt(int folder, const char* name, int flags, mode_t mode = 0, const char* call = nullptr);
    // A stream on a file; the mode as fopen takes it.
    static FILE* OpenStream(const char* path, const char* mode);
    // A stream on an open descriptor (fdopen): counted as an open.
    static FILE* OpenStream(int fd, const char* mode);
    static int Close(int fd);
    static int CloseStream(FILE* stream);
    static ssize_t Write(int fd, const void* data, size_t size);
    static int Fsync(int fd);
    static int Rename(const char* from, const char* to, const char* call = "rename");
    // Exchanges two entries in one step (renameat2 with RENAME_EXCHANGE).
    static int Exchange(const char* a, const char* b);
    static int Unlink(const char* path, const char* call = "unlink");
    // unlinkat: counted as an rmdir with AT_REMOVEDIR, else as an unlink.
    static int UnlinkAt(int folder, const char* name, int flags, const char* call = nullptr);
    static int Mkdir(const char* path, mode_t mode, const char* call = "mkdir");
    static int Rmdir(const char* path);
    // mkdtemp, mkostemp and mkstemps on a pattern ending in XXXXXX (before a suffix).
    static char* MakeTempFolder(char* pattern, const char* call = "mkdtemp");
    static int MakeTempFile(char* pattern, int flags, const char* call = "mkstemp");
    static int MakeTempFile(char* pattern, int flags, int suffixLength, const char* call = "mkstemp");
    static int LinkAt(int fromFolder, const char* from, int toFolder, const char* to, int flags);
    static int Chmod(const char* path, mode_t mode);
    static int Fchmod(int fd, mode_t mode);
    static int Chown(const char* path, uid_t owner, gid_t group);
    static int Fchown(int fd, uid_t owner, gid_t group);
};
