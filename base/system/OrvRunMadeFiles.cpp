#include "base/system/OrvRunMadeFiles.h"
#include "base/system/OrvSystemCall.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>

#include "base/system/OrvEndingSignalsBlocked.h"
#include "base/system/OrvStatCache.h"
#include "base/system/OrvSystemFault.h"

namespace
{
// What the file was when it was made: a save writes a new file under another
// name and renames it into place, which gives another inode.
struct Made
{
    std::string path;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    struct timespec modified = {};
    OrvRunMadeFiles::Kind kind = OrvRunMadeFiles::Kind::Product;
};

std::vector<Made>& List()
{
    static std::vector<Made> list;
    return list;
}

// Every path the run has registered, kept or not.
std::set<std::string>& Ever()
{
    static std::set<std::string> paths;
    return paths;
}

// Set while the list changes: a handler running on another thread then
// leaves the files alone rather than read a list half changed.
volatile sig_atomic_t s_changing = 0;

bool StillAsMade(const Made& made)
{
    struct stat now;
    return ::lstat(made.path.c_str(), &now) == 0 && S_ISREG(now.st_mode) && now.st_dev == made.device &&
           now.st_ino == made.inode && now.st_size == made.size && now.st_mtim.tv_sec == made.modified.tv_sec &&
           now.st_mtim.tv_nsec == made.modified.tv_nsec;
}

// Blocks the ending signals while the list changes.
class ChangingList : public OrvEndingSignalsBlocked
{
public:
    ChangingList() : OrvEndingSignalsBlocked(&s_changing) {}
};
} // namespace

void OrvRunMadeFiles::Add(const std::string& path, Kind kind)
{
    struct stat made;
    if (path.empty() || ::lstat(path.c_str(), &made) != 0 || !S_ISREG(made.st_mode))
        return;
    ChangingList changing;
    List().push_back({path, made.st_dev, made.st_ino, made.st_size, made.st_mtim, kind});
    Ever().insert(path);
}

void OrvRunMadeFiles::Renew(const std::string& path)
{
    struct stat now;
    if (::lstat(path.c_str(), &now) != 0 || !S_ISREG(now.st_mode))
        return;
    ChangingList changing;
    for (Made& made : List())
    {
        if (made.path != path)
            continue;
        made.device = now.st_dev;
        made.inode = now.st_ino;
        made.size = now.st_size;
        made.modified = now.st_mtim;
    }
}

bool OrvRunMadeFiles::WasMade(const std::string& path)
{
    return Ever().count(path) != 0;
}

void OrvRunMadeFiles::Keep()
{
    OrvSystemFault::Reached("keep-made-files");
    ChangingList changing;
    std::erase_if(List(), [](const Made& made) { return made.kind == Kind::Product; });
}

std::vector<std::string> OrvRunMadeFiles::RemoveUnchanged()
{
    std::vector<std::string> removed;
    ChangingList changing;
    for (const Made& made : List())
        if (StillAsMade(made) && OrvSystemCall::Unlink(made.path.c_str()) == 0)
            removed.push_back(made.path);
    List().clear();
    if (!removed.empty())
        OrvStatCache::Forget();
    return removed;
}

size_t OrvRunMadeFiles::Count()
{
    return List().size();
}

void OrvRunMadeFiles::RemoveUnchangedOnSignal()
{
    if (s_changing != 0)
        return;
    for (const Made& made : List())
        if (StillAsMade(made))
            ::unlink(made.path.c_str());
}

void OrvRunMadeFiles::ForgetAll()
{
    ChangingList changing;
    List().clear();
    Ever().clear();
}
