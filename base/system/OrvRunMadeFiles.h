#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The files a run makes for itself before it saves its results (new product
// files made from a template): they stand for nothing yet, so a run that
// fails before its saves removes them again. A file that has been replaced
// or changed since it was made is no longer what the run made and stays.
class OrvRunMadeFiles
{
public:
    OrvRunMadeFiles() = delete;

    // Registers a file the run has just made; a path that does not exist is
    // passed over.
    static void Add(const std::string& path);
    // The run starts saving its results: the files made so far stay, however
    // the run ends.
    static void Keep();
    // Removes every registered file that is still as it was made and forgets
    // them all; gives the paths removed.
    static std::vector<std::string> RemoveUnchanged();
    static size_t Count();
    // The same from a signal handler: only async-signal-safe calls. The list
    // is changed with the ending signals blocked, so a handler never sees it
    // half changed.
    static void RemoveUnchangedOnSignal();
};
