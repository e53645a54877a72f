#pragma once

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// A fresh folder "<TMPDIR or /tmp>/<stem>XXXXXX" for a test or a benchmark.
// One that cannot have it stops at once: working on with an empty name or a
// shared fallback would write into, and at its end remove, whatever that
// name points at (the root folder, the whole temporary folder).
inline std::string MakeTempFolderOrDie(const std::string& stem)
{
    const char* base = std::getenv("TMPDIR");
    const std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/" + stem + "XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr)
    {
        std::perror(("cannot make a temporary folder " + pattern).c_str());
        std::abort();
    }
    return buffer.data();
}
