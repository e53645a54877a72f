/*
 * Path handling and file operations of the library: names are split and normalised, folders
 * listed, files copied, moved, removed and opened for writing. Calls that change files are
 * announced through the program's file-call seam, which may fail them, and the program is then
 * told that files have changed. Existence, folder and size queries go to the program's callback
 * where one is set and to the file system otherwise. The folder listings build on one another and
 * append to the caller's vector, and the cleanup and the dumps use them. The trace flag and the
 * working base directory sit in one shared state object.
 */
#include "nxwrapper/ORVNXSysUtilsFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "nxwrapper/ORVNXSysUtils.h"
#include "nxwrapper/ORVNXSysUtilsState.h"
#include "nxwrapper/ORVNXSysUtilsStrings.h"

namespace
{

// Whether this process may use path that way, by its effective ids as the
// write itself is checked (access(2) would ask with the real ones).
bool MayAccess(const std::string& path, int how)
{
    return ::faccessat(AT_FDCWD, path.c_str(), how, AT_EACCESS) == 0;
}

bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

// Both kinds of slash count; npos means that there is none.
std::size_t LastSeparator(std::string_view path)
{
    return path.find_last_of("/\\");
}

// The part after the last separator; the whole path when there is none, when
// the only one leads the path or when nothing follows it.
std::string_view FileNameView(std::string_view path)
{
    const std::size_t separator = LastSeparator(path);
    if (separator != std::string_view::npos && separator != 0 && separator + 1 < path.size())
    {
        return path.substr(separator + 1);
    }
    return path;
}

// Makes a file call through the program's seam, where it set one: counted
// there, and ended or failed in a test.
template <typename Result, typename Make> Result Counted(const char* call, Result failed, Make make)
{
    // When the program says the call is to fail, make never runs and the caller gets its own
    // failure value, such as -1 for unlink or false for a copy.
    if (ORVNXSysUtils_FileCallFails(call))
    {
        return failed;
    }
    const Result result = make();
    // Reported after a real call whether it succeeded or not; a call failed by the seam gets no
    // such report.
    ORVNXSysUtils_FileCallDone();
    return result;
}

bool CopyFile(const std::string& source, const std::string& target)
{
    return Counted("copy", false,
                   [&]
                   {
                       // This overload reports an error through ec and returns false, where the
                       // one without ec would throw.
                       std::error_code ec;
                       return std::filesystem::copy_file(source, target,
                                                         std::filesystem::copy_options::overwrite_existing, ec);
                   });
}

void Trace(const std::string& context, const std::string& text)
{
    // Tests the flag only after the caller has built its text, so loops over many entries do
    // better to test it themselves, as GetDirectoryContents does.
    if (ORVNXSysUtils_FileState().fileTrace != 0)
    {
        ORVNXSysUtils_LogTrace(context, text);
    }
}

} // namespace

std::string ORVNXSysUtils_GetPathSeparator()
{
    return "/";
}

std::string ORVNXSysUtils_GetSuffix(const std::string& path)
{
    Trace("ORVNXSysUtils_GetSuffix", "fullpath = " + path);
    std::size_t dot = path.rfind('.');
    std::string result = dot == std::string::npos ? "" : path.substr(dot + 1);
    Trace("ORVNXSysUtils_GetSuffix", "ret      = " + result);
    return result;
}

std::string ORVNXSysUtils_GetFileName(const std::string& path)
{
    return std::string(FileNameView(path));
}

// Keeps the closing separator: "/a/b.prt" gives "/a/". A bare name and a file directly under the
// root both give an empty string.
std::string ORVNXSysUtils_GetDirectory(const std::string& path)
{
    std::size_t separator = LastSeparator(path);
    if (separator == std::string::npos || separator == 0)
    {
        return "";
    }
    std::string directory = path.substr(0, separator + 1);
    // With a doubled separator one of the two is dropped, so "a//b" gives "a/" and not "a//".
    if (separator >= 1 && IsSeparator(path[separator - 1]))
    {
        directory.erase(separator, 1);
    }
    return directory;
}

void ORVNXSysUtils_SplitPath(const std::string& path, std::string& directory, std::string& leaf)
{
    directory = ORVNXSysUtils_GetDirectory(path);
    leaf = ORVNXSysUtils_GetFileName(path);
}

std::string ORVNXSysUtils_GetBaseName(const std::string& path, int leafOnly)
{
    std::string text = leafOnly != 0 ? ORVNXSysUtils_GetFileName(path) : path;
    std::size_t dot = text.rfind('.');
    // A leading dot starts a name and not a suffix, so ".prt" stays whole.
    if (dot == std::string::npos || dot == 0)
    {
        return text;
    }
    return text.substr(0, dot);
}

std::string ORVNXSysUtils_StripTrailingSeparators(const std::string& path)
{
    // The root would otherwise be stripped to nothing. Other paths made only of separators do end
    // up empty, which FileExists and IsDirectory answer with 0 when they ask the file system.
    if (path == "/")
    {
        return path;
    }
    std::string out = path;
    while (!out.empty() && IsSeparator(out.back()))
    {
        out.pop_back();
    }
    return out;
}

// The same normal form as the program's own: "\" read as "/", doubled and
// trailing separators, "." and resolvable ".." dropped; a bare name stays a
// bare name (never a path in the root directory).
std::string ORVNXSysUtils_GetUniquePath(const std::string& path)
{
    Trace("ORVNXSysUtils_GetUniquePath", "Entering with " + path);
    std::string result;
    if (path.empty())
    {
        result = "";
    }
    else if (path.size() >= 2 && path[0] == '.' && IsSeparator(path[1]))
    {
        // Only the leading pair is cut; the rest does not pass through the loop below, so "./a/b"
        // gives "a/b".
        result = path.substr(2);
    }
    else if (path.find_first_of("/\\") == std::string::npos)
    {
        result = path;
    }
    else
    {
        std::string prefix;
        // Exactly two leading separators are kept as "//", because POSIX lets a system give them a
        // meaning of their own; three or more count as one. So "//srv/x" stays and "///a" becomes
        // "/a".
        if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1]) &&
            (path.size() == 2 || !IsSeparator(path[2])))
        {
            prefix = "//";
        }
        else if (IsSeparator(path[0]))
        {
            prefix = "/";
        }
        std::vector<std::string> parts;
        std::string part;
        // Ends the part collected so far. A ".." removes the part before it; with none to remove
        // it is kept in a relative path and dropped in a rooted one. So "a/../../b" gives "../b"
        // and "/../b" gives "/b".
        auto flush = [&]()
        {
            if (part == "..")
            {
                if (!parts.empty() && parts.back() != "..")
                {
                    parts.pop_back();
                }
                else if (prefix.empty())
                {
                    parts.push_back(part);
                }
            }
            else if (!part.empty() && part != ".")
            {
                parts.push_back(part);
            }
            part.clear();
        };
        for (char c : path)
        {
            if (IsSeparator(c))
            {
                flush();
            }
            else
            {
                part += c;
            }
        }
        // The last part has no separator after it to end it; after a trailing separator the part
        // is empty and nothing is added.
        flush();
        result = prefix;
        for (std::size_t i = 0; i < parts.size(); ++i)
        {
            result += (i ? "/" : "") + parts[i];
        }
        // Reached when a relative path cancels itself out, as "a/.." does; a rooted path still has
        // its prefix.
        if (result.empty())
        {
            result = ".";
        }
    }
    Trace("ORVNXSysUtils_GetUniquePath", "Exiting  with " + result);
    return result;
}

std::string ORVNXSysUtils_GetUniquePathInDir(const std::string& directory, const std::string& name)
{
    // Since doubled separators are dropped, a name with a leading slash still lands below the
    // directory: "/x" and "/y" give "/x/y".
    return ORVNXSysUtils_GetUniquePath(directory + "/" + name);
}

int ORVNXSysUtils_HasPathSeparator(std::string_view path)
{
    // Two scans for one character each: far cheaper than a scan for either on long paths.
    return std::memchr(path.data(), '/', path.size()) != nullptr ||
           std::memchr(path.data(), '\\', path.size()) != nullptr;
}

// The form of the two names picks the comparison. With separators in both, the normal forms must
// be equal: "/a/x/../b.prt" matches "/a/b.prt". With one in just one name, its file name is
// compared with the other: "/a/b.prt" matches "b.prt". Only when neither has one does substring
// count, and then either name may contain the other.
int ORVNXSysUtils_CompareFileNames(std::string_view name, std::string_view other, int substring)
{
    // Views: every candidate of a match is compared with the path its part keeps.
    bool nameHasSeparator = ORVNXSysUtils_HasPathSeparator(name) != 0;
    bool otherHasSeparator = ORVNXSysUtils_HasPathSeparator(other) != 0;
    if (nameHasSeparator && otherHasSeparator)
    {
        return ORVNXSysUtils_GetUniquePath(std::string(name)) == ORVNXSysUtils_GetUniquePath(std::string(other)) ? 1
                                                                                                                 : 0;
    }
    // Every candidate of every match is compared: the file name is looked at in place.
    if (nameHasSeparator)
    {
        return FileNameView(name) == other ? 1 : 0;
    }
    if (otherHasSeparator)
    {
        return FileNameView(other) == name ? 1 : 0;
    }
    if (substring != 0)
    {
        const std::string nameText(name);
        const std::string otherText(other);
        return ORVNXSysUtils_Contains(nameText, otherText) != 0 || ORVNXSysUtils_Contains(otherText, nameText) != 0 ? 1
                                                                                                                    : 0;
    }
    return name == other ? 1 : 0;
}

int ORVNXSysUtils_FileExists(const std::string& path)
{
    // A callback replaces the check altogether and gets the path as passed in, with its trailing
    // separators.
    if (ORVNXFileExistsCallback callback = ORVNXSysUtils_GetFileExistsCallback())
    {
        return callback(path.c_str()) != 0 ? 1 : 0;
    }
    std::string stripped = ORVNXSysUtils_StripTrailingSeparators(path);
    struct stat st;
    // stat would reject a plain file written with a trailing slash, hence the stripped form. It
    // follows links, so a link whose target is gone counts as missing.
    return !stripped.empty() && ::stat(stripped.c_str(), &st) == 0 ? 1 : 0;
}

int ORVNXSysUtils_IsDirectory(const std::string& path)
{
    if (ORVNXFileIsDirectoryCallback callback = ORVNXSysUtils_GetFileIsDirectoryCallback())
    {
        return callback(path.c_str()) != 0 ? 1 : 0;
    }
    std::string stripped = ORVNXSysUtils_StripTrailingSeparators(path);
    struct stat st;
    // A link to a folder counts as a folder, since stat looks at the target.
    return !stripped.empty() && ::stat(stripped.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? 1 : 0;
}

// A file that cannot be examined gives 0, just as an empty one does; callers who must tell them
// apart need FileExists too.
std::uint64_t ORVNXSysUtils_GetFileSize(const std::string& path)
{
    if (ORVNXFileSizeCallback callback = ORVNXSysUtils_GetFileSizeCallback())
    {
        return callback(path.c_str());
    }
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
    {
        return 0;
    }
    return static_cast<std::uint64_t>(st.st_size);
}

// Fills the stamp only on success, so after false it still holds its former values. Device and
// inode reveal a file replaced by rename, and the change time reveals an edit whose modification
// time was set back.
bool ORVNXSysUtils_GetFileStamp(const std::string& path, ORVNXFileStamp& stamp)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return false;
    // Joins seconds and nanoseconds into one number: 2 s and 5 ns give 2000000005. The widening
    // comes before the multiplication so that the product is formed in 64 bits.
    const auto nanoseconds = [](const struct timespec& time)
    { return static_cast<std::int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec; };
    stamp.device = static_cast<std::uint64_t>(st.st_dev);
    stamp.inode = static_cast<std::uint64_t>(st.st_ino);
    stamp.size = static_cast<std::int64_t>(st.st_size);
    stamp.modified = nanoseconds(st.st_mtim);
    stamp.changed = nanoseconds(st.st_ctim);
    return true;
}

std::string ORVNXSysUtils_GetFileSizeAsString(const std::string& path)
{
    return std::to_string(ORVNXSysUtils_GetFileSize(path));
}

void ORVNXSysUtils_ORVRemoveFile(const std::string& path)
{
    // unlink removes a link itself and leaves its target alone.
    int result = Counted("unlink", -1, [&] { return ::unlink(path.c_str()); });
    // Told even when the removal failed; the outcome shows only in the trace, as 1 for success and
    // 0 for failure.
    ORVNXSysUtils_FilesChanged();
    Trace("ORVNXSysUtils_ORVRemoveFile", " DeleteFileA returns " + std::to_string(result == 0 ? 1 : 0));
}

void ORVNXSysUtils_ORVCopyFile(const std::string& source, const std::string& target)
{
    Trace("ORVNXSysUtils_ORVCopyFile", " Entering with");
    Trace("ORVNXSysUtils_ORVCopyFile", " src = " + source);
    Trace("ORVNXSysUtils_ORVCopyFile", " tgt = " + target);
    // Compares the text only; two spellings of one file are not recognised here.
    if (source == target)
    {
        return;
    }
    CopyFile(source, target);
    ORVNXSysUtils_FilesChanged();
}

void ORVNXSysUtils_ORVMoveFile(const std::string& source, const std::string& target)
{
    if (ORVNXSysUtils_FileExists(source) == 0)
    {
        return;
    }
    // The file moved in takes the place of the one there (a family part saved
    // under a second name): it keeps that file's mode, and its group where the
    // user may set it (the group first, as its change may clear set-id bits).
    struct stat replaced
    {
    };
    struct stat moved
    {
    };
    // The target is examined through a link, but the source with lstat: chown and chmod follow
    // links, so for a source that is a link they would change the file it points to.
    if (::stat(target.c_str(), &replaced) == 0 && S_ISREG(replaced.st_mode) && ::lstat(source.c_str(), &moved) == 0 &&
        S_ISREG(moved.st_mode))
    {
        // The owner id -1 leaves the owner as it is. A refusal is accepted, as the move matters
        // more than the group.
        static_cast<void>(
            Counted("chown", -1, [&] { return ::chown(source.c_str(), static_cast<uid_t>(-1), replaced.st_gid); }));
        // The mask drops the file-type bits and keeps the permission and set-id bits: 0100644
        // becomes 0644.
        static_cast<void>(Counted("chmod", -1, [&] { return ::chmod(source.c_str(), replaced.st_mode & 07777); }));
    }
    // rename(2) replaces the target in one step and also handles a change of
    // letter case; copying is only the fallback across file systems.
    if (Counted("rename", -1, [&] { return ::rename(source.c_str(), target.c_str()); }) == 0)
    {
        ORVNXSysUtils_FilesChanged();
        return;
    }
    const bool copied = CopyFile(source, target);
    ORVNXSysUtils_FilesChanged();
    // The source goes only after a copy that succeeded and can be seen in place, so a failed copy
    // still leaves the original.
    if (copied && ORVNXSysUtils_FileExists(target) != 0)
    {
        ORVNXSysUtils_ORVRemoveFile(source);
    }
}

// Clears the files directly in the directory and leaves subfolders with their contents. The result
// is 0 even when a file could not be removed.
int ORVNXSysUtils_CleanupDir(const std::string& directory)
{
    std::vector<std::string> entries;
    ORVNXSysUtils_GetDirectoryContents(directory, entries);
    for (const std::string& entry : entries)
    {
        if (ORVNXSysUtils_IsDirectory(entry) != 0)
        {
            continue;
        }
        ORVNXSysUtils_LogTrace("ORVNXSysUtils_CleanupDir", "Removing [" + entry + "]");
        ORVNXSysUtils_ORVRemoveFile(entry);
    }
    return 0;
}

// Foretells whether a save could put a new file at path, without changing anything. Returns 1 if
// so; otherwise 0 with reason filled, which stays untouched on success. For a file that does not
// exist yet only the folder test counts.
int ORVNXSysUtils_CanReplaceFile(const std::string& path, std::string& reason)
{
    // The same way as the save: a linked part is written into its target.
    std::string target = path;
    struct stat status
    {
    };
    bool exists = ::lstat(path.c_str(), &status) == 0;
    if (exists && S_ISLNK(status.st_mode))
    {
        // realpath follows the whole chain of links and allocates the result, which must be freed
        // here. For a link whose target is gone it returns null, and the folder holding the link
        // is judged instead.
        if (char* real = ::realpath(path.c_str(), nullptr))
        {
            target = real;
            std::free(real);
        }
        exists = ::stat(target.c_str(), &status) == 0;
    }
    if (exists && S_ISDIR(status.st_mode))
    {
        reason = "it is a folder";
        return 0;
    }
    // NX does not save over a read-only file: the owner's write bit off (what
    // Windows' attribute is here), or a file this user may not write, such as
    // another account's, although the folder would take a new file in its place.
    if (exists && ((status.st_mode & S_IWUSR) == 0 || !MayAccess(target, W_OK)))
    {
        reason = "the file is read-only";
        return 0;
    }
    // The new file is made beside the old one and renamed over it.
    const std::size_t slash = target.find_last_of('/');
    // "/a/b.prt" gives "/a", "/b.prt" gives "/" and a bare "b.prt" gives ".", so the test below
    // has a real folder to ask about.
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
    // Making or renaming an entry needs both write and search permission on the folder.
    if (!MayAccess(folder, W_OK | X_OK))
    {
        reason = "its folder >" + folder + "< takes no new file (" + std::strerror(errno) + ")";
        return 0;
    }
    return 1;
}

namespace
{
bool IsRandomTail(std::string_view text, std::size_t size)
{
    return text.size() == size &&
           std::all_of(text.begin(), text.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

bool EndsWithPrt(std::string_view name)
{
    constexpr std::string_view kSuffix = ".prt";
    // The name must be longer than the suffix, so ".prt" alone is no part file; it also keeps the
    // subtraction below from wrapping around.
    if (name.size() <= kSuffix.size())
        return false;
    const std::string_view suffix = name.substr(name.size() - kSuffix.size());
    // Only the name is lowered, so kSuffix must stay in lower case; "A.PRT" matches.
    return std::equal(suffix.begin(), suffix.end(), kSuffix.begin(),
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

// A part file name, or the name a part is made under beside its place until
// it goes in: "." + part file name + ".orvtmp_" + six letters or digits.
bool IsPartFileName(std::string_view name)
{
    constexpr std::string_view kStaged = ".orvtmp_";
    constexpr std::size_t kRandom = 6;
    // The length test comes first because the subtractions are unsigned. In
    // ".a.prt.orvtmp_Ab12Cd", 20 characters, the marker starts at 20 - 6 - 8 = 6, and the 5
    // characters after the leading dot, "a.prt", are judged.
    if (name.size() > 1 + kStaged.size() + kRandom && name.front() == '.' &&
        name.substr(name.size() - kRandom - kStaged.size(), kStaged.size()) == kStaged &&
        IsRandomTail(name.substr(name.size() - kRandom), kRandom))
        return EndsWithPrt(name.substr(1, name.size() - 1 - kStaged.size() - kRandom));
    return EndsWithPrt(name);
}

bool IsStaleSaveCopyName(std::string_view name)
{
    // "." + part file name + ".nxsim-" + the six characters mkstemp chose.
    constexpr std::string_view kMarker = ".nxsim-";
    constexpr std::size_t kRandom = 6;
    if (name.size() < 1 + kMarker.size() + kRandom || name.front() != '.' ||
        !IsRandomTail(name.substr(name.size() - kRandom), kRandom))
        return false;
    // Peels the name from its end: ".a.prt.nxsim-x1Y2z3" loses its six random characters, then the
    // marker and the leading dot, leaving "a.prt". As what is left may itself be a staged name, a
    // copy of a part still being staged is recognised too.
    const std::string_view rest = name.substr(0, name.size() - kRandom);
    if (rest.substr(rest.size() - kMarker.size()) != kMarker)
        return false;
    return IsPartFileName(rest.substr(1, rest.size() - 1 - kMarker.size()));
}
} // namespace

// Removes leftover save copies from the folder and appends the name, without its folder, of each
// one actually deleted. A folder that is empty by name or cannot be opened is passed over
// silently.
void ORVNXSysUtils_RemoveStaleSaveCopies(const std::string& folder, std::vector<std::string>& removed)
{
    DIR* dir = folder.empty() ? nullptr : ::opendir(folder.c_str());
    if (dir == nullptr)
        return;
    // Belongs to dir and ends with closedir. Working relative to it keeps the checks and removals
    // in the folder that was read, even if its path comes to mean another one meanwhile.
    const int fd = ::dirfd(dir);
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir))
        if (IsStaleSaveCopyName(entry->d_name))
            names.emplace_back(entry->d_name);
    // All names are gathered before the first removal, so that deleting does not disturb the
    // reading; sorting gives a repeatable order.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names)
    {
        // A link or a folder of that name is not a copy of a save: it stays.
        struct stat status
        {
        };
        if (::fstatat(fd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode) &&
            Counted("unlink", -1, [&] { return ::unlinkat(fd, name.c_str(), 0); }) == 0)
            removed.push_back(name);
    }
    ::closedir(dir);
    if (!removed.empty())
        ORVNXSysUtils_FilesChanged();
}

// Appends the full normalised paths and returns the size of the whole vector, including entries it
// held before. A directory that cannot be opened adds nothing and raises no error.
int ORVNXSysUtils_Win32GetDirectoryContents(const std::string& directory, std::vector<std::string>& entries)
{
    Trace("ORVNXSysUtils_Win32GetDirectoryContents", " Entering");
    // An empty name is no directory (it must not stand for the current or root directory).
    DIR* dir = directory.empty() ? nullptr : ::opendir(directory.c_str());
    if (dir != nullptr)
    {
        std::vector<std::string> names;
        while (dirent* entry = ::readdir(dir))
        {
            std::string name = entry->d_name;
            if (name != "." && name != "..")
            {
                names.push_back(name);
            }
        }
        ::closedir(dir);
        // readdir promises no order, so sorting keeps listings the same from run to run.
        std::sort(names.begin(), names.end());
        int i = 0;
        for (const std::string& name : names)
        {
            std::string path = ORVNXSysUtils_GetUniquePath(directory + "/" + name);
            Trace("ORVNXSysUtils_Win32GetDirectoryContents", " ii = " + std::to_string(i++) + " , append " + path);
            entries.push_back(path);
        }
    }
    Trace("ORVNXSysUtils_Win32GetDirectoryContents", " Exiting with " + std::to_string(entries.size()));
    return static_cast<int>(entries.size());
}

int ORVNXSysUtils_GetDirectoryContents(const std::string& directory, std::vector<std::string>& entries)
{
    int result = ORVNXSysUtils_Win32GetDirectoryContents(directory, entries);
    // Tested here as well so that the text for each entry is not built while tracing is off.
    if (ORVNXSysUtils_FileState().fileTrace != 0)
    {
        Trace("ORVNXSysUtils_GetDirectoryContents", "Leaving GetDirectoryContents, ret = " + std::to_string(result));
        for (std::size_t i = 0; i < entries.size(); ++i)
        {
            Trace("ORVNXSysUtils_GetDirectoryContents", "result[" + std::to_string(i) + "] = " + entries[i]);
        }
    }
    return result;
}

// Unlike the listings it builds on, this returns only the number of entries it appended itself.
int ORVNXSysUtils_GetDirectoryContentsByPattern(const std::string& directory, const std::string& pattern,
                                                std::vector<std::string>& entries)
{
    std::vector<std::string> all;
    ORVNXSysUtils_GetDirectoryContents(directory, all);
    int appended = 0;
    for (std::size_t i = 0; i < all.size(); ++i)
    {
        Trace("ORVNXSysUtils_GetDirectoryContentsByPattern", "resultfull[" + std::to_string(i) + "] = " + all[i]);
        // Not a general pattern: empty or "*" takes everything, and a closing "$" compares the end
        // of the path, so ".prt$" asks for ".prt". Other patterns match nothing. The empty test
        // must stay first, as back() needs a character.
        bool match = pattern.empty() || pattern == "*" ||
                     (pattern.back() == '$' && ORVNXSysUtils_EndsWith(all[i], pattern.substr(0, pattern.size() - 1)));
        if (match)
        {
            entries.push_back(all[i]);
            ++appended;
            Trace("ORVNXSysUtils_GetDirectoryContentsByPattern", "append to result");
        }
    }
    return appended;
}

void ORVNXSysUtils_DumpFileList(const std::string& prefix, const std::vector<std::string>& entries, int leafOnly)
{
    int n = static_cast<int>(entries.size());
    for (int i = 0; i < n; ++i)
    {
        const std::string& entry = entries[static_cast<std::size_t>(i)];
        ORVNXSysUtils_LogInfo((prefix.empty() ? "" : prefix + " ") + ORVNXSysUtils_GetCounterString(i, n) + " " +
                              (leafOnly != 0 ? ORVNXSysUtils_GetFileName(entry) : entry));
    }
}

void ORVNXSysUtils_DumpDirectory(const std::string& path, const std::string& pattern)
{
    // A path that is not a directory stands for the one it lies in: "/a/b.prt" lists "/a/". A bare
    // file name yields an empty directory name and so an empty list.
    std::string directory = ORVNXSysUtils_IsDirectory(path) != 0 ? path : ORVNXSysUtils_GetDirectory(path);
    std::vector<std::string> entries;
    ORVNXSysUtils_GetDirectoryContentsByPattern(directory, pattern, entries);
    ORVNXSysUtils_DumpFileList("[INDIR]", entries, 0);
}

// Creates or empties the file and returns a stream that the caller ends with CloseFile, or null on
// failure. The umask narrows mode 0666, and O_CLOEXEC keeps the descriptor out of programs started
// later.
FILE* ORVNXSysUtils_OpenFileForWriting(const std::string& fileName)
{
    if (fileName.empty())
        return nullptr;
    // A link planted in the log's place is not written through: the open fails.
    int fd =
        Counted("create", -1,
                [&] { return ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666); });
    if (fd < 0)
        return nullptr;
    // On success the stream owns fd and closes it with itself; on failure fd is still ours and
    // must be closed here.
    FILE* file = ::fdopen(fd, "w");
    if (file == nullptr)
        ::close(fd);
    // Told even without a stream, because the open has already created or emptied the file; -1
    // then says that no descriptor is held open.
    ORVNXSysUtils_FilesChanged(file != nullptr ? fd : -1);
    return file;
}

void ORVNXSysUtils_CloseFile(FILE* file)
{
    // fclose must not be given a null pointer, so the result of a failed open can be passed in
    // here.
    if (file != nullptr)
    {
        std::fclose(file);
    }
}

void ORVNXSysUtils_WriteLine(FILE* file, const std::string& text, int indent)
{
    if (file == nullptr)
    {
        return;
    }
    // A negative indent counts as 0; unchecked, the conversion to size_t would ask for an enormous
    // string.
    std::string line = std::string(static_cast<std::size_t>(std::max(indent, 0)), ' ') + text + "\n";
    std::fwrite(line.data(), 1, line.size(), file);
}

// The text goes out as it is: the caller escapes markup characters or sets cdata, and cdata text
// must not contain "]]>", which would end the section early. Tag "a", text "1" and indent 2 give "
// <a>1</a>".
void ORVNXSysUtils_WriteXMLElement(FILE* file, const std::string& tag, const std::string& text, int cdata, int indent)
{
    std::string body = cdata != 0 ? "<![CDATA[" + text + "]]>" : text;
    ORVNXSysUtils_WriteLine(file, "<" + tag + ">" + body + "</" + tag + ">", indent);
}

std::string ORVNXSysUtils_GetCurrentWorkingDir()
{
    // The lookup fails, for instance, when the directory has been deleted; with ec that becomes an
    // error line and an empty string, not an exception.
    std::error_code ec;
    std::filesystem::path current = std::filesystem::current_path(ec);
    if (ec)
    {
        ORVNXSysUtils_LogError("Cannot obtain working directory!");
        return "";
    }
    return current.string();
}

// Only records the text, with null clearing it; the process's own working directory does not
// change.
void ORVNXSysUtils_SetWorkingBaseDir(const char* directory)
{
    ORVNXSysUtils_FileState().workingBaseDir = directory != nullptr ? directory : "";
    ORVNXSysUtils_LogTrace("SetWorkingBaseDir", "Setting to >" + ORVNXSysUtils_FileState().workingBaseDir + "<");
}

std::string ORVNXSysUtils_GetWorkingBaseDir()
{
    return ORVNXSysUtils_FileState().workingBaseDir;
}
void ORVNXSysUtils_SetFileTrace(int on)
{
    ORVNXSysUtils_FileState().fileTrace = on;
}
int ORVNXSysUtils_GetFileTrace()
{
    return ORVNXSysUtils_FileState().fileTrace;
}

// Built on first use, so tracing and the base directory work whichever function is called first.
ORVNXSysUtilsFileState& ORVNXSysUtils_FileState()
{
    static ORVNXSysUtilsFileState state;
    return state;
}
