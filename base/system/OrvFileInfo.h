#pragma once

#include "base/system/OrvTime.h"

#include <string>

// A path and the questions one asks about it: its parts, permissions, size and times.
class OrvFileInfo
{
public:
    explicit OrvFileInfo(const std::string& path);

    std::string FilePath() const { return mPath; }
    std::string FileName() const;
    std::string FileExtension() const;
    std::string DirPath() const;
    std::string BaseName() const;

    bool Exists() const;
    bool IsWriteable() const;
    bool IsReadable() const;
    bool IsExecutable() const;
    bool IsDir() const;
    bool IsFile() const;
    uint64_t Size() const;
    OrvTime LastModified() const;
    OrvTime LastAccess() const;
    OrvTime Created() const;

private:
    std::string mPath;
};
