#pragma once

#include <sys/stat.h>

#include <string>

#include "base/system/OrvSystemTools.h"

// The result buffers, text helpers and process-wide state that the parts of
// OrvSystemTools share.
namespace OrvSystemToolsShared
{
inline constexpr int kRingSize = 32;
inline constexpr int kBufferSize = 128;

// Results stay valid for the whole statement that uses them: a call hands out
// the next buffer of a ring instead of overwriting the one it gave last time.
inline char* NextBuffer()
{
    static char ring[kRingSize][kBufferSize];
    static unsigned next = 0;
    char* buffer = ring[next % kRingSize];
    ++next;
    buffer[0] = '\0';
    return buffer;
}

inline bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

inline std::string ReplaceAll(std::string text, const std::string& search, const std::string& replacement)
{
    if (search.empty())
        return text;
    size_t pos = 0;
    while ((pos = text.find(search, pos)) != std::string::npos)
    {
        text.replace(pos, search.size(), replacement);
        pos += replacement.size();
    }
    return text;
}

inline std::string GroupDigits(const std::string& digits)
{
    std::string out;
    const size_t n = digits.size();
    for (size_t i = 0; i < n; ++i)
    {
        if (i > 0 && (n - i) % 3 == 0)
            out += '.';
        out += digits[i];
    }
    return out;
}

inline bool IsDirectoryPath(const std::string& path)
{
    struct stat st
    {
    };
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

inline bool PathExists(const std::string& path)
{
    struct stat st
    {
    };
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

// Creates a new file exclusively under an unpredictable name: base + random + suffix.
std::string CreateUniqueFile(const std::string& base, const std::string& suffix);

// The state of OrvSystemTools, for the parts that are not its members.
OrvSystemTools::Statics& StateOf();
} // namespace OrvSystemToolsShared
