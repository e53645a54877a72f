/*
 * Ties a temporary folder to an object's life: the constructor makes it, the helpers write, read
 * and probe files by path, and the destructor deletes the whole tree.
 */
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "tests/common/TempFolder.h"

// A fresh folder under TMPDIR (or /tmp), removed with everything in it.
class TempDir
{
public:
    TempDir() { mPath = MakeTempFolderOrDie("orvtest"); }
    ~TempDir()
    {
        // With an error code, a removal that fails cannot throw out of the destructor.
        std::error_code ignored;
        if (!mPath.empty())
            std::filesystem::remove_all(mPath, ignored);
    }
    // A copy would hold the same path, and whichever object died first would delete the folder
    // under the other.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return mPath; }
    const std::string& path() const { return mPath; }
    std::string operator/(const std::string& name) const { return mPath + "/" + name; }

    // Writes a file in the folder; returns its path.
    std::string Write(const std::string& name, const std::string& content) const
    {
        const std::string path = mPath + "/" + name;
        WriteFile(path, content);
        return path;
    }

    static std::string ReadFile(const std::string& path)
    {
        // Binary mode on both sides keeps line ends byte for byte.
        std::ifstream in(path, std::ios::binary);
        std::ostringstream content;
        content << in.rdbuf();
        return content.str();
    }
    static void WriteFile(const std::string& path, const std::string& content)
    {
        std::ofstream out(path, std::ios::binary);
        out << content;
    }
    static bool Exists(const std::string& path) { return std::filesystem::exists(path); }

private:
    std::string mPath;
};
