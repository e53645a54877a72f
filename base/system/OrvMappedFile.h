#pragma once

#include <cstddef>
#include <string>

// A file's bytes mapped read-only into memory: the page cache's own pages,
// neither cleared nor copied as a block the file is read into would be. The
// run never writes a file it reads in place (OrvReplacingFile puts a new
// file in its place), so the mapped bytes stay as they were read.
class OrvMappedFile
{
public:
    OrvMappedFile() = default;
    ~OrvMappedFile();
    OrvMappedFile(OrvMappedFile&& other) noexcept;
    OrvMappedFile& operator=(OrvMappedFile&& other) noexcept;
    OrvMappedFile(const OrvMappedFile&) = delete;
    OrvMappedFile& operator=(const OrvMappedFile&) = delete;

    // Maps the whole file, every page brought in at once. False, holding
    // nothing, when the file cannot be opened, is no regular file, is empty
    // or the system refuses the mapping: the caller reads it otherwise.
    bool Map(const std::string& path);
    // Lets the mapping go.
    void Reset();
    const char* data() const { return mData; }
    size_t size() const { return mSize; }
    bool empty() const { return mSize == 0; }

private:
    char* mData = nullptr;
    size_t mSize = 0;
};
