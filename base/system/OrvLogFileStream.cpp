/*
 * Gathers the text of an output stream in a memory block and passes it to a file descriptor with
 * direct system calls. Text that fits is copied into the block; text that does not goes out
 * together with the gathered part, in order. A flush empties the block through sync, which leaves
 * short or interrupted writes to WriteOut. The descriptor is closed with the buffer, after a last
 * sync.
 */
#include "base/system/OrvLogFileStream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/uio.h>
#include <unistd.h>

#include "base/system/OrvFilePort.h"

namespace
{
// As large as a file stream's own buffer: output gathered without a flush
// reaches the file in blocks of the same size.
constexpr std::size_t kBlockSize = 8192;
} // namespace

OrvLogFileStream::Buffer::Buffer() : mBlock(kBlockSize)
{
    Restart();
}

OrvLogFileStream::Buffer::~Buffer()
{
    if (mFd < 0)
        return;
    sync();
    ::close(mFd);
}

// Writes the gathered block, then tail, looping until both are out. On failure only the unwritten
// part of the block is kept; tail is never stored here.
bool OrvLogFileStream::Buffer::WriteOut(const char* tail, std::size_t tailSize)
{
    const char* head = pbase();
    std::size_t headSize = static_cast<std::size_t>(pptr() - pbase());
    while (headSize + tailSize > 0)
    {
        ssize_t written = 0;
        if (headSize > 0 && tailSize > 0)
        {
            iovec pieces[2] = {{const_cast<char*>(head), headSize}, {const_cast<char*>(tail), tailSize}};
            written = ::writev(mFd, pieces, 2);
        }
        else if (headSize > 0)
            written = ::write(mFd, head, headSize);
        else
            written = ::write(mFd, tail, tailSize);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
        {
            // The part not written stays gathered for the next flush.
            std::memmove(mBlock.data(), head, headSize);
            Restart();
            pbump(static_cast<int>(headSize));
            return false;
        }
        // A short write uses up the head first: with head 100, tail 50 and 120 written, the head
        // is done and 30 bytes of tail remain.
        std::size_t done = static_cast<std::size_t>(written);
        const std::size_t fromHead = std::min(done, headSize);
        head += fromHead;
        headSize -= fromHead;
        done -= fromHead;
        tail += done;
        tailSize -= done;
    }
    Restart();
    return true;
}

std::streamsize OrvLogFileStream::Buffer::xsputn(const char* text, std::streamsize size)
{
    if (size <= 0)
        return 0;
    if (size <= epptr() - pptr())
    {
        std::memcpy(pptr(), text, static_cast<std::size_t>(size));
        pbump(static_cast<int>(size));
        return size;
    }
    return WriteOut(text, static_cast<std::size_t>(size)) ? size : 0;
}

OrvLogFileStream::Buffer::int_type OrvLogFileStream::Buffer::overflow(int_type c)
{
    if (pptr() == epptr() && !WriteOut(nullptr, 0))
        return traits_type::eof();
    // An eof argument asks only for room, so nothing is stored and a value other than eof reports
    // success.
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
}

int OrvLogFileStream::Buffer::sync()
{
    const std::size_t size = static_cast<std::size_t>(pptr() - pbase());
    if (size == 0)
        return 0;
    // A flushed line goes out whole in nearly every write.
    const ssize_t written = ::write(mFd, pbase(), size);
    if (written == static_cast<ssize_t>(size))
    {
        Restart();
        return 0;
    }
    // An interrupted write has put nothing out, so it falls through to WriteOut, which tries
    // again.
    if (written < 0 && errno != EINTR)
        return -1;
    if (written > 0)
    {
        // The rest follows; what went out is not gathered any more.
        const std::size_t rest = size - static_cast<std::size_t>(written);
        std::memmove(mBlock.data(), pbase() + written, rest);
        Restart();
        pbump(static_cast<int>(rest));
    }
    return WriteOut(nullptr, 0) ? 0 : -1;
}

OrvLogFileStream::OrvLogFileStream(const std::string& path, std::ios::openmode mode) : std::ostream(nullptr)
{
    // The base is built before mBuffer exists, so it starts with a null buffer and badbit set;
    // rdbuf attaches the buffer and clears that state.
    rdbuf(&mBuffer);
    const int fd = OrvFilePort::OpenNoFollow(path, mode);
    if (fd < 0)
        setstate(std::ios::failbit);
    else
        mBuffer.Attach(fd);
}

OrvLogFileStream::~OrvLogFileStream() = default;
