#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// The files a run makes for itself: new product files made from a template,
// which stand for nothing until the run saves its results, and files only
// the run itself reads (a list for a child). A run that fails removes them
// again, product files only when it fails before its saves. A file that has
// been replaced or changed since it was made is no longer what the run made
// and stays.
class OrvRunMadeFiles
{
public:
    OrvRunMadeFiles() = delete;

    enum class Kind
    {
        Product, // becomes part of the results once the run saves
        RunFile, // never part of the results
    };

    // Registers a file the run has just made; a path that does not exist is
    // passed over.
    static void Add(const std::string& path, Kind kind = Kind::Product);
    // The run itself wrote a file it made anew (a JT tool rewrote it in
    // place): it stays the run's own. A file no longer registered stays so.
    static void Renew(const std::string& path);
    // True when the run made the file at path (registered it), whether or
    // not it is still registered.
    static bool WasMade(const std::string& path);
    // The run starts saving its results: the product files made so far stay,
    // however the run ends.
    static void Keep();
    // A file in the place of a result the run puts in: from now on it is a
    // result, which stays however the run ends. Gives what it was registered
    // as (nothing when it was not), for a placement that put nothing in and
    // gives it back (Add).
    static std::optional<Kind> Release(const std::string& path);
    // Removes every registered file that is still as it was made and forgets
    // them all; gives the paths removed.
    static std::vector<std::string> RemoveUnchanged();
    static size_t Count();
    // The same from a signal handler: only async-signal-safe calls. The list
    // is changed with the ending signals blocked, so a handler never sees it
    // half changed.
    static void RemoveUnchangedOnSignal();

private:
    friend class OrvSystemTestState;
    // Forgets every file, leaving them on disk: the state at program start.
    static void ForgetAll();
};
