/*
 * Answers repeated stat questions from memory for as long as an open scope or run allows it. All
 * state sits in one process-wide object behind one mutex; the scope objects only raise and lower
 * its counters, and each count that falls may drop what was kept. StatAt looks a path up first and
 * asks the system on a miss, while ListsPlainFile works from whole folder readings with a counter
 * of their own. Answers have no expiry, so code that changes files has to call Forget,
 * KeepsGrowing or OtherProgramRuns.
 */
#include "base/system/OrvStatCache.h"
#include "base/system/OrvPathIndex.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

namespace
{
struct StatCacheState
{
    // The methods below take no lock themselves: the caller holds this mutex before it touches a
    // member.
    std::mutex mutex;
    int scopes = 0;
    int folderReaders = 0;
    int runs = 0;
    bool otherProgramRuns = false;
    // The answer for the path numbered n in keptPaths is kept[n].
    OrvPathIndex keptPaths;
    std::vector<struct stat> kept;
    // Per folder the names of its plain files.
    OrvPathIndex listedFolders;
    std::vector<OrvPathIndex> listings;
    // Device and inode of the files this program holds open for writing.
    std::set<std::pair<dev_t, ino_t>> growing;

    // An open scope keeps answers even beside another program; a run alone does not. With scopes
    // 0, runs 1 and otherProgramRuns true this is false, and one open Scope makes it true again.
    bool Keeps() const { return scopes > 0 || (runs > 0 && !otherProgramRuns); }
    void DropUnlessKept()
    {
        if (!Keeps())
        {
            ForgetAnswers();
            ForgetListings();
        }
    }
    void ForgetAnswers()
    {
        keptPaths.Clear();
        // clear() would hold on to the memory, so a vector with room for more than 1024 entries is
        // replaced and a smaller one is reused.
        if (kept.capacity() > 1024)
            kept = std::vector<struct stat>();
        else
            kept.clear();
    }
    void ForgetListings()
    {
        listedFolders.Clear();
        listings.clear();
    }
};

StatCacheState& Shared()
{
    static StatCacheState state;
    return state;
}

// Callers join a folder that ends in a delimiter and a name with one more
// ("dir//a.prt"): the system reads both spellings alike, so they share one
// answer.
std::string KeyOf(const std::string& path)
{
    std::string key;
    key.reserve(path.size());
    // Drops each slash that follows a slash already in the key: "a///b//" becomes "a/b/", and a
    // leading slash stays.
    for (const char c : path)
        if (c != '/' || key.empty() || key.back() != '/')
            key.push_back(c);
    return key;
}

// A read that fails part way leaves no names: a name missing from the
// listing must mean that the folder does not hold it as a plain file.
void ReadPlainFiles(const std::string& folder, OrvPathIndex& names)
{
    DIR* handle = ::opendir(folder.c_str());
    if (handle == nullptr)
        return;
    for (;;)
    {
        // readdir returns null both at the end and on an error; only errno tells them apart, so it
        // is cleared before each call.
        errno = 0;
        const struct dirent* entry = ::readdir(handle);
        if (entry == nullptr)
        {
            if (errno != 0)
                names.Clear();
            break;
        }
        if (entry->d_type == DT_REG)
            names.Add(entry->d_name);
    }
    ::closedir(handle);
}
} // namespace

OrvStatCache::Scope::Scope(bool readFolders) : mReadFolders(readFolders)
{
    StatCacheState& state = Shared();
    const std::lock_guard<std::mutex> lock(state.mutex);
    ++state.scopes;
    if (mReadFolders)
        ++state.folderReaders;
}

OrvStatCache::Scope::~Scope()
{
    StatCacheState& state = Shared();
    const std::lock_guard<std::mutex> lock(state.mutex);
    // Only a scope that raised folderReaders lowers it. The listings go with the last such scope,
    // even while other scopes still keep the stat answers.
    if (mReadFolders && --state.folderReaders == 0)
        state.ForgetListings();
    --state.scopes;
    state.DropUnlessKept();
}

OrvStatCache::RunScope::RunScope()
{
    StatCacheState& state = Shared();
    const std::lock_guard<std::mutex> lock(state.mutex);
    ++state.runs;
}

OrvStatCache::RunScope::~RunScope()
{
    StatCacheState& state = Shared();
    const std::lock_guard<std::mutex> lock(state.mutex);
    // The flag outlasts inner runs and is cleared with the outermost, so the next run can keep
    // answers again.
    if (--state.runs == 0)
        state.otherProgramRuns = false;
    state.DropUnlessKept();
}

bool OrvStatCache::ListsPlainFile(const std::string& folder, const std::string& name)
{
    StatCacheState& state = Shared();
    const std::lock_guard<std::mutex> lock(state.mutex);
    if (state.folderReaders == 0 || folder.empty())
        return false;
    const uint32_t number = state.listedFolders.Add(folder);
    // A new folder gets the next free number: with two listings held, the third folder is number
    // 2, equal to the size, and is read now. A folder that could not be read keeps its empty
    // listing and is not tried again until the listings are dropped.
    if (number == state.listings.size())
    {
        state.listings.emplace_back();
        ReadPlainFiles(folder, state.listings.back());
    }
    return state.listings[number].Find(name) != OrvPathIndex::kNone;
}

int OrvStatCache::Stat(const std::string& path, struct stat& info)
{
    return StatAt(AT_FDCWD, path.c_str(), path, info);
}

int OrvStatCache::StatAt(int folderFd, const char* name, const std::string& path, struct stat& info)
{
    StatCacheState& state = Shared();
    std::unique_lock<std::mutex> lock(state.mutex);
    if (!state.Keeps())
    {
        // Nothing will be stored, so the lock is released and threads need not wait for each
        // other's system call.
        lock.unlock();
        return ::fstatat(folderFd, name, &info, 0) == 0 ? 0 : -1;
    }
    const bool plain = path.find("//") == std::string::npos;
    const std::string folded = plain ? std::string() : KeyOf(path);
    // Only a path with a double slash is copied and folded. The key is a reference, so the folded
    // string needs a name that lives until the end of the function.
    const std::string& key = plain ? path : folded;
    if (const uint32_t kept = state.keptPaths.Find(key); kept != OrvPathIndex::kNone)
    {
        info = state.kept[kept];
        return 0;
    }
    // The lock stays held from here until the answer is stored; otherwise a Forget on another
    // thread could fall in between and an outdated answer would be kept after it.
    if (::fstatat(folderFd, name, &info, 0) != 0)
        return -1;
    // Device and inode recognise a growing file under whatever path it was reached; the caller
    // gets the fresh answer, but it is not stored.
    if (state.growing.count({info.st_dev, info.st_ino}) == 0)
    {
        // Both containers grow together, which keeps number n in keptPaths matched to kept[n].
        state.keptPaths.Add(key);
        state.kept.push_back(info);
    }
    return 0;
}

void OrvStatCache::Forget()
{
    StatCacheState& state = Shared();
    const std::lock_guard<std::mutex> lock(state.mutex);
    state.ForgetAnswers();
    state.ForgetListings();
}

void OrvStatCache::KeepsGrowing(int fd)
{
    struct stat info;
    if (fd < 0 || ::fstat(fd, &info) != 0)
        return;
    StatCacheState& state = Shared();
    const std::lock_guard<std::mutex> lock(state.mutex);
    state.growing.emplace(info.st_dev, info.st_ino);
    // Answers are filed by path and several paths may lead to this file, so all of them go.
    state.ForgetAnswers();
}

void OrvStatCache::OtherProgramRuns()
{
    StatCacheState& state = Shared();
    const std::lock_guard<std::mutex> lock(state.mutex);
    // Without an open run the flag stays false, so a run that begins later is not affected by this
    // call.
    state.otherProgramRuns = state.runs > 0;
    state.DropUnlessKept();
}

// The scope and run counters stay as they are, because the objects still open will count them
// down.
void OrvStatCache::Reset()
{
    StatCacheState& state = Shared();
    const std::lock_guard<std::mutex> lock(state.mutex);
    state.ForgetAnswers();
    state.ForgetListings();
    state.growing.clear();
    state.otherProgramRuns = false;
}
