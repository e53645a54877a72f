/*
 * Compares two listings of a directory, one taken at construction and one at destruction, and
 * deletes the files that are only in the second. A new file is spared if it belongs to another
 * user or if /proc shows that another process has it open. If the constructor rejects its path,
 * mValid stays 0 and the destructor does nothing. The object's lifetime is therefore the span in
 * which new files count as litter.
 */
#include "base/system/OrvVacuumCleaner.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>

#include "base/system/OrvFileTools.h"
#include "base/system/OrvFolderTools.h"
#include "base/system/OrvSysGlue.h"
#include "base/system/OrvSystemTools.h"

namespace fs = std::filesystem;
using G = OrvSysGlue::Type;

OrvVacuumCleaner::OrvVacuumCleaner(const std::string& directory)
{
    std::error_code ec;
    if (directory.empty() || !fs::exists(directory, ec))
    {
        OrvSysGlue::Line(G::SEVERE, "Cannot clean to non-existing >" + directory + "<");
        return;
    }
    if (!fs::is_directory(directory, ec))
    {
        OrvSysGlue::Line(G::SEVERE, "Cannot clean non-directory path >" + directory + "<");
        return;
    }
    mValid = 1;
    // Must be set before ScanFiles, which reads it.
    mDirectory = directory;
    mFiles = ScanFiles();
}

std::list<std::string> OrvVacuumCleaner::ScanFiles() const
{
    return OrvFolderTools::ScanDir(mDirectory, "*", 1, 0, nullptr);
}

namespace
{
// Files that another running process holds open, found through /proc.
std::set<std::string> FilesOpenElsewhere(const std::string& directory)
{
    std::set<std::string> open;
    std::error_code ec;
    const std::string self = std::to_string(::getpid());
    for (fs::directory_iterator proc("/proc", ec), end; !ec && proc != end; proc.increment(ec))
    {
        const std::string pid = proc->path().filename().string();
        // Only the numeric names in /proc are processes. This process is left out, so its own open
        // files do not block their deletion.
        if (pid == self || pid.find_first_not_of("0123456789") != std::string::npos)
            continue;
        // A separate error code: a process that has ended or whose fd folder is unreadable ends
        // only this inner loop, not the search through the others.
        std::error_code fdEc;
        for (fs::directory_iterator fd(proc->path() / "fd", fdEc), fdEnd; !fdEc && fd != fdEnd; fd.increment(fdEc))
        {
            std::error_code linkEc;
            const fs::path target = fs::read_symlink(fd->path(), linkEc);
            // The links hold resolved paths, so directory has to be canonical to match. Only files
            // directly in it count, and targets such as pipes and sockets have no parent path that
            // could match.
            if (!linkEc && target.parent_path() == fs::path(directory))
                open.insert(target.string());
        }
    }
    return open;
}

// A shared folder holds files of other users and other runs: only what
// belongs to this user and no other process has open is taken for ours.
bool IsOurs(const std::string& path, const std::set<std::string>& openElsewhere)
{
    struct stat info;
    // lstat looks at a symbolic link itself, not at its target. A file that has vanished meanwhile
    // is not ours either.
    if (::lstat(path.c_str(), &info) != 0 || info.st_uid != ::geteuid())
        return false;
    std::error_code ec;
    // Brought into the same form as the paths in the set; if that fails, the path is looked up as
    // given.
    const std::string canonical = fs::weakly_canonical(path, ec).string();
    return openElsewhere.count(ec ? path : canonical) == 0;
}
} // namespace

OrvVacuumCleaner::~OrvVacuumCleaner()
{
    if (!mValid || OrvSystemTools::TestSwitchIsSetTo("OmitVacuumCleaning"))
        return;
    std::map<std::string, int> differences;
    // Bit 1 stands for the first listing, bit 2 for the second: 1 is a file that disappeared, 2 a
    // new one, and 3 one that was there both times and stays untouched.
    for (const auto& f : mFiles)
        differences[f] |= 1;
    for (const auto& f : ScanFiles())
        differences[f] |= 2;
    std::error_code ec;
    const std::string canonical = fs::weakly_canonical(mDirectory, ec).string();
    const std::set<std::string> openElsewhere = FilesOpenElsewhere(ec ? mDirectory : canonical);
    for (const auto& [path, where] : differences)
    {
        if (where == 1)
        {
            // A file that disappeared is only reported; nothing can bring it back here.
            OrvSysGlue::Line(G::WARNING, "Suspicious flow in OrvVacuumCleaner, itor = >" + path + "<");
        }
        else if (where == 2 && !IsOurs(path, openElsewhere))
        {
            OrvSysGlue::Debug("OrvVacuumCleaner [OMIT-IN-DIFF]", "Leaving >" + path + "<, another process owns it");
        }
        else if (where == 2)
        {
            OrvSysGlue::Debug("OrvVacuumCleaner [OMIT-IN-DIFF]", "Deleting >" + path + "<");
            OrvFileTools::RemoveFile(path);
        }
    }
}
