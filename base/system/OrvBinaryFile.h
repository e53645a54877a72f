/*
 * Declares a stdio-based file object that goes from SetFileName through Open to the typed calls
 * and Close. Write calls report failure by exception, read calls by returning 0. All of them share
 * one stream and its position, so values must be read back in the order and types in which they
 * were written.
 */
#pragma once

#include "base/system/OrvCaxFile.h"

#include <cstdint>
#include <cstdio>
#include <list>
#include <map>
#include <string>

// A file of typed values, most significant byte first on every machine, and a
// scanner for runs of letters in files of any kind.
class OrvBinaryFile : public OrvCaxFile
{
public:
    enum OpenModes
    {
        Closed = 0,
        Writing = 1,
        Reading = 2
    };

    OrvBinaryFile();
    OrvBinaryFile(const OrvBinaryFile&) = default;
    OrvBinaryFile& operator=(const OrvBinaryFile&) = default;
    ~OrvBinaryFile() override;

    // Takes effect at the next Open; an open stream stays on its old file. The base class names
    // mOutFileName and mInFileName are not changed.
    void SetFileName(const std::string& name) { mFileName = name; }
    std::string GetFileName() const { return mFileName; }

    int Open(OpenModes mode);
    int OpenForReading() { return Open(Reading); }
    int OpenForWriting() { return Open(Writing); }
    // Goes by the stream, not by mOpenMode.
    int IsOpen() override { return mStream != nullptr ? 1 : 0; }
    // The flag exists for the base class signature and has no effect here.
    void Close(bool flag = false) override;
    void Flush();

    void WriteInteger(int value);
    void WriteFloat(float value);
    void WriteDouble(double value);
    void WriteSizeT(size_t value);
    void WriteChar(char value);
    void WriteString(const std::string& text);

    int ReadInteger(int& value);
    int ReadFloat(float& value);
    int ReadDouble(double& value);
    int ReadSizeT(size_t& value);
    int ReadChar(char& value);
    int ReadString(std::string& text);
    std::string ReadString();
    int InternalReadString(int length, std::string& text);
    int ReadFile(int size, std::string& text);

    void SetCurrentPosition(int64_t offset);
    int64_t GetCurrentPosition();
    // Runs on across Close and a new Open.
    uint64_t GetWrittenBytes() const { return mWrittenBytes; }
    int64_t GetReadBytes() const { return mReadBytes; }

    std::list<std::string> ReadStringsL(const std::string& text, int minLength);
    std::map<std::string, std::string> ReadStringsM(const std::string& text, int minLength);
    int ContainsString(const std::string& text);

private:
    void CheckEndianness();
    void WriteBytes(const void* bytes, size_t size, bool swap);
    int ReadBytes(void* bytes, size_t size, bool swap);
    // Bytes between the stream position and the end of the file.
    int64_t Remaining();

    std::string mFileName;
    // Consulted only by the asserts in the read and write methods.
    OpenModes mOpenMode;
    // Nonzero when this machine stores the least significant byte first.
    int mSwapBytes;
    FILE* mStream;
    // Scratch space for one value, which limits a swapped value to 8 bytes.
    unsigned char mConversion[8];
    uint64_t mWrittenBytes;
    int64_t mReadBytes;
};
