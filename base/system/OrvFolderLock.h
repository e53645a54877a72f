#pragma once

#include <string>

// One run at a time works in a folder: the lock is held on the folder itself
// (no file is created in it) for as long as the object lives, and the system
// drops it when the process ends in any way.
class OrvFolderLock
{
public:
    OrvFolderLock() = default;
    ~OrvFolderLock();
    OrvFolderLock(const OrvFolderLock&) = delete;
    OrvFolderLock& operator=(const OrvFolderLock&) = delete;

    // True when the folder is now held by this object; false with a reason
    // when another process holds it (Taken() then) or it cannot be opened.
    bool Lock(const std::string& folder);
    bool Taken() const { return mTaken; }
    const std::string& Reason() const { return mReason; }
    void Unlock();

private:
    int mFd = -1;
    bool mTaken = false;
    std::string mReason;
};
