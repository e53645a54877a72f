#pragma once

#include <ios>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

// The stream of a log file: opened like OrvFilePort::OpenNoFollow, written
// through its own descriptor. What is gathered goes out in one write at each
// flush (a piece longer than the room left goes out at once, together with
// what is gathered), so a line written and flushed costs one system call and
// a copy, without the locale and conversion layers of a file stream.
class OrvLogFileStream : public std::ostream
{
public:
    // mode is std::ios::app or std::ios::trunc; IsOpen() tells whether the
    // open worked.
    OrvLogFileStream(const std::string& path, std::ios::openmode mode);
    // Writes what is left and closes the file.
    ~OrvLogFileStream() override;
    OrvLogFileStream(const OrvLogFileStream&) = delete;
    OrvLogFileStream& operator=(const OrvLogFileStream&) = delete;

    bool IsOpen() const { return mBuffer.Fd() >= 0; }
    int Fd() const { return mBuffer.Fd(); }

private:
    class Buffer : public std::streambuf
    {
    public:
        Buffer();
        ~Buffer() override;
        Buffer(const Buffer&) = delete;
        Buffer& operator=(const Buffer&) = delete;
        void Attach(int fd) { mFd = fd; }
        int Fd() const { return mFd; }

    protected:
        std::streamsize xsputn(const char* text, std::streamsize size) override;
        int_type overflow(int_type c) override;
        int sync() override;

    private:
        // Writes what is gathered followed by tail; what is gathered stays
        // when the write fails, as a file stream keeps it.
        bool WriteOut(const char* tail, std::size_t tailSize);
        void Restart() { setp(mBlock.data(), mBlock.data() + mBlock.size()); }

        int mFd = -1;
        std::vector<char> mBlock;
    };

    Buffer mBuffer;
};
