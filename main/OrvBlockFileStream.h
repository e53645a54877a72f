#pragma once

#include <fstream>
#include <ostream>
#include <string>
#include <vector>

// An output file stream that hands the file system blocks of a megabyte.
// Records are written one at a time and most are longer than a plain file
// stream still gathers before it writes, so each would cost a write of its
// own. A failed write leaves the stream bad, as a file stream would.
class OrvBlockFileStream : public std::ostream
{
public:
    explicit OrvBlockFileStream(const std::string& name, std::size_t blockSize = 1 << 20);
    ~OrvBlockFileStream() override;
    OrvBlockFileStream(const OrvBlockFileStream&) = delete;
    OrvBlockFileStream& operator=(const OrvBlockFileStream&) = delete;

    bool is_open() const { return mBuffer.IsOpen(); }
    // Writes what is gathered and closes the file; the stream turns bad when
    // either fails.
    void close();

private:
    class Buffer : public std::streambuf
    {
    public:
        Buffer(const std::string& name, std::size_t blockSize);
        bool IsOpen() const { return mFile.is_open(); }
        bool Close();

    protected:
        int_type overflow(int_type c) override;
        int sync() override;

    private:
        bool WriteBlock();

        std::filebuf mFile;
        std::vector<char> mBlock;
    };

    Buffer mBuffer;
};
