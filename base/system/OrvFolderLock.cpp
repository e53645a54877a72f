/*
 * Takes an exclusive flock on an open folder descriptor without waiting and keeps it until Unlock
 * or destruction. mFd is -1 whenever nothing is held, so Unlock may be called at any time, even
 * twice.
 */
#include "base/system/OrvFolderLock.h"
#include "base/system/OrvSystemCall.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

OrvFolderLock::~OrvFolderLock()
{
    Unlock();
}

bool OrvFolderLock::Lock(const std::string& folder)
{
    // A lock held before is given up even when the new one then fails.
    Unlock();
    mTaken = false;
    mReason.clear();
    // Close-on-exec: the run's children work in the folder under this lock, they do not hold it.
    mFd = OrvSystemCall::Open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (mFd < 0)
    {
        mReason = std::strerror(errno);
        return false;
    }
    if (::flock(mFd, LOCK_EX | LOCK_NB) != 0)
    {
        // Saved first, as close may change errno.
        const int error = errno;
        mTaken = error == EWOULDBLOCK;
        mReason = mTaken ? "another run works in it" : std::strerror(error);
        ::close(mFd);
        mFd = -1;
        return false;
    }
    return true;
}

void OrvFolderLock::Unlock()
{
    if (mFd < 0)
        return;
    ::flock(mFd, LOCK_UN);
    ::close(mFd);
    mFd = -1;
}
