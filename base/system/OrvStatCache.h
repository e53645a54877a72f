#pragma once

#include <string>

struct stat;

// What stat tells about a path, kept while a scope that reads many files and
// writes none is open: a part used by many components is asked about once
// instead of on every check of every use. Only answers for paths that exist
// are kept; a missing file is asked again. The kept answers go when the
// outermost scope ends, whenever this program writes or removes a file
// through base/system and when another program it started begins and ends.
// A scope never spans a step that writes part files by other means (NX saves)
// or leaves another program running beside it.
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
};
