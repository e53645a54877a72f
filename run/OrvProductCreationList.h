#pragma once

#include <set>
#include <string>

// The list of product files a run hands to its product-creation sub-process:
// one bare file name a line, nothing else. The child takes every line whole
// as a name of the shared working directory, so a name is listed only when
// its line gives it back unchanged; such names come from the input data.
class OrvProductCreationList
{
public:
    // Whether the list can carry the name: a plain file name (not empty, not
    // "." or "..", no folder delimiter) without control characters (a line
    // break would make two lines, a carriage return is cut from a line end),
    // and not blanks only (the child passes over blank lines).
    static bool CanHold(const std::string& name);

    // Replaces the list file with the names a line each, in their order. A
    // name the list cannot hold is left out with a severe warning; false when
    // the file could not be written.
    static bool Write(const std::set<std::string>& names, const std::string& path);

    // The names of the list file, each once, in ascending order; blank lines
    // are passed over.
    static std::set<std::string> Read(const std::string& path);
};
