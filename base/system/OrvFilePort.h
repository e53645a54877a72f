#pragma once

#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

class OrvReplacingFile;

// System calls and small policies that several of the file and folder classes share.
namespace OrvFilePort
{
// Paths are written with '/'; the Windows delimiter is still read.
constexpr char kAltDelim = '\\';

bool IsValidUTF8(std::string_view text);

// The folder holding path as written: "." for a bare name, "/" for a name at the root.
std::string FolderOf(const std::string& path);

// True when path lies in or below dir, compared by whole components after
// normalisation (both made absolute against the current directory).
bool IsInside(const std::string& dir, const std::string& path);
// True when path is dir or lies below it, both taken as they read: separators
// of either kind and repeated, "." and ".." resolved wherever they stand, then
// compared by whole components. A relative path and an absolute one never
// contain each other; a relative path that climbs above dir lies outside.
bool LiesIn(const std::string& dir, const std::string& path);
// True when both name one existing file or directory (device and inode).
bool SameFile(const std::string& a, const std::string& b);
// The device and inode of an existing file or folder (a link followed).
struct FileId
{
    unsigned long long device = 0;
    unsigned long long inode = 0;
    bool operator==(const FileId&) const = default;
};
std::optional<FileId> IdentityOf(const std::string& path);
// True when both name one file as the file system resolves names: the same
// existing file (by device and inode, whatever path, link or letter case
// reaches it), or, where one does not exist yet, the same place in the same
// folder once links and "." or ".." of its folders are resolved.
bool SamePlace(const std::string& a, const std::string& b);
// Empty when path is a regular file this process may read (by its effective
// ids) and that holds something; else why not, in words: "it does not
// exist", "it is a folder", "it is no regular file", "this user may not read
// it", "it is empty", or the system's text.
std::string WhyNoReadableFile(const std::string& path);
// True when ancestor is an existing directory that is dir itself or holds it.
bool IsSameOrAncestorDir(const std::string& ancestor, const std::string& dir);
bool IsSymLink(const std::string& path);
// True when this process, by its effective ids, may open the existing file
// for writing (its owner, its mode, ACLs and a read-only mount all count).
// A file this says no to is never replaced, although its folder would let a
// new file be renamed over it.
bool MayWriteInPlace(const std::string& path);
// rmdir of every empty directory of the tree, bottom up; files are never touched.
void RemoveEmptyDirs(const std::string& dir);

// Opens path for writing without following a symbolic link planted in its
// place (the open fails then); mode is std::ios::app or std::ios::trunc.
// Files that are only ever appended to or emptied (logs) are opened this way,
// everything that replaces a file goes through OrvReplacingFile.
bool OpenNoFollow(std::ofstream& stream, const std::string& path, std::ios::openmode mode);
// The same as a descriptor (O_WRONLY, O_APPEND or O_TRUNC from mode); -1 on failure.
int OpenNoFollow(const std::string& path, std::ios::openmode mode);

// Reads the whole of a regular file into content; false, with the reason in
// words ("it does not exist", "it is a folder", the system's text), when path
// names no regular file or cannot be read whole. A named pipe is refused, not
// waited on.
bool ReadRegularFile(const std::string& path, std::string& content, std::string& reason);

// Writes the whole of the regular file source into out; false, with the
// reason, when it cannot be read whole. sourceMode, when given, gets its mode.
bool CopyInto(const std::string& source, OrvReplacingFile& out, std::string& reason, unsigned* sourceMode = nullptr);
// Copies source into a new file beside target and puts it in target's place
// once complete and verified. The old target survives every failure.
bool CopyFileReplacing(const std::string& source, const std::string& target, bool sync, std::string& reason);
// Renames a regular file (never a link) into target's place, replacing what
// is there without following a link; false, with nothing changed, when the
// source is no regular file, both name one file or the rename fails (another
// file system among others).
bool RenameRegularFile(const std::string& source, const std::string& target);
// Writes content into a new file beside path and puts it in place when complete.
bool WriteFileReplacing(const std::string& path, const std::string& content, std::string& reason);
// The same for content written piece by piece: produce writes into the stream
// it is given, and the file is put in place when produce returns and every
// write succeeded. Should produce throw, the new file is dropped.
bool WriteFileReplacing(const std::string& path, const std::function<void(std::ostream&)>& produce,
                        std::string& reason);

} // namespace OrvFilePort
