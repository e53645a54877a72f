/*
 * Gives an object a directory of its own and removes it again in the destructor. The constructor
 * only settles the name; Create does the work on disk and may change the name, so callers have to
 * ask GetPath after Create, not before. The flag mCreated ties Create to the destructor: it is set
 * only where a directory was really made here. The counter in gState is shared by all objects of
 * the process.
 */
#include "base/system/OrvTmpDir.h"
#include "base/system/OrvSystemCall.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "base/strings/OrvBaseSettings.h"
#include "base/system/OrvClassTrace.h"
#include "base/system/OrvFilePort.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvFolderTools.h"
#include "base/system/OrvFolderTools.h"
#include "base/strings/OrvHooks.h"
#include "base/system/OrvSystemTools.h"

namespace fs = std::filesystem;

namespace
{

OrvTmpDir::Statics gState;

bool Debugging()
{
    return gState.trace.On();
}

bool KeepEverything()
{
    return OrvBaseSettings::Current().keepTmpDirs || OrvSystemTools::TestSwitchIsSetTo("KeepEverything");
}

bool IsDir(const std::string& path)
{
    std::error_code ec;
    return !path.empty() && fs::is_directory(path, ec);
}

} // namespace

OrvTmpDir::OrvTmpDir(const std::string& name, const std::string& parentDir, int unique)
    : mParentDir(parentDir), mName(name)
{
    // Counts every object, also those without a unique name, so the numbers in the names can have
    // gaps.
    ++gState.dirCounter;
    // The process id keeps concurrent processes apart, the counter the objects within one: "work"
    // becomes "work_4711_3" for process 4711 and the third object.
    if (unique)
        mName += "_" + std::string(OrvSystemTools::Itoa(OrvSystemTools::GetPID())) + "_" +
                 OrvSystemTools::Itoa(gState.dirCounter);
}

OrvTmpDir::~OrvTmpDir()
{
    // Only what this object created goes: a directory that was there before is
    // someone else's, and a directory never created needs no clean-up.
    if (!mCreated || KeepEverything())
        return;
    const std::string path = GetPath();
    if (!IsDir(path))
        return;
    OrvFolderTools::RemoveDirRec(path);
    if (Debugging())
        OrvHooks::DebugOutput("OrvTmpDir::~OrvTmpDir", ">" + path + "< was removed");
}

// Built anew from parent and name on each call, so it follows the name that Create settles on.
std::string OrvTmpDir::GetPath() const
{
    return OrvSystemTools::GetUniquePath(mParentDir + OrvSystemTools::PathDelimStr() + mName, 0);
}

bool OrvTmpDir::NameIsSafe() const
{
    // The directory must lie strictly below its parent: an empty name, "." or
    // ".." (anywhere in the name) would make the parent itself (or more) the
    // temporary directory.
    const std::string joined = mParentDir + "/" + mName;
    // The second LiesIn test rejects the parent itself: with the name "." both paths mean the same
    // directory, and each lies in the other.
    return !mName.empty() && OrvFilePort::LiesIn(mParentDir, joined) && !OrvFilePort::LiesIn(joined, mParentDir);
}

int OrvTmpDir::Create()
{
    // An empty function tests as false, so Create skips the callback.
    return Create({});
}

int OrvTmpDir::Create(const std::function<void(const std::string&)>& beforeMaking)
{
    if (!IsDir(mParentDir))
    {
        OrvHooks::Line(ORV_OUT_SEVERE_WARNING,
                       ">" + mParentDir + "< does not exist, cannot create temporary directory");
        return 1;
    }
    // Has to precede every attempt to make the directory, since the destructor later deletes the
    // whole tree under this path.
    if (!NameIsSafe())
    {
        OrvHooks::Line(ORV_OUT_SEVERE_WARNING, "Temporary directory >" + GetPath() + "< cannot be created",
                       "The name >" + mName + "< does not name a directory below >" + mParentDir + "<");
        return 1;
    }
    // A repeated call makes nothing new; it succeeds as long as the directory is still there.
    if (mCreated)
        return IsDir(GetPath()) ? 0 : 1;

    const std::string path = GetPath();
    struct stat parentStat
    {
    };
    // Shared means that the parent is writable for everyone. If stat fails, the parent counts as
    // not shared.
    const bool shared = ::stat(mParentDir.c_str(), &parentStat) == 0 && (parentStat.st_mode & S_IWOTH);
    const bool exists = IsDir(path);
    if (exists && Debugging())
        OrvHooks::DebugOutput("OrvTmpDir::Create", ">" + path + "< does exist, cleaning up");

    if (exists && KeepEverything())
        return 0; // kept from an earlier run on purpose: used again, never removed

    if (!exists && !shared)
    {
        // Called before the directory exists: a run killed in between leaves a record of a path
        // that may be missing, not a directory that no record names.
        if (beforeMaking)
            beforeMaking(path);
        // If this fails, for instance because another process took the name after the check above,
        // control falls through to the unpredictable name below.
        if (OrvSystemCall::Mkdir(path.c_str(), 0777) == 0)
        {
            mCreated = true;
            if (Debugging())
                OrvHooks::DebugOutput("OrvTmpDir::Create", ">" + path + "< was created");
            return 0;
        }
    }
    // The name is taken by a directory that is not ours, or the parent is shared
    // with other users: a fresh directory under an unpredictable name instead.
    std::string made;
    // The final name is not known here yet, so the callback is handed on to the function that
    // picks it.
    if (beforeMaking)
        made = OrvFolderTools::CreatePrivateDir(mParentDir, mName, beforeMaking);
    else
    {
        std::string pattern = path + "_XXXXXX";
        // The call writes the chosen name over the X characters, so it needs a writable,
        // null-terminated copy.
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (OrvSystemCall::MakeTempFolder(buffer.data()) != nullptr)
            made = buffer.data();
    }
    if (made.empty())
    {
        OrvHooks::Line(ORV_OUT_SEVERE_WARNING, "Temporary directory >" + path + "< cannot be created");
        return 1;
    }
    // Takes over the name really made, so that GetPath and the destructor refer to it: a result of
    // /data/work_a1B2c3 sets the name to work_a1B2c3.
    mName = OrvSystemTools::GetUniquePath(made, 0);
    mName = mName.substr(mName.find_last_of('/') + 1);
    mCreated = true;
    if (Debugging())
        OrvHooks::DebugOutput("OrvTmpDir::Create", ">" + GetPath() + "< was created");
    return 0;
}

std::map<std::string, std::string> OrvTmpDir::GetContents(const std::map<std::string, std::string>* exclude,
                                                          int fullPaths) const
{
    std::map<std::string, std::string> contents;
    const std::string path = GetPath();
    for (const auto& entry : OrvFolderTools::ScanDir(path, "*", 0, 0, nullptr))
    {
        std::string key = OrvSystemTools::GetUniquePath(entry, 0);
        if (!fullPaths)
            key = OrvFileTools::GetFileName(key);
        // Keys are compared as text, so exclude must hold the same form, full paths or bare names,
        // as this call produces.
        if (exclude && exclude->count(key))
            continue;
        // Only the keys carry information; the value is the same for each entry.
        contents[key] = "1";
    }
    if (Debugging())
        OrvFolderTools::DumpDir(path, "*", 0, 1, 0, 0, 0);
    return contents;
}

void OrvTmpDir::CopyContents(const std::string& targetDir, int move) const
{
    if (!IsDir(targetDir))
    {
        OrvHooks::Line(ORV_OUT_SEVERE_WARNING,
                       std::string("OrvTmpDir::CopyContents") + " >" + targetDir + "< does not exist");
        return;
    }
    // Full paths are requested because they serve as copy sources; the target keeps just the last
    // part, so /data/work/a.txt goes to /out/a.txt for the target /out.
    for (const auto& [source, flag] : GetContents(nullptr, 1))
    {
        (void)flag;
        const std::string target = OrvSystemTools::GetUniquePath(
            targetDir + OrvSystemTools::PathDelimStr() + source.substr(source.find_last_of('/') + 1), 0);
        OrvFileTools::OrvCopyFile(source, target, move);
    }
}

OrvTmpDir::Statics& OrvTmpDir::State()
{
    return gState;
}
