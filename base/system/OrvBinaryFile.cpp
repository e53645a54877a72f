/*
 * Writes and reads numbers, characters and length-prefixed texts through a stdio stream, and
 * searches files for runs of ASCII letters. Numbers and characters pass through WriteBytes and
 * ReadBytes, which reverse the byte order where the machine needs it; the bytes of a text go to
 * and from the stream directly. A name must be set and Open must succeed before values can move.
 * Failed writes and failed positioning throw OrvError, while failed reads return 0. The scanning
 * methods open and close the file themselves: ContainsString builds on ReadStringsM, which builds
 * on ReadStringsL.
 */
#include "base/system/OrvBinaryFile.h"
#include "base/system/OrvSystemCall.h"
#include "base/system/OrvFilePort.h"

#include "base/strings/OrvError.h"
#include "base/strings/OrvHooks.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvSystemTools.h"

#include <cassert>
#include <climits>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
// Compares ranges instead of calling isalpha, so the locale has no influence and bytes above 127
// count as non-letters.
bool IsAsciiLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
} // namespace

OrvBinaryFile::OrvBinaryFile()
    : mOpenMode(Closed), mSwapBytes(0), mStream(nullptr), mConversion{}, mWrittenBytes(0), mReadBytes(0)
{
    CheckEndianness();
}

// The owner closes the file; a copy may still use the stream.
OrvBinaryFile::~OrvBinaryFile() = default;

void OrvBinaryFile::CheckEndianness()
{
    int one = 1;
    unsigned char first;
    std::memcpy(&first, &one, 1);
    // A little-endian machine stores the 1 in the lowest byte, so first is 1 there and values must
    // be reversed; on a big-endian machine first is 0.
    mSwapBytes = first == 1 ? 1 : 0;
}

int OrvBinaryFile::Open(OpenModes mode)
{
    if (mFileName.empty())
    {
        mOpenMode = Closed;
        return 0;
    }
    // A second Open on the same object must close the earlier stream first, or its handle would be
    // lost; this also sets mReadBytes back to 0.
    if (mStream != nullptr)
        Close(false);
    if (mode == Reading)
        mStream = OrvSystemCall::OpenStream(mFileName.c_str(), "rb");
    else
    {
        // Truncation is requested here because fdopen with "wb" does not empty the file.
        const int fd = OrvFilePort::OpenNoFollow(mFileName, std::ios::trunc);
        mStream = fd < 0 ? nullptr : ::fdopen(fd, "wb");
        // When fdopen fails it does not take over the descriptor, so it has to be closed by hand.
        if (mStream == nullptr && fd >= 0)
            ::close(fd);
    }
    if (mStream == nullptr)
    {
        mOpenMode = Closed;
        return 0;
    }
    mOpenMode = mode == Reading ? Reading : Writing;
    return 1;
}

void OrvBinaryFile::Close(bool)
{
    // Makes a repeated Close harmless, since fclose must not get a null stream.
    if (mStream == nullptr)
        return;
    std::fclose(mStream);
    mStream = nullptr;
    mOpenMode = Closed;
    // The read count belongs to one opening of the file; mWrittenBytes is left as it is.
    mReadBytes = 0;
}

void OrvBinaryFile::Flush()
{
    if (mStream != nullptr)
        std::fflush(mStream);
}

// With swap set, size must not exceed 8, the size of mConversion. Example on a little-endian
// machine: the integer 258 lies in memory as 02 01 00 00 and is written as 00 00 01 02.
void OrvBinaryFile::WriteBytes(const void* bytes, size_t size, bool swap)
{
    assert(mOpenMode == Writing);
    const unsigned char* data = static_cast<const unsigned char*>(bytes);
    if (swap && mSwapBytes)
    {
        for (size_t i = 0; i < size; ++i)
            mConversion[i] = data[size - 1 - i];
        data = mConversion;
    }
    if (mStream == nullptr || std::fwrite(data, 1, size, mStream) != size)
        throw OrvError("I/O error, failed to write file.");
    // Reached only after a complete write, so a failed one adds nothing to the count.
    mWrittenBytes += size;
}

// The size must not exceed 8, with or without swapping, because the bytes pass through two 8-byte
// buffers. Returns 1 only when all bytes were read.
int OrvBinaryFile::ReadBytes(void* bytes, size_t size, bool swap)
{
    assert(mOpenMode == Reading);
    // Counted before the read, so a request that fails counts in full as well.
    mReadBytes += static_cast<int64_t>(size);
    // A short read leaves the target as it was.
    unsigned char buffer[8];
    if (mStream == nullptr || std::fread(buffer, 1, size, mStream) != size)
        return 0;
    if (swap && mSwapBytes)
        for (size_t i = 0; i < size; ++i)
            mConversion[i] = buffer[size - 1 - i];
    else
        std::memcpy(mConversion, buffer, size);
    std::memcpy(bytes, mConversion, size);
    return 1;
}

void OrvBinaryFile::WriteInteger(int value)
{
    // The fixed-width copy keeps the field at 4 bytes.
    int32_t v = value;
    WriteBytes(&v, 4, true);
}

void OrvBinaryFile::WriteFloat(float value)
{
    WriteBytes(&value, 4, true);
}
void OrvBinaryFile::WriteDouble(double value)
{
    WriteBytes(&value, 8, true);
}

void OrvBinaryFile::WriteSizeT(size_t value)
{
    // Widened to 64 bits so that the field takes 8 bytes whatever the width of size_t.
    uint64_t v = value;
    WriteBytes(&v, 8, true);
}

void OrvBinaryFile::WriteChar(char value)
{
    WriteBytes(&value, 1, false);
}

// Stores a 4-byte length and then the bytes without a terminator. "abc" becomes 00 00 00 03 61 62
// 63 and adds 7 to mWrittenBytes; an empty text is just four zero bytes.
void OrvBinaryFile::WriteString(const std::string& text)
{
    // The length field holds at most 2147483647; a longer text cannot be stored.
    if (text.size() > static_cast<size_t>(INT32_MAX))
        throw OrvError("I/O error, failed to write file.");
    WriteInteger(static_cast<int>(text.size()));
    if (!text.empty())
    {
        assert(mOpenMode == Writing);
        if (mStream == nullptr || std::fwrite(text.data(), 1, text.size(), mStream) != text.size())
            throw OrvError("I/O error, failed to write file.");
        mWrittenBytes += text.size();
    }
}

int OrvBinaryFile::ReadInteger(int& value)
{
    // Reading into a local leaves the caller's value untouched on failure.
    int32_t v = 0;
    if (!ReadBytes(&v, 4, true))
        return 0;
    value = v;
    return 1;
}

int OrvBinaryFile::ReadFloat(float& value)
{
    return ReadBytes(&value, 4, true);
}
int OrvBinaryFile::ReadDouble(double& value)
{
    return ReadBytes(&value, 8, true);
}

int OrvBinaryFile::ReadSizeT(size_t& value)
{
    uint64_t v = 0;
    if (!ReadBytes(&v, 8, true))
        return 0;
    value = static_cast<size_t>(v);
    return 1;
}

int OrvBinaryFile::ReadChar(char& value)
{
    return ReadBytes(&value, 1, false);
}

// ftello allows for what stdio has buffered, so the result is relative to the next byte a read
// would deliver. A stream that cannot tell its position, such as a pipe, gives 0, as does a
// position at or beyond the end.
int64_t OrvBinaryFile::Remaining()
{
    if (mStream == nullptr)
        return 0;
    struct stat st;
    off_t position = ::ftello(mStream);
    if (position < 0 || ::fstat(::fileno(mStream), &st) != 0)
        return 0;
    return st.st_size > position ? static_cast<int64_t>(st.st_size - position) : 0;
}

// Reads text whose length is already known. If fewer bytes are left than asked for, they are
// consumed, 0 is returned and text keeps its old value.
int OrvBinaryFile::InternalReadString(int length, std::string& text)
{
    assert(mOpenMode == Reading);
    if (length < 0 || mStream == nullptr)
        return 0;
    // The length comes from the file: never more memory than the file still holds.
    int64_t available = Remaining();
    size_t wanted = static_cast<size_t>(length);
    size_t take = static_cast<size_t>(std::min<int64_t>(length, available));
    std::string bytes(take, '\0');
    size_t got = take > 0 ? std::fread(bytes.data(), 1, take, mStream) : 0;
    if (got != wanted)
        return 0;
    // Assigning through c_str ends the text at the first zero byte, although the stream has moved
    // by the full length.
    text.assign(bytes.c_str());
    return 1;
}

int OrvBinaryFile::ReadString(std::string& text)
{
    int length = 0;
    if (!ReadInteger(length))
        return 0;
    if (length < 0)
        return 0;
    // The declared length counts, read or not: a length beyond the end of the
    // file is not read, so it never asks for more memory than the file holds.
    mReadBytes += length;
    // Checked before any text byte is read. With a declared length of 12 and 10 bytes left, the
    // call returns 0, the stream stays just behind the length field, and mReadBytes has grown by 4
    // + 12 = 16.
    if (length > Remaining())
        return 0;
    return InternalReadString(length, text);
}

// An empty result can mean a stored empty text or a failed read; use the other overload to tell
// them apart.
std::string OrvBinaryFile::ReadString()
{
    std::string text;
    if (!ReadString(text))
        return "";
    return text;
}

// Reads up to size bytes from the current position and then closes the file, whatever the outcome.
// With size 100 and 40 bytes left it returns 40. A negative size returns 0 and leaves text alone.
int OrvBinaryFile::ReadFile(int size, std::string& text)
{
    assert(mOpenMode == Reading);
    int got = 0;
    if (size >= 0 && mStream != nullptr)
    {
        size_t take = static_cast<size_t>(std::min<int64_t>(size, Remaining()));
        std::string bytes(take, '\0');
        got = static_cast<int>(take > 0 ? std::fread(bytes.data(), 1, take, mStream) : 0);
        bytes.resize(static_cast<size_t>(got));
        text.assign(bytes.c_str());
    }
    Close(false);
    return got;
}

// The offset counts from the start of the file. Neither byte counter changes, so they do not
// follow the position after a jump.
void OrvBinaryFile::SetCurrentPosition(int64_t offset)
{
    if (mStream == nullptr)
        throw OrvError("I/O error, file not open.");
    if (::fseeko(mStream, static_cast<off_t>(offset), SEEK_SET) != 0)
        throw OrvError("I/O error, failed to set current file pointer position.");
}

int64_t OrvBinaryFile::GetCurrentPosition()
{
    if (mStream == nullptr)
        throw OrvError("I/O error, file not open.");
    off_t position = ::ftello(mStream);
    if (position < 0)
        throw OrvError("I/O error, failed to retrieve current file pointer position.");
    return static_cast<int64_t>(position);
}

// Collects runs in file order, duplicates included, and ends early after storing a run equal to a
// non-empty text. With minLength 3, the bytes "ab1cde23" give only "cde": "ab" is too short, and
// the 2 ends "cde".
std::list<std::string> OrvBinaryFile::ReadStringsL(const std::string& text, int minLength)
{
    const bool trace = OrvSystemTools::TestSwitchIsSetTo("OrvBinaryFile::ReadStringsL") != 0;
    const std::string what = "reading strings from binary file >" + OrvFileTools::ExtractFileName(mFileName) + "<";
    if (trace)
        OrvHooks::Print("Start    " + what);
    std::list<std::string> runs;
    if (OpenForReading())
    {
        // Read in blocks; the bytes examined are those of a byte-wise loop that
        // stops one byte before the end of the file.
        const int64_t size = static_cast<int64_t>(OrvFileTools::GetFileSize(mFileName));
        std::vector<char> block(1 << 16);
        std::string run;
        bool stop = false;
        // mReadBytes serves as the scan position here and relies on starting at 0.
        while (!stop && mReadBytes + 1 < size)
        {
            // For a file of 100000 bytes the first block is 65536 and the second 99999 - 65536 =
            // 34463.
            size_t want =
                static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(block.size()), size - 1 - mReadBytes));
            size_t got = std::fread(block.data(), 1, want, mStream);
            if (got == 0)
                break;
            for (size_t i = 0; i < got && !stop; ++i)
            {
                ++mReadBytes;
                char c = block[i];
                if (IsAsciiLetter(c))
                {
                    // The run lives outside the block loop, so one that crosses a block border
                    // stays whole.
                    run += c;
                    continue;
                }
                // A run is judged only when a non-letter ends it. Since empty runs are skipped,
                // minLength 0 acts like 1; a negative minLength stores nothing.
                if (!run.empty() && minLength >= 0 && static_cast<int64_t>(run.size()) >= minLength)
                {
                    runs.push_back(run);
                    if (!text.empty() && run == text)
                        stop = true;
                }
                run.clear();
            }
        }
        Close(false);
    }
    if (trace)
        OrvHooks::Print("Finished " + what);
    return runs;
}

// The keys are the distinct runs in sorted order; the value is the same "1" for each.
std::map<std::string, std::string> OrvBinaryFile::ReadStringsM(const std::string& text, int minLength)
{
    std::map<std::string, std::string> result;
    for (const std::string& run : ReadStringsL(text, minLength))
        result[run] = "1";
    return result;
}

// Finds text only as a complete run: "cat" is not found in "cats", and a text holding a digit or
// blank never matches. Using its own length as the minimum drops shorter runs early.
int OrvBinaryFile::ContainsString(const std::string& text)
{
    std::map<std::string, std::string> runs = ReadStringsM(text, static_cast<int>(text.size()));
    return (!text.empty() && runs.count(text) > 0) ? 1 : 0;
}
