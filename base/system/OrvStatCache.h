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
        Scope();
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
    };

    // ::stat through the kept answers: 0 when the path exists, -1 otherwise.
    static int Stat(const std::string& path, struct stat& info);
    // Drops every kept answer.
    static void Forget();
};
