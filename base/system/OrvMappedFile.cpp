/*
 * Holds at most one read-only mapping of a whole regular file and unmaps it when reset, replaced
 * or destroyed. A null mData with mSize 0 is the empty state, which a failed Map and a move leave
 * behind in the object.
 */
#include "base/system/OrvMappedFile.h"
#include "base/system/OrvSystemCall.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

OrvMappedFile::~OrvMappedFile()
{
    Reset();
}

OrvMappedFile::OrvMappedFile(OrvMappedFile&& other) noexcept
    : mData(std::exchange(other.mData, nullptr)), mSize(std::exchange(other.mSize, 0))
{
}

OrvMappedFile& OrvMappedFile::operator=(OrvMappedFile&& other) noexcept
{
    if (this != &other)
    {
        // Unmaps the old range before its address is overwritten; without the self check this
        // would unmap the very range about to be taken over.
        Reset();
        mData = std::exchange(other.mData, nullptr);
        mSize = std::exchange(other.mSize, 0);
    }
    return *this;
}

void OrvMappedFile::Reset()
{
    if (mData != nullptr)
        munmap(mData, mSize);
    mData = nullptr;
    mSize = 0;
}

bool OrvMappedFile::Map(const std::string& path)
{
    Reset();
    const int fd = OrvSystemCall::Open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat status
    {
    };
    void* mapped = MAP_FAILED;
    // mmap refuses a length of zero, so an empty file stays at MAP_FAILED and returns false like a
    // folder does.
    if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0)
    {
        int flags = MAP_PRIVATE;
#ifdef MAP_POPULATE
        // The whole file is read: its pages in one call, not a fault each.
        flags |= MAP_POPULATE;
#endif
        mapped = mmap(nullptr, static_cast<size_t>(status.st_size), PROT_READ, flags, fd, 0);
    }
    // A mapping outlives its descriptor, so it is closed whether or not mmap worked.
    close(fd);
    if (mapped == MAP_FAILED)
        return false;
    mData = static_cast<char*>(mapped);
    mSize = static_cast<size_t>(status.st_size);
    return true;
}
