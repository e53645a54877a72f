#include "base/system/OrvDeferredRelease.h"

#include "base/system/OrvRunTempFolder.h"
#include "base/system/OrvSystemCall.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

OrvDeferredRelease::OrvDeferredRelease(const std::string& folder) : mFolder(folder) {}

OrvDeferredRelease::~OrvDeferredRelease()
{
    Release();
}

bool OrvDeferredRelease::Hold(const std::string& path)
{
    struct stat st;
    if (mFailed || ::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    if (mHolder < 0)
    {
        std::string pattern = mFolder + "/.orvrelease_XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (OrvSystemCall::MakeTempFolder(buffer.data(), "mkdir") == nullptr)
        {
            mFailed = true;
            return false;
        }
        mHolding = buffer.data();
        mHolder = ::open(mHolding.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (mHolder < 0)
        {
            OrvSystemCall::Rmdir(mHolding.c_str());
            mFailed = true;
            return false;
        }
        // A run ended by a signal takes the folder along: what it holds is
        // only space waiting to be given back.
        OrvRunTempFolder::AddOwnFolder(mHolding);
    }
    // A second name for the file; without it nothing is lost, only the wait.
    const std::string name = std::to_string(mHeld);
    if (OrvSystemCall::LinkAt(AT_FDCWD, path.c_str(), mHolder, name.c_str(), 0) != 0)
        return false;
    ++mHeld;
    return true;
}

void OrvDeferredRelease::Release()
{
    if (mHolder < 0)
        return;
    const int holder = mHolder;
    const int held = mHeld;
    const int workers = std::clamp(held / 64, 1, 8);
    auto drop = [holder, held, workers](int first)
    {
        for (int i = first; i < held; i += workers)
            OrvSystemCall::UnlinkAt(holder, std::to_string(i).c_str(), 0, "release");
    };
    // The waits overlap when several names go at once; a share that gets no
    // thread of its own is dropped here.
    std::vector<std::thread> threads;
    for (int w = 1; w < workers; ++w)
    {
        try
        {
            threads.emplace_back(drop, w);
        }
        catch (const std::system_error&)
        {
            drop(w);
        }
    }
    drop(0);
    for (std::thread& thread : threads)
        thread.join();
    ::close(holder);
    OrvSystemCall::Rmdir(mHolding.c_str());
    OrvRunTempFolder::ForgetOwnFolder(mHolding);
    mHolder = -1;
    mHeld = 0;
    mHolding.clear();
}
