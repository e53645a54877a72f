#pragma once

#include <string>

// Holds files whose space is given back later, several at a time. Freeing a
// file can cost a round trip to the disk (a file system that discards freed
// blocks at once); a run that replaces thousands of files one after the other
// would wait for each. A held file keeps its data alive past the removal or
// replacement of its path; Release then drops all of them together.
class OrvDeferredRelease
{
public:
    // The holding folder is made in folder on first use: it must lie on the
    // file system of the files to hold.
    explicit OrvDeferredRelease(const std::string& folder);
    ~OrvDeferredRelease();
    OrvDeferredRelease(const OrvDeferredRelease&) = delete;
    OrvDeferredRelease& operator=(const OrvDeferredRelease&) = delete;

    // Holds the regular file at path (a link is left alone); false when it
    // cannot be held, and its space then goes back as usual.
    bool Hold(const std::string& path);
    // Drops every held file and the holding folder.
    void Release();
    int Held() const { return mHeld; }

private:
    std::string mFolder;
    std::string mHolding;
    int mHolder = -1; // descriptor of the holding folder
    int mHeld = 0;
    bool mFailed = false;
};
