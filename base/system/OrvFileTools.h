#pragma once

#include <cstdint>
#include <fstream>
#include <list>
#include <map>
#include <string>

class OrvBinaryString;
class OrvDeferredRelease;

// The handle of the byte-range lock facility; null stands for failure.
struct OrvFileHandleRec;
using OrvFileHandle = OrvFileHandleRec*;

// The program's file tools: every operation on single files and on path texts
// goes through here, so that the rest of the program never calls the system.
// Paths are UTF-8 texts; '/' is written, '/' and '\' are both read.
class OrvFileTools
{
public:
    // Removing, copying and moving files
    static void RemoveFile(const std::string& path);
    static void OrvCopyFile(const std::string& source, const std::string& target, int mode);
    // A copy for a caller that removes the source right afterwards: a regular
    // file is renamed into place where it can be, nothing is written; else
    // OrvCopyFile copies it. With a holder, the file replaced at the target
    // is held there until the holder releases it.
    static void HandOverFile(const std::string& source, const std::string& target,
                             OrvDeferredRelease* holder = nullptr);
    static void CopyFileInWorkDir(const std::string& sourceName, const std::string& targetName, int mode);
    // Copies the file into the folder of the run's output file, under its name.
    static void CopyToOutDir(std::string source);
    static void CopyFiles(const std::map<std::string, std::string>& files, int mode);
    // A name in the folder of path that no file holds and no one can guess,
    // for a file a program is to create there itself (NX makes a new part
    // only under a free name): the name of a new file beside its place,
    // "." + the file name + ".orvtmp_XXXXXX", which the next run in the
    // folder removes should this run be killed before it goes in. The name
    // is taken exclusively and given back free. Empty when none can be had.
    static std::string FreeNameBeside(const std::string& path);
    // Moves the plain file at path to a name beside it of that form, taken
    // exclusively, so that nothing is replaced: the new path, or empty (and
    // nothing moved) when that cannot be done.
    static std::string MoveAside(const std::string& path);

    // Renaming, file-name case and locating files
    static void RenameFile(const std::string& directory, const std::string& oldName, const std::string& newName);
    // The paths RenameFile would move, directory/oldName to directory/newName;
    // false, with RenameFile's line about it, when it would move nothing (one
    // path, no old file, no new name, a name that holds a path).
    static bool RenamePaths(const std::string& directory, const std::string& oldName, const std::string& newName,
                            std::string& source, std::string& target);
    static int FileHasCaseConflict(const std::string& path, std::string& physicalPath);
    static std::string GetPhysicalFileNameFull(const std::string& path);
    static std::string GetPhysicalFileNamePart(const std::string& path);
    static void LocateMissingFile(std::string& path, std::string referencePath);

    // Extensions, postfixes and document suffixes
    static std::string RemoveExtension(std::string& path);
    static std::string GetExtension(const std::string& path);
    static std::string AddPostfix(const std::string& path, const std::string& postfix);
    static std::string ReplaceExtension(const std::string& path, const std::string& extension);
    static int HasExtension(const std::string& path, const std::string& extension);
    static int IsXLSFile(const std::string& path);
    static void RemoveDocSuffix(std::string& path);

    // Writing lines and replacing text in files
    // OrvAppendLine answers 0 when the line was written, 1 when the file could not be opened.
    static int OrvAppendLine(const std::string& file, const std::string& line);
    static void WriteLinesToFile(const std::list<std::string>& lines, const std::string& file);
    static void WriteLinesToFile(const std::map<std::string, std::string>& lines, const std::string& file);
    static void ReplaceInFile(const std::string& file, const std::string& find, const std::string& replacement);
    static void AppendFile(const std::string& target, const std::string& source);

    // Path-name parts
    static std::string StripPath(const std::string& path);
    static std::string ExtractFileName(const std::string& path);
    static std::string GetFileName(const std::string& path);
    static std::string GetBaseName(const std::string& path);
    static std::string GetDirPath(const std::string& path);
    static std::string GetDirectory(const std::string& path);
    static std::string GetLastPathComponent(const std::string& path);
    static int ComparePaths(const std::string& a, const std::string& b);

    // Output, prefixed and rooted file names
    static std::string GetStepFileName(const std::string& name);
    static std::string GetJtFileName(const std::string& name);
    // The part's file name in an output format, as the run's format option spells it.
    static std::string GetOutFileName(const std::string& path, const std::string& format);
    // Under the assembly mapping "CC6" the file name in the output file's
    // folder with the format's extension, else the output file itself; the
    // mapping and the format as the run's options spell them.
    static std::string GetAsmMapOutFileName(const std::string& path, const std::string& asmMap,
                                            const std::string& format);
    // The output file's base name and "_" in front of the name, unless it starts with it.
    static std::string AddOutFilePrefix(const std::string& name);
    static std::string AddPrefixToFileName(const std::string& path, const std::string& prefix);
    static std::string InsertSubDir(const std::string& path, const std::string& directory);
    static std::string GetPhysicalFileName(const std::string& path);
    static void ReplaceDotsInFileName(std::string& path);

    // File properties, read-only flag, locks and append streams
    static uint64_t GetFileSize(const std::string& path);
    static std::string GetFileSizeStr(const std::string& path);
    static std::string GetModificationTimeStr(const std::string& path);
    // The modification time in whole seconds; false wherever GetModificationTimeStr gives no text.
    static bool GetModificationTime(const std::string& path, int64_t& seconds);
    static int IsReadOnly(const std::string& path);
    static void UnsetReadOnly(const std::string& path);
    static std::ofstream* OpenForAppend(const std::string& path);
    static OrvFileHandle OpenFileHandle(const char* path, int mode);
    static int LockFileRegion(OrvFileHandle handle, uint32_t offset, uint32_t count);
    static int UnlockFileRegion(OrvFileHandle handle, uint32_t offset, uint32_t count);
    static int CloseFileHandle(OrvFileHandle handle);

    // Reading text files and appending files to the log
    // filter: only lines holding it (all when empty); without: the file is
    // read as if it held no line holding it (none left out when empty).
    static int64_t AppendFileToLog(const std::string& file, const std::string& prefix, int* lastLength,
                                   const std::string& filter, int numbering, int taskList,
                                   const std::string& without = std::string());
    static std::map<std::string, int> ReadLinesToMap(const std::string& file);
    static std::list<std::string> ReadLines(const std::string& file);
    static int CountMatchingLines(const std::string& file, const std::string& text, int prefix);
    static std::string ReadFileToString(const std::string& file);

    // Whole-file byte reading
    static OrvBinaryString ReadBinaryFile(std::string path);
    static OrvBinaryString* NewBinaryStringFromFile(std::string path);

    // Link-name correction
    static std::string SmarTeamCorrection(std::string name);

    // File existence and directory tests
    static int FileExists(const std::string& path);
    static int IsExistingDir(const std::string& path);
    static int IsDirectory(const std::string& path);
    static std::string GetProgramPath();

    // Port-layer tests for the option checks: one file under two names, and
    // whether a file could be written without changing anything on disk.
    static bool IsSameFile(const std::string& a, const std::string& b);
    static bool CanCreateFile(const std::string& path);

    // Path description
    static int FileExistsInDir(const std::string& path, const std::string& directory);

    // ---- File names and files as text
    static std::string ExportifyFileName(const std::string& path, const char* characters = nullptr,
                                         const char* replacement = nullptr);
    // 8.3 short path names (this platform has none: the path is its own short form)
    static std::string OrvGetShortPathName(const std::string& path, int onlyWithBlank);
    static std::string OrvGetShortPathPath(const std::string& path, int onlyWithBlank);

    static int FindInFile(const std::string& path, const std::string& text, std::string* line = nullptr);
    static void WriteTagsAsLines(const std::string& text, const std::string& path);

public:
    // Process-wide state; a fresh one is the state at process start.
    struct Statics
    {
        // Decided at the first deletion that gets past the early returns, then kept.
        int traceFlag = -1;
        // Whether a folder tells case apart, by device and inode; kept while
        // the folder's change time stays the same.
        struct FolderCase
        {
            int64_t changeNs = 0;
            bool caseSensitive = false;
        };
        std::map<std::pair<uint64_t, uint64_t>, FolderCase> folderCase;
    };

private:
    friend class OrvSystemTestState;
    static Statics& State();
};
