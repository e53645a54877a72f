#pragma once

#include <fstream>
#include <string>
#include <vector>

// A text file written from its beginning, line by line, in groups of ten lines.
class OrvTextFile
{
public:
    // Mode 1 removes an existing file first; both modes start the file empty.
    OrvTextFile(const std::string& fileName, int mode);
    virtual ~OrvTextFile();
    OrvTextFile(const OrvTextFile&) = delete;
    OrvTextFile& operator=(const OrvTextFile&) = delete;

    void WriteLn(const std::string& line);
    // False once the file could not be opened or written.
    bool IsGood() const { return !mFailed; }

private:
    void Open(int mode);
    void Flush();
    void WriteLnInt(const std::string& line);
    void Close();
    void Trace(const std::string& text) const;
    void ReportFailure(const std::string& what);

    int mDebug = 0;
    int mOpen = 0;
    std::string mFileName;
    std::ofstream mStream;
    std::vector<std::string> mPending;
    bool mFailed = false;
};
