/*
 * Provides a scratch directory that lives as long as its object, and static helpers that read and
 * write whole files without changing a byte.
 */
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

// A fresh directory under TMPDIR (or /tmp), removed with everything in it.
class TempDir
{
public:
    TempDir()
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/orvstrXXXXXX";
        // mkdtemp replaces the X characters in place, so pattern holds the real name afterwards.
        // On failure mPath stays empty.
        if (mkdtemp(pattern.data()) != nullptr)
            mPath = pattern;
    }
    ~TempDir()
    {
        // With an error code remove_all reports failures there instead of throwing out of the
        // destructor.
        std::error_code ignored;
        if (!mPath.empty())
            std::filesystem::remove_all(mPath, ignored);
    }
    // A copy would remove the same directory a second time.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return mPath; }

    static std::string ReadFile(const std::string& path)
    {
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
