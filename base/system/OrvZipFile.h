#pragma once

#include <map>
#include <string>

// One zip archive: its name, full path and listed entries with their sizes.
class OrvZipFile
{
public:
    using ContentsMap = std::map<std::string, std::string>;

    // Lists the archive at path, when there is one. An archive under assembly
    // starts empty whatever is at path: Zip() builds it from the files added,
    // to replace what is there once complete.
    explicit OrvZipFile(const std::string& path, bool underAssembly = false);
    virtual ~OrvZipFile();
    OrvZipFile(const OrvZipFile&) = delete;
    OrvZipFile& operator=(const OrvZipFile&) = delete;

    int ReadContents();
    ContentsMap GetContents(int kind, int entryNames, const std::string& suffixFilter) const;
    ContentsMap GetFiles(int entryNames, const std::string& suffixFilter) const;
    ContentsMap GetDirectories(int entryNames) const;
    std::string GetRootDir(int entryNames) const;
    int Contains(const std::string& entry) const;
    int AddFile(const std::string& path);
    int Zip();
    std::string GetPath() const { return mPath; }
    std::string GetName() const { return mName; }

private:
    std::string mName;
    std::string mPath;
    ContentsMap mContents;
};
