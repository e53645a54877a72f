/*
 * Gathers written bytes in one block and hands it to an unbuffered file when the block fills, on a
 * flush and on close, with WriteBlock as the step these paths share.
 */
#include "main/OrvBlockFileStream.h"

OrvBlockFileStream::Buffer::Buffer(const std::string& name, std::size_t blockSize)
    : mBlock(blockSize > 0 ? blockSize : 1)
{
    // The block is the only buffer: each full block goes to the file at once.
    mFile.pubsetbuf(nullptr, 0);
    mFile.open(name, std::ios::out | std::ios::trunc | std::ios::binary);
    setp(mBlock.data(), mBlock.data() + mBlock.size());
}

bool OrvBlockFileStream::Buffer::WriteBlock()
{
    const std::streamsize size = pptr() - pbase();
    // The put area is emptied before the write, so after a failure the same bytes are not sent
    // again by a later flush or close.
    setp(mBlock.data(), mBlock.data() + mBlock.size());
    if (size == 0)
        return true;
    return mFile.is_open() && mFile.sputn(mBlock.data(), size) == size;
}

OrvBlockFileStream::Buffer::int_type OrvBlockFileStream::Buffer::overflow(int_type c)
{
    if (!WriteBlock())
        return traits_type::eof();
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
}

int OrvBlockFileStream::Buffer::sync()
{
    if (!WriteBlock())
        return -1;
    return mFile.pubsync();
}

bool OrvBlockFileStream::Buffer::Close()
{
    if (!mFile.is_open())
        return pptr() == pbase();
    const bool written = WriteBlock();
    return mFile.close() != nullptr && written;
}

OrvBlockFileStream::OrvBlockFileStream(const std::string& name, std::size_t blockSize)
    : std::ostream(nullptr), mBuffer(name, blockSize)
{
    // The member buffer does not exist yet when the base is built, so the base starts with null;
    // setting it here also clears the bad state null caused.
    rdbuf(&mBuffer);
    if (!mBuffer.IsOpen())
        setstate(std::ios::failbit);
}

OrvBlockFileStream::~OrvBlockFileStream()
{
    mBuffer.Close();
}

void OrvBlockFileStream::close()
{
    if (!mBuffer.Close())
        setstate(std::ios::badbit);
}
