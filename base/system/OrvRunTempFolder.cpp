#include "base/system/OrvRunTempFolder.h"
#include "base/system/OrvEndingSignalsBlocked.h"
#include "base/system/OrvRunMadeFiles.h"
#include "base/system/OrvSignalNote.h"
#include "base/system/OrvStagedPlacement.h"
#include "base/system/OrvStatCache.h"
#include "base/system/OrvSystemCall.h"

#include <dirent.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <vector>

#include "base/system/OrvSystemTools.h"

namespace
{
struct RunFolderState
{
    std::string folder;
    std::string shared;
    bool hadTmpDir = false;
    std::string oldTmpDir;
};

RunFolderState& State()
{
    static RunFolderState state;
    return state;
}

// ---- Removal from a signal handler: only async-signal-safe calls, no
// allocation, the path kept in a fixed buffer.

constexpr int kEndingSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr int kMaxDepth = 32;

char s_signalFolder[4096];
volatile sig_atomic_t s_signalArmed = 0;
// Off when the run is asked to keep its temporary files: the handler then
// only says why the run ends.
volatile sig_atomic_t s_removeOnSignal = 1;
volatile sig_atomic_t s_signalFolderSet = 0;

// The run's own folders in fixed slots, readable from the handler. A slot is
// filled before it is marked used and unmarked before it is reused.
constexpr int kMaxOwnFolders = 32;
char s_ownFolders[kMaxOwnFolders][4096];
volatile sig_atomic_t s_ownFolderUsed[kMaxOwnFolders] = {};
// What each was when it was registered (device and inode), or, for one
// registered before it is made, nothing: then it is the run's while it is
// this user's.
struct OwnIdentity
{
    dev_t device;
    ino_t inode;
    int known;
};
OwnIdentity s_ownIdentity[kMaxOwnFolders] = {};
volatile sig_atomic_t s_waitedChild = 0;
struct sigaction s_previous[sizeof kEndingSignals / sizeof kEndingSignals[0]];
bool s_installed[sizeof kEndingSignals / sizeof kEndingSignals[0]] = {};

struct DirEntry64
{
    std::uint64_t ino;
    std::int64_t off;
    unsigned short reclen;
    unsigned char type;
    char name[1];
};

bool IsDotOrDotDot(const char* name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// The calls of a removal: straight from the signal handler, through the
// seam (counted, and ended or failed there in a test) everywhere else.
int OpenFolderAt(int parent, const char* name, bool counted)
{
    const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    return counted ? OrvSystemCall::OpenAt(parent, name, flags) : ::openat(parent, name, flags);
}

int UnlinkAt(int parent, const char* name, int flags, bool counted)
{
    return counted ? OrvSystemCall::UnlinkAt(parent, name, flags) : ::unlinkat(parent, name, flags);
}

// Removes `name` below the open folder `parent` with all it holds; links are
// removed, never followed. True when it is gone.
bool RemoveTreeAt(int parent, const char* name, int depth, bool counted = false)
{
    const int fd = OpenFolderAt(parent, name, counted);
    if (fd < 0)
        return UnlinkAt(parent, name, 0, counted) == 0;
    // Removing entries while reading may skip some: read again from the
    // start until a pass removes nothing more.
    for (bool removed = depth < kMaxDepth; removed;)
    {
        removed = false;
        ::lseek(fd, 0, SEEK_SET);
        alignas(8) char buffer[4096];
        for (long n; (n = ::syscall(SYS_getdents64, fd, buffer, sizeof buffer)) > 0;)
        {
            for (long at = 0; at < n;)
            {
                const auto* entry = reinterpret_cast<const DirEntry64*>(buffer + at);
                at += entry->reclen;
                if (IsDotOrDotDot(entry->name))
                    continue;
                if (entry->type != DT_DIR && UnlinkAt(fd, entry->name, 0, counted) == 0)
                    removed = true;
                else if ((entry->type == DT_DIR || errno == EISDIR) &&
                         RemoveTreeAt(fd, entry->name, depth + 1, counted))
                    removed = true;
            }
        }
    }
    ::close(fd);
    return UnlinkAt(parent, name, AT_REMOVEDIR, counted) == 0;
}

// The same outside the signal handler, through the seam. A call that fails
// once (a file system busy for a moment) does not leave the tree behind: what
// is still there gets a second try.
bool RemoveWholeTreeAt(int parent, const char* name)
{
    if (RemoveTreeAt(parent, name, 0, true))
        return true;
    struct stat st;
    return ::fstatat(parent, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && RemoveTreeAt(parent, name, 0, true);
}

// Ends the waited child's process group: a polite signal, some seconds to
// clean up after itself, then SIGKILL.
void EndWaitedChild()
{
    const pid_t child = static_cast<pid_t>(s_waitedChild);
    if (child <= 0)
        return;
    s_waitedChild = 0;
    ::kill(-child, SIGTERM);
    int status = 0;
    bool ended = false;
    for (int i = 0; i < 100 && !ended; ++i)
    {
        const pid_t done = ::waitpid(child, &status, WNOHANG);
        ended = done == child || (done < 0 && errno == ECHILD);
        if (!ended)
        {
            struct timespec pause = {0, 50 * 1000 * 1000};
            ::nanosleep(&pause, nullptr);
        }
    }
    ::kill(-child, SIGKILL);
    if (!ended)
        ::waitpid(child, &status, 0);
}

// Removes the folder or file of the i-th slot while it is what the run made;
// false when something of it is still there. Async-signal-safe.
bool RemoveOwnSlot(int i, bool counted = false)
{
    struct stat st;
    if (::lstat(s_ownFolders[i], &st) != 0)
        return true;
    const OwnIdentity& identity = s_ownIdentity[i];
    const bool ours =
        identity.known != 0 ? st.st_dev == identity.device && st.st_ino == identity.inode : st.st_uid == ::geteuid();
    // Another folder of that name now is not the run's: it stays, and so
    // does the run's record of it.
    if (!ours)
        return true;
    const bool removed =
        counted ? RemoveWholeTreeAt(AT_FDCWD, s_ownFolders[i]) : RemoveTreeAt(AT_FDCWD, s_ownFolders[i], 0);
    return removed || ::lstat(s_ownFolders[i], &st) != 0;
}

void RemoveOnSignal(int signalNumber)
{
    const int savedErrno = errno;
    if (s_signalArmed != 0)
    {
        s_signalArmed = 0;
        EndWaitedChild();
        // Files half way to their places: gone while none has gone in, kept
        // (and named by the note) once the moves have begun.
        OrvStagedPlacement::RemoveStagedOnSignal();
        // A folder of the run's that could not be removed is left to the
        // next run, as after a kill: the records stay.
        bool ownLeft = false;
        if (s_removeOnSignal != 0)
        {
            for (int i = 0; i < kMaxOwnFolders; ++i)
            {
                if (s_ownFolderUsed[i] == 0)
                    continue;
                s_ownFolderUsed[i] = 0;
                if (!RemoveOwnSlot(i))
                    ownLeft = true;
            }
            // Named before it was made: only while it is this user's.
            struct stat st;
            if (s_signalFolderSet != 0 && ::lstat(s_signalFolder, &st) == 0 && st.st_uid == ::geteuid())
                RemoveTreeAt(AT_FDCWD, s_signalFolder, 0);
            // What the run made for itself in its working folder goes too.
            OrvRunMadeFiles::RemoveUnchangedOnSignal();
        }
        // Records that name nothing left for the next run go with the run.
        if (!ownLeft)
            OrvStagedPlacement::DropRecordsOnSignal();
        OrvSignalNote::Write(signalNumber);
    }
    // The default action once the handler returns: the run ends by the
    // signal, as its parent expects.
    struct sigaction standard;
    std::memset(&standard, 0, sizeof standard);
    standard.sa_handler = SIG_DFL;
    ::sigaction(signalNumber, &standard, nullptr);
    ::raise(signalNumber);
    errno = savedErrno;
}

void RestoreSignals()
{
    s_signalArmed = 0;
    for (std::size_t i = 0; i < sizeof kEndingSignals / sizeof kEndingSignals[0]; ++i)
    {
        if (s_installed[i])
            ::sigaction(kEndingSignals[i], &s_previous[i], nullptr);
        s_installed[i] = false;
    }
}

std::string SharedTempFolder()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}
} // namespace

bool OrvRunTempFolder::Create()
{
    RunFolderState& state = State();
    if (!state.folder.empty())
        return true;
    state.shared = SharedTempFolder();
    // Named for the signal handler before it is made (mkdtemp's own way: a
    // name nobody can guess, made exclusively): a signal that comes right
    // after takes it along.
    const std::string stem = state.shared + "/quorel_" + OrvSystemTools::GetLoginNameForFileName() + "_";
    std::string made;
    for (int attempt = 0; attempt < 100 && made.empty(); ++attempt)
    {
        std::string path = stem;
        if (!OrvSystemTools::AppendRandomTail(path))
            return false;
        struct stat st;
        if (::lstat(path.c_str(), &st) == 0)
            continue;
        if (path.size() < sizeof s_signalFolder)
        {
            const OrvEndingSignalsBlocked blocked;
            std::memcpy(s_signalFolder, path.c_str(), path.size() + 1);
            s_signalFolderSet = 1;
        }
        if (OrvSystemCall::Mkdir(path.c_str(), 0700, "mkdtemp") == 0)
        {
            made = path;
            break;
        }
        const int error = errno;
        {
            const OrvEndingSignalsBlocked blocked;
            s_signalFolderSet = 0;
        }
        errno = error;
        if (error != EEXIST)
            return false;
    }
    if (made.empty())
        return false;
    state.folder = made;
    const char* old = std::getenv("TMPDIR");
    state.hadTmpDir = old != nullptr;
    state.oldTmpDir = old != nullptr ? old : "";
    ::setenv("TMPDIR", state.folder.c_str(), 1);
    return true;
}

std::string OrvRunTempFolder::Get()
{
    return State().folder;
}

std::string OrvRunTempFolder::SharedFolder()
{
    RunFolderState& state = State();
    return state.folder.empty() ? SharedTempFolder() : state.shared;
}

void OrvRunTempFolder::RemoveOnSignals(bool keepFiles)
{
    const std::string& folder = State().folder;
    s_removeOnSignal = keepFiles ? 0 : 1;
    if (s_signalArmed != 0)
        return;
    // Without a folder of its own the run still takes its other folders
    // along; one made later is named by Create().
    if (!folder.empty() && folder.size() < sizeof s_signalFolder)
    {
        const OrvEndingSignalsBlocked blocked;
        std::memcpy(s_signalFolder, folder.c_str(), folder.size() + 1);
        s_signalFolderSet = 1;
    }
    s_signalArmed = 1;
    for (std::size_t i = 0; i < sizeof kEndingSignals / sizeof kEndingSignals[0]; ++i)
    {
        struct sigaction current;
        if (::sigaction(kEndingSignals[i], nullptr, &current) != 0 || current.sa_handler == SIG_IGN)
            continue;
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        action.sa_handler = &RemoveOnSignal;
        sigfillset(&action.sa_mask);
        s_installed[i] = ::sigaction(kEndingSignals[i], &action, &s_previous[i]) == 0;
    }
}

namespace
{
std::string AbsoluteFolder(const std::string& path)
{
    std::error_code ignored;
    std::string absolute = std::filesystem::absolute(path, ignored).lexically_normal().string();
    while (absolute.size() > 1 && absolute.back() == '/')
        absolute.pop_back();
    return absolute;
}
} // namespace

void OrvRunTempFolder::AddOwnFolder(const std::string& path, bool recorded, const std::string& identityOf)
{
    const std::string folder = AbsoluteFolder(path);
    if (folder.empty() || folder == "/" || folder.size() >= sizeof s_ownFolders[0])
        return;
    // A signal goes for the slot first; the record is for a kill. Both come
    // before the folder is made (or renamed into its path).
    if (recorded)
        OrvStagedPlacement::RecordOwn(folder, identityOf);
    OwnIdentity identity = {};
    struct stat st;
    if (::lstat((identityOf.empty() ? folder : identityOf).c_str(), &st) == 0)
        identity = OwnIdentity{st.st_dev, st.st_ino, 1};
    const OrvEndingSignalsBlocked blocked;
    int slot = -1;
    for (int i = 0; i < kMaxOwnFolders && slot < 0; ++i)
        if (s_ownFolderUsed[i] != 0 && folder == s_ownFolders[i])
            slot = i;
    for (int i = 0; i < kMaxOwnFolders && slot < 0; ++i)
        if (s_ownFolderUsed[i] == 0)
            slot = i;
    // More folders at once than slots: the extra one is removed by its own
    // step only, as before.
    if (slot < 0)
        return;
    std::memcpy(s_ownFolders[slot], folder.c_str(), folder.size() + 1);
    s_ownIdentity[slot] = identity;
    s_ownFolderUsed[slot] = 1;
}

void OrvRunTempFolder::BeforeMaking(const std::string& path)
{
    AddOwnFolder(path, true);
}

void OrvRunTempFolder::AddOwnFile(const std::string& path)
{
    AddOwnFolder(path);
}

void OrvRunTempFolder::ForgetOwnFile(const std::string& path)
{
    ForgetOwnFolder(path);
}

void OrvRunTempFolder::ForgetOwnFolder(const std::string& path)
{
    const std::string folder = AbsoluteFolder(path);
    for (int i = 0; i < kMaxOwnFolders; ++i)
        if (s_ownFolderUsed[i] != 0 && folder == s_ownFolders[i])
            s_ownFolderUsed[i] = 0;
}

void OrvRunTempFolder::RemoveOwnFolders()
{
    OrvStatCache::Forget();
    for (int i = 0; i < kMaxOwnFolders; ++i)
    {
        if (s_ownFolderUsed[i] == 0)
            continue;
        static_cast<void>(RemoveOwnSlot(i, true));
        s_ownFolderUsed[i] = 0;
    }
}

bool OrvRunTempFolder::RemoveTree(const std::string& path)
{
    OrvStatCache::Forget();
    return RemoveWholeTreeAt(AT_FDCWD, path.c_str());
}

namespace
{
// Removes the entries of a folder whose names match, in name order: this
// user's folders (wholly) or plain files, never a link of such a name.
std::vector<std::string> RemoveMatchingEntries(const std::string& folder,
                                               const std::function<bool(const std::string&)>& matches, bool folders)
{
    std::vector<std::string> removed;
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return removed;
    std::vector<std::string> names;
    if (DIR* dir = ::fdopendir(::dup(fd)))
    {
        while (const dirent* entry = ::readdir(dir))
            if (!IsDotOrDotDot(entry->d_name) && matches(entry->d_name))
                names.emplace_back(entry->d_name);
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    OrvStatCache::Forget();
    for (const std::string& name : names)
    {
        // A link of that name, or another account's entry, is not this user's.
        struct stat st;
        if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !(folders ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode)) || st.st_uid != ::geteuid())
            continue;
        if (folders ? RemoveWholeTreeAt(fd, name.c_str()) : OrvSystemCall::UnlinkAt(fd, name.c_str(), 0) == 0)
            removed.push_back(name);
    }
    ::close(fd);
    return removed;
}
} // namespace

std::vector<std::string>
OrvRunTempFolder::RemoveEndedRunsFolders(const std::string& folder,
                                         const std::function<bool(const std::string&)>& isWorkFolder)
{
    return RemoveMatchingEntries(folder, isWorkFolder, true);
}

std::vector<std::string>
OrvRunTempFolder::RemoveEndedRunsFiles(const std::string& folder,
                                       const std::function<bool(const std::string&)>& isRunFile)
{
    return RemoveMatchingEntries(folder, isRunFile, false);
}

void OrvRunTempFolder::SetWaitedChild(int pid)
{
    s_waitedChild = pid > 0 ? pid : 0;
}

void OrvRunTempFolder::ForgetAll()
{
    for (int i = 0; i < kMaxOwnFolders; ++i)
        s_ownFolderUsed[i] = 0;
    s_waitedChild = 0;
}

void OrvRunTempFolder::Remove()
{
    RunFolderState& state = State();
    if (state.folder.empty())
    {
        RestoreSignals();
        return;
    }
    // The folder was made by this run under a name of its own: all of it is
    // ours. A signal while it goes takes the rest along.
    OrvStatCache::Forget();
    RemoveWholeTreeAt(AT_FDCWD, state.folder.c_str());
    {
        const OrvEndingSignalsBlocked blocked;
        s_signalFolderSet = 0;
    }
    RestoreSignals();
    if (state.hadTmpDir)
        ::setenv("TMPDIR", state.oldTmpDir.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
    state = RunFolderState();
}
