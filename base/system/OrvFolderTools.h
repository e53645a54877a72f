#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <string>
#include <vector>

struct OrvMatchPattern;
struct stat;

// The program's folder tools: listing, creating, removing, relating, copying
// and dumping directories. Listings are sorted by name (byte order) and complete.
class OrvFolderTools
{
public:
    // Directory listing and sub-directories. Kind: 0 files and directories,
    // 1 files only, 2 directories only.
    static std::list<std::string> ScanDir(const std::string& directory, const std::string& pattern, int kind,
                                          int namesOnly, std::list<std::string>* markers);
    static std::list<std::string> Win32ScanDir(const char* directory, const char* pattern, int kind);
    // Every name the folder holds as it is read (no "." or "..", unsorted,
    // nothing asked about the entries); false when it cannot be read.
    static bool ListNames(const std::string& directory, std::vector<std::string>& names);
    static uint64_t GetTotalSize(const std::list<std::string>& files);
    static std::list<std::string> GetSubdirectories(const std::string& path, int recursive, int includeSelf,
                                                    std::vector<OrvMatchPattern>* filter);

    // Creating and removing directory trees
    static int RemoveDir(const std::string& directory, int keepDir);
    static int RemoveDirRec(const std::string& directory);
    static void Win32RemoveDir(const char* directory, int keepDir);
    static int CreateDir(const std::string& path);
    // A new directory "<parent>/<prefix>_XXXXXX" under a name nobody can guess,
    // readable and writable by its owner only; empty when it cannot be made.
    static std::string CreatePrivateDir(const std::string& parent, const std::string& prefix);
    // The same, the name chosen first: beforeMaking learns the path before
    // the folder is made (a record names it, so that a run ended right after
    // leaves it to the next run to remove), and the folder is made by an
    // exclusive mkdir under that name, another name tried where it is taken.
    static std::string CreatePrivateDir(const std::string& parent, const std::string& prefix,
                                        const std::function<void(const std::string&)>& beforeMaking);
    static int EnsureDir(const std::string& path, int removeFirst);
    // Puts the complete directory `fresh` in place of `target` by a rename, so
    // that a crash leaves one whole directory there. A directory at `target` is
    // not removed: it moves first to a new directory "<prefix>_XXXXXX" beside
    // it, whose path goes to `kept` (empty when there was none). 0 on success.
    static int SwapInDir(const std::string& fresh, const std::string& target, const std::string& keepPrefix,
                         std::string& kept);
    static void PrintLastOSError();
    static void RemoveCDALibDir();
    static void CreateCDALibDir();
    static std::string GetCDALibDir();

    // Path relations and working directories
    static int IsSubPath(const std::string& directory, const std::string& path);
    static int IsLocalPath(const std::string& path);
    static std::string StepUpPath(const std::string& path, int levels, const std::string& condition);
    // The folder of a file with a trailing delimiter, the current folder for
    // a bare name; with directoryCounts a folder is its own folder.
    static std::string FileDirOf(const std::string& value, bool directoryCounts);
    static std::string GetRelativePath(const std::string& target, const std::string& base);
    static std::string GetDrive(const std::string& path);
    static int ChangeDir(const std::string& directory);
    static std::string GetCurrentDir();

    // Copying file lists into directories. A caller that removes the source
    // directory right after a copy says so with sourceDropped: its files are
    // then handed over (OrvFileTools::HandOverFile) instead of written again.
    static std::list<std::string> CopyToDirList(const std::string& sourceDir, const std::string& targetDir,
                                                const std::string& label, int removeFirst,
                                                const std::list<std::string>& files, int move,
                                                bool sourceDropped = false);
    static std::list<std::string> CopyDirRec(const std::string& sourceRoot, const std::string& targetRoot,
                                             const std::string& subDir, int removeFirst, const std::string& pattern,
                                             int move, int flat, bool sourceDropped = false);
    // True when RemoveDir removes what it is given: no switch keeps temporary directories.
    static bool RemovesDirs();
    // The progress line of one file of a copy: "[3|4] Start    to copy >name<",
    // logs, QLN and option files by their kind, a large file with its size.
    static void PrintCopyLine(int counter, int total, const std::string& label, const std::string& source, int move);

    // Directory dump
    static std::string DumpDir(const std::string& directory, const std::string& pattern, int fullPaths, int details,
                               int byTime, int recursive, int indent);
    static std::string DumpDirContents(const std::string& directory, const std::string& pattern);

    // File existence and directory tests
    static int IsDir(const std::string& path);
    // The same test; info gets what the one look at the folder found.
    static int IsDir(const std::string& path, struct stat& info);

public:
    // Process-wide state; a fresh one is the state at process start.
    struct Statics
    {
        // Files deleted by RemoveDirRec over the whole run; every 25th is announced.
        int deletedFiles = 0;
        // Decided at the first CopyToDirList, then kept.
        int debugFlag = -1;
    };

private:
    friend class OrvSystemTestState;
    static Statics& State();
};
