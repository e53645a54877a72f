#include "base/system/OrvReplacingFile.h"

#include "base/system/OrvFilePort.h"
#include "base/system/OrvStatCache.h"
#include "base/system/OrvSystemCall.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
bool WriteAll(int fd, const char* data, size_t size)
{
    while (size > 0)
    {
        ssize_t n = OrvSystemCall::Write(fd, data, size);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

} // namespace

OrvReplacingFile::Buffer::Buffer(std::size_t blockSize)
    : mLimit(blockSize > 0 ? blockSize : 1), mBlock(std::min<std::size_t>(mLimit, 4 * 1024))
{
    setp(mBlock.data(), mBlock.data() + mBlock.size());
}

bool OrvReplacingFile::Buffer::Flush()
{
    if (mError == 0 && pptr() > pbase() && (mFd < 0 || !WriteAll(mFd, pbase(), static_cast<size_t>(pptr() - pbase()))))
        mError = errno != 0 ? errno : EIO;
    setp(mBlock.data(), mBlock.data() + mBlock.size());
    return mError == 0;
}

void OrvReplacingFile::Buffer::Drop()
{
    std::vector<char>().swap(mBlock);
    setp(nullptr, nullptr);
    // A write after this fails instead of growing a block again.
    if (mError == 0)
        mError = EBADF;
}

OrvReplacingFile::Buffer::int_type OrvReplacingFile::Buffer::overflow(int_type c)
{
    if (mBlock.size() < mLimit && mError == 0)
    {
        // The block grows with the file up to the block size, keeping what it holds.
        const std::size_t used = static_cast<std::size_t>(pptr() - pbase());
        mBlock.resize(std::min(mLimit, mBlock.size() * 4));
        setp(mBlock.data(), mBlock.data() + mBlock.size());
        pbump(static_cast<int>(used));
    }
    else if (!Flush())
    {
        return traits_type::eof();
    }
    if (!traits_type::eq_int_type(c, traits_type::eof()))
    {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

int OrvReplacingFile::Buffer::sync()
{
    return Flush() ? 0 : -1;
}

OrvReplacingFile::OrvReplacingFile(const std::string& target, std::size_t blockSize)
    : std::ostream(nullptr), mBuffer(blockSize), mFinalPath(target)
{
    rdbuf(&mBuffer);
    // A link planted in the target's place is replaced, never followed: the
    // write cannot be sent elsewhere.
    struct stat st;
    if (::lstat(mFinalPath.c_str(), &st) == 0 && !S_ISLNK(st.st_mode))
    {
        if (S_ISDIR(st.st_mode))
        {
            mReason = "it is a directory";
            setstate(std::ios::badbit);
            return;
        }
        // Renaming over a file is the folder's permission, not the file's:
        // a file this user could not write in place stays as it is.
        if (!OrvFilePort::MayWriteInPlace(mFinalPath))
        {
            mReason = std::strerror(errno != 0 ? errno : EACCES);
            setstate(std::ios::badbit);
            return;
        }
        mMode = st.st_mode & 07777;
        mGroup = static_cast<long>(st.st_gid);
        mReplaces = true;
    }
    else
    {
        mode_t mask = ::umask(0);
        ::umask(mask);
        mMode = 0666 & ~mask;
    }
    std::string dir = ".";
    std::string name = mFinalPath;
    size_t slash = mFinalPath.find_last_of('/');
    if (slash != std::string::npos)
    {
        dir = slash == 0 ? "/" : mFinalPath.substr(0, slash);
        name = mFinalPath.substr(slash + 1);
    }
    std::string pattern = dir + "/." + name + ".orvtmp_XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    int fd = OrvSystemCall::MakeTempFile(buffer.data(), O_CLOEXEC);
    if (fd < 0)
    {
        mReason = std::strerror(errno != 0 ? errno : EIO);
        setstate(std::ios::badbit);
        return;
    }
    mTempPath.assign(buffer.data());
    mBuffer.Attach(fd);
}

OrvReplacingFile::~OrvReplacingFile()
{
    if (mStaged && !mKeep)
        DropNewFile();
    Discard();
}

void OrvReplacingFile::Discard()
{
    if (mBuffer.Fd() < 0)
        return;
    // The new file goes: nothing written to it can be lost by its close.
    ::close(mBuffer.Fd());
    mBuffer.Attach(-1);
    if (!mKeep)
        DropNewFile();
    setstate(std::ios::badbit);
}

void OrvReplacingFile::DropNewFile()
{
    mStaged = false;
    // A file taken over goes back where it lay: nothing replaced anything,
    // so nothing may be lost either.
    struct stat st;
    if (!mTakenFrom.empty() && ::lstat(mTakenFrom.c_str(), &st) != 0 &&
        OrvSystemCall::Rename(mTempPath.c_str(), mTakenFrom.c_str()) == 0)
    {
        mTakenFrom.clear();
        OrvStatCache::Forget();
        return;
    }
    OrvSystemCall::Unlink(mTempPath.c_str());
}

bool OrvReplacingFile::TakeOver(const std::string& source)
{
    struct stat st;
    if (mBuffer.Fd() < 0 || ::lstat(source.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    // The empty new file goes under the source: the name stays one nobody
    // could have prepared, and no byte is written twice.
    if (OrvSystemCall::Rename(source.c_str(), mTempPath.c_str()) != 0)
        return false;
    const int fd = OrvSystemCall::Open(mTempPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
    {
        // The source's bytes are under the new name now: they go back.
        static_cast<void>(OrvSystemCall::Rename(mTempPath.c_str(), source.c_str()));
        return false;
    }
    // Nothing was written to the empty file yet.
    ::close(mBuffer.Fd());
    mBuffer.Attach(fd);
    mTakenFrom = source;
    OrvStatCache::Forget();
    return true;
}

bool OrvReplacingFile::Stage(bool sync)
{
    if (mBuffer.Fd() < 0)
    {
        if (mReason.empty())
            mReason = "the new file is not open";
        return false;
    }
    const int fd = mBuffer.Fd();
    bool ok = mBuffer.Flush() && good();
    if (!ok)
        mReason = std::strerror(mBuffer.Error() != 0 ? mBuffer.Error() : EIO);
    // The group and the permission bits are a courtesy: a file system without
    // them still gets the data, and a user outside the group keeps their own.
    // The group goes first, as a change of group may clear the set-id bits.
    if (mGroup >= 0)
        static_cast<void>(OrvSystemCall::Fchown(fd, static_cast<uid_t>(-1), static_cast<gid_t>(mGroup)));
    static_cast<void>(OrvSystemCall::Fchmod(fd, static_cast<mode_t>(mMode)));
    if (ok && sync && OrvSystemCall::Fsync(fd) != 0)
    {
        mReason = std::strerror(errno != 0 ? errno : EIO);
        ok = false;
    }
    mBuffer.Attach(-1);
    if (OrvSystemCall::Close(fd) != 0 && ok)
    {
        mReason = std::strerror(errno != 0 ? errno : EIO);
        ok = false;
    }
    if (!ok)
    {
        DropNewFile();
        setstate(std::ios::badbit);
        return false;
    }
    mStaged = true;
    mBuffer.Drop();
    return true;
}

bool OrvReplacingFile::PutInPlace()
{
    if (!mStaged)
    {
        if (mReason.empty())
            mReason = "the new file is not complete";
        return false;
    }
    // A file replaced here may have been asked about while unchanged.
    OrvStatCache::Forget();
    if (OrvSystemCall::Rename(mTempPath.c_str(), mFinalPath.c_str()) != 0)
    {
        mReason = std::strerror(errno != 0 ? errno : EIO);
        return false;
    }
    mStaged = false;
    mTakenFrom.clear();
    return true;
}

bool OrvReplacingFile::Commit(bool sync)
{
    if (!Stage(sync))
        return false;
    if (PutInPlace())
        return true;
    DropNewFile();
    setstate(std::ios::badbit);
    return false;
}
