#pragma once

#include <string>

// The base of the program's file wrappers: the output and input file names and
// the operations common to all of them.
class OrvCaxFile
{
public:
    OrvCaxFile() = default;
    explicit OrvCaxFile(const std::string& outFileName) : mOutFileName(outFileName) {}
    virtual ~OrvCaxFile() = default;

    virtual void Close(bool flag) = 0;
    virtual int IsOpen() = 0;
    virtual std::string GetOutFileName() const { return mOutFileName; }
    virtual std::string GetInFileName() const { return mInFileName; }

protected:
    OrvCaxFile(const OrvCaxFile&) = default;
    OrvCaxFile& operator=(const OrvCaxFile&) = default;

    std::string mOutFileName;
    std::string mInFileName;
};
