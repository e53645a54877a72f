#pragma once

#include <string>

struct stat;

// What stat tells about a path, kept while a scope is open: a part used by
// many components is asked about once instead of on every check of every
// use. Only answers for paths that exist are kept; a missing file is asked
// again, and a file this program holds open for writing always. The kept
// answers go when the outermost scope ends, whenever this program writes or
// removes a file through base/system or NX saves one through the wrapper, and
// when another program it started begins and ends. A step scope never leaves
// another program running beside it.
class OrvStatCache
{
public:
    // Keeps answers while at least one scope is open.
    class Scope
    {
    public:
        // readFolders: for a step that asks about most files of a folder,
        // ListsPlainFile answers from one reading of the folder.
        explicit Scope(bool readFolders = false);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        bool mReadFolders;
    };

    // Keeps answers across all steps of a run: every step asks about the
    // same part files again. It relies on every change being reported: the
    // writes through base/system, NX saves through the wrapper's callback and
    // the start and end of other programs. Once another program runs beside
    // this one, only the scopes above keep answers.
    class RunScope
    {
    public:
        RunScope();
        ~RunScope();
        RunScope(const RunScope&) = delete;
        RunScope& operator=(const RunScope&) = delete;
    };

    // ::stat through the kept answers: 0 when the path exists, -1 otherwise.
    static int Stat(const std::string& path, struct stat& info);
    // The same for a path that names the entry `name` of the open folder
    // `folderFd`: the system is asked relative to the folder, without walking
    // the folder's path again.
    static int StatAt(int folderFd, const char* name, const std::string& path, struct stat& info);
    // Whether the folder holds a plain file (no link) of exactly this name,
    // from one reading of the folder kept like the answers above. False
    // whenever no scope that reads folders is open or the folder cannot be
    // read whole: the caller then asks about the path itself.
    static bool ListsPlainFile(const std::string& folder, const std::string& name);
    // Drops every kept answer.
    static void Forget();
    // The file open for writing under this descriptor grows with every
    // write, unseen here: no answer about it is kept from now on.
    static void KeepsGrowing(int fd);
    // A program started to run beside this one may change any file at any
    // time: the run keeps no answers from now on.
    static void OtherProgramRuns();
    // Drops everything, the files held open for writing included, whose
    // inodes later files may reuse: for tests, the program never goes back.
    static void Reset();
};
