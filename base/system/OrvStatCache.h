#pragma once

#include <string>

struct stat;

// What stat tells about a path, kept while a scope that reads many files and
// writes none is open: a part used by many components is asked about once
// instead of on every check of every use. Only answers for paths that exist
// are kept; a missing file is asked again. The kept answers go when the
// outermost scope ends and whenever this program writes a file or starts
// another program, so no answer outlives a change the program makes.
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
