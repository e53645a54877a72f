#pragma once
// File and path helpers of the wrapper library. Paths are written with "/"
// and read with "/" or "\"; the existence, directory and size tests defer to
// the program's callbacks when it registered them.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "nxwrapper/ORVNXSysUtils.h"

std::string ORVNXSysUtils_GetPathSeparator();
std::string ORVNXSysUtils_GetSuffix(const std::string& path);
std::string ORVNXSysUtils_GetFileName(const std::string& path);
std::string ORVNXSysUtils_GetDirectory(const std::string& path);
void ORVNXSysUtils_SplitPath(const std::string& path, std::string& directory, std::string& leaf);
std::string ORVNXSysUtils_GetBaseName(const std::string& path, int leafOnly);
std::string ORVNXSysUtils_StripTrailingSeparators(const std::string& path);
std::string ORVNXSysUtils_GetUniquePath(const std::string& path);
std::string ORVNXSysUtils_GetUniquePathInDir(const std::string& directory, const std::string& name);
int ORVNXSysUtils_HasPathSeparator(std::string_view path);
int ORVNXSysUtils_CompareFileNames(std::string_view name, std::string_view other, int substring);

int ORVNXSysUtils_FileExists(const std::string& path);
int ORVNXSysUtils_IsDirectory(const std::string& path);
std::uint64_t ORVNXSysUtils_GetFileSize(const std::string& path);
// What tells two states of a file apart without reading it: a file written
// anew, in its place or beside it and renamed over it, differs in one of these.
struct ORVNXFileStamp
{
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modified = 0; // nanoseconds
    std::int64_t changed = 0;  // nanoseconds
    bool operator==(const ORVNXFileStamp&) const = default;
};
// The stamp of the file at path (through a symbolic link, of its target);
// false when the file cannot be asked about.
bool ORVNXSysUtils_GetFileStamp(const std::string& path, ORVNXFileStamp& stamp);
std::string ORVNXSysUtils_GetFileSizeAsString(const std::string& path);
void ORVNXSysUtils_ORVRemoveFile(const std::string& path);
void ORVNXSysUtils_ORVCopyFile(const std::string& source, const std::string& target);
void ORVNXSysUtils_ORVMoveFile(const std::string& source, const std::string& target);
int ORVNXSysUtils_CleanupDir(const std::string& directory);
// 1 when a save can put a new file in the place of path (through a symbolic
// link, in its target) the way NX saves: the file is not read-only (its
// owner's write bit is on and this user may write it) and its folder takes a
// new file. 0 with the reason otherwise.
int ORVNXSysUtils_CanReplaceFile(const std::string& path, std::string& reason);
// Removes the hidden copies that saves of a process ended in the middle of
// them left in the folder (".<name>.prt.nxsim-" and six letters or digits),
// plain files only; the names removed are added to removed.
void ORVNXSysUtils_RemoveStaleSaveCopies(const std::string& folder, std::vector<std::string>& removed);
int ORVNXSysUtils_Win32GetDirectoryContents(const std::string& directory, std::vector<std::string>& entries);
int ORVNXSysUtils_GetDirectoryContents(const std::string& directory, std::vector<std::string>& entries);
int ORVNXSysUtils_GetDirectoryContentsByPattern(const std::string& directory, const std::string& pattern,
                                                std::vector<std::string>& entries);
void ORVNXSysUtils_DumpFileList(const std::string& prefix, const std::vector<std::string>& entries, int leafOnly);
void ORVNXSysUtils_DumpDirectory(const std::string& path, const std::string& pattern);
FILE* ORVNXSysUtils_OpenFileForWriting(const std::string& fileName);
void ORVNXSysUtils_CloseFile(FILE* file);
void ORVNXSysUtils_WriteLine(FILE* file, const std::string& text, int indent);
void ORVNXSysUtils_WriteXMLElement(FILE* file, const std::string& tag, const std::string& text, int cdata, int indent);
std::string ORVNXSysUtils_GetCurrentWorkingDir();
void ORVNXSysUtils_SetWorkingBaseDir(const char* directory);
std::string ORVNXSysUtils_GetWorkingBaseDir();
void ORVNXSysUtils_SetFileTrace(int on);
int ORVNXSysUtils_GetFileTrace();

// The callbacks the program registered (null when none).
ORVNXFileExistsCallback ORVNXSysUtils_GetFileExistsCallback();
ORVNXFileIsDirectoryCallback ORVNXSysUtils_GetFileIsDirectoryCallback();
ORVNXFileSizeCallback ORVNXSysUtils_GetFileSizeCallback();
